// Objects, components, scenes and routines: the lifecycle rules of the engine.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace eng {

namespace {
struct SceneEntry {
  std::string name;
  SceneBuilder builder;
};
// Built on first use, so a scene may register during static initialisation of another source. The
// map keeps build indices in ascending order, which is the order Registered() returns and
// IndexOf() searches.
std::map<int, SceneEntry>& Registry() {
  static std::map<int, SceneEntry> r;
  return r;
}
}  // namespace

// ---------------------------------------------------------------- lifecycle rules

void Lifecycle::AwakeComponent(Component* c) {
  // The flag is set before the call, so an Awake that switches its own object off and on does not
  // run a second time.
  if (c->awoken_ || c->destroyed()) return;
  c->awoken_ = true;
  c->Awake();
}

// Makes a component live: gives it a slot in the live list, runs OnEnable and queues its Start if
// that has not run. The call does nothing when a condition is missing, so callers may try it
// freely.
void Lifecycle::EnableComponent(Component* c) {
  auto* in = In();
  if (!in || c->live_ || c->destroyed() || !c->enabled_) return;
  GameObject* go = c->go_;
  // In a sleeping object or scene the component just keeps its enabled_ flag; Activate comes back
  // for it later.
  if (!go->scene_ || !go->scene_->loaded_ || !go->activeInHierarchy()) return;
  // State and slot are complete before OnEnable runs, so a handler that disables its own component
  // finds an entry it can undo.
  c->live_ = true;
  c->updateSlot_ = static_cast<int>(in->live.size());
  in->live.push_back(c);
  c->OnEnable();
  // OnEnable may have switched the component off again, hence the second look at live_.
  if (!c->started_ && c->live_) in->startQueue.emplace_back(c);
}

// The counterpart of EnableComponent. Returning early for a component that is not live pairs each
// OnDisable with an earlier OnEnable, and clearing live_ before the handler keeps a nested call
// from firing it twice.
void Lifecycle::DisableComponent(Component* c) {
  auto* in = In();
  if (!c->live_) return;
  c->live_ = false;
  if (in && c->updateSlot_ >= 0 && c->updateSlot_ < static_cast<int>(in->live.size()) &&
      in->live[c->updateSlot_] == c) {
    // The slot is emptied and not erased, so the updateSlot_ of the components behind it stays
    // right. CompactLive closes the gaps later.
    in->live[c->updateSlot_] = nullptr;
    in->liveDirty = true;
  }
  c->updateSlot_ = -1;
  c->OnDisable();
}

// Wakes an object from the top down: its components in order, each one awakened and then enabled,
// then the children that are switched on themselves. User code runs at each step and may switch
// the object off, so the hierarchy is tested again before going on.
void Lifecycle::Activate(GameObject* go) {
  if (!go->scene_ || !go->scene_->loaded_ || go->destroyed()) return;
  // Components may add components or children while awakening: iterate by index.
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (!go->activeInHierarchy()) return;
    AwakeComponent(c);
    // Awake also runs for a component whose enabled_ is false; EnableComponent is what turns that
    // one away.
    if (go->activeInHierarchy()) EnableComponent(c);
  }
  for (size_t i = 0; i < go->children_.size(); ++i) {
    GameObject* ch = go->children_[i];
    if (!go->activeInHierarchy()) return;
    if (ch->activeSelf_) Activate(ch);
  }
}

// Switches a subtree off, components before children. With teardown set, the caller has not
// cleared activeSelf_, so the object still looks active and the reactivation test would end the
// pass after the first live component; that is why teardown turns the test off.
void Lifecycle::Deactivate(GameObject* go, bool teardown) {
  // An OnDisable may switch the object back on; that activation then wins and has already
  // enabled every component, so the rest of this pass must not disable them again.
  auto reactivated = [&] { return !teardown && go->activeInHierarchy(); };
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c->live_) {
      DisableComponent(c);
      if (reactivated()) return;
    }
    // Routines stop for components that were not live too. Disabling a single component through
    // SetEnabled leaves its routines running, and pending invokes survive both.
    StopRoutinesOf(c);
  }
  for (size_t i = 0; i < go->children_.size(); ++i) {
    GameObject* ch = go->children_[i];
    // A child that is switched off itself was already asleep, so there is nothing to undo below
    // it.
    if (ch->activeSelf_) Deactivate(ch, teardown);
    if (reactivated()) return;
  }
}

// Sets flags through the whole subtree and neither frees anything nor calls a handler, so it can
// run in the middle of a component's own method.
void Lifecycle::MarkDestroyed(GameObject* go) {
  go->MarkDestroyed();
  for (auto& c : go->components_) c->MarkDestroyed();
  for (auto* ch : go->children_) MarkDestroyed(ch);
}

void Lifecycle::ActivateScene(Scene& s) {
  // Must come first: Activate and EnableComponent both refuse objects of a scene that is not
  // loaded.
  s.loaded_ = true;
  // Every Awake / OnEnable of the scene runs before any Start (Start runs at the next frame's
  // start phase).
  auto roots = s.roots_;
  // The loop walks a copy, because an Awake may create roots or move its own object to the
  // persistent scene. Components added to a root created meanwhile wake through Attach, since the
  // scene already counts as loaded.
  for (GameObject* r : roots)
    if (r->activeSelf_ && !r->destroyed()) Activate(r);
}

void Lifecycle::StopRoutinesOf(Component* c) {
  auto* in = In();
  if (!in) return;
  // The ids are collected first, because StopRoutine erases from the map this loop walks.
  std::vector<RoutineId> ids;
  for (auto& [id, r] : in->routines)
    if (r->owner == c) ids.push_back(id);
  for (RoutineId id : ids) StopRoutine(id);
}

