// Real SDL input through the window: clicks, touches and drags reach widgets only through the
// engine's one hit path; keys reach the engine's keys and axes through the bindings.
#include <fstream>

#include "app/game_app.h"
#include "desktop_test_support.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "platform/settings.h"

namespace {

// Drives a window with synthetic SDL events and checks what the engine makes of them. Most tests
// open a probe scene whose buttons bump the global counters and whose key probe latches the global
// flags; the last opens the demo scene and reads a stored preference instead. An event is pushed
// first and takes effect when a later frame runs, so press and release are checked over separate
// frames. The fixture clears the globals before each test.
int g_press = 0, g_disabled = 0, g_covered = 0, g_hidden = 0;
bool g_sawSpaceDown = false, g_sawEscapeDown = false;

// GetKeyDown and BackPressed report a press, not a hold, so Update ORs each result into its flag.
// A press in any frame then stays visible to the test after that frame has ended.
class KeyProbe : public eng::Behaviour {
 protected:
  void Update() override {
    g_sawSpaceDown = g_sawSpaceDown || eng::Input::GetKeyDown(eng::Key::Space);
    g_sawEscapeDown = g_sawEscapeDown || eng::Input::BackPressed();
  }
};

// A null counter gives a picture without a Button, as the cover and the slider need. The click
// handler keeps the pointer, so the counter must outlive the scene; the globals do.
eng::GameObject* Widget(eng::Scene& s, eng::GameObject* parent, const char* name, glm::vec2 anchor,
                        glm::vec2 size, int* counter) {
  auto* g = s.CreateObject(name, parent);
  g->AddComponent<eng::RectTransform>()->Place(anchor, size);
  g->AddComponent<eng::Image>()->sprite = "button";
  if (counter) g->AddComponent<eng::Button>()->onClick.Add([counter] { ++*counter; }, name);
  return g;
}

void BuildInputProbe(eng::Scene& s) {
  auto* canvas = s.CreateObject("Canvas");
  canvas->AddComponent<eng::RectTransform>();
  canvas->AddComponent<eng::Canvas>();
  Widget(s, canvas, "Press", {0.25f, 0.7f}, {300, 160}, &g_press);
  Widget(s, canvas, "Disabled", {0.5f, 0.7f}, {300, 160}, &g_disabled)
      ->GetComponent<eng::Button>()
      ->interactable = false;
  Widget(s, canvas, "Covered", {0.75f, 0.7f}, {300, 160}, &g_covered);
  // Shares its anchor with "Covered" and is created after it, so it lies on top. At 400 x 220 over
  // 300 x 160 it overhangs by 50 units at each side and 30 above and below, leaving no part of the
  // button exposed.
  Widget(s, canvas, "Cover", {0.75f, 0.7f}, {400, 220}, nullptr)
      ->GetComponent<eng::Image>()
      ->sprite = "panel";
  Widget(s, canvas, "Hidden", {0.25f, 0.3f}, {300, 160}, &g_hidden)->SetActive(false);
  auto* slider = Widget(s, canvas, "Volume", {0.6f, 0.3f}, {800, 80}, nullptr);
  slider->AddComponent<eng::Slider>();
  s.CreateObject("Keys")->AddComponent<KeyProbe>();
}

class DesktopInput : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_test::PrepareEnvironment();
    eng::SceneManager::Register(151, "InputProbe", &BuildInputProbe);
    g_press = g_disabled = g_covered = g_hidden = 0;
    g_sawSpaceDown = g_sawEscapeDown = false;
  }
  // Settings outlast a test, so the bindings path is erased here; otherwise later tests would
  // start with the replaced keys.
  void TearDown() override { platform::Settings::Erase("input.bindings"); }
  // Returns null when opening fails, so callers must assert the result before using it. The two
  // frames let the scene run before widgets are looked up.
  std::unique_ptr<desktop::Frontend> Start(const std::string& scene) {
    std::string err;
    auto f = desktop_test::Open(desktop_test::SmallWindow(scene), &err);
    EXPECT_EQ(err, "");
    if (!err.empty()) return nullptr;
    desktop_test::Frames(*f, 2);
    return f;
  }
  glm::vec2 At(desktop::Frontend& f, const char* name) {
    eng::GameObject* g = eng::SceneManager::GetActiveScene()->FindDeep(name);
    EXPECT_NE(g, nullptr) << name;
    return desktop_test::CentreOf(f, g);
  }
};

TEST_F(DesktopInput, ClicksReachOnlyActiveInteractableTopmostButtons) {
  auto f = Start("InputProbe");
  ASSERT_TRUE(f);
  desktop_test::Click(*f, At(*f, "Press"));
  EXPECT_EQ(g_press, 1);
  desktop_test::Click(*f, At(*f, "Disabled"));
  desktop_test::Click(*f, At(*f, "Covered"));
  desktop_test::Click(*f, At(*f, "Hidden"));
  EXPECT_EQ(g_disabled, 0);
  EXPECT_EQ(g_covered, 0);
  EXPECT_EQ(g_hidden, 0);
  // Press on the button, let go elsewhere: no click.
  desktop_test::PushMouse(*f, SDL_MOUSEBUTTONDOWN, At(*f, "Press"));
  // This frame handles the press by itself, so the button is already held when the pointer moves
  // off and releases.
  f->Frame(1.0f / 60.0f, false);
  desktop_test::PushMouse(*f, SDL_MOUSEMOTION, {5, 5});
  desktop_test::PushMouse(*f, SDL_MOUSEBUTTONUP, {5, 5});
  f->Frame(1.0f / 60.0f, false);
  // Still 1 from the first click; a click fired on release would make it 2.
  EXPECT_EQ(g_press, 1);
}

