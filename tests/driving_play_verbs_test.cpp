// The driving play verbs run from script text on a small scene: a car on the ground, a canvas
// with a press-and-hold pedal, a greyed-out button and two buttons of one name.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/play/play_api.h"
#include "app/wiring.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "platform/vehicle_kit.h"

namespace {

using platform::CarController;

// A pedal the player keeps pressed.
class Pedal : public eng::Selectable {
 public:
  bool pressed = false;
  int downs = 0, ups = 0;
  float downAt = -1.0f, upAt = -1.0f;
  void OnPointerDown(const eng::PointerEventData&) override {
    pressed = true;
    ++downs;
    downAt = eng::Time::time();
  }
  void OnPointerUp(const eng::PointerEventData&) override {
    pressed = false;
    ++ups;
    upAt = eng::Time::time();
  }
};
eng::Ref<Pedal> g_pedal;

// The on-screen controls as they will work: every frame they write the car's inputs from the
// pedal (full throttle while it is down) and centre the steering.
class Controls : public eng::Behaviour {
 protected:
  void Update() override {
    auto* car = CarController::Current();
    if (!car) return;
    Pedal* p = g_pedal.get();
    car->throttleInput = p && p->pressed ? 1.0f : 0.0f;
    car->steerInput = 0.0f;
  }
};

// "expect pedal DOWNS UPS SECONDS": the pedal's presses, lifts, and the game time between the
// last press and lift.
std::string ExpectPedal(play::Context&, const play::Line& l) {
  Pedal* p = g_pedal.get();
  if (!p || l.args.size() != 3) return "usage: expect pedal DOWNS UPS SECONDS";
  std::string found = std::to_string(p->downs) + " " + std::to_string(p->ups) + " " +
                      std::to_string(p->upAt - p->downAt);
  bool ok = std::to_string(p->downs) == l.args[0] && std::to_string(p->ups) == l.args[1] &&
            std::abs(p->upAt - p->downAt - std::stof(l.args[2])) < 0.02f;
  return ok ? std::string() : "found " + found;
}

eng::GameObject* Widget(eng::Scene& s, const char* name, eng::GameObject* parent, glm::vec2 min,
                        glm::vec2 size) {
  eng::GameObject* go = s.CreateObject(name, parent);
  auto* rt = go->AddComponent<eng::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0.0f, 0.0f};
  rt->anchoredPosition = min;
  rt->sizeDelta = size;
  go->AddComponent<eng::Image>();
  return go;
}

void BuildDriveScene(eng::Scene& s) {
  eng::GameObject* ground = s.CreateObject("Ground");
  ground->transform.localPosition = {0, -0.5f, 0};
  ground->AddComponent<eng::BoxCollider>()->size = {400, 1, 400};
  eng::GameObject* car = s.CreateObject("Car");
  car->AddComponent<eng::Rigidbody>();
  auto* cc = car->AddComponent<CarController>();
  cc->StartEngine();
  s.CreateObject("Controls")->AddComponent<Controls>();

  eng::GameObject* canvas = s.CreateObject("Hud");
  canvas->AddComponent<eng::RectTransform>();
  canvas->AddComponent<eng::Canvas>();
  g_pedal = Widget(s, "Gas", canvas, {1500, 100}, {200, 300})->AddComponent<Pedal>();
  Widget(s, "Go", canvas, {100, 100}, {200, 100})->AddComponent<eng::Button>();
  Widget(s, "Locked", canvas, {400, 100}, {200, 100})->AddComponent<eng::Button>()->interactable =
      false;
  Widget(s, "Twin", canvas, {100, 400}, {200, 100})->AddComponent<eng::Button>();
  Widget(s, "Twin", canvas, {400, 400}, {200, 100})->AddComponent<eng::Button>();
}

class DrivingVerbs : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SceneManager::Register(192, "DriveVerbs", &BuildDriveScene);
    verbs = app::GameVerbs();
    verbs.Add("expect pedal", &ExpectPedal, "DOWNS UPS SECONDS");
  }
  // Runs the script after "launch DriveVerbs"; `out` gets what it printed.
  int Run(const std::string& body) {
    out.clear();
    return play::RunScriptText("launch DriveVerbs\n" + body, TIGHTSPOT_TEST_DIR "/play", "", &out,
                               &verbs);
  }
  play::VerbTable verbs;
  std::vector<std::string> Lines() const {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  std::string out;
};

TEST_F(DrivingVerbs, PlaceThenDriveMovesTheCarAlongItsHeadingAndLetsGoAfter) {
  // Facing +X from (10, -5): two seconds of full throttle take it some metres along +X.
  int rc =
      Run("place 10 -5 90\n"
          "wait 0.5\n"
          "expect near Car 10 -5 0.1\n"
          "drive 1 0 2\n"
          "expect near Car 15.5 -5 2\n"
          "expect near Car 10 -5 1\n");
  EXPECT_NE(rc, 0);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_NE(lines[0].find("line 7: expect near Car 10 -5 1: expected within 1 m of (10, -5), "
                          "found ("),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[1], "2 passed, 1 failed");
}