// Goes further than StopRoutinesOf: it also takes routines started by another owner that carry
// this component as self. Their frames may still use it, so they have to end before it is freed.
void Lifecycle::StopRoutinesUsing(Component* c) {
  auto* in = In();
  if (!in) return;
  std::vector<RoutineId> ids;
  for (auto& [id, r] : in->routines)
    if (r->owner == c || r->self == c) ids.push_back(id);
  for (RoutineId id : ids) StopRoutine(id);
}

bool Lifecycle::RoutineOwnerGone(const RoutineRec& r) {
  // The tokens are tested first, since an expired one means the pointer beside it must not be
  // dereferenced.
  if (r.ownerAlive.expired() || r.owner->destroyed()) return true;
  return r.self && (r.selfAlive.expired() || r.self->destroyed());
}

void Lifecycle::CancelInvokesOf(Component* c) {
  auto* in = In();
  if (!in) return;
  // Entries are marked and stay in the list, so this can be called while something else walks it.
  for (auto& iv : in->invokes)
    if (iv.owner == c) iv.cancelled = true;
}

void Lifecycle::AddObjectToScene(Scene& s, std::unique_ptr<GameObject> go) {
  go->scene_ = &s;
  // The object remembers its index so that TakeObject can pull it out without a search.
  go->sceneSlot_ = static_cast<int>(s.objects_.size());
  s.objects_.push_back(std::move(go));
}

// Takes the object out of its scene by moving the last one into its place. From [A, B, C, D],
// taking B puts D in slot 1, sets D's sceneSlot_ to 1 and leaves [A, D, C]. The order of objects_
// therefore means nothing; sibling order lives in roots_ and children_. The object's scene_ still
// names the old scene until AddObjectToScene changes it.
std::unique_ptr<GameObject> Lifecycle::TakeObject(GameObject* go) {
  Scene* s = go->scene_;
  int slot = go->sceneSlot_;
  std::unique_ptr<GameObject> out = std::move(s->objects_[slot]);
  if (slot != static_cast<int>(s->objects_.size()) - 1) {
    s->objects_[slot] = std::move(s->objects_.back());
    s->objects_[slot]->sceneSlot_ = slot;
  }
  s->objects_.pop_back();
  go->sceneSlot_ = -1;
  return out;
}

// Order matters here: the mark makes new routines and invokes be refused, OnDisable comes before
// OnDestroy, and the memory goes last. The pointer is dead when this returns.
void Lifecycle::DestroyComponentNow(Component* c) {
  GameObject* go = c->go_;
  c->MarkDestroyed();
  if (c->live_) DisableComponent(c);
  StopRoutinesUsing(c);
  CancelInvokesOf(c);
  // A component that never woke gets no OnDestroy, so the handler can rely on its Awake having
  // run.
  if (c->awoken_) c->OnDestroy();
  StopRoutinesUsing(c);  // one started from its own OnDisable / OnDestroy
  CancelInvokesOf(c);
  auto& v = go->components_;
  // Searched for after the handlers, because they may have added components and shifted or
  // reallocated the vector.
  auto it = std::find_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; });
  if (it != v.end()) v.erase(it);
}

void Lifecycle::DestroyNow(GameObject* go) {
  // Marked first (a scene unload comes here unmarked): nothing in the subtree wakes up, takes a
  // routine or an invoke, or gains a live component while it goes.
  MarkDestroyed(go);
  // For an active object in a loaded scene, every OnDisable of the subtree runs here, before the
  // first OnDestroy.
  if (go->activeInHierarchy() && go->scene_ && go->scene_->loaded_) Deactivate(go, true);
  // Children first, so each OnDestroy still sees its parent.
  while (!go->children_.empty()) DestroyNow(go->children_.back());
  // By index: an OnDestroy may add components to its own object.
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    // A component added by an OnDestroy was not there when the subtree was marked, so it gets its
    // mark now.
    c->MarkDestroyed();
    StopRoutinesUsing(c);
    CancelInvokesOf(c);
    if (c->live_) DisableComponent(c);
    if (c->awoken_) c->OnDestroy();
    StopRoutinesUsing(c);
  }
  // Unlinking from the parent or the root list is also what ends the callers' loops, which keep
  // destroying the last entry until their list is empty.
  if (go->parent_) {
    auto& sib = go->parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), go), sib.end());
    go->parent_ = nullptr;
  } else if (go->scene_) {
    auto& roots = go->scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), go), roots.end());
  }
  if (go->scene_) {
    // The object leaves the scene's list before its destructor runs, so the list holds no
    // half-destroyed entry meanwhile.
    auto owned = TakeObject(go);
    owned.reset();
  }
}

// Empties a scene but leaves the Scene itself to the caller, which removes it from the scene list.
// Listeners are told first, while the objects are still whole.
void Lifecycle::UnloadScene(Scene& s) {
  Engine* e = Engine::Current();
  if (e) e->NotifySceneUnloading(s);
  // No longer loaded from here on: whatever its OnDisable / OnDestroy handlers create or switch
  // on in it stays asleep and goes with it.
  bool wasLoaded = s.loaded_;
  s.loaded_ = false;
  auto roots = s.roots_;
  // DestroyNow skips its own Deactivate once loaded_ is false, so the OnDisable pass over all
  // roots has to happen here. A copy of the roots is walked because handlers may change the list.
  if (wasLoaded)
    for (GameObject* r : roots)
      if (r->activeInHierarchy() && !r->destroyed()) Deactivate(r, true);
  while (!s.roots_.empty()) DestroyNow(s.roots_.back());
}

