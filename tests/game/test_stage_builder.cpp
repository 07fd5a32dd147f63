// The stage builder: document paths, batching over frames, entry placement, coins, the
// decoration pass, bad documents, and the editing harness's writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "game/play/GameController.h"
#include "game/play/GameScene.h"
#include "game/play/GameView.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/ItemObject.h"
#include "game/vehicle/MovingObstacles.h"

using namespace game;
namespace fs = std::filesystem;

namespace {
// Each test starts from a reset engine and a folder of tiny templates laid over the game data, so
// counts and positions follow from the map documents the test writes. The order is: write the
// document, call StartStage, then run frames, because entries are placed while frames go by.
class StageBuilderTest : public ::testing::Test {
 protected:
  // The folder name carries the process id, so test programs running side by side do not share it;
  // remove_all clears what an earlier run with the same id left behind. The overlay is set once
  // the templates are on disk.
  void SetUp() override {
    engine::Engine::ResetForTests();
    overlay_ = fs::temp_directory_path() / ("curbside-overlay-" + std::to_string(::getpid()));
    fs::remove_all(overlay_);
    Write("Prefabs/Ingame/Plane/Ground.json", R"({"name":"Ground"})");
    Write("Prefabs/Ingame/Object/Car_Sedan1.json", R"({"name":"Car_Sedan1"})");
    // Type 0 is the coin whose indexes are checked below; the star has type 2 and must not take a
    // number in that count.
    Write("Prefabs/Ingame/Object/Item_Coin.json",
          R"({"name":"Item_Coin","components":[{"class":"ItemObject","fields":{"type":0}}]})");
    Write("Prefabs/Ingame/Object/Item_Star.json",
          R"({"name":"Item_Star","components":[{"class":"ItemObject","fields":{"type":2}}]})");
    Write("Prefabs/Ingame/Object/Cart.json", R"({"name":"Cart","components":[{"class":"CartObject"}]})");
    Write("Prefabs/Ingame/Player/PlayerCar.json", R"({"name":"PlayerCar"})");
    Write("Prefabs/Ingame/MissionObject/ParkingArea.json", R"({"name":"ParkingArea"})");
    for (const char* d : {"deco_1", "deco_2", "deco_3", "deco_side1", "deco_side2"})
      Write(std::string("Prefabs/Ingame/Deco/") + d + ".json", std::string(R"({"name":")") + d + R"(","euler":[0,45,0]})");
    engine::Resources::SetOverlay(overlay_);
    engine::Log::Drain();
  }
  // The overlay is switched off before its folder is deleted, so the resources do not point at a
  // folder that is gone.
  void TearDown() override {
    engine::Resources::SetOverlay("");
    fs::remove_all(overlay_);
    engine::Engine::ResetForTests();
  }
  // Takes a path relative to the overlay and replaces a file already there. The stream is a
  // temporary, closed at the end of its statement, so the text is on disk before the reset. The
  // reset lets a test rewrite a document it has already loaded, as the bounds test does with
  // 8.json.
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((overlay_ / rel).parent_path());
    std::ofstream(overlay_ / rel) << text;
    engine::Resources::Reset();
  }
  // Transform is nine whole numbers in tenths: position, turn in degrees, scale. So 300 places at
  // 30, 900 turns by 90 degrees and 10 is scale 1. Option stays an empty array for objects without
  // settings.
  static std::string Entry(const std::string& name, std::vector<int> t, std::vector<int> o = {}) {
    engine::Json e = {{"Name", name}, {"Transform", t}, {"Option", o}};
    return engine::DumpJson(e);
  }
  // Looks the category node up anew on each call, because a new StartStage can replace the scene
  // and with it a node found earlier.
  static engine::Node* Cat(const char* name) { return engine::Scene::Find(std::string("GameRoot/") + name); }
  // Matches a part of a log line, so the tests need not repeat whole messages.
  static bool LogHas(const std::string& needle) {
    for (auto& l : engine::Log::All())
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }
  fs::path overlay_;
};

// Pastes the four lists in as raw text: the caller puts the commas between entries, and can pass
// entries that are broken on purpose.
std::string Doc(const std::string& plane, const std::string& object, const std::string& player = "",
                const std::string& mission = "") {
  return R"({"InGamePlane":[)" + plane + R"(],"InGameObject":[)" + object + R"(],"InGamePlayer":[)" + player +
         R"(],"InGameMissionObject":[)" + mission + "]}";
}
}  // namespace

