// Instance slots: the type-wide instance goes with its object and with its run, the objects
// that live across scenes keep their first copy, and a second controller of a scene is refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/fresh_run.h"
#include "engine/instance_slot.h"
#include "engine/log.h"
#include "engine_test_support.h"

namespace {

using eng::GameObject;
using eng::SceneManager;

// A one-per-scene controller. It has no reset of its own for its slot.
class Controller : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<Controller> instance;
  bool registered = false;

 protected:
  void Awake() override { registered = instance.Register(this); }
};

// An object that lives across scenes; it registers when enabled, as the remote-data manager
// does, so switching it off and on again must not make it a copy of itself.
class Keeper : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<Keeper> instance;
  static inline int copies = 0;  // later copies that destroyed themselves
  bool copy = false;

 protected:
  void OnEnable() override {
    copy = !instance.KeepFirstAcrossLoads(this);
    copies += copy;
  }
};

class InstanceTest : public enginetest::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Keeper::copies = 0;
    eng::Log::ClearRecent();
  }
  static Controller* AddController(const std::string& name) {
    return GameObject::Create(name)->AddComponent<Controller>();
  }
};

TEST_F(InstanceTest, TheSlotEmptiesWhenItsObjectGoesAndTheNextOneRegisters) {
  struct Case {
    const char* name;
    std::function<void(Controller*)> lose;
  };
  const std::vector<Case> cases = {
      {"its object is destroyed", [](Controller* c) { GameObject::Destroy(c->gameObject()); }},
      {"the component alone is destroyed", [](Controller* c) { GameObject::Destroy(c); }},
      {"its additive scene unloads",
       [](Controller* c) { SceneManager::UnloadScene(c->gameObject()->scene()); }},
      {"another scene is loaded single", [](Controller*) { SceneManager::LoadScene(1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneManager::ClearRegistry();
    SceneManager::Register(1, "Base", [](eng::Scene& s) { s.CreateObject("base"); });
    SceneManager::Register(2, "Level", [](eng::Scene& s) {
      s.CreateObject("controller")->AddComponent<Controller>();
    });
    Boot();
    SceneManager::LoadScene(1);
    SceneManager::LoadScene(2, eng::LoadSceneMode::Additive);
    Frames(1);
    Controller* first = Controller::instance;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(GameObject::Find("controller"), first->gameObject());

    c.lose(first);
    Frames(1);
    EXPECT_EQ(Controller::instance, nullptr);
    EXPECT_FALSE(Controller::instance);

    eng::Log::ClearRecent();
    Controller* next = AddController("next");
    EXPECT_TRUE(next->registered);
    EXPECT_EQ(Controller::instance, next);
    EXPECT_FALSE(eng::Log::RecentContains("[Instance]"));
  }
}

TEST_F(InstanceTest, ADestroyedObjectLeavesTheSlotAtOnceNotAtTheEndOfTheFrame) {
  Boot();
  Controller* c = AddController("controller");
  ASSERT_EQ(Controller::instance, c);
  // Its OnDestroy has not run yet; callers in the same frame must not reach it any more.
  GameObject::Destroy(c->gameObject());
  EXPECT_EQ(Controller::instance.get(), nullptr);
}

TEST_F(InstanceTest, ANewRunStartsWithEverySlotEmptyWithoutAResetOfItsOwn) {
  Boot();
  AddController("controller");
  Keeper* keeper = GameObject::Create("keeper")->AddComponent<Keeper>();
  ASSERT_NE(Controller::instance, nullptr);
  ASSERT_EQ(Keeper::instance, keeper);

  Boot();  // the objects of the old run are gone with its engine
  EXPECT_EQ(Controller::instance, nullptr);
  EXPECT_EQ(Keeper::instance, nullptr);

  // A fresh run empties the slots even while an object of the old one is still around, so the
  // new run's objects register as firsts (no warning, no self-destroying copy).
  Controller* old = AddController("old");
  ASSERT_EQ(Controller::instance, old);
  eng::FreshRun::ResetAll();
  EXPECT_EQ(Controller::instance, nullptr);
  eng::Log::ClearRecent();
  Controller* fresh = AddController("fresh");
  EXPECT_TRUE(fresh->registered);
  EXPECT_EQ(Controller::instance, fresh);
  EXPECT_FALSE(eng::Log::RecentContains("[Instance]"));
}

TEST_F(InstanceTest, AnObjectLivingAcrossScenesKeepsItsFirstCopyAndLaterCopiesDestroyThemselves) {
  SceneManager::Register(1, "Menu", [](eng::Scene& s) {
    s.CreateObject("keeper")->AddComponent<Keeper>();
    s.CreateObject("controller")->AddComponent<Controller>();
  });
  SceneManager::Register(2, "Other", [](eng::Scene& s) { s.CreateObject("other"); });
  Boot();
  SceneManager::LoadScene(1);
  Frames(1);
  Keeper* first = Keeper::instance;
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->copy);
  EXPECT_EQ(first->gameObject()->scene(), SceneManager::Persistent());

  // Off and on again: still the first, not a copy of itself.
  first->gameObject()->SetActive(false);
  first->gameObject()->SetActive(true);
  EXPECT_FALSE(first->copy);
  EXPECT_EQ(Keeper::copies, 0);

  SceneManager::LoadScene(2);
  Frames(1);
  EXPECT_EQ(Keeper::instance, first);
  SceneManager::LoadScene(1);  // brings a second keeper
  Frames(2);
  EXPECT_EQ(Keeper::copies, 1);
  EXPECT_EQ(Keeper::instance, first);
  std::vector<GameObject*> keepers;
  for (int i = -1; i < SceneManager::sceneCount(); ++i) {
    eng::Scene* s = i < 0 ? SceneManager::Persistent() : SceneManager::GetSceneAt(i);
    for (GameObject* root : s->roots())
      if (root->name == "keeper") keepers.push_back(root);
  }
  ASSERT_EQ(keepers.size(), 1u);
  EXPECT_EQ(keepers[0], first->gameObject());
  EXPECT_NE(Controller::instance, nullptr);  // the reloaded scene's controller took the role

  // Once the first goes, the next one to come is the first again.
  GameObject::Destroy(first->gameObject());
  Frames(1);
  EXPECT_EQ(Keeper::instance, nullptr);
  Keeper* next = GameObject::Create("keeper")->AddComponent<Keeper>();
  EXPECT_FALSE(next->copy);
  EXPECT_EQ(Keeper::instance, next);
}

TEST_F(InstanceTest, ASecondControllerIsRefusedWithAWarningAndTheFirstKeepsTheRole) {
  Boot();
  Controller* first = AddController("first");
  ASSERT_TRUE(first->registered);
  eng::Log::ClearRecent();

  Controller* second = AddController("second");
  EXPECT_FALSE(second->registered);
  EXPECT_EQ(Controller::instance, first);
  EXPECT_TRUE(eng::Log::RecentContains(
      "Instance already set for type (anonymous namespace)::Controller: the one on 'second' is "
      "refused, the one on 'first' keeps the role"));
  // Refused, not destroyed: it stays in its scene.
  Frames(1);
  EXPECT_NE(GameObject::Find("second"), nullptr);
  EXPECT_FALSE(second->destroyed());

  // The first asking again is not a second one.
  eng::Log::ClearRecent();
  EXPECT_TRUE(Controller::instance.Register(first));
  EXPECT_FALSE(eng::Log::RecentContains("[Instance]"));
}

// A helper reached as "the most recently created one".
class Latest : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<Latest> instance;

 protected:
  void Awake() override { instance.TakeLatest(this); }
};

TEST_F(InstanceTest, TheNewestHelperTakesTheRoleAndItsGoingEmptiesTheSlot) {
  Boot();
  auto* older = GameObject::Create("older")->AddComponent<Latest>();
  EXPECT_EQ(Latest::instance, older);
  eng::Log::ClearRecent();
  auto* newer = GameObject::Create("newer")->AddComponent<Latest>();
  EXPECT_EQ(Latest::instance, newer);
  EXPECT_FALSE(eng::Log::RecentContains("[Instance]"));  // taking over is no refusal
  // The newest going leaves the slot empty (the older one does not come back by itself).
  GameObject::Destroy(newer->gameObject());
  EXPECT_EQ(Latest::instance, nullptr);
  EXPECT_FALSE(older->destroyed());
}

TEST_F(InstanceTest, AskingAnEmptySlotForItsRequiredObjectWarnsWithTheTypeName) {
  Boot();
  EXPECT_EQ(Controller::instance.Required(), nullptr);
  EXPECT_TRUE(eng::Log::RecentContains(
      "Returning null instance for component of type (anonymous namespace)::Controller."));
  eng::Log::ClearRecent();
  Controller* c = AddController("controller");
  EXPECT_EQ(Controller::instance.Required(), c);
  EXPECT_FALSE(eng::Log::RecentContains("[Instance]"));
}

}  // namespace