// Closes the gaps left by DisableComponent and keeps the order: [A, null, B, null, C] becomes [A,
// B, C] with slots 0, 1, 2. Indices shift, so it must not run while the live list is being walked.
void Lifecycle::CompactLive() {
  auto* in = In();
  if (!in || !in->liveDirty) return;
  size_t w = 0;
  for (size_t r = 0; r < in->live.size(); ++r) {
    Component* c = in->live[r];
    if (!c) continue;
    in->live[w] = c;
    // Without the new index, DisableComponent would miss the component's entry and leave its
    // pointer in the list.
    c->updateSlot_ = static_cast<int>(w);
    ++w;
  }
  in->live.resize(w);
  in->liveDirty = false;
}

// ---------------------------------------------------------------- routines

void Routine::promise_type::unhandled_exception() {
  try {
    // Throwing the current exception again is how its type is recovered. It stops here, so a
    // failing routine ends alone and whatever resumed it carries on.
    throw;
  } catch (const std::exception& e) {
    Log::Error("[Engine] a routine failed: {}", e.what());
  } catch (...) {
    Log::Error("[Engine] a routine failed");
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    // The frame held so far is freed first, as each Routine owns exactly one.
    if (h_) h_.destroy();
    h_ = o.h_;
    // The source has to let go, or both destructors would destroy the same frame.
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

// Awaiting a Routine turns it into a scheduled routine of its own, with the parent's owner and the
// parent's id, and makes the parent wait for that id. After Release no Routine object frees the
// child's frame any more, so each early exit destroys it by hand.
void Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
  auto* in = Lifecycle::In();
  Handle child = Release();
  if (!in) {
    child.destroy();
    return;
  }
  // The parent is known here just by its frame address. One that is not in the table has no owner
  // to lend, so the child is not started.
  auto pit = in->routineByHandle.find(parent.address());
  if (pit == in->routineByHandle.end()) {
    child.destroy();
    return;
  }
  RoutineRec& p = *in->routines[pit->second];
  // This runs the child up to its first wait, and it may even finish. The parent's frame survives
  // whatever the child does, because its record is marked running and StopRoutine merely flags
  // such a routine.
  RoutineId cid = Lifecycle::StartRoutine(p.owner, child, p.id);
  parent.promise().wait.kind = RoutineWait::Kind::Child;
  parent.promise().wait.child = cid;
}

// Takes over the frame in every case: it is either registered or destroyed here. A result of 0
// means that nothing was started.
RoutineId Lifecycle::StartRoutine(Component* owner, Routine::Handle h, RoutineId parent) {
  auto* in = In();
  if (!in || !h) {
    if (h) h.destroy();
    return 0;
  }
  auto rec = std::make_unique<RoutineRec>();
  RoutineId id = in->nextRoutine++;
  rec->id = id;
  rec->h = h;
  rec->owner = owner;
  rec->ownerAlive = owner->AliveToken();
  // The promise may name a component other than the owner. Both are then watched, so the routine
  // can end when either of them goes.
  if (Component* self = h.promise().self; self && self != owner) {
    if (self->destroyed()) {  // written on a component that is already going
      h.destroy();
      return 0;
    }
    rec->self = self;
    rec->selfAlive = self->AliveToken();
  }
  rec->parent = parent;
  // The reference stays good after the move below, because the map takes over the pointer and the
  // record keeps its address.
  RoutineRec& r = *rec;
  in->routineByHandle[h.address()] = id;
  in->routines[id] = std::move(rec);
  // Both tables are filled before this first resume, since the body may await a child at once and
  // await_suspend looks its parent up. The body runs to its first wait before the caller gets the
  // id, which may already belong to a finished routine.
  ResumeRoutine(r);
  return id;
}

// Runs a routine until it next suspends, then either records when that happened or cleans it up.
void Lifecycle::ResumeRoutine(RoutineRec& r) {
  auto* in = In();
  RoutineId id = r.id;
  // Cleared so that the wait just served cannot be taken for the one the body sets next.
  r.h.promise().wait = RoutineWait{};
  r.running = true;
  r.h.resume();
  // Looked up by id again, because user code ran in between and the reference may no longer be
  // good.
  auto it = in->routines.find(id);
  if (it == in->routines.end()) return;
  RoutineRec& rr = *it->second;
  rr.running = false;
  rr.waitFrame = in->frameCount;
  rr.waitSetInEndPhase = in->inEndPhase;
  // The running flag is already off, so this call really frees the routine and is not deferred a
  // second time.
  if (rr.h.done() || rr.stopRequested) StopRoutine(id);
}

// Ends a routine and everything nested in it. Unknown and finished ids are ignored, so a caller
// may keep an id for as long as it likes.
void Lifecycle::StopRoutine(RoutineId id) {
  auto* in = In();
  if (!in) return;
  auto it = in->routines.find(id);
  if (it == in->routines.end()) return;
  RoutineRec& r = *it->second;
  if (r.running) {  // stopping itself from inside: finish when it next suspends
    r.stopRequested = true;
    return;
  }
  // Nested routines go with their parent.
  std::vector<RoutineId> kids;
  // If A waits for B and B waits for C, stopping A frees A, then finds B by its parent id, and B's
  // own call finds C. Ids are kept because each call erases from this map.
  for (auto& [cid, c] : in->routines)
    if (c->parent == id) kids.push_back(cid);
  // The handle is copied and both tables are cleared before the frame is destroyed. Destroying it
  // runs the destructors of the routine's locals, and these may call back into the engine.
  Routine::Handle h = r.h;
  in->routineByHandle.erase(h.address());
  in->routines.erase(it);
  h.destroy();
  for (RoutineId k : kids) StopRoutine(k);
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform& Component::transform() const {
  return go_->transform;
}
const std::string& Component::name() const {
  return go_->name;
}
const std::string& Component::tag() const {
  return go_->tag;
}
const std::string& Collision::tag() const {
  // Static because the function returns a reference, which has to outlive the call.
  static const std::string none;
  return gameObject ? gameObject->tag : none;
}

// Does not ask whether the scene is loaded, so it can be true for a component that has had no
// OnEnable yet.
bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed() && go_ && go_->activeInHierarchy();
}

// Handlers run at once when the object is active in a loaded scene. Otherwise switching on just
// stores the flag, and a later Activate acts on it.
void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (on) {
    if (go_ && go_->scene() && go_->scene()->isLoaded() && go_->activeInHierarchy()) {
      Lifecycle::AwakeComponent(this);
      Lifecycle::EnableComponent(this);
    }
  } else {
    Lifecycle::DisableComponent(this);
  }
}