// Multiplayer numbers are padded to at least two digits (3 gives M03, 123 stays M123), stage
// numbers are not padded, and the challenge path ignores the number.
TEST(MapDocumentPathTest, ByMode) {
  EXPECT_EQ(MapDocumentPath(GM_STAGE, 7), "Json/mapData/7");
  EXPECT_EQ(MapDocumentPath(GM_STAGE, 412), "Json/mapData/412");
  EXPECT_EQ(MapDocumentPath(GM_MULTI, 3), "Json/mapData/M03");
  EXPECT_EQ(MapDocumentPath(GM_MULTI, 50), "Json/mapData/M50");
  EXPECT_EQ(MapDocumentPath(GM_MULTI, 123), "Json/mapData/M123");
  EXPECT_EQ(MapDocumentPath(GM_CHALLENGE, 9), "Json/mapData/challenge");
}

// The first batch has 3 entries and each later one is one larger: 3+4+5+6+7+8 makes 33, and the
// seventh batch takes the 7 that are left of 40.
TEST_F(StageBuilderTest, FortyEntriesArePlacedInGrowingBatches) {
  std::string objs;
  for (int i = 0; i < 40; ++i) {
    if (i) objs += ",";
    objs += Entry("Car_Sedan1 " + std::to_string(i), {0, 0, 0, 0, 0, 0, 10, 10, 10});
  }
  Write("Json/mapData/7.json", Doc("", objs));
  ASSERT_TRUE(StartStage(GM_STAGE, 7));
  std::vector<size_t> perFrame;
  size_t last = 0;
  int lastPlaced = -1, built = -1;
  // Counts before running the frame, so round 0 sees what StartStage itself left. Ten rounds cover
  // the seven batches and the extra frame in which the view is set up.
  for (int f = 0; f < 10; ++f) {
    const size_t now = Cat("Object")->childCount();
    // Only rounds in which the count grew are recorded; lastPlaced ends as the round that first
    // saw the last batch.
    if (now != last) {
      perFrame.push_back(now - last);
      lastPlaced = f;
    }
    last = now;
    auto* v = UIManager::Instance()->GetView<GameView>();
    // Keeps the first round in which the view reports the stage as built; before that the view may
    // not exist yet.
    if (built < 0 && v && v->_isStageBuilt) built = f;
    engine::Engine::Frame();
  }
  EXPECT_EQ(perFrame, (std::vector<size_t>{3, 4, 5, 6, 7, 8, 7}));
  EXPECT_EQ(built, lastPlaced + 1) << "the view's set-up walks the whole stage: it gets a frame of its own";
  EXPECT_EQ(engine::Time::timeScale, 0) << "the game clock stays stopped for the start popups";
  auto* view = UIManager::Instance()->GetView<GameView>();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->_isStageBuilt);
  EXPECT_FALSE(UIManager::Instance()->IsTopView("LoadingPopup")) << "the loading popup closes after the build";
  EXPECT_EQ(view->_stageNumber, 7);
}