TEST_F(DesktopInput, TouchesPressButtonsToo) {
  auto f = Start("InputProbe");
  ASSERT_TRUE(f);
  glm::vec2 p = At(*f, "Press");
  for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions of the window, so the pixel position is divided by
    // the window size.
    e.tfinger.x = p.x / f->size().x;
    e.tfinger.y = p.y / f->size().y;
    SDL_PushEvent(&e);
    f->Frame(1.0f / 60.0f, false);
  }
  EXPECT_EQ(g_press, 1);
}

TEST_F(DesktopInput, DraggingTheMouseMovesASlider) {
  auto f = Start("InputProbe");
  ASSERT_TRUE(f);
  auto* go = eng::SceneManager::GetActiveScene()->FindDeep("Volume");
  auto* slider = go->GetComponent<eng::Slider>();
  eng::Rect r = go->GetComponent<eng::RectTransform>()->WorldRect();
  // WorldRect is in canvas units while mouse events use window pixels, hence the conversion. The
  // points lie at 10% and 80% of the slider's width.
  glm::vec2 from = f->CanvasToWindow({r.min.x + r.size().x * 0.1f, r.center().y});
  glm::vec2 to = f->CanvasToWindow({r.min.x + r.size().x * 0.8f, r.center().y});
  desktop_test::PushMouse(*f, SDL_MOUSEBUTTONDOWN, from);
  f->Frame(1.0f / 60.0f, false);
  EXPECT_NEAR(slider->value(), 0.1f, 0.03f);
  // Each step covers a quarter of the way, aiming at 0.275, 0.45, 0.625 and 0.8.
  for (int i = 1; i <= 4; ++i) {
    desktop_test::PushMouse(*f, SDL_MOUSEMOTION, from + (to - from) * (i / 4.0f));
    f->Frame(1.0f / 60.0f, false);
  }
  desktop_test::PushMouse(*f, SDL_MOUSEBUTTONUP, to);
  f->Frame(1.0f / 60.0f, false);
  EXPECT_NEAR(slider->value(), 0.8f, 0.03f);
}

TEST_F(DesktopInput, KeysDriveTheEngineKeysAndAxes) {
  auto f = Start("InputProbe");
  ASSERT_TRUE(f);
  auto& in = f->app()->engine().input();
  desktop_test::PushKey(SDLK_LEFT, true);
  f->Frame(1.0f / 60.0f, false);
  EXPECT_TRUE(in.keysHeld.count(eng::Key::Left));
  EXPECT_LT(in.axes["Horizontal"], 0.0f);
  EXPECT_GT(in.axes["Horizontal"], -0.2f);  // a keyboard axis ramps in
  // Thirty frames are half a second, enough for the ramp to reach its full value exactly.
  desktop_test::Frames(*f, 30);
  EXPECT_FLOAT_EQ(in.axes["Horizontal"], -1.0f);
  // The other way at once: through zero without easing back first.
  desktop_test::PushKey(SDLK_LEFT, false);
  // Both events land in one frame, so the axis must go from -1 to above zero in a single step.
  desktop_test::PushKey(SDLK_d, true);
  f->Frame(1.0f / 60.0f, false);
  EXPECT_GT(in.axes["Horizontal"], 0.0f);
  EXPECT_FALSE(in.keysHeld.count(eng::Key::Left));
  desktop_test::PushKey(SDLK_d, false);
  desktop_test::PushKey(SDLK_w, true);
  desktop_test::Frames(*f, 30);
  EXPECT_FLOAT_EQ(in.axes["Vertical"], 1.0f);
  EXPECT_FLOAT_EQ(in.axes["Horizontal"], 0.0f);
  desktop_test::PushKey(SDLK_SPACE, true);
  desktop_test::PushKey(SDLK_ESCAPE, true);
  f->Frame(1.0f / 60.0f, false);
  EXPECT_TRUE(g_sawSpaceDown);
  EXPECT_TRUE(g_sawEscapeDown);
}

TEST_F(DesktopInput, BindingsFromTheSettingsFileReplaceTheDefaults) {
  std::string dir = eng::MakeTempDataDir();
  std::string path = dir + "/keys.json";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // window opens.
  std::ofstream(path) << R"({"keys": {"Space": ["B"]}})";
  platform::Settings::Set("input.bindings", path);
  auto f = Start("InputProbe");
  ASSERT_TRUE(f);
  desktop_test::PushKey(SDLK_SPACE, true);
  f->Frame(1.0f / 60.0f, false);
  // Space no longer raises the engine's Space key: the file's list replaces the default binding
  // instead of adding to it.
  EXPECT_FALSE(g_sawSpaceDown);
  desktop_test::PushKey(SDLK_b, true);
  f->Frame(1.0f / 60.0f, false);
  EXPECT_TRUE(g_sawSpaceDown);
}

TEST_F(DesktopInput, DemoCountButtonRaisesItsPref) {
  auto f = Start("Demo");
  ASSERT_TRUE(f);
  eng::GameObject* count = eng::GameObject::Find("Count");
  ASSERT_NE(count, nullptr);
  // Compared as a difference, so the test does not depend on the count already stored.
  int before = eng::PlayerPrefs::GetInt("DemoCount");
  desktop_test::Click(*f, desktop_test::CentreOf(*f, count));
  EXPECT_EQ(eng::PlayerPrefs::GetInt("DemoCount"), before + 1);
}

}  // namespace