void Component::Op(std::string_view name, std::function<void()> fn) {
  ops_[std::string(name)] = std::move(fn);
}
// False means that the name is unknown or was registered with an empty function. HasOp answers
// true in the second case.
bool Component::CallOp(std::string_view name) {
  auto it = ops_.find(std::string(name));
  if (it == ops_.end() || !it->second) return false;
  auto fn = it->second;  // the operation may replace itself
  fn();
  return true;
}
bool Component::HasOp(std::string_view name) const {
  return ops_.count(std::string(name)) > 0;
}

void Component::Invoke(std::string_view op, float delay) {
  // A rate of -1 marks a single call; the overloads all end in the four-argument InvokeRepeating.
  InvokeRepeating(op, delay, -1.0f, {});
}
void Component::InvokeRepeating(std::string_view op, float delay, float rate) {
  InvokeRepeating(op, delay, rate, {});
}
void Component::Invoke(std::string_view name, float delay, std::function<void()> fn) {
  InvokeRepeating(name, delay, -1.0f, std::move(fn));
}
void Component::InvokeRepeating(std::string_view name, float delay, float rate,
                                std::function<void()> fn) {
  auto* in = Lifecycle::In();
  // Only a destroyed component is refused; an inactive or disabled one may still schedule calls.
  if (!in || destroyed()) return;
  InvokeRec r;
  r.owner = this;
  r.alive = AliveToken();
  r.name = std::string(name);
  r.fn = std::move(fn);
  // Measured on the scaled clock. At time 12.0 a delay of 0.5 is due at 12.5, and a delay of -3 is
  // due at 12.0, not in the past.
  r.due = in->time + std::max(0.0f, delay);
  r.rate = rate;
  // The counter gives each entry its place in the order of requests, so that two with the same due
  // time can be told apart.
  r.seq = in->invokeSeq++;
  in->invokes.push_back(std::move(r));
}
void Component::InvokeRealtime(std::string_view name, float delay, std::function<void()> fn) {
  auto* in = Lifecycle::In();
  if (!in || destroyed()) return;
  InvokeRec r;
  r.owner = this;
  r.alive = AliveToken();
  r.name = std::string(name);
  r.fn = std::move(fn);
  // Uses the unscaled clock, and realTime below records that. An infinite or NaN delay counts as
  // 0, whereas InvokeRepeating would keep an infinite one as an infinite due time.
  r.due = in->unscaledTime + std::max(0.0f, std::isfinite(delay) ? delay : 0.0f);
  r.realTime = true;
  r.seq = in->invokeSeq++;
  in->invokes.push_back(std::move(r));
}
void Component::CancelInvoke(std::string_view name) {
  auto* in = Lifecycle::In();
  if (!in) return;
  // Marks every pending call of that name on this component; calls of the same name on other
  // components stay.
  for (auto& iv : in->invokes)
    if (iv.owner == this && iv.name == name) iv.cancelled = true;
}
void Component::CancelInvoke() {
  Lifecycle::CancelInvokesOf(this);
}
bool Component::IsInvoking(std::string_view name) const {
  auto* in = Lifecycle::In();
  if (!in) return false;
  for (auto& iv : in->invokes)
    if (iv.owner == this && !iv.cancelled && iv.name == name) return true;
  return false;
}

// Takes the routine by value, so its frame is freed on each early return. The object has to be
// active, but the component itself may be disabled.
RoutineId Component::StartRoutine(Routine r) {
  if (!r.valid()) return 0;
  if (destroyed() || !go_ || !go_->activeInHierarchy()) {
    Log::Warn("[Engine] routine not started: {} is inactive", go_ ? go_->Path() : "?");
    return 0;  // the Routine's destructor frees the frame
  }
  return Lifecycle::StartRoutine(this, r.Release(), 0);
}
void Component::StopRoutine(RoutineId id) {
  auto* in = Lifecycle::In();
  if (!in) return;
  auto it = in->routines.find(id);
  // The owner test keeps a component from stopping a routine that another one started, even if it
  // got hold of the id.
  if (it != in->routines.end() && it->second->owner == this) Lifecycle::StopRoutine(id);
}
void Component::StopAllRoutines() {
  Lifecycle::StopRoutinesOf(this);
}

// ---------------------------------------------------------------- GameObject

GameObject::~GameObject() = default;