TEST_F(StageBuilderTest, EntryNamesPosesOptionsAndCoinIndexes) {
  // "Ground 2" uses the Ground template but must not count as a ground cell. The star stands
  // between the first and second coin to show that it does not use up a coin index.
  Write("Json/mapData/3.json",
        Doc(Entry("Ground", {0, 0, 0, 0, 0, 0, 10, 10, 10}) + "," + Entry("Ground 2", {300, 0, 0, 0, 0, 0, 10, 10, 10}),
            Entry("Car_Sedan1 3", {300, 0, -150, 0, 900, 0, 10, 10, 10}) + "," +
                Entry("Item_Coin", {15, 0, -15, 0, 0, 0, 10, 10, 10}) + "," + Entry("Item_Star", {0, 0, 0, 0, 0, 0, 10, 10, 10}) +
                "," + Entry("Cart", {0, 0, 0, 0, 0, 0, 25, 10, 10}, {15, 25, 99}) + "," +
                Entry("Item_Coin", {0, 0, 0, 0, 0, 0, 10, 10, 10}) + "," + Entry("Item_Coin", {0, 0, 0, 0, 0, 0, 10, 10, 10}),
            Entry("PlayerCar", {0, 0, 0, 0, 0, 0, 10, 10, 10}), Entry("ParkingArea", {0, 0, 60, 0, 0, 0, 10, 10, 10})));
  ASSERT_TRUE(StartStage(GM_STAGE, 3));
  engine::Engine::RunFrames(5);
  engine::Node* obj = Cat("Object");
  ASSERT_EQ(obj->childCount(), 6u);
  // Children keep the order of the document, so the tests below reach them by position: car 0,
  // coin 1, star 2, cart 3. The node keeps its full entry name, although the template is found by
  // the part before the space.
  engine::Node* car = obj->GetChild(0);
  EXPECT_EQ(car->name(), "Car_Sedan1 3");
  EXPECT_NEAR(car->localPosition().x, 30, 1e-5);
  EXPECT_NEAR(car->localPosition().z, -15, 1e-5);
  EXPECT_NEAR(car->localEulerAngles().y, 90, 1e-3);
  EXPECT_NEAR(obj->GetChild(1)->localPosition().x, 1.5f, 1e-6);
  // The options 15, 25 and 99 are speed, waiting time and distance. Whole-number division by ten
  // gives 1, 2 and 9, while the cart's scale of 25 in the transform becomes 2.5.
  auto* cart = obj->GetChild(3)->GetComponent<CartObject>();
  ASSERT_NE(cart, nullptr);
  EXPECT_EQ(cart->_moveVelo, 1.0f);
  EXPECT_EQ(cart->_waitTime, 2.0f) << "options divide as whole numbers";
  EXPECT_EQ(cart->_distance, 9.0f);
  EXPECT_NEAR(obj->GetChild(3)->localScale().x, 2.5f, 1e-6) << "the transform divides in floating point";
  std::vector<int> coinIndexes;
  // Coins are numbered from 0 in document order, so the three coins give 0, 1, 2 even with other
  // objects between them.
  for (auto& k : obj->children())
    if (auto* item = k->GetComponent<ItemObject>(); item && item->type == ItemObject::coin) coinIndexes.push_back(item->itemIndex);
  EXPECT_EQ(coinIndexes, (std::vector<int>{0, 1, 2}));
  // Only the plate named exactly "Ground" is a ground cell: one cell, so 4 edges and 4 corners.
  EXPECT_EQ(Cat("Deco")->childCount(), 8u);
  EXPECT_EQ(Cat("Player")->GetChild(0)->name(), "PlayerCar");
  EXPECT_EQ(Cat("MissionObject")->childCount(), 1u);
}

// Starts the same stage twice. Two cars, or a second view in the stack, would mean that the first
// play was not cleared away; the stack is compared as a whole list for that reason.
TEST_F(StageBuilderTest, RebuildLeavesNothingOfThePreviousPlay) {
  Write("Json/mapData/1.json", Doc("", Entry("Car_Sedan1", {0, 0, 0, 0, 0, 0, 10, 10, 10})));
  ASSERT_TRUE(StartStage(GM_STAGE, 1));
  engine::Engine::RunFrames(3);
  ASSERT_TRUE(StartStage(GM_STAGE, 1));
  engine::Engine::RunFrames(3);
  EXPECT_EQ(Cat("Object")->childCount(), 1u);
  // The map has no car, so the new play offers only the way back; nothing of the first play stays.
  EXPECT_EQ(UIManager::Instance()->StackNames(), (std::vector<std::string>{"MessagePopup", "GameView"}));
}

// Cells lie 30 apart, so a lone cell has eight free neighbours: four beside it get deco_1 and four
// at its corners get deco_side1, each piece once in every quarter turn.
TEST(DecorationTest, SingleCellGetsFourEdgesAndFourCorners) {
  const auto plan = PlanDecoration({Cell{0, 0, 0}});
  std::map<std::string, std::vector<float>> turns;
  std::map<std::pair<int, int>, std::string> at;
  for (auto& p : plan) {
    turns[p.name].push_back(p.turn);
    at[{p.cell.x, p.cell.z}] = p.name;
  }
  // The turns are sorted because the order of the plan is not what is tested.
  std::sort(turns["deco_1"].begin(), turns["deco_1"].end());
  std::sort(turns["deco_side1"].begin(), turns["deco_side1"].end());
  EXPECT_EQ(turns["deco_1"], (std::vector<float>{0, 90, 180, 270}));
  EXPECT_EQ(turns["deco_side1"], (std::vector<float>{0, 90, 180, 270}));
  EXPECT_EQ(plan.size(), 8u);
  // Ground on the cell's -z side, bit 0, is the straight piece at turn 0.
  for (auto& p : plan) {
    if (p.cell.x == 0 && p.cell.z == 30) {
      EXPECT_EQ(p.turn, 0);
    }
  }
}

