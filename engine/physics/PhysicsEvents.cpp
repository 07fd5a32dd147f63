// Trigger and collision hooks: after each step the contact manifolds are read into collider
// pairs, compared with the pairs of the step before, and Enter/Stay/Exit go out once per pair.
// Everything the hooks see is gathered first: a hook may destroy or switch off anything.
#include <algorithm>

#include "engine/Layers.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {
namespace {

// Velocity of a side at a contact point: dynamic bodies as they entered the step, kinematic ones
// as they move through it.
Vec3 VelocityAt(const ObjectRec* rec, const btVector3& p) {
  if (!rec || !rec->body || !rec->body->inWorld) return Vec3(0);
  const BodyState& b = *rec->body;
  const btVector3 r = p - b.body->getCenterOfMassPosition();
  if (b.kind == Kind::Dynamic) return ToVec3(b.preLinear + b.preAngular.cross(r));
  return ToVec3(b.body->getVelocityInLocalPoint(r));
}

void Call(Component* c, PairHook hook, bool trigger, Collider* other, const Collision* col) {
  if (trigger) {
    if (hook == PairHook::Enter) c->OnTriggerEnter(other);
    if (hook == PairHook::Stay) c->OnTriggerStay(other);
    if (hook == PairHook::Exit) c->OnTriggerExit(other);
  } else {
    if (hook == PairHook::Enter) c->OnCollisionEnter(*col);
    if (hook == PairHook::Stay) c->OnCollisionStay(*col);
    if (hook == PairHook::Exit) c->OnCollisionExit(*col);
  }
}

// Whether a component of the side's nodes has the hook: most sides (a wall, a ground tile) have
// none, and are passed over before anything is copied or held.
bool Hears(const Collider* self, const Node* selfBody, bool trigger) {
  const unsigned want = trigger ? kHookTrigger : kHookCollision;
  const Node* receivers[2] = {self->node(), selfBody != self->node() ? selfBody : nullptr};
  for (const Node* r : receivers)
    if (r)
      for (const auto& c : r->components())
        if (c->hooks() & want) return true;
  return false;
}

// The hooks of one side: the collider's node, then its body's node when that is another node.
// `live` returns false once the pair has ended meanwhile (an Exit went out instead).
template <class Live>
void DeliverSide(PairHook hook, bool trigger, Collider* self, Node* selfBody, Collider* other, const Collision* col,
                 Live&& live) {
  if (!Hears(self, selfBody, trigger)) return;
  Node* receivers[2] = {self->node(), selfBody != self->node() ? selfBody : nullptr};
  const unsigned want = trigger ? kHookTrigger : kHookCollision;
  // Hold the nodes: a hook may destroy them, and the colliders are read until the last call.
  const NodePtr keepOther = other->node()->shared();
  for (Node* r : receivers) {
    if (!r) continue;
    const NodePtr keep = r->shared();
    for (size_t i = 0; i < r->components().size(); ++i) {
      Component* c = r->components()[i].get();
      if (!(c->hooks() & want)) continue;
      if (!live()) return;
      if (!c->isActiveAndEnabled()) continue;
      Call(c, hook, trigger, other, col);
    }
  }
}

void FillCollision(Collision& col, Collider* other, const Vec3& relativeVelocity, const ContactPoint* contacts,
                   int count, bool flipNormals) {
  col.collider = other;
  col.other = other->node();
  col.relativeVelocity = relativeVelocity;
  col.contacts.assign(contacts, contacts + count);
  if (flipNormals)
    for (auto& cp : col.contacts) cp.normal = -cp.normal;
}

Node* BodyNode(const ColliderState* cs) { return cs->body && cs->body->rb ? cs->body->rb->node() : nullptr; }

}  // namespace

bool World::Listens(ColliderState& cs) {
  if (cs.listenersSeen == Node::structureVersion() && cs.listenersBody == cs.body) return cs.listens;
  cs.listenersSeen = Node::structureVersion();
  cs.listenersBody = cs.body;
  cs.listens = false;
  const Node* nodes[2] = {cs.collider->node(), BodyNode(&cs)};
  for (const Node* n : nodes)
    if (n)
      for (const auto& c : n->components())
        if (c->hooks() & (kHookTrigger | kHookCollision)) cs.listens = true;
  return cs.listens;
}