// Creates an empty object owned by its scene; the returned pointer owns nothing. Components wake
// as they are attached, so nothing runs here.
GameObject* GameObject::Create(std::string name, GameObject* parent) {
  auto* in = Lifecycle::In();
  if (!in) return nullptr;
  // The parent's scene wins, then the one being built, then the active one. The persistent scene
  // at the front of the list is the last resort.
  Scene* s = parent ? parent->scene_ : (in->building ? in->building : in->active);
  if (!s && !in->scenes.empty()) s = in->scenes.front().get();
  if (!s) return nullptr;  // the engine is going
  auto go = std::unique_ptr<GameObject>(new GameObject());
  GameObject* raw = go.get();
  raw->name = std::move(name);
  Lifecycle::AddObjectToScene(*s, std::move(go));
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(raw);
  } else {
    s->roots_.push_back(raw);
  }
  return raw;
}

// Destruction is deferred: the object is queued and marked but keeps its memory, so a component
// may destroy its own object and finish its method. Lookups skip it from now on, while OnDisable
// and OnDestroy wait for DestroyNow.
void GameObject::Destroy(GameObject* go) {
  auto* in = Lifecycle::In();
  if (!go || !in || go->destroyed()) return;
  // The token goes along because the object may be freed earlier, with its parent or its scene,
  // leaving this pointer dead.
  in->destroyObjects.emplace_back(go, go->AliveToken());
  Lifecycle::MarkDestroyed(go);
}

void GameObject::Destroy(Component* c) {
  auto* in = Lifecycle::In();
  if (!c || !in || c->destroyed()) return;
  c->MarkDestroyed();
  in->destroyComponents.emplace_back(c, c->AliveToken());
}

// Moves the whole tree that contains the object, starting from its topmost parent, to the
// persistent scene. Calling it again changes nothing.
void GameObject::DontDestroyOnLoad(GameObject* go) {
  auto* in = Lifecycle::In();
  if (!go || !in || in->scenes.empty()) return;
  while (go->parent_) go = go->parent_;
  Scene* target = in->scenes.front().get();
  if (go->scene_ == target) return;
  Scene* from = go->scene_;
  bool wasActive = go->activeInHierarchy() && from->loaded_;
  auto& roots = from->roots_;
  roots.erase(std::remove(roots.begin(), roots.end(), go), roots.end());
  // Each object changes lists through its owning pointer and stays where it is in memory, so
  // references to it remain good.
  std::function<void(GameObject*)> move = [&](GameObject* g) {
    auto owned = Lifecycle::TakeObject(g);
    Lifecycle::AddObjectToScene(*target, std::move(owned));
    for (auto* ch : g->children_) move(ch);
  };
  move(go);
  target->roots_.push_back(go);
  // An object of a scene still being built becomes live now, as it lives in a loaded scene.
  if (!wasActive && go->activeSelf_) Lifecycle::Activate(go);
}

// Searches depth first, persistent scene first, and compares the whole name without splitting at
// slashes. An inactive object hides everything below it.
GameObject* GameObject::Find(std::string_view name) {
  auto* in = Lifecycle::In();
  if (!in) return nullptr;
  std::function<GameObject*(GameObject*)> walk = [&](GameObject* g) -> GameObject* {
    if (!g->activeSelf_ || g->destroyed()) return nullptr;
    if (g->name == name) return g;
    for (auto* ch : g->children_)
      if (auto* f = walk(ch)) return f;
    return nullptr;
  };
  for (auto& s : in->scenes)
    for (auto* r : s->roots_)
      if (auto* f = walk(r)) return f;
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  auto* in = Lifecycle::In();
  if (!in) return out;
  std::function<void(GameObject*)> walk = [&](GameObject* g) {
    if (!g->activeSelf_ || g->destroyed()) return;
    if (g->tag == tag) out.push_back(g);
    for (auto* ch : g->children_) walk(ch);
  };
  for (auto& s : in->scenes)
    for (auto* r : s->roots_) walk(r);
  return out;
}

namespace {

// "Canvas/Panel/Button" gives three parts, and "A//B" gives "A", an empty part and "B". The parts
// are views into the argument, so its text has to outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (true) {
    size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return parts;
}

// Ancestors must appear in order but need not be adjacent. For "UI/Button", an object at
// UI/Panel/Button matches: want starts at 1, Panel is passed over, UI lowers it to 0.
bool AncestorsMatch(const GameObject* go, const std::vector<std::string_view>& parts) {
  size_t want = parts.size() - 1;  // parts[want] is the object's own name
  for (const GameObject* g = go->parent(); g && want > 0; g = g->parent())
    if (g->name == parts[want - 1]) --want;
  return want == 0;
}

void CollectByPath(GameObject* go, const std::vector<std::string_view>& parts, bool inactive,
                   std::vector<GameObject*>& out) {
  // Leaving here drops the whole subtree, so without the inactive option an active child of an
  // inactive object is not found.
  if (go->destroyed() || (!inactive && !go->activeSelf())) return;
  if (go->name == parts.back() && AncestorsMatch(go, parts)) out.push_back(go);
  for (GameObject* ch : go->children()) CollectByPath(ch, parts, inactive, out);
}

}  // namespace

std::vector<GameObject*> GameObject::FindAllByPath(std::string_view path, bool includeInactive) {
  std::vector<GameObject*> out;
  if (path.empty() || !Engine::Current()) return out;
  auto parts = SplitPath(path);
  // Index -1 stands for the persistent scene, which GetSceneAt does not reach, so its matches come
  // first.
  for (int i = -1; i < SceneManager::sceneCount(); ++i) {
    Scene* s = i < 0 ? SceneManager::Persistent() : SceneManager::GetSceneAt(i);
    if (!s || !s->isLoaded()) continue;
    for (GameObject* r : s->roots()) CollectByPath(r, parts, includeInactive, out);
  }
  return out;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  auto v = FindGameObjectsWithTag(tag);
  return v.empty() ? nullptr : v.front();
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (!g->activeSelf_) return false;
  return true;
}