// The same piece, deco_3, closes both kinds of hole, so the two cases are told apart by
// keepTemplateTurn: the enclosed cell keeps the template's own turn, the gap between two cells
// gets a planned one.
TEST(DecorationTest, FillersAndTheGapBetweenTwoCells) {
  // U shape: the middle top cell (0,0,0)-(60,...) pattern leaves (30,0,30) enclosed on three sides.
  const std::vector<Cell> u = {{0, 0, 0}, {30, 0, 0}, {60, 0, 0}, {0, 0, 30}, {60, 0, 30}};
  const auto plan = PlanDecoration(u);
  int fillers = 0;
  for (auto& p : plan)
    if (p.keepTemplateTurn) {
      ++fillers;
      EXPECT_EQ(p.name, "deco_3");
      EXPECT_EQ(p.cell, (Cell{30, 0, 30}));
    }
  EXPECT_EQ(fillers, 1);
  for (auto& p : plan) EXPECT_FALSE(p.cell == (Cell{30, 0, 30}) && !p.keepTemplateTurn) << "a filler is not also an edge";

  // Two cells with one gap: the gap has ground on both sides (mask 10) -> filler piece at turn 0.
  const auto gap = PlanDecoration({Cell{0, 0, 0}, Cell{60, 0, 0}});
  bool found = false;
  for (auto& p : gap)
    if (p.cell == (Cell{30, 0, 0})) {
      found = true;
      EXPECT_EQ(p.name, "deco_3");
      EXPECT_EQ(p.turn, 0);
      EXPECT_FALSE(p.keepTemplateTurn);
    }
  EXPECT_TRUE(found);
}

TEST_F(StageBuilderTest, BrokenDocumentsAndEntries) {
  // A document that is not JSON leaves nothing to build: the stage is not there.
  Write("Json/mapData/5.json", "{ not json");
  // The caller gets a reason that names the document; the detail of what is wrong with it goes to
  // the log.
  std::string why;
  EXPECT_FALSE(StartStage(GM_STAGE, 5, Options(), &why));
  EXPECT_NE(why.find("Json/mapData/5"), std::string::npos) << why;
  EXPECT_TRUE(LogHas("Json/mapData/5 is not a JSON object"));

  // Four bad entries come before a good one: a transform of three numbers, a name that is a
  // number, a fraction where whole numbers are needed, and an unknown template. Each is skipped by
  // itself, so the fifth must still be placed.
  Write("Json/mapData/6.json",
        Doc("", R"({"Name":"Car_Sedan1","Transform":[1,2,3],"Option":[]},)"
                R"({"Name":5,"Transform":[0,0,0,0,0,0,10,10,10],"Option":[]},)"
                R"({"Name":"Car_Sedan1","Transform":[0,0,0,0,0,0,10,10,1.5],"Option":[]},)"
                R"({"Name":"NoSuchThing","Transform":[0,0,0,0,0,0,10,10,10],"Option":[]},)" +
                    Entry("Car_Sedan1 ok", {0, 0, 0, 0, 0, 0, 10, 10, 10})));
  ASSERT_TRUE(StartStage(GM_STAGE, 6));
  engine::Engine::RunFrames(3);
  ASSERT_EQ(Cat("Object")->childCount(), 1u);
  EXPECT_EQ(Cat("Object")->GetChild(0)->name(), "Car_Sedan1 ok");
  EXPECT_TRUE(LogHas("needs 9"));
  EXPECT_TRUE(LogHas("wrong type"));
  EXPECT_TRUE(LogHas("Prefabs/Ingame/Object/NoSuchThing"));
}