void World::CollectAndDispatch() {
  // 1. Contact points into collider pairs, in segments (one per manifold and pair).
  found_.clear();
  scanContacts_.clear();
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const auto* r0 = static_cast<const ObjectRec*>(m->getBody0()->getUserPointer());
    const auto* r1 = static_cast<const ObjectRec*>(m->getBody1()->getUserPointer());
    if (!r0 || !r1) continue;
    size_t segment = found_.size();  // none yet for this manifold
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      ColliderState* c0 = r0->Resolve(p.m_index0);
      ColliderState* c1 = r1->Resolve(p.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool trigger = c0->trigger || c1->trigger;
      const float d = p.getDistance();
      if (trigger ? d >= 0 : d > Physics::kContactOffset) continue;
      if (!Layers::Collides(c0->layer, c1->layer)) continue;
      const bool swap = c1->serial < c0->serial;
      ColliderState* a = swap ? c1 : c0;
      ColliderState* b = swap ? c0 : c1;
      const PairKey key{a->serial, b->serial};
      if (segment == found_.size() || !(found_[segment].key == key)) {
        segment = found_.size();
        found_.push_back(FoundPair{key, a, b, trigger, static_cast<int>(scanContacts_.size()), 0, Vec3(0),
                                   static_cast<int>(found_.size())});
      }
      FoundPair& f = found_[segment];
      if (trigger) continue;
      // Bullet's normal points from body 1 towards body 0; ours from b towards a.
      const btVector3 normal = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
      const btVector3 mid = (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5);
      if (f.count == 0) f.relAB = VelocityAt(swap ? r1 : r0, mid) - VelocityAt(swap ? r0 : r1, mid);
      scanContacts_.push_back(ContactPoint{ToVec3(mid), ToVec3(normal), d});
      ++f.count;
    }
  }
  // 2. One entry per pair, in key order, with its contacts side by side.
  // In scan order within a key, as a stable sort would leave them (without its buffer each step).
  std::sort(found_.begin(), found_.end(), [](const FoundPair& x, const FoundPair& y) {
    return x.key < y.key || (x.key == y.key && x.scanned < y.scanned);
  });
  contacts_.clear();
  size_t merged = 0;
  for (size_t i = 0; i < found_.size(); ++i) {
    FoundPair f = found_[i];
    const int first = static_cast<int>(contacts_.size());
    contacts_.insert(contacts_.end(), scanContacts_.begin() + f.first, scanContacts_.begin() + f.first + f.count);
    if (merged > 0 && found_[merged - 1].key == f.key) {
      FoundPair& into = found_[merged - 1];
      if (into.count == 0) into.relAB = f.relAB;
      into.count += f.count;
      continue;
    }
    f.first = first;
    found_[merged++] = f;
  }
  found_.resize(merged);

  // 3. Against the pairs of the last step; everything the hooks need is copied out first.
  events_.clear();
  auto exitOf = [](const PairKey& key, const LivePair& live) {
    PairEvent e;
    e.hook = PairHook::Exit;
    e.key = key;
    e.a = live.a;
    e.b = live.b;
    e.bodyA = live.bodyA;
    e.bodyB = live.bodyB;
    e.trigger = live.trigger;
    e.entered = live.entered;
    return e;
  };
  auto eventOf = [](PairHook hook, const FoundPair& f) {
    PairEvent e;
    e.hook = hook;
    e.key = f.key;
    e.a = Ref<Collider>(f.a->collider);
    e.b = Ref<Collider>(f.b->collider);
    e.bodyA = NodeRef(BodyNode(f.a));
    e.bodyB = NodeRef(BodyNode(f.b));
    e.trigger = f.trigger;
    e.first = f.first;
    e.count = f.count;
    e.relAB = f.relAB;
    return e;
  };
  size_t exits = 0;  // exits go first
  auto it = pairs_.begin();
  size_t k = 0;
  while (it != pairs_.end() || k < found_.size()) {
    if (k == found_.size() || (it != pairs_.end() && it->first < found_[k].key)) {
      events_.insert(events_.begin() + static_cast<std::ptrdiff_t>(exits++), exitOf(it->first, it->second));
      it = pairs_.erase(it);
    } else if (it == pairs_.end() || found_[k].key < it->first) {
      const FoundPair& f = found_[k];
      // Pairs nobody listens to (ground tiles under props) are tracked without hook calls.
      const bool heard = Listens(*f.a) || Listens(*f.b);
      pairs_[f.key] = LivePair{Ref<Collider>(f.a->collider), Ref<Collider>(f.b->collider), NodeRef(BodyNode(f.a)),
                               NodeRef(BodyNode(f.b)), f.trigger, heard ? 0 : 2};
      if (heard) events_.push_back(eventOf(PairHook::Enter, f));
      ++k;
    } else {
      if (it->second.trigger != found_[k].trigger) {
        // A collider turned into a trigger (or back): the old kind of pair ends, the new begins.
        events_.insert(events_.begin() + static_cast<std::ptrdiff_t>(exits++), exitOf(it->first, it->second));
        it->second.trigger = found_[k].trigger;
        it->second.entered = 0;
        events_.push_back(eventOf(PairHook::Enter, found_[k]));
      } else if (Listens(*found_[k].a) || Listens(*found_[k].b)) {
        events_.push_back(eventOf(PairHook::Stay, found_[k]));
      }
      ++it;
      ++k;
    }
  }

  dispatching_ = true;
  for (const PairEvent& e : events_) Deliver(e);
  dispatching_ = false;
}