// What counts is the change in the hierarchy, not in the flag. Switching on a child of an inactive
// parent leaves was and now both false, so no handler runs; the child wakes when the parent does.
void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  bool was = activeInHierarchy();
  activeSelf_ = on;
  bool now = activeInHierarchy();
  if (!scene_ || !scene_->loaded_ || destroyed()) return;
  if (!was && now) Lifecycle::Activate(this);
  if (was && !now) Lifecycle::Deactivate(this);
}

void GameObject::SetParent(GameObject* np, bool worldPositionStays) {
  // Making an object a child of itself or of its own descendant would close a loop, and the walks
  // up the parents would not end.
  if (np == parent_ || np == this || (np && np->IsChildOf(this))) return;
  // Read before relinking, since world values depend on the chain of parents.
  glm::vec3 wp = transform.position();
  glm::quat wr = transform.rotation();
  glm::vec3 ws = transform.lossyScale();
  bool was = activeInHierarchy() && scene_ && scene_->loaded_;
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else if (scene_) {
    auto& roots = scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
  }
  // Without a new parent the object stays in its scene and becomes a root there.
  Scene* target = np ? np->scene_ : scene_;
  if (target != scene_) {
    std::function<void(GameObject*)> move = [&](GameObject* g) {
      auto owned = Lifecycle::TakeObject(g);
      Lifecycle::AddObjectToScene(*target, std::move(owned));
      for (auto* ch : g->children_) move(ch);
    };
    move(this);
  }
  parent_ = np;
  if (np) {
    np->children_.push_back(this);
  } else {
    scene_->roots_.push_back(this);
  }
  if (worldPositionStays) {
    transform.SetPosition(wp);
    transform.SetRotation(wr);
    // The world size stays too (a flat parent scale of zero leaves the axis as it was).
    glm::vec3 ps = np ? np->transform.lossyScale() : glm::vec3(1.0f);
    // A world scale of 2 under a parent scaled by 4 becomes a local scale of 0.5.
    for (int i = 0; i < 3; ++i)
      if (ps[i] != 0.0f) transform.localScale[i] = ws[i] / ps[i];
  }
  // Moving under an inactive parent, or out from under one, has the same effect as switching the
  // object itself.
  bool now = activeInHierarchy() && scene_ && scene_->loaded_;
  if (!was && now) Lifecycle::Activate(this);
  if (was && !now) Lifecycle::Deactivate(this);
}

int GameObject::GetSiblingIndex() const {
  const auto& v = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// The object is taken out first, so the index counts among the others. With [A, B, C], moving A to
// 5 leaves [B, C], clamps 5 to 2 and gives [B, C, A].
void GameObject::SetSiblingIndex(int index) {
  auto& v = parent_ ? parent_->children_ : scene_->roots_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, this);
}
void GameObject::SetAsLastSibling() {
  // Larger than any real sibling list, so the clamp turns it into the end.
  SetSiblingIndex(1 << 30);
}
void GameObject::SetAsFirstSibling() {
  SetSiblingIndex(0);
}

// Each part must name a direct child of the one before. The first living child of that name is
// followed with no second try among its namesakes; inactive children count, and an empty path
// returns the object itself.
GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (auto* ch : cur->children_)
      if (ch->name == part && !ch->destroyed()) {
        next = ch;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(cur);
}

// Each child is tested and then searched to the bottom before its next sibling. Inactive objects
// are found, the starting object is not.
GameObject* GameObject::FindDeep(std::string_view n) const {
  for (auto* ch : children_) {
    if (ch->destroyed()) continue;
    if (ch->name == n) return ch;
    if (auto* f = ch->FindDeep(n)) return f;
  }
  return nullptr;
}

// An object counts as its own child here, unlike in FindDeep.
bool GameObject::IsChildOf(const GameObject* a) const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (g == a) return true;
  return false;
}

std::string GameObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name : name;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The back pointer must be in place before Awake, which reaches its object through it.
  raw->go_ = this;
  components_.push_back(std::move(c));
  if (scene_ && scene_->loaded_ && activeInHierarchy() && !destroyed()) {
    Lifecycle::AwakeComponent(raw);
    if (activeInHierarchy()) Lifecycle::EnableComponent(raw);
  }
}

// ---------------------------------------------------------------- Scene

Scene::~Scene() {
  // These pointers own nothing; the objects are freed by the next line.
  roots_.clear();
  objects_.clear();  // objects before the extensions they may use
  extensions_.clear();
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
  auto* in = Lifecycle::In();
  Scene* saved = in ? in->building : nullptr;
  // Create takes parentless objects into the scene being built, so this scene poses as that one
  // for the call. The former value is restored, which lets it be used in the middle of another
  // build.
  if (in && !parent) in->building = this;
  GameObject* go = GameObject::Create(std::move(name), parent);
  if (in && !parent) in->building = saved;
  return go;
}

void Scene::AddBuildStep(std::function<void(Scene&)> step, float weight) {
  if (!step) return;
  // A weight that is not a positive number counts as 1, so the progress stays in 0..1.
  if (!(weight > 0.0f) || weight > 1e6f) weight = 1.0f;
  steps_.push_back({std::move(step), weight});
  // A step may add further steps while it runs, so the total can grow and the progress computed
  // from it can fall.
  stepsTotal_ += weight;
}