TEST_F(DrivingVerbs, DriveWinsOverTheControlsWhileItHoldsAndTheyTakeOverAfter) {
  // The controls write neutral inputs every frame; the drive's hold is what the car acts on:
  // full throttle on full left lock curves it off towards -X. Once the hold ends the controls'
  // centred steering straightens it, and it coasts out of the circle (4 to 5 m across) that a
  // lock still held would keep it on.
  int rc =
      Run("place 0 0 0\n"
          "wait 0.5\n"
          "drive 1 -1 2\n"
          "expect near Car -3.6 3.7 1\n"
          "wait 4\n"
          "expect near Car 0 0 12\n");
  EXPECT_NE(rc, 0);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_NE(lines[0].find("line 7: expect near Car 0 0 12: expected within 12 m of (0, 0), found"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[1], "1 passed, 1 failed");
}

TEST_F(DrivingVerbs, HoldKeepsThePedalDownForItsSecondsThenLiftsIt) {
  // Full throttle for 1.5 s through the pedal, then the controls let go: one press, one lift.
  int rc =
      Run("place 0 0 0\n"
          "wait 0.5\n"
          "hold Gas 1.5\n"
          "expect pedal 1 1 1.5\n"
          "expect near Car 0 0 0.5\n");  // it drove off along +Z
  EXPECT_NE(rc, 0);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_NE(lines[0].find("line 6: expect near Car 0 0 0.5: expected within 0.5 m of (0, 0), "
                          "found (0."),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[1], "1 passed, 1 failed");
}

TEST_F(DrivingVerbs, InteractableExpectationsFindExactlyOneShownWidget) {
  int rc =
      Run("expect interactable Go\n"
          "expect not-interactable Locked\n"
          "expect interactable Locked\n"
          "expect not-interactable Go\n"
          "expect interactable Twin\n"
          "expect interactable Nothing\n");
  EXPECT_NE(rc, 0);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 5u) << out;
  EXPECT_EQ(lines[0],
            "line 4: expect interactable Locked: expected interactable, found not interactable");
  EXPECT_EQ(lines[1],
            "line 5: expect not-interactable Go: expected not interactable, found interactable");
  EXPECT_NE(lines[2].find("line 6: expect interactable Twin: expected interactable, found 2 "
                          "active widgets named 'Twin'"),
            std::string::npos)
      << lines[2];
  EXPECT_EQ(lines[3],
            "line 7: expect interactable Nothing: expected interactable, found no active widget "
            "'Nothing'");
  EXPECT_EQ(lines[4], "2 passed, 4 failed");
}

TEST_F(DrivingVerbs, BadLinesAndMissingThingsStopTheScript) {
  struct Case {
    const char* script;
    const char* says;
  };
  const Case cases[] = {
      {"drive 2 0 1\n", "usage: drive THROTTLE STEER SECONDS"},
      {"drive 1 0\n", "usage: drive THROTTLE STEER SECONDS"},
      {"drive 1 0 -1\n", "usage: drive THROTTLE STEER SECONDS"},
      {"place 1 2\n", "usage: place X Z HEADING"},
      {"place 1 2 east\n", "usage: place X Z HEADING"},
      {"hold Gas\n", "usage: hold NAME SECONDS"},
      {"hold Locked 1\n", "'Locked' is not interactable"},
      {"hold Twin 1\n", "2 active widgets named 'Twin'"},
      {"hold Nothing 1\n", "no active widget 'Nothing'"},
      {"expect near Car 1 2\n", "usage: expect near NAME|current X Z TOLERANCE"},
      {"expect near Car 1 2 -1\n", "usage: expect near NAME|current X Z TOLERANCE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    int rc = Run(std::string(c.script) + "expect interactable Go\n");
    EXPECT_NE(rc, 0);
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(out.find("script stopped at line 2"), std::string::npos) << out;
  }
}

TEST_F(DrivingVerbs, DriveAndPlaceNeedARunningGameWithACar) {
  std::string o;
  int rc = play::RunScriptText("drive 1 0 1\n", TIGHTSPOT_TEST_DIR "/play", "", &o);
  EXPECT_NE(rc, 0);
  EXPECT_NE(o.find("no game is running"), std::string::npos) << o;
  rc = play::RunScriptText("launch Demo\nplace 0 0 0\n", TIGHTSPOT_TEST_DIR "/play", "", &o);
  EXPECT_NE(rc, 0);
  EXPECT_NE(o.find("no current car"), std::string::npos) << o;
  EXPECT_NE(rc, 0);
  EXPECT_NE(o.find("no current car"), std::string::npos) << o;
}

}  // namespace