TEST_F(StageBuilderTest, MissingGameRootEndsTheBuild) {
  // This scene hides the game's own and has a UIRoot but no GameRoot. StartStage still returns
  // true, since the document was accepted, and the message is in the log before any frame runs.
  Write("Scene/Game.json", R"({"name":"Game","children":[{"name":"UIRoot","components":[{"class":"GameScene"}]}]})");
  ASSERT_TRUE(StartStage(GM_STAGE, 1));
  EXPECT_TRUE(LogHas("Cannot Find GameRoot!"));
  EXPECT_TRUE(UIManager::Instance()->IsTopView("LoadingPopup")) << "the loading popup stays up";
}

TEST_F(StageBuilderTest, HarnessWritesTenthsWithHalvesToEvenAndRebuilds) {
  // Loads the scene without starting a stage, so the category nodes hold just what the test adds.
  ASSERT_TRUE(engine::Scene::Load("Scene/Game"));
  engine::Node* obj = Cat("Object");
  engine::Node* a = engine::Node::Create("Car_Sedan1 1", obj);
  // In tenths these are 2.5, 3.5 and -15. A half goes to the even neighbour, so 2.5 is written as
  // 2 and 3.5 as 4. The turn of -90 becomes 270 and is written as 2700.
  a->SetLocalPosition(engine::Vec3(0.25f, 0.35f, -1.5f));
  a->SetLocalEulerAngles(engine::Vec3(0, -90, 0));
  engine::Node* cart = engine::Node::Create("Cart", obj);
  auto* c = cart->AddComponent<CartObject>();
  // Written as 25; the two fields left alone hold 1 and are written as 10. Reading divides in
  // whole numbers, so the speed comes back as 2, not 2.5.
  c->_moveVelo = 2.5f;
  // The player entry is written as PlayerCar whatever the node is called, so the rebuilt node has
  // that name too.
  engine::Node::Create("AnyName", Cat("Player"));
  const GSE_MainClass doc = GameController::CaptureDocument(engine::Scene::Find("GameRoot"));
  ASSERT_EQ(doc.InGameObject.size(), 2u);
  const auto& t = doc.InGameObject[0].Transform;
  EXPECT_EQ(t[0], 2);
  EXPECT_EQ(t[1], 4);
  EXPECT_EQ(t[2], -15);
  EXPECT_EQ(t[4], 2700) << "angles are written in [0, 360)";
  EXPECT_EQ(doc.InGameObject[1].Option, (std::vector<int>{25, 10, 10}));
  ASSERT_EQ(doc.InGamePlayer.size(), 1u);
  EXPECT_EQ(doc.InGamePlayer[0].Name, "PlayerCar");

  GameController harness;
  // Writes the scene out and builds it again from the result. The category node stays while its
  // children are replaced, so the checks fetch them from it again rather than use the earlier
  // pointers.
  harness.RefreshObject();
  ASSERT_EQ(obj->childCount(), 2u);
  EXPECT_NEAR(obj->GetChild(0)->localPosition().x, 0.2f, 1e-6) << "0.25 comes back as 0.2";
  EXPECT_EQ(obj->GetChild(1)->GetComponent<CartObject>()->_moveVelo, 2.0f) << "options keep whole units only";
  EXPECT_EQ(Cat("Player")->GetChild(0)->name(), "PlayerCar");
}

// ---------------------------------------------------------------- bounds and refusals