float Scene::buildProgress() const {
  // The builder counts as 1. With two steps of weight 1 and 2 the total is 4, so progress goes
  // 0.25, 0.5, 1.
  return stepsTotal_ > 0.0f ? std::min(1.0f, stepsDone_ / stepsTotal_) : 0.0f;
}

GameObject* Scene::FindDeep(std::string_view name) const {
  for (auto* r : roots_) {
    if (r->destroyed()) continue;
    if (r->name == name) return r;
    if (auto* f = r->FindDeep(name)) return f;
  }
  return nullptr;
}

// ---------------------------------------------------------------- SceneManager

void SceneManager::Register(int buildIndex, std::string name, SceneBuilder builder) {
  // Registering an index again replaces its entry.
  Registry()[buildIndex] = SceneEntry{std::move(name), std::move(builder)};
}
bool SceneManager::IsRegistered(int i) {
  return Registry().count(i) > 0;
}
bool SceneManager::IsRegistered(std::string_view name) {
  return IndexOf(name) >= 0;
}
int SceneManager::IndexOf(std::string_view name) {
  for (auto& [i, e] : Registry())
    if (e.name == name) return i;
  return -1;
}
std::string SceneManager::NameOf(int i) {
  auto it = Registry().find(i);
  return it == Registry().end() ? std::string() : it->second.name;
}
std::vector<std::pair<int, std::string>> SceneManager::Registered() {
  std::vector<std::pair<int, std::string>> out;
  for (auto& [i, e] : Registry()) out.emplace_back(i, e.name);
  return out;
}
void SceneManager::ClearRegistry() {
  Registry().clear();
}

// Only queues the load, so the calling scene lives on until TickScenes runs. True means accepted,
// not loaded.
bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
  auto* in = Lifecycle::In();
  if (!in) return false;
  if (!IsRegistered(buildIndex)) {
    Log::Error("[SceneManager] no scene with index {}", buildIndex);
    return false;
  }
  PendingLoad p;
  p.buildIndex = buildIndex;
  p.mode = mode;
  in->pending.push_back(std::move(p));
  return true;
}
bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  int i = IndexOf(name);
  if (i < 0) {
    Log::Error("[SceneManager] no scene named '{}'", name);
    return false;
  }
  return LoadScene(i, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  auto* in = Lifecycle::In();
  if (!in) return nullptr;
  if (!IsRegistered(buildIndex)) {
    Log::Error("[SceneManager] no scene with index {}", buildIndex);
    return nullptr;
  }
  PendingLoad p;
  p.buildIndex = buildIndex;
  p.mode = mode;
  p.op = std::make_shared<AsyncOperation>();
  // Copied before the move below, which empties p.op. Caller and queue then share the operation,
  // and TickScenes reports through it.
  auto op = p.op;
  in->pending.push_back(std::move(p));
  return op;
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name,
                                                             LoadSceneMode mode) {
  int i = IndexOf(name);
  if (i < 0) {
    Log::Error("[SceneManager] no scene named '{}'", name);
    return nullptr;
  }
  return LoadSceneAsync(i, mode);
}

void SceneManager::UnloadScene(Scene* scene) {
  // At the end of the frame, like a load: the caller may well be one of the scene's own
  // behaviours, which must not be freed under its feet.
  auto* in = Lifecycle::In();
  // The persistent scene cannot be unloaded.
  if (!in || !scene || in->scenes.empty() || scene == in->scenes.front().get()) return;
  bool loaded = std::any_of(in->scenes.begin(), in->scenes.end(),
                            [scene](auto& s) { return s.get() == scene; });
  if (!loaded) return;
  if (std::find(in->unloads.begin(), in->unloads.end(), scene) == in->unloads.end())
    in->unloads.push_back(scene);
}

Scene* SceneManager::GetActiveScene() {
  auto* in = Lifecycle::In();
  return in ? in->active : nullptr;
}
void SceneManager::SetActiveScene(Scene* s) {
  // Only a loaded scene (not one still held in a background load, nor one already gone).
  auto* in = Lifecycle::In();
  if (!in || !s) return;
  // Starts at 1, so the persistent scene cannot become the active one.
  for (size_t i = 1; i < in->scenes.size(); ++i)
    if (in->scenes[i].get() == s) in->active = s;
}
// The persistent scene is not counted. With [P, A, B] the count is 2, GetSceneAt(0) is A and
// GetSceneAt(2) is null.
int SceneManager::sceneCount() {
  auto* in = Lifecycle::In();
  return in && !in->scenes.empty() ? static_cast<int>(in->scenes.size()) - 1 : 0;
}
Scene* SceneManager::GetSceneAt(int i) {
  auto* in = Lifecycle::In();
  if (!in || i < 0 || i + 1 >= static_cast<int>(in->scenes.size())) return nullptr;
  return in->scenes[i + 1].get();
}
Scene* SceneManager::Persistent() {
  auto* in = Lifecycle::In();
  return in && !in->scenes.empty() ? in->scenes.front().get() : nullptr;
}
Scene* SceneManager::Building() {
  auto* in = Lifecycle::In();
  return in ? in->building : nullptr;
}

namespace {

// Runs one piece of a scene's build (the builder or a step) with the scene as the one being
// built; a failure is logged with the scene's name and the build goes on.
void RunBuildPiece(Engine::Internals& in, Scene& scene, const std::function<void(Scene&)>& fn,
                   const char* what) {
  Scene* saved = in.building;
  in.building = &scene;
  try {
    // A missing builder takes the same path as one that throws, so it is logged with the scene's
    // name.
    if (!fn) throw std::runtime_error("no builder");
    fn(scene);
  } catch (const std::exception& e) {
    Log::Error("[SceneManager] scene '{}' failed to build ({}): {}", scene.name(), what, e.what());
  } catch (...) {
    Log::Error("[SceneManager] scene '{}' failed to build ({})", scene.name(), what);
  }
  in.building = saved;
}

}  // namespace

