#include "game/play/GameView.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "game/data/MainManager.h"
#include "game/support/AudioManager.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/ParticleGenerator.h"
#include "game/vehicle/PlayerController.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(GameView);

GameView* GameView::Find(const engine::Node* from) {
  if (from)
    if (auto* v = from->GetComponentInParent<GameView>()) return v;
  if (UIManager::HasInstance())
    if (auto* v = UIManager::Instance()->GetView<GameView>()) return v;
  engine::Node* n = engine::Scene::Find(GetViewName());
  return n ? n->GetComponent<GameView>() : nullptr;
}

void GameView::Initialize(const Options& options) {
  options.TryGet("gameMode", _gameMode);
  options.TryGet("stageNumber", _stageNumber);
  options.TryGet("isRealMulti", _isRealMulti);
  options.TryGet("name1", _name1);
  options.TryGet("nation1", _nation1);
  options.TryGet("name2", _name2);
  options.TryGet("nation2", _nation2);
  SetChild();
}

void GameView::SetChild2() {
  engine::Node* missions = engine::Scene::Find("MissionObject");
  _missionObject = missions;
  _remainMissionCount = missions ? static_cast<std::int32_t>(missions->childCount()) : 0;
  if (_remainMissionCountMax == 0) _remainMissionCountMax = _remainMissionCount;
  _isStageBuilt = true;
}

namespace {
PlayerController* FindPlayer(engine::Ref<PlayerController>& player) {
  if (PlayerController* p = player.get()) return p;
  engine::Node* players = engine::Scene::Find("Player");
  engine::Node* car = players ? players->GetChild(0) : nullptr;
  player = car ? car->GetComponent<PlayerController>() : nullptr;
  return player.get();
}
}  // namespace

void GameView::RefreshMission(bool pIsOnParkingArea, bool clearMission) {
  _isOnParkingArea = pIsOnParkingArea;
  if (clearMission) _isTutorial = false;
  engine::Node* missions = _missionObject.get();
  if (!missions) {
    missions = engine::Scene::FindIncludingInactive("MissionObject");
    _missionObject = missions;
  }
  const std::int32_t count = missions ? static_cast<std::int32_t>(missions->childCount()) : 0;
  if (_remainMissionCountMax == 0) _remainMissionCountMax = count;
  if (missions && _gameMode != GM_CHALLENGE) {
    // Missions are taken one at a time, in document order, each with its target marker.
    for (size_t i = 0; i < missions->childCount(); ++i) {
      engine::Node* child = missions->GetChild(i);
      child->SetActive(i == 0);
      if (child->Find("ParticleGenerator")) continue;
      ParticleGenerator* gen = UIManager::Instance()->SetParticleGenerator(child, "Particle_Point", this);
      if (!gen) continue;
      engine::Node* g = gen->node();
      g->SetName("ParticleGenerator");
      g->SetLocalPosition(engine::Vec3(0, 2, 0));
      g->SetEulerAngles(engine::Vec3(0));
      const engine::Vec3 s = child->lossyScale();
      g->SetLocalScale(engine::Vec3(s.x != 0 ? 1 / s.x : 1, s.y != 0 ? 1 / s.y : 1, s.z != 0 ? 1 / s.z : 1));
    }
  }
  _remainMissionCount = count;
  Refresh();
}

void GameView::AddCrashCount(const engine::Vec3& crashPoint) {
  (void)crashPoint;  // where the crash effect goes, once the play controller shows one
  AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn2");
  if (_itemTime == 0) {
    ++_crashCount;
    if (PlayerController* p = FindPlayer(_player))
      if (engine::Rigidbody* rb = p->body()) rb->SetVelocity(engine::Vec3(0));
  }
  Refresh();
}

void GameView::GetItem(ItemObject::ItemType type, std::int32_t itemIndex) {
  switch (type) {
    case ItemObject::star:
      AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn7");
      _isGetStar = true;
      break;
    case ItemObject::life:
      AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn8");
      _crashCount = std::max(0, _crashCount - 1);
      break;
    case ItemObject::coin:
      AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn7");
      MainManager::Instance()->GetStageCoinItem(_stageNumber, itemIndex);
      break;
    default:
      Debug::Log("GameView GetItem() : unknown item type " + std::to_string(static_cast<int>(type)));
      return;
  }
  Refresh();
}

void GameView::Fields(engine::FieldIO& io) {
  io("_gP", _gP);
  io("_gameMode", _gameMode);
  io("_crashCount", _crashCount);
  io("_remainMissionCount", _remainMissionCount);
  io("_remainMissionCountMax", _remainMissionCountMax);
  io("_stageNumber", _stageNumber);
  io("_itemTime", _itemTime);
  io("_isGetStar", _isGetStar);
  io("_isOnParkingArea", _isOnParkingArea);
}

// Being replaced by the whole play controller in the next commits.
void GameView::SetChild() {}
void GameView::BackKeyAction() {}
void GameView::Update() {}
void GameView::Refresh() {}

}  // namespace game
