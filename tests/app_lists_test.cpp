// The game's explicit lists: the scenes (scenes/scene_list.cpp), the engine systems in frame
// order and the play verbs (app/wiring.cpp), and how the engine takes a system list.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/play/play_api.h"
#include "app/wiring.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/play_verbs.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/ad_network.h"
#include "platform/main_thread.h"
#include "platform/remote_config.h"
#include "scenes/scene_list.h"

namespace {

// ---------------------------------------------------------------- scenes

TEST(SceneList, IndicesAscendAndNamesAndBuildersAreThere) {
  const auto& list = scenes::List();
  ASSERT_FALSE(list.empty());
  std::set<std::string> names;
  for (size_t i = 0; i < list.size(); ++i) {
    const scenes::SceneInfo& s = list[i];
    // Must stop the test here, because the lines below build a std::string from the name and that
    // is undefined for a null pointer.
    ASSERT_NE(s.name, nullptr) << "entry " << i;
    EXPECT_NE(std::string(s.name), "") << "entry " << i;
    EXPECT_NE(s.build, nullptr) << s.name;
    EXPECT_TRUE(names.insert(s.name).second) << s.name << " is listed twice";
    if (i > 0) {
      // Strictly less, so this rules out a repeated index as well as a wrong order.
      EXPECT_LT(list[i - 1].index, s.index) << s.name << " is out of index order";
    }
  }
}

TEST(SceneList, IsWhatTheAppReadsAndPutsBackIntoAClearedRegistry) {
  std::vector<std::pair<int, std::string>> want;
  for (const auto& s : scenes::List()) want.emplace_back(s.index, s.name);
  EXPECT_EQ(app::GameApp::Scenes(), want);
  // Starting from an empty registry shows that SceneList() itself registers the scenes and does
  // not depend on an earlier launch.
  eng::SceneManager::ClearRegistry();
  std::string listed = app::GameApp::SceneList();
  for (const auto& [index, name] : want) {
    EXPECT_NE(listed.find(std::to_string(index) + " " + name), std::string::npos) << listed;
    // A scene can be given by name or by its index written as text, and both must resolve to the
    // same number.
    EXPECT_EQ(app::GameApp::ResolveScene(name), index);
    EXPECT_EQ(app::GameApp::ResolveScene(std::to_string(index)), index);
  }
}

// A display name with a space has a one-word alias for --scene and play scripts; every scene
// name or alias is one word otherwise.
TEST(SceneList, ANameWithASpaceHasAOneWordAlias) {
  EXPECT_EQ(app::GameApp::ResolveScene("ParkingLevels"), 9);
  // The spelling with a space is accepted in lower case too, so matching a name must not depend on
  // case.
  EXPECT_EQ(app::GameApp::ResolveScene("parking levels"), 9);
  for (const auto& s : scenes::List()) {
    const std::string name = s.name;
    // Names of one word need no alias and are skipped.
    if (name.find(' ') == std::string::npos) continue;
    ASSERT_NE(s.alias, nullptr) << name;
    EXPECT_EQ(std::string(s.alias).find(' '), std::string::npos) << s.alias;
    EXPECT_EQ(app::GameApp::ResolveScene(s.alias), s.index) << s.alias;
  }
}

TEST(SceneList, EverySceneLaunchesUnderItsName) {
  for (const auto& s : scenes::List()) {
    app::GameOptions o;
    o.memoryStore = true;
    o.startScene = s.name;
    // A new app for each scene, with its store in memory, so that nothing saved by one scene
    // reaches the next.
    app::GameApp game(o);
    ASSERT_EQ(game.Launch(), "") << s.name;
    eng::Scene* active = eng::SceneManager::GetActiveScene();
    ASSERT_NE(active, nullptr) << s.name;
    EXPECT_EQ(active->buildIndex(), s.index);
    EXPECT_EQ(active->name(), s.name);
    // A builder that creates nothing would still leave an active scene with the right name and
    // index, so the root objects are counted as well.
    EXPECT_GT(active->roots().size(), 0u) << s.name << " built nothing";
  }
}

// ---------------------------------------------------------------- engine systems

std::vector<std::string>* g_hooks = nullptr;

// The letter makes each recorder a type of its own. That is needed because an engine makes a type
// listed twice just once, and it gives each type its own counter.
template <char Name>
class Recorder : public eng::EngineSystem {
 public:
  explicit Recorder(eng::Engine&) { ++made; }
  static inline int made = 0;
  void BeginFrame() override { Note("BeginFrame"); }
  void AfterUpdate() override { Note("AfterUpdate"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void EndFrame() override { Note("EndFrame"); }

 private:
  // Hooks are recorded only while a test has set g_hooks, so those that run outside the measured
  // step leave no trace.
  void Note(const char* hook) {
    if (g_hooks) g_hooks->push_back(std::string(1, Name) + "." + hook);
  }
};
using A = Recorder<'A'>;
using B = Recorder<'B'>;

TEST(EngineSystems, EachPhaseRunsTheSystemsInTheOrderOfTheList) {
  struct Case {
    eng::SystemList list;
    std::vector<std::string> frame;
  };
  // The same two systems in both orders: if the engine sorted them in some way of its own, one of
  // the two cases would fail. Each phase finishes for both systems before the next one begins,
  // which gives eight entries per frame.
  const Case cases[] = {
      {{&eng::MakeSystem<A>, &eng::MakeSystem<B>},
       {"A.BeginFrame", "B.BeginFrame", "A.AfterUpdate", "B.AfterUpdate", "A.LateUpdate",
        "B.LateUpdate", "A.EndFrame", "B.EndFrame"}},
      {{&eng::MakeSystem<B>, &eng::MakeSystem<A>},
       {"B.BeginFrame", "A.BeginFrame", "B.AfterUpdate", "A.AfterUpdate", "B.LateUpdate",
        "A.LateUpdate", "B.EndFrame", "A.EndFrame"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> hooks;
    eng::EngineOptions o;
    o.systems = c.list;
    eng::Engine engine(std::move(o));
    // Set after the engine is built, so that exactly one step is recorded, and cleared before the
    // local vector goes away.
    g_hooks = &hooks;
    engine.Step(1.0f / 60.0f);
    g_hooks = nullptr;
    EXPECT_EQ(hooks, c.frame);
  }
}

TEST(EngineSystems, AnExplicitListReplacesTheDefaultAndATypeListedTwiceIsMadeOnce) {
  {
    eng::EngineOptions o;
    o.systems.emplace();  // an empty list, not the default
    eng::Engine engine(std::move(o));
    EXPECT_EQ(engine.System<eng::UISystem>(), nullptr);
    EXPECT_EQ(platform::AdNetwork::Current(), nullptr);
  }
  {
    // The counter is static and other tests make this type too, so it has to start from zero here.
    A::made = 0;
    eng::EngineOptions o;
    o.systems = eng::SystemList{&eng::MakeSystem<A>, &eng::MakeSystem<A>};
    eng::Engine engine(std::move(o));
    EXPECT_EQ(A::made, 1);
    EXPECT_NE(engine.System<A>(), nullptr);
  }
  {
    // No list in the options: the default the tests' main installed (the game's list).
    eng::Engine engine;
    EXPECT_NE(engine.System<eng::UISystem>(), nullptr);
  }
}

TEST(EngineSystems, ALaunchedGameHasEverySystemOfTheGamesList) {
  // The launch passes the game's list itself: it does not lean on the default.
  struct NoDefault {
    // Empties the default for the length of the test. The destructor installs the game's list
    // again even when an ASSERT returns early, and since this object is declared before the game
    // it is destroyed after it.
    NoDefault() { eng::Engine::SetDefaultSystems({}); }
    ~NoDefault() { app::InstallGameSystems(); }
  } noDefault;
  app::GameOptions o;
  o.memoryStore = true;
  o.startScene = "Demo";
  app::GameApp game(o);
  ASSERT_EQ(game.Launch(), "");
  eng::Engine& e = game.engine();
  EXPECT_NE(e.System<eng::PhysicsSystem>(), nullptr);
  EXPECT_NE(e.System<eng::UISystem>(), nullptr);
  EXPECT_NE(e.System<eng::TweenSystem>(), nullptr);
  EXPECT_NE(platform::RemoteConfig::DefaultInstance(), nullptr);
  EXPECT_NE(platform::AdNetwork::Current(), nullptr);
  // The main-thread system runs what was posted at the start of the next frame.
  bool ran = false;
  // The posted action holds a reference to the local flag, so it has to run in the step right
  // below, while the flag still exists.
  platform::MainThread::Post([&ran] { ran = true; });
  game.Step();
  EXPECT_TRUE(ran);
  // Physics, UI, tweens, remote config, ads and the main-thread queue make the six checked above.
  // A system added to the list fails here until it gets a check of its own.
  EXPECT_EQ(app::GameSystems().size(), 6u);
}

// ---------------------------------------------------------------- play verbs

TEST(VerbTable, KeepsTheFirstOfAVerbAddedTwiceAndTheOrderOfAdding) {
  play::VerbTable t;
  // Makes a handler that returns a fixed text, so calling the stored function tells which of the
  // two registrations was kept.
  auto says = [](std::string what) {
    return [what](play::Context&, const play::Line&) { return what; };
  };
  EXPECT_TRUE(t.Add("b", says("first"), "X"));
  EXPECT_TRUE(t.Add("a", says("other")));
  // A refused verb must leave the whole first entry as it was, which is why both its function and
  // its usage text are checked below.
  EXPECT_FALSE(t.Add("b", says("second"), "Y"));
  ASSERT_EQ(t.entries().size(), 2u);
  // "b" stays ahead of "a", so the order is that of adding and not of the alphabet.
  EXPECT_EQ(t.entries()[0].verb, "b");
  EXPECT_EQ(t.entries()[1].verb, "a");
  const play::VerbTable::Entry* b = t.Find("b");
  ASSERT_NE(b, nullptr);
  play::Context c;
  EXPECT_EQ(b->fn(c, play::Line{}), "first");
  EXPECT_EQ(b->usage, "X");
  EXPECT_EQ(t.Find("c"), nullptr);
  EXPECT_EQ(t.Find(""), nullptr);
}

TEST(VerbTable, TheGamesTableHasEverySubsystemsVerbsAndTheHelpListsThem) {
  const play::VerbTable& verbs = app::GameVerbs();
  // A verb of two words such as "expect event" is stored under its full text as one key.
  for (const char* v : {"remote", "ads", "expect event", "expect no-event", "expect count",
                        "expect remote", "drag", "packs", "expect block"})
    EXPECT_NE(verbs.Find(v), nullptr) << v;
  std::string help = play::VerbHelp(&verbs);
  for (const auto& e : verbs.entries())
    EXPECT_NE(help.find(e.verb + " " + e.usage + "\n"), std::string::npos) << e.verb;
  // Another table is another set: its verbs are known to the interpreter, the game's are not.
  play::VerbTable only;
  only.Add("probe", [](play::Context&, const play::Line&) { return std::string(); });
  EXPECT_TRUE(play::HasVerb("probe", &only));
  EXPECT_FALSE(play::HasVerb("drag", &only));
  // "launch" was not added to this table, so it must come from the built-in verbs, which are known
  // whichever table is passed.
  EXPECT_TRUE(play::HasVerb("launch", &only));
  // Without a table the added verb is unknown, so adding to one table does not change a shared
  // set.
  EXPECT_FALSE(play::HasVerb("probe"));
}

}  // namespace