// Runs the scene's next build step; false when none is left.
bool Lifecycle::RunBuildStep(Scene& scene) {
  auto* in = In();
  if (!in || scene.steps_.empty()) return false;
  // Taken out of the queue before it runs, because the step may add new ones behind it.
  Scene::BuildStep step = std::move(scene.steps_.front());
  scene.steps_.pop_front();
  RunBuildPiece(*in, scene, step.run, "a build step");
  // A step that failed counts as well, so the progress still reaches the end.
  scene.stepsDone_ += step.weight;
  return true;
}

// The builder only; its steps are left to the caller.
std::unique_ptr<Scene> Lifecycle::BuildScene(Engine::Internals& in, int index) {
  auto& entry = Registry()[index];
  // The scene is not in the engine's list yet, so GameObject::Find and GetSceneAt do not see it
  // while it is being built.
  auto scene = std::make_unique<Scene>(index, entry.name);
  scene->stepsTotal_ = 1.0f;
  RunBuildPiece(in, *scene, entry.builder, "builder");
  scene->stepsDone_ = 1.0f;
  return scene;
}

namespace {

void ActivateBuilt(Engine::Internals& in, std::unique_ptr<Scene> scene, LoadSceneMode mode) {
  if (mode == LoadSceneMode::Single) {
    // Goes from the newest scene back and stops at the persistent one in slot 0.
    while (in.scenes.size() > 1) {
      Scene& old = *in.scenes.back();
      // Objects its handlers create while it goes land in it and go with it.
      in.active = &old;
      Lifecycle::UnloadScene(old);
      // A queued unload of this scene would otherwise hold a pointer to freed memory.
      std::erase(in.unloads, &old);
      in.scenes.pop_back();
    }
    in.active = nullptr;
  }
  Scene* raw = scene.get();
  // Listed and, where due, made active before ActivateScene, so that Awake handlers can find the
  // scene and create objects in it. An additive load leaves the current active scene in place.
  in.scenes.push_back(std::move(scene));
  if (mode == LoadSceneMode::Single || !in.active) in.active = raw;
  Lifecycle::ActivateScene(*raw);
}

}  // namespace

// Carries out the scene changes asked for earlier, unloads before loads. Both wait for this point
// because they free objects whose methods may have made the request.
void Lifecycle::TickScenes() {
  auto* in = In();
  if (!in) return;
  // Unloads asked for during the frame; each one may ask for more.
  while (!in->unloads.empty()) {
    Scene* scene = in->unloads.front();
    in->unloads.erase(in->unloads.begin());
    auto it = std::find_if(in->scenes.begin() + 1, in->scenes.end(),
                           [scene](auto& s) { return s.get() == scene; });
    // Already gone, so there is nothing left to unload.
    if (it == in->scenes.end()) continue;
    UnloadScene(*scene);
    // Searched for again, since the handlers run by UnloadScene may have changed the list.
    in->scenes.erase(std::find_if(in->scenes.begin(), in->scenes.end(),
                                  [scene](auto& s) { return s.get() == scene; }));
    if (in->active == scene) in->active = in->scenes.size() > 1 ? in->scenes.back().get() : nullptr;
  }
  if (in->pending.empty()) return;
  // The queue is taken over whole, so a load requested by a builder or an Awake below waits for
  // the next call instead of changing the vector under this loop.
  auto pending = std::move(in->pending);
  in->pending.clear();
  std::vector<PendingLoad> keep;
  for (auto& p : pending) {
    // Without an operation nobody follows the progress: builder, all steps and activation happen
    // in this one call.
    if (!p.op) {
      auto scene = Lifecycle::BuildScene(*in, p.buildIndex);
      while (RunBuildStep(*scene)) {
      }
      ActivateBuilt(*in, std::move(scene), p.mode);
      continue;
    }
    // A background load: the builder in the first frame, then one build step a frame, the
    // progress following the work done.
    if (!p.built) {
      p.built = Lifecycle::BuildScene(*in, p.buildIndex);
    } else if (p.built->pendingBuildSteps() > 0) {
      RunBuildStep(*p.built);
    }
    if (p.builtFrame < 0) {
      // With weights 1, 1 and 2 this reports 0.225 after the builder and 0.45 after the first
      // step. The maximum keeps the value from falling when a step adds more work.
      p.op->progress = std::max(p.op->progress, 0.9f * p.built->buildProgress());
      if (p.built->pendingBuildSteps() > 0) {
        keep.push_back(std::move(p));
        continue;
      }
      p.op->progress = 0.9f;
      p.builtFrame = in->frameCount;
      keep.push_back(std::move(p));
      continue;
    }
    // Activation waits for a later frame than the one that finished the build, so a caller can see
    // 0.9 first. While allowSceneActivation is false the built scene stays queued.
    if (p.op->allowSceneActivation && in->frameCount > p.builtFrame) {
      ActivateBuilt(*in, std::move(p.built), p.mode);
      // Set after the scene is awake and before the callback, which therefore sees a finished
      // operation.
      p.op->progress = 1.0f;
      p.op->isDone = true;
      if (p.op->completed) p.op->completed();
      continue;
    }
    keep.push_back(std::move(p));
  }
  // Unfinished loads go behind those requested during this call.
  for (auto& k : keep) in->pending.push_back(std::move(k));
}

}  // namespace eng
