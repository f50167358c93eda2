// Objects and behaviours: activation, enable/disable pairs, Start, same-frame changes, destroys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"

namespace {

using eng::GameObject;
using enginetest::Probe;
using Calls = std::vector<std::string>;

// Fixture for the tests of objects and their hooks. Every hook a Probe receives is recorded as
// "id.Hook" in a list that is kept for the whole test, so a test that loops over cases clears it
// at the top of a pass and drops the engine at the bottom.
class ObjectTest : public enginetest::EngineFixture {
 protected:
  // Boots with a loaded, active scene "Level" (empty), so that objects made later go into it.
  void BootWithLevel() {
    // Both scenes have empty builders, so whatever a test finds in them it made itself. "Next"
    // exists only as the target of a single load that unloads "Level".
    eng::SceneManager::Register(1, "Level", [](eng::Scene&) {});
    eng::SceneManager::Register(2, "Next", [](eng::Scene&) {});
    Boot();
    eng::SceneManager::LoadScene(1);
    Frames(1);
  }
};

// Activation depends on the whole chain of parents, Awake comes once in a lifetime, and a disabled
// component still gets its Awake but neither OnEnable nor Start.
TEST_F(ObjectTest, ComponentsOfAnObjectCreatedInactiveAwakeOnFirstActivationOnly) {
  Boot();
  auto* go = GameObject::Create("go");
  go->SetActive(false);
  go->AddComponent<Probe>("a");
  auto* b = go->AddComponent<Probe>("b");
  b->SetEnabled(false);
  // The child's own flag is on; it is inactive only through its parent. Its probe must therefore
  // stay silent now and wake with the parent later.
  auto* child = GameObject::Create("child", go);
  child->AddComponent<Probe>("c");
  Frames(2);
  EXPECT_TRUE(Hooks().empty()) << testing::PrintToString(Hooks());

  go->SetActive(true);  // a disabled component is awoken too, but not enabled
  EXPECT_EQ(Hooks(), (Calls{"a.Awake", "a.OnEnable", "b.Awake", "c.Awake", "c.OnEnable"}));
  Frames(1);
  // No frame runs between these two calls, yet both sets of hooks are expected: OnDisable and
  // OnEnable run inside SetActive. Probe b is still disabled here, so it appears in neither set;
  // its OnEnable comes from SetEnabled below and its Start from the frame after that.
  go->SetActive(false);
  go->SetActive(true);
  b->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(Hooks(), (Calls{"a.Awake", "a.OnEnable", "b.Awake", "c.Awake", "c.OnEnable", "a.Start",
                            "c.Start", "a.OnDisable", "c.OnDisable", "a.OnEnable", "c.OnEnable",
                            "b.OnEnable", "b.Start"}));
}

// Each case starts from top/mid/leaf (a started Probe "p" on leaf) and an inactive root "shelf",
// runs its steps with a frame after each, and lists the hooks they caused.
struct PairCase {
  const char* name;
  // Each step is given every object and the probe, and leaves unnamed those it does not use, so
  // that one signature serves all the cases.
  std::vector<std::function<void(GameObject* top, GameObject* mid, GameObject* leaf,
                                 GameObject* shelf, Probe* p)>>
      steps;
  Calls expected;
  // Whether p must still be getting Update once the steps are over. It is checked apart from the
  // hook list, because Hooks() leaves updates out.
  bool liveAtEnd;
};

// However a probe goes live or idle, by its own switch, an ancestor's or a change of parent, it
// must see OnDisable and OnEnable in turn, and no hook when its effective state stays the same.
TEST_F(ObjectTest, EnableAndDisableComeInPairs) {
  using G = GameObject*;
  // Take the second case: leaf goes off, which gives the one p.OnDisable. Top going off changes
  // nothing for p, and top coming back leaves leaf's own flag off, so there is no OnEnable and p
  // is not live at the end.
  const std::vector<PairCase> cases = {
      {"ancestor off and on",
       {[](G t, G, G, G, Probe*) { t->SetActive(false); },
        [](G t, G, G, G, Probe*) { t->SetActive(true); }},
       {"p.OnDisable", "p.OnEnable"},
       true},
      {"ancestor off while the leaf is already off",
       {[](G, G, G l, G, Probe*) { l->SetActive(false); },
        [](G t, G, G, G, Probe*) { t->SetActive(false); },
        [](G t, G, G, G, Probe*) { t->SetActive(true); }},
       {"p.OnDisable"},
       false},
      {"SetEnabled twice each way",
       {[](G, G, G, G, Probe* p) { p->SetEnabled(false); },
        [](G, G, G, G, Probe* p) { p->SetEnabled(false); },
        [](G, G, G, G, Probe* p) { p->SetEnabled(true); },
        [](G, G, G, G, Probe* p) { p->SetEnabled(true); }},
       {"p.OnDisable", "p.OnEnable"},
       true},
      {"SetEnabled while the object is inactive",
       {[](G t, G, G, G, Probe*) { t->SetActive(false); },
        [](G, G, G, G, Probe* p) { p->SetEnabled(false); },
        [](G t, G, G, G, Probe*) { t->SetActive(true); },
        [](G, G, G, G, Probe* p) { p->SetEnabled(true); }},
       {"p.OnDisable", "p.OnEnable"},
       true},
      {"SetParent under an inactive parent and back",
       {[](G, G m, G, G s, Probe*) { m->SetParent(s); },
        [](G t, G m, G, G, Probe*) { m->SetParent(t); }},
       {"p.OnDisable", "p.OnEnable"},
       true},
      {"SetParent to the root while the old parent is inactive",
       {[](G t, G, G, G, Probe*) { t->SetActive(false); },
        [](G, G, G l, G, Probe*) { l->SetParent(nullptr); }},
       {"p.OnDisable", "p.OnEnable"},
       true},
      {"DontDestroyOnLoad then a single load",
       {[](G, G, G l, G, Probe*) { GameObject::DontDestroyOnLoad(l); },
        [](G, G, G, G, Probe*) { eng::SceneManager::LoadScene(2); }},
       {},
       true},
      {"DontDestroyOnLoad of an inactive object, activated later",
       {[](G t, G, G, G, Probe*) { t->SetActive(false); },
        [](G t, G, G, G, Probe*) { GameObject::DontDestroyOnLoad(t); },
        [](G, G, G, G, Probe*) { eng::SceneManager::LoadScene(2); },
        [](G t, G, G, G, Probe*) { t->SetActive(true); }},
       {"p.OnDisable", "p.OnEnable"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    BootWithLevel();
    G top = GameObject::Create("top");
    G mid = GameObject::Create("mid", top);
    G leaf = GameObject::Create("leaf", mid);
    G shelf = GameObject::Create("shelf");
    shelf->SetActive(false);
    auto* p = leaf->AddComponent<Probe>("p");
    // This frame gets p past its Start. Clearing the list afterwards drops Awake, OnEnable and
    // Start, so that only hooks caused by the steps are compared.
    Frames(1);
    calls.clear();
    eng::Ref<Probe> ref(p);
    for (auto& step : c.steps) {
      step(top, mid, leaf, shelf, p);
      Frames(1);
    }
    // Two cases load another scene in between. The reference must show that p survived before the
    // raw pointer is read below.
    ASSERT_TRUE(ref);
    EXPECT_EQ(Hooks(), c.expected);
    int before = p->updates;
    Frames(1);
    EXPECT_EQ(p->updates > before, c.liveAtEnd);
    EXPECT_EQ(p->isActiveAndEnabled(), c.liveAtEnd);
    // The next pass boots again and must not meet objects of the same names left from this one.
    engine.reset();
  }
}

// Where a new component is added from: it starts once, before its first Update.
TEST_F(ObjectTest, ComponentsAddedFromAnotherBehaviourStartOnceBeforeTheirFirstUpdate) {
  struct Case {
    const char* from;
    // Awake, OnEnable and Start all come ahead of the frame's updates, so a component added there
    // still gets its first Update in that frame. One added during Update has to wait for the next.
    int updatesInTheFrame;  // of the added component, in the frame it was added
  };
  for (const Case& c :
       {Case{"Awake", 1}, Case{"OnEnable", 1}, Case{"Start", 1}, Case{"Update", 0}}) {
    SCOPED_TRACE(c.from);
    calls.clear();
    Boot();
    auto* go = GameObject::Create("maker");
    Probe* added = nullptr;
    // The check on `added` keeps this to one component, since onUpdate would otherwise add another
    // in every frame. The pointer is captured by reference so that the test can read the result.
    Probe::Hook add = [&added](Probe& m) {
      if (!added) added = m.gameObject()->AddComponent<Probe>("n");
    };
    // Awake/OnEnable run as the maker is added, so its hooks are set on an inactive object.
    go->SetActive(false);
    auto* m = go->AddComponent<Probe>("m");
    std::string from = c.from;
    if (from == "Awake") m->onAwake = add;
    if (from == "OnEnable") m->onEnable = add;
    if (from == "Start") m->onStart = add;
    if (from == "Update") m->onUpdate = add;
    // For Awake and OnEnable the new component is made inside this call, before the frame begins;
    // for Start and Update it is made during the frame.
    go->SetActive(true);
    Frames(1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->updates, c.updatesInTheFrame);
    Frames(2);
    EXPECT_EQ(Count("n.Awake"), 1);
    EXPECT_EQ(Count("n.Start"), 1);
    EXPECT_LT(IndexOf("n.Start"), IndexOf("n.Update"));
    // Adjacent places in the list: OnEnable follows Awake directly, with no other hook between
    // them.
    EXPECT_EQ(IndexOf("n.Awake") + 1, IndexOf("n.OnEnable"));
    engine.reset();
  }
}

TEST_F(ObjectTest, ChangesMadeDuringUpdateAreSafeAndSeenAtOnce) {
  Boot();
  // Made first on purpose. The checks on b and d hold only if a's Update runs before theirs in the
  // frame where it destroys them.
  auto* a = GameObject::Create("a")->AddComponent<Probe>("a");
  auto* bGo = GameObject::Create("b");
  bGo->AddComponent<Probe>("b");
  auto* cGo = GameObject::Create("c");
  auto* c = cGo->AddComponent<Probe>("c");
  auto* dGo = GameObject::Create("d");
  auto* d = dGo->AddComponent<Probe>("d");
  Frames(1);
  Probe* e = nullptr;
  a->onUpdate = [&](Probe& self) {
    // Runs once only, so the changes below all fall in the second frame.
    self.onUpdate = nullptr;
    GameObject::Destroy(bGo);
    cGo->SetActive(false);
    GameObject::Destroy(d);  // only the component
    // Many new objects, so the engine's list of live components grows while it is walked.
    for (int i = 0; i < 64; ++i)
      GameObject::Create("x" + std::to_string(i))->AddComponent<Probe>("x");
    e = GameObject::Create("e")->AddComponent<Probe>("e");
    GameObject::Destroy(GameObject::Find("x3"));  // made and destroyed in the same frame
  };
  Frames(1);
  // One update in each of the two frames: the changes a makes do not cost it its own turn or give
  // it a second one.
  EXPECT_EQ(a->updates, 2);
  EXPECT_EQ(Count("b.Update"), 1);  // destroyed earlier in the frame: no more updates
  EXPECT_EQ(c->updates, 1);
  EXPECT_EQ(Count("d.Update"), 1);
  EXPECT_EQ(e->updates, 0);  // made during Update: starts and updates from the next frame
  EXPECT_EQ(GameObject::Find("b"), nullptr);
  EXPECT_NE(GameObject::Find("d"), nullptr);
  // Destroying a component removes it from its object, while the object itself can still be found
  // by name.
  EXPECT_EQ(dGo->GetComponent<Probe>(), nullptr);
  Frames(1);
  EXPECT_EQ(e->updates, 1);
  EXPECT_LT(IndexOf("e.Start"), IndexOf("e.Update"));
  // 64 were made and x3 was destroyed before it could start, which leaves 63. It had already been
  // awoken when it was added, so it still gets the single OnDestroy counted below.
  EXPECT_EQ(Count("x.Start"), 63);
  EXPECT_EQ(Count("x.OnDestroy"), 1);
  EXPECT_EQ(c->updates, 1);
  EXPECT_EQ(Count("b.OnDestroy"), 1);
  EXPECT_EQ(Count("d.OnDestroy"), 1);
}

// The disables go from the parent down and the destroys run in exactly the opposite direction:
// depth first the tree is r, c1, g, c2, and the OnDestroy order is c2, g, c1, r.
TEST_F(ObjectTest, DestroyingAParentTakesItsSubtreeChildrenFirst) {
  Boot();
  auto* r = GameObject::Create("r");
  auto* c1 = GameObject::Create("c1", r);
  auto* g = GameObject::Create("g", c1);
  auto* c2 = GameObject::Create("c2", r);
  for (auto* go : {r, c1, g, c2}) go->AddComponent<Probe>(go->name);
  g->SetActive(false);  // inactive: no second OnDisable, but an OnDestroy (it was awoken)
  Frames(1);
  calls.clear();
  eng::Ref<GameObject> gRef(g);
  GameObject::Destroy(r);
  // Destroy takes effect in two stages. References read as null at once, while the hooks wait for
  // the end of the frame, so the list is still empty here.
  EXPECT_FALSE(gRef);
  EXPECT_TRUE(Hooks().empty());
  Frames(1);
  EXPECT_EQ(Hooks(), (Calls{"r.OnDisable", "c1.OnDisable", "c2.OnDisable", "c2.OnDestroy",
                            "g.OnDestroy", "c1.OnDestroy", "r.OnDestroy"}));
  EXPECT_EQ(GameObject::Find("c2"), nullptr);
}

TEST_F(ObjectTest, DestroyingAComponentLeavesItsObject) {
  Boot();
  auto* go = GameObject::Create("go");
  auto* a = go->AddComponent<Probe>("a");
  auto* b = go->AddComponent<Probe>("b");
  Frames(1);
  GameObject::Destroy(a);
  // The lookup passes over the destroyed a straight away, before any frame has removed it.
  EXPECT_EQ(go->GetComponent<Probe>(), b);
  EXPECT_EQ(go->GetComponents<Probe>().size(), 1u);
  Frames(2);
  EXPECT_EQ(Count("a.OnDisable"), 1);
  EXPECT_EQ(Count("a.OnDestroy"), 1);
  EXPECT_EQ(Count("a.Update"), 1);
  // One update before the destroy and two after it: b's turn is not skipped when its neighbour
  // leaves the list.
  EXPECT_EQ(b->updates, 3);
  EXPECT_EQ(go->components().size(), 1u);
  EXPECT_EQ(GameObject::Find("go"), go);
}

// Whatever mix of requests reaches an object and its component, in one frame or over several, the
// component gets one OnDisable and one OnDestroy.
TEST_F(ObjectTest, DestroyingTwiceDestroysOnce) {
  struct Case {
    const char* name;
    std::function<void(GameObject*, Probe*)> destroy;
  };
  const std::vector<Case> cases = {
      {"object twice",
       [](GameObject* go, Probe*) {
         GameObject::Destroy(go);
         GameObject::Destroy(go);
       }},
      {"component twice",
       [](GameObject*, Probe* p) {
         GameObject::Destroy(p);
         GameObject::Destroy(p);
       }},
      {"object then its component",
       [](GameObject* go, Probe* p) {
         GameObject::Destroy(go);
         GameObject::Destroy(p);
       }},
      {"component then its object",
       [](GameObject* go, Probe* p) {
         GameObject::Destroy(p);
         GameObject::Destroy(go);
       }},
      {"again in the next frame", [](GameObject* go, Probe*) { GameObject::Destroy(go); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    Boot();
    auto* go = GameObject::Create("go");
    auto* p = go->AddComponent<Probe>("p");
    eng::Ref<GameObject> ref(go);
    Frames(1);
    c.destroy(go, p);
    Frames(1);
    // True only in the case that destroyed just the component. The object is then destroyed a
    // frame later, which must not bring back hooks for the component that has already gone.
    if (ref) {
      GameObject::Destroy(ref.get());
      Frames(1);
    }
    GameObject::Destroy(ref.get());  // null by now: ignored
    Frames(1);
    EXPECT_EQ(Count("p.OnDestroy"), 1);
    EXPECT_EQ(Count("p.OnDisable"), 1);
    engine.reset();
  }
}

// Hooks that run in the middle of a destroy may change what is being destroyed. The first half
// does this at the end of a frame, the second during a scene unload.
TEST_F(ObjectTest, OnDestroyMayDestroyCreateAndAddComponents) {
  BootWithLevel();
  auto* parent = GameObject::Create("parent");
  auto* x = GameObject::Create("x", parent)->AddComponent<Probe>("x");
  auto* y = GameObject::Create("y")->AddComponent<Probe>("y");
  auto* z = GameObject::Create("z")->AddComponent<Probe>("z");
  // Everything here runs while x is being taken down, so the requests reach the engine in the
  // middle of its own work on the pending destroys.
  x->onDestroy = [&](Probe& self) {
    GameObject::Destroy(y->gameObject());  // another object
    GameObject::Destroy(parent);           // its own parent, already going
    for (int i = 0; i < 8; ++i) self.gameObject()->AddComponent<Probe>("late");  // on itself
    GameObject::Create("orphan")->AddComponent<Probe>("orphan");
  };
  z->onDestroy = [](Probe& self) {
    // A scene unload: the new components and objects must not outlive it.
    for (int i = 0; i < 8; ++i) self.gameObject()->AddComponent<Probe>("late");
    GameObject::Create("stray")->AddComponent<Probe>("stray");
  };
  Frames(1);
  // Destroys only x's object. The parent and y go because x's hook asks for it.
  GameObject::Destroy(x->gameObject());
  Frames(1);
  EXPECT_EQ(Count("x.OnDestroy"), 1);
  EXPECT_EQ(Count("y.OnDestroy"), 1);  // in the same end of frame
  EXPECT_EQ(GameObject::Find("parent"), nullptr);
  EXPECT_EQ(Count("late.Awake"), 0);  // added to a destroyed object: never woken
  EXPECT_NE(GameObject::Find("orphan"), nullptr);
  // A single load unloads "Level", where z and the orphan were made, and so sets off z's hook.
  eng::SceneManager::LoadScene(2);
  Frames(2);
  EXPECT_EQ(Count("z.OnDestroy"), 1);
  EXPECT_EQ(GameObject::Find("stray"), nullptr);
  EXPECT_EQ(GameObject::Find("orphan"), nullptr);
  EXPECT_EQ(Count("stray.Update"), 0);
  EXPECT_EQ(Count("late.Awake"), 0);
}

// Switching off in the middle of an activation or a frame must leave p and q balanced, and a later
// activation must complete whatever was cut short.
TEST_F(ObjectTest, AnObjectMaySwitchItselfOffFromAnyHook) {
  for (const char* from : {"Awake", "OnEnable", "Start", "Update"}) {
    SCOPED_TRACE(from);
    calls.clear();
    Boot();
    auto* go = GameObject::Create("go");
    go->SetActive(false);
    auto* p = go->AddComponent<Probe>("p");
    auto* q = go->AddComponent<Probe>("q");  // a second behaviour on the same object
    Probe::Hook off = [](Probe& self) { self.gameObject()->SetActive(false); };
    // Chooses which of p's hooks gets the switch. The object is still inactive, so Awake and
    // OnEnable have not run yet.
    std::string f = from;
    (f == "Awake"      ? p->onAwake
     : f == "OnEnable" ? p->onEnable
     : f == "Start"    ? p->onStart
                       : p->onUpdate) = off;
    go->SetActive(true);
    Frames(2);
    EXPECT_FALSE(go->activeSelf());
    // Compares the counts with each other, not with fixed numbers: how many pairs there are may
    // depend on the hook that switched the object off, but no enable may be left without its
    // disable.
    EXPECT_EQ(Count("p.OnEnable"), Count("p.OnDisable"));
    EXPECT_EQ(Count("q.OnEnable"), Count("q.OnDisable"));
    // One update is possible only when Update itself does the switching. Even then q gets none,
    // because p comes before it on the object and the change holds at once.
    EXPECT_LE(p->updates, 1);
    EXPECT_EQ(q->updates, 0);
    // Without this the next activation would switch itself off again and nothing below could be
    // reached.
    p->onAwake = p->onEnable = p->onStart = p->onUpdate = nullptr;
    go->SetActive(true);
    Frames(2);
    // Counted over both activations, so Awake and Start are neither lost nor repeated when the
    // first one was cut short.
    EXPECT_EQ(Count("p.Awake"), 1);
    EXPECT_EQ(Count("p.Start"), 1);
    EXPECT_EQ(Count("q.Start"), 1);
    EXPECT_GE(q->updates, 2);
    EXPECT_TRUE(p->isActiveAndEnabled());
    engine.reset();
  }
}

// The inner SetActive(true) runs while the outer SetActive(false) is still going through the
// behaviours. The later call must win for b as well as for a.
TEST_F(ObjectTest, SwitchingBackOnFromOnDisableLeavesEveryBehaviourLive) {
  Boot();
  auto* go = GameObject::Create("go");
  auto* a = go->AddComponent<Probe>("a");
  auto* b = go->AddComponent<Probe>("b");
  Frames(1);
  a->onDisable = [](Probe& self) {
    self.onDisable = nullptr;
    self.gameObject()->SetActive(true);
  };
  go->SetActive(false);
  EXPECT_TRUE(go->activeSelf());
  Frames(1);
  EXPECT_EQ(a->updates, 2);
  EXPECT_EQ(b->updates, 2);
  // A difference of one means that b is enabled now, whether it was switched off and on or was
  // never reached by the outer call.
  EXPECT_EQ(Count("b.OnEnable") - Count("b.OnDisable"), 1);
}

TEST_F(ObjectTest, SiblingOrderAndFinding) {
  Boot();
  auto* root = GameObject::Create("root");
  auto* a = GameObject::Create("a", root);
  auto* b = GameObject::Create("b", root);
  auto* c = GameObject::Create("c", root);
  GameObject::Create("leaf", b);
  c->SetAsFirstSibling();
  // An index past the end is held to the last place. From a, b, c the first call gives c, a, b and
  // this one gives c, b, a, so a ends at index 2.
  a->SetSiblingIndex(99);
  EXPECT_EQ(root->children(), (std::vector<GameObject*>{c, b, a}));
  EXPECT_EQ(a->GetSiblingIndex(), 2);
  // A path is taken relative to the object it is asked of, with one name for each level; the same
  // leaf name under a finds nothing.
  EXPECT_EQ(root->FindChild("b/leaf")->name, "leaf");
  EXPECT_EQ(root->FindChild("a/leaf"), nullptr);
  b->SetActive(false);
  EXPECT_NE(root->FindDeep("leaf"), nullptr);    // includes inactive
  EXPECT_EQ(GameObject::Find("leaf"), nullptr);  // active only
  EXPECT_EQ(GameObject::Find("c"), c);
  EXPECT_EQ(root->FindChild("b/leaf")->Path(), "root/b/leaf");
  // Accepting this would make a loop in the hierarchy, with root its own grandparent.
  root->SetParent(root->FindChild("c"));  // under its own child: refused
  EXPECT_EQ(root->parent(), nullptr);
}

}  // namespace