void World::Deliver(const PairEvent& e) {
  Collider* a = e.a.get();
  Collider* b = e.b.get();
  if (!a || !b) return;
  auto live = [this, &e] { return e.hook == PairHook::Exit || pairs_.count(e.key) > 0; };
  // A side counts as told from the moment its hooks start: an Exit raised inside them reaches it.
  auto sideStarts = [this, &e](int sides) {
    if (e.hook != PairHook::Enter) return;
    auto it = pairs_.find(e.key);
    if (it != pairs_.end()) it->second.entered = sides;
  };
  const bool toA = e.hook != PairHook::Exit || e.entered >= 1;
  const bool toB = e.hook != PairHook::Exit || e.entered >= 2;
  const ContactPoint* contacts = e.count ? contacts_.data() + e.first : nullptr;
  sideStarts(1);
  if (Node* body = e.bodyA.get(); toA && Hears(a, body, e.trigger)) {
    if (!e.trigger) FillCollision(forA_, b, -e.relAB, contacts, e.count, false);
    DeliverSide(e.hook, e.trigger, a, body, b, e.trigger ? nullptr : &forA_, live);
    if (!live() || !e.a.get() || !e.b.get()) return;
  }
  sideStarts(2);
  if (Node* body = e.bodyB.get(); toB && Hears(b, body, e.trigger)) {
    if (!e.trigger) FillCollision(forB_, a, e.relAB, contacts, e.count, true);
    DeliverSide(e.hook, e.trigger, b, body, a, e.trigger ? nullptr : &forB_, live);
  }
}

void World::DeliverExit(const LivePair& pair, Collider* leaving) {
  const bool leavingIsA = pair.a.get() == leaving;
  Collider* other = leavingIsA ? pair.b.get() : pair.a.get();
  if (!other || other == leaving) return;
  Node* otherBody = (leavingIsA ? pair.bodyB : pair.bodyA).get();
  Node* leavingBody = (leavingIsA ? pair.bodyA : pair.bodyB).get();
  const bool otherHeard = pair.entered >= (leavingIsA ? 2 : 1);
  const bool leavingHeard = pair.entered >= (leavingIsA ? 1 : 2);
  auto always = [] { return true; };
  Collision col;
  if (otherHeard) {
    FillCollision(col, leaving, Vec3(0), nullptr, 0, false);
    DeliverSide(PairHook::Exit, pair.trigger, other, otherBody, leaving, pair.trigger ? nullptr : &col, always);
  }
  // The leaving side's own hooks only run where still active (its body's node, say).
  if (leavingHeard) {
    FillCollision(col, other, Vec3(0), nullptr, 0, false);
    DeliverSide(PairHook::Exit, pair.trigger, leaving, leavingBody, other, pair.trigger ? nullptr : &col, always);
  }
}

}  // namespace engine::physics