TEST_F(StageBuilderTest, DocumentsPastTheBoundsAreRefusedAndTheRunningStageStays) {
  Write("Json/mapData/7.json", Doc("", Entry("Car_Sedan1 a", {0, 0, 0, 0, 0, 0, 10, 10, 10})));
  ASSERT_TRUE(StartStage(GM_STAGE, 7));
  engine::Engine::RunFrames(3);
  // Kept to compare by address later: the same node after a refused start shows that the scene was
  // not loaded again.
  engine::Node* root = engine::Scene::Find("GameRoot");
  ASSERT_EQ(Cat("Object")->childCount(), 1u);

  const std::string entry = Entry("Car_Sedan1", {0, 0, 0, 0, 0, 0, 10, 10, 10});
  std::string many = entry;
  // One entry is already in the text, so adding the full limit gives 4097, exactly one too many.
  for (size_t i = 0; i < kMaxMapEntriesPerList; ++i) many += "," + entry;
  std::string deep = "0";
  // Twenty arrays around a zero, inside the list and the document object, go well past the limit
  // of 16.
  for (int i = 0; i < 20; ++i) deep = "[" + deep + "]";
  struct Case {
    const char* name;
    std::string doc;
    const char* logPart;
  };
  const Case cases[] = {
      {"too many entries", Doc("", many), "has 4097 entries, more than 4096"},
      {"too big", Doc("", Entry("Car_Sedan1 " + std::string(kMaxMapDocumentBytes, 'x'), {0, 0, 0, 0, 0, 0, 10, 10, 10})),
       "more than 1048576"},
      {"too deep", R"({"InGameObject":[)" + deep + "]}", "nested deeper than 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("Json/mapData/8.json", c.doc);
    std::string why;
    EXPECT_FALSE(StartStage(GM_STAGE, 8, Options(), &why));
    EXPECT_NE(why.find("Json/mapData/8"), std::string::npos) << why;
    EXPECT_TRUE(LogHas(c.logPart)) << c.logPart;
    EXPECT_EQ(engine::Scene::Find("GameRoot"), root) << "the running scene is not replaced";
    EXPECT_EQ(Cat("Object")->childCount(), 1u);
  }
}

// Unlike text that is not JSON, a document of no bytes and one of just {} are both accepted as
// stages without objects, each with its own log message.
TEST_F(StageBuilderTest, EmptyDocumentsAndBytesAfterANulAreLogged) {
  Write("Json/mapData/5.json", "");
  ASSERT_TRUE(StartStage(GM_STAGE, 5)) << "an empty document is a stage with nothing in it";
  engine::Engine::RunFrames(2);
  EXPECT_TRUE(LogHas("Json/mapData/5 is empty"));
  EXPECT_TRUE(UIManager::Instance()->GetView<GameView>()->_isStageBuilt) << "the view still gets the empty stage";

  Write("Json/mapData/6.json", "{}");
  ASSERT_TRUE(StartStage(GM_STAGE, 6));
  EXPECT_TRUE(LogHas("Json/mapData/6 has no entries"));

  // The explicit length is needed, since a string built from the bare literal would end at the
  // NUL. The 6 bytes are the NUL and the 5 characters after it, the number the log reports.
  Write("Json/mapData/7.json", Doc("", Entry("Car_Sedan1 a", {0, 0, 0, 0, 0, 0, 10, 10, 10})) + std::string("\0,junk", 6));
  ASSERT_TRUE(StartStage(GM_STAGE, 7));
  engine::Engine::RunFrames(3);
  EXPECT_EQ(Cat("Object")->childCount(), 1u);
  EXPECT_TRUE(LogHas("Json/mapData/7 has a NUL byte; the 5 bytes after it were ignored"));
}

TEST_F(StageBuilderTest, ConsoleCommandsThatCannotDoTheirJobSayWhyAndChangeNothing) {
  Write("Json/mapData/7.json", Doc("", Entry("Car_Sedan1 a", {0, 0, 0, 0, 0, 0, 10, 10, 10})));
  ASSERT_TRUE(StartStage(GM_STAGE, 7));
  engine::Engine::RunFrames(3);
  engine::Node* root = engine::Scene::Find("GameRoot");
  // A spawn that went ahead could add a node beside GameRoot, which the Object count would not
  // show.
  const size_t topLevel = engine::Scene::Roots().size();
  struct Case {
    const char* command;
    const char* says;
  };
  // The spawn cases name documents that do load but lack the "name" a node tree needs, so they are
  // refused for their content and not because they are absent.
  const Case cases[] = {
      {"stage stage 99999999", "stage: no map document Json/mapData/99999999; nothing changed"},
      {"stage multi 0", "stage: no map document Json/mapData/M00; nothing changed"},
      {"spawn Json/mapData/7", "not a template: Json/mapData/7 is not a node tree (it has no \"name\")"},
      {"spawn Json/textData", "not a template: Json/textData is not a node tree (it has no \"name\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    engine::Console::BeginCapture();
    engine::Console::Execute(c.command);
    const auto out = engine::Console::EndCapture();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], c.says);
    // Runs a frame before checking, so that a change put off to the next frame would show as well.
    engine::Engine::RunFrames(1);
    EXPECT_EQ(engine::Scene::Find("GameRoot"), root);
    EXPECT_EQ(Cat("Object")->childCount(), 1u);
    EXPECT_EQ(engine::Scene::Roots().size(), topLevel);
  }
}
