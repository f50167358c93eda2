// What a desktop player expects, with real SDL events: the wheel scrolls lists, Esc is the
// back button, Enter the popup's button, F11 full screen, the window's size is remembered,
// the driving HUD's shortcuts follow the bindings file, and ad stand-ins never sit over a button
// or a popup.
#include <filesystem>
#include <fstream>
#include <optional>

#include "desktop_test_support.h"
#include "driving/camera_settings.h"
#include "driving/game_manager.h"
#include "driving/ui_manager.h"
#include "engine/prefs.h"
#include "platform/analytics_sdk.h"
#include "puzzle/game/block_obj.h"
#include "puzzle/game/playing_manager.h"
#include "puzzle/model/board.h"
#include "puzzle/model/solver.h"
#include "state/selection.h"

namespace {

using desktop_test::CentreOf;
using desktop_test::Frames;

void PushWheel(desktop::Frontend& f, glm::vec2 px, float y, float x = 0.0f) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = SDL_GetWindowID(f.window());
  e.wheel.which = 0;
  e.wheel.x = static_cast<int>(x);
  e.wheel.y = static_cast<int>(y);
  e.wheel.preciseX = x;
  e.wheel.preciseY = y;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.mouseX = static_cast<int>(px.x);
  e.wheel.mouseY = static_cast<int>(px.y);
  SDL_PushEvent(&e);
}

void PushKeyWith(SDL_Keycode key, Uint16 mod) {
  for (bool down : {true, false}) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
}

void Tap(desktop::Frontend& f, SDL_Keycode key, Uint16 mod = 0) {
  PushKeyWith(key, mod);
  Frames(f, 2);
}

eng::GameObject* Find(const char* path) {
  auto all = eng::GameObject::FindAllByPath(path, /*includeInactive=*/true);
  return all.empty() ? nullptr : all.front();
}

// Active, and not faded out (the puzzle's screens hide by their CanvasGroup).
bool Shown(const char* path) {
  eng::GameObject* go = Find(path);
  if (!go || !go->activeInHierarchy()) return false;
  auto* g = go->GetComponent<eng::CanvasGroup>();
  return !g || g->alpha > 0.0f;
}

std::string TextOf(const char* path) {
  eng::GameObject* go = Find(path);
  auto* t = go ? go->GetComponent<eng::Text>() : nullptr;
  return t ? t->text : std::string("(no text '") + path + "')";
}

bool Reachable(eng::GameObject* go) {
  for (eng::Selectable* s : eng::UI::ReachableButtons())
    if (s->gameObject() == go) return true;
  return false;
}

class DesktopConventions : public ::testing::Test {
 protected:
  void SetUp() override { desktop_test::PrepareEnvironment(); }

  // The puzzle's pack list, with no full-screen ad coming between its screens.
  std::unique_ptr<desktop::Frontend> OpenPuzzle(glm::ivec2 size = {1170, 540}) {
    auto o = desktop_test::SmallWindow("10", size.x, size.y);
    std::string err;
    auto f = desktop_test::Open(o, &err);
    EXPECT_EQ(err, "");
    if (!err.empty()) return nullptr;
    if (auto* net = platform::AdNetwork::Current())
      net->SetAvailability(platform::AdFormat::Interstitial, false);
    Frames(*f, 60);
    return f;
  }

  // A click through the window, then the screen change and any ad it brings.
  static void ClickAndSettle(desktop::Frontend& f, const char* name) {
    eng::GameObject* go = Find(name);
    ASSERT_NE(go, nullptr) << name;
    desktop_test::Click(f, CentreOf(f, go));
    Frames(f, 120);
    EXPECT_TRUE(desktop_test::WaitOutAd(f));
    Frames(f, 120);
  }

  static puzzle::Board BoardOf(const PlayingManager& m) {
    std::vector<puzzle::PlacedBlock> blocks;
    for (BlockObj* b : m.blockObjsInGame)
      blocks.push_back(
          {b->GetIntPositionX(), b->GetIntPositionY(),
           puzzle::GetBlockType(b->GetHorizontal(), b->GetBlockRange(), b->GetBlockSpecial())});
    auto board = puzzle::Board::FromBlocks(blocks, nullptr);
    return board ? *board : puzzle::Board();
  }

  // Plays the open level to its win popup with mouse drags along the solver's moves.
  static void Win(desktop::Frontend& f) {
    ASSERT_NE(PlayingManager::instance, nullptr);
    PlayingManager& m = *PlayingManager::instance;
    puzzle::SolveResult plan = puzzle::Solve(BoardOf(m));
    ASSERT_TRUE(plan.solvable);
    for (const auto& h : plan.hints) {
      BlockObj* b = m.blockObjsInGame[h.blockIndex];
      glm::vec2 cell{b->GetIntPositionX() + 0.5f, b->GetIntPositionY() + 0.5f};
      glm::vec2 step = b->GetHorizontal() ? glm::vec2(h.numberMove, 0) : glm::vec2(0, h.numberMove);
      glm::vec2 from = f.CanvasToWindow(m.ToCanvas(cell));
      glm::vec2 to = f.CanvasToWindow(m.ToCanvas(cell + step));
      desktop_test::PushMouse(f, SDL_MOUSEMOTION, from);
      desktop_test::PushMouse(f, SDL_MOUSEBUTTONDOWN, from);
      f.Frame(1.0f / 60.0f, false);
      for (int i = 1; i <= 8; ++i) {
        desktop_test::PushMouse(f, SDL_MOUSEMOTION, from + (to - from) * (i / 8.0f));
        Frames(f, 2);
      }
      Frames(f, 6);
      desktop_test::PushMouse(f, SDL_MOUSEBUTTONUP, to);
      Frames(f, 30);
      if (m.isWinGame) break;
    }
    Frames(f, 120);
    ASSERT_TRUE(m.isWinGame);
    ASSERT_TRUE(Shown("win"));
  }

  // The ads wrapper's stand-ins on screen now (its banner strip and rectangle frame).
  static std::vector<eng::Rect> AdRects() {
    std::vector<eng::Rect> out;
    for (const char* name : {"AdsCanvas/RectBg", "AdsCanvas/TopBar"}) {
      eng::GameObject* go = Find(name);
      if (!go || !go->activeInHierarchy()) continue;
      eng::Rect r = go->GetComponent<eng::RectTransform>()->WorldRect();
      if (r.size().x > 0.5f && r.size().y > 0.5f) out.push_back(r);
    }
    return out;
  }

  // Every ad stand-in, against every button a press would reach if the ads were not there.
  static void ExpectNoAdOverAButton(const std::string& where) {
    std::vector<eng::Graphic*> ads;
    for (const char* name : {"AdsCanvas/RectBg", "AdsCanvas/TopBar"})
      if (eng::GameObject* go = Find(name))
        for (eng::Graphic* g : go->GetComponents<eng::Graphic>())
          if (g->raycastTarget) {
            g->raycastTarget = false;
            ads.push_back(g);
          }
    std::vector<eng::Selectable*> buttons = eng::UI::ReachableButtons();
    for (eng::Graphic* g : ads) g->raycastTarget = true;
    EXPECT_FALSE(buttons.empty()) << where;
    for (const eng::Rect& ad : AdRects())
      for (eng::Selectable* s : buttons) {
        auto* rt = s->gameObject()->GetComponent<eng::RectTransform>();
        glm::vec2 c = rt->WorldRect().center();
        EXPECT_FALSE(ad.Contains(c))
            << where << ": an ad stand-in at (" << ad.min.x << ", " << ad.min.y << ")-(" << ad.max.x
            << ", " << ad.max.y << ") covers the centre of " << s->gameObject()->Path();
      }
  }

  // No ad stand-in over the top popup: over the engine's own account of it and, where the
  // layout gives the popup a frame, over that frame.
  static void ExpectNoAdOverThePopup(const std::string& where, const char* frame = nullptr) {
    std::optional<eng::Rect> popup = eng::UI::TopPopupRect();
    ASSERT_TRUE(popup) << where << ": no popup is up";
    std::vector<eng::Rect> keep{*popup};
    if (frame) {
      eng::GameObject* go = Find(frame);
      ASSERT_NE(go, nullptr) << frame;
      eng::Rect r = go->GetComponent<eng::RectTransform>()->WorldRect();
      EXPECT_TRUE(popup->Contains(r.min) && popup->Contains(r.max)) << where << ": " << frame;
      keep.push_back(r);
    }
    const eng::Rect canvas{{0.0f, 0.0f}, eng::UI::CanvasSize()};
    EXPECT_TRUE(canvas.Contains(popup->min) && canvas.Contains(popup->max))
        << where << ": the popup was moved off the screen";
    for (const eng::Rect& ad : AdRects())
      for (const eng::Rect& k : keep)
        EXPECT_TRUE(ad.min.x >= k.max.x - 0.5f || ad.max.x <= k.min.x + 0.5f ||
                    ad.min.y >= k.max.y - 0.5f || ad.max.y <= k.min.y + 0.5f)
            << where << ": an ad stand-in at (" << ad.min.x << ", " << ad.min.y << ")-(" << ad.max.x
            << ", " << ad.max.y << ") overlaps the popup at (" << k.min.x << ", " << k.min.y
            << ")-(" << k.max.x << ", " << k.max.y << ")";
  }

  // The ads wrapper's stand-ins, shown as the game shows them.
  static void ShowAdStandIns() {
    for (const char* name : {"AdsCanvas/RectBg", "AdsCanvas/TopBar"}) {
      eng::GameObject* go = Find(name);
      ASSERT_NE(go, nullptr) << name;
      go->SetActive(true);
    }
  }
};

TEST_F(DesktopConventions, TheWheelScrollsThePackListToTheLastPack) {
  auto f = OpenPuzzle();
  ASSERT_TRUE(f);
  eng::GameObject* list = Find("PackList");
  eng::GameObject* last = Find("Pack_19");
  ASSERT_TRUE(list && last);
  eng::Rect clip = list->GetComponent<eng::RectTransform>()->WorldRect();
  auto inView = [&] {
    eng::Rect pack = last->GetComponent<eng::RectTransform>()->WorldRect();
    return clip.Contains(pack.min) && clip.Contains(pack.max);
  };
  ASSERT_FALSE(inView()) << "the last pack already shows";
  const glm::vec2 over = CentreOf(*f, list);
  desktop_test::PushMouse(*f, SDL_MOUSEMOTION, over);
  for (int i = 0; i < 24; ++i) {
    PushWheel(*f, over, -1.0f);
    Frames(*f, 1);
  }
  Frames(*f, 20);
  auto* view = list->GetComponent<eng::ScrollRect>();
  EXPECT_LT(view->normalizedPosition().y, 0.01f);  // at the bottom end
  EXPECT_TRUE(inView()) << "the last pack is still cut off";
  EXPECT_EQ(TextOf("Pack_19/gameModeText"), "Grandmaster");
  EXPECT_TRUE(Reachable(last));
  // And back up: the wheel away from the player shows the first pack again.
  for (int i = 0; i < 24; ++i) {
    PushWheel(*f, over, 1.0f);
    Frames(*f, 1);
  }
  Frames(*f, 5);
  EXPECT_GT(view->normalizedPosition().y, 0.99f);
}

TEST_F(DesktopConventions, TheWheelTurnsALevelPageAndATouchpadNudgeSnapsBack) {
  auto f = OpenPuzzle();
  ASSERT_TRUE(f);
  ClickAndSettle(*f, "Pack_0");
  ASSERT_TRUE(Shown("levels"));
  const std::string first = TextOf("pageText");
  ASSERT_EQ(first.rfind("1/", 0), 0u) << first;
  eng::GameObject* level = Find("Level_1");
  ASSERT_NE(level, nullptr);
  const glm::vec2 over = CentreOf(*f, level);
  desktop_test::PushMouse(*f, SDL_MOUSEMOTION, over);
  // A small touchpad swipe is less than half a page: the view snaps back once it stops.
  PushWheel(*f, over, -0.3f);
  Frames(*f, 2);
  EXPECT_EQ(TextOf("pageText"), first) << "snapped while the gesture was under way";
  Frames(*f, 30);
  EXPECT_EQ(TextOf("pageText"), first);
  // One wheel notch is a page.
  PushWheel(*f, over, -1.0f);
  Frames(*f, 30);
  EXPECT_EQ(TextOf("pageText").rfind("2/", 0), 0u) << TextOf("pageText");
  PushWheel(*f, over, 1.0f);
  Frames(*f, 30);
  EXPECT_EQ(TextOf("pageText"), first);
}

TEST_F(DesktopConventions, EscFromAPuzzleLevelGoesBackAsTheBackButtonDoes) {
  auto f = OpenPuzzle();
  ASSERT_TRUE(f);
  ClickAndSettle(*f, "Pack_0");
  ClickAndSettle(*f, "Level_1");
  ASSERT_TRUE(Shown("game"));
  ASSERT_FALSE(Shown("levels"));
  eng::Selectable* back = eng::UI::BackButton();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->gameObject()->name, "Back:levels");
  Tap(*f, SDLK_ESCAPE);
  Frames(*f, 60);
  EXPECT_TRUE(Shown("levels"));
  EXPECT_FALSE(Shown("game"));
  // On the level list, Esc is its own back button, to the pack list.
  Tap(*f, SDLK_ESCAPE);
  Frames(*f, 60);
  EXPECT_TRUE(Shown("main"));
}

TEST_F(DesktopConventions, EnterOnTheWinPopupPressesNextAndKeysReachTheShortcuts) {
  auto f = OpenPuzzle();
  ASSERT_TRUE(f);
  ClickAndSettle(*f, "Pack_0");
  ClickAndSettle(*f, "Level_1");
  ASSERT_EQ(TextOf("Info/levelText"), "1");
  // P pauses through the pause button; the pause popup's own button closes it on Enter.
  Tap(*f, SDLK_p);
  Frames(*f, 30);
  ASSERT_TRUE(Shown("pause"));
  EXPECT_TRUE(eng::UI::PopupUp());
  // Under a popup the board's shortcuts are out of reach: H gives no hint.
  const std::string hints = TextOf("hintText");
  Tap(*f, SDLK_h);
  EXPECT_EQ(TextOf("hintText"), hints);
  Tap(*f, SDLK_RETURN);
  Frames(*f, 60);
  ASSERT_FALSE(Shown("pause"));
  ASSERT_NO_FATAL_FAILURE(Win(*f));
  eng::Selectable* d = eng::UI::DefaultButton();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->gameObject()->name, "NextLevel");
  Tap(*f, SDLK_RETURN);
  Frames(*f, 120);
  EXPECT_TRUE(desktop_test::WaitOutAd(*f));
  Frames(*f, 120);
  EXPECT_FALSE(Shown("win"));
  EXPECT_EQ(TextOf("Info/levelText"), "2");
}

TEST_F(DesktopConventions, TabMovesAVisibleFocusAndEnterPressesIt) {
  auto f = OpenPuzzle();
  ASSERT_TRUE(f);
  ASSERT_EQ(eng::UI::Focused(), nullptr);
  Tap(*f, SDLK_TAB);
  eng::Selectable* first = eng::UI::Focused();
  ASSERT_NE(first, nullptr);
  // Reading order: the top-left back button comes first on the pack list screen.
  EXPECT_EQ(first->gameObject()->name, "BackToModeSelection");
  Tap(*f, SDLK_TAB, KMOD_LSHIFT);
  EXPECT_NE(eng::UI::Focused(), first);
  Tap(*f, SDLK_TAB);
  EXPECT_EQ(eng::UI::Focused(), first);
  // The arrows go to the nearest button that way: down the left edge and back.
  Tap(*f, SDLK_DOWN);
  ASSERT_NE(eng::UI::Focused(), nullptr);
  EXPECT_EQ(eng::UI::Focused()->gameObject()->name, "BackToHome");
  Tap(*f, SDLK_UP);
  EXPECT_EQ(eng::UI::Focused(), first);
  Tap(*f, SDLK_RIGHT);
  ASSERT_NE(eng::UI::Focused(), nullptr);
  if (const char* dir = std::getenv("TIGHTSPOT_SHOTS"))
    f->Grab().SavePng(std::string(dir) + "/focus.png");
  EXPECT_EQ(eng::UI::Focused()->gameObject()->name.rfind("Pack_", 0), 0u)
      << eng::UI::Focused()->gameObject()->name;
  eng::GameObject* p0 = Find("Pack_0");
  eng::UI::SetFocused(p0->GetComponent<eng::Selectable>());
  Tap(*f, SDLK_RETURN);
  Frames(*f, 120);
  desktop_test::WaitOutAd(*f);
  Frames(*f, 60);
  EXPECT_TRUE(Shown("levels"));
  // A mouse press takes over from the keyboard focus.
  Tap(*f, SDLK_TAB);
  ASSERT_NE(eng::UI::Focused(), nullptr);
  desktop_test::Click(*f, {2.0f, 2.0f});
  EXPECT_EQ(eng::UI::Focused(), nullptr);
}

// The driving HUD's keys with real key events, as the bindings file in the data dir sets
// them: the pause shortcut moved to O and the camera key to V; restart keeps its R.
TEST_F(DesktopConventions, TheDrivingHudsShortcutsFollowTheBindingsFile) {
  auto o = desktop_test::SmallWindow("Demo");
  std::ofstream(o.game.dataDir + "/input_bindings.json")
      << R"({"shortcuts": {"pause": ["O"]}, "keys": {"C": ["V"]}})";
  std::string err;
  auto f = desktop_test::Open(o, &err);
  ASSERT_EQ(err, "");
  if (auto* net = platform::AdNetwork::Current())
    net->SetAvailability(platform::AdFormat::Interstitial, false);
  // Plaza level 1 in the red sports car, as the menus would choose it.
  ASSERT_TRUE(ApplyModeName("plaza"));
  LevelSelection::levelNumber = 0;
  eng::PlayerPrefs::SetInt("CarID", 1);
  VehicleSelection::CarSelection = true;
  eng::SceneManager::LoadScene(7);
  Frames(*f, 30);
  driving::UIManager* ui = driving::UIManager::Instance.get();
  ASSERT_NE(ui, nullptr);
  // The objective panel's own button closes it on Enter; then the HUD drives.
  for (int i = 0; i < 600 && ui->shownPanel() != 0; ++i) {
    eng::Selectable* d = eng::UI::DefaultButton();
    if (d && d->gameObject()->name == "ObjectiveOk")
      Tap(*f, SDLK_RETURN);
    else
      Frames(*f, 1);
  }
  ASSERT_EQ(ui->shownPanel(), 0);
  auto sent = [](const std::string& suffix) {
    int n = 0;
    for (const auto& e : platform::AnalyticsSdk::EventsSinceLaunch())
      n += e.name.size() >= suffix.size() &&
           e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) == 0;
    return n;
  };

  // The camera: V steps to the next angle, C (moved away) does nothing.
  driving::CameraSettings* cam = driving::CameraSettings::instance.get();
  ASSERT_NE(cam, nullptr);
  ASSERT_GT(cam->camAngles.size(), 1u);
  const int angle = cam->CamNo;
  Tap(*f, SDLK_c);
  EXPECT_EQ(cam->CamNo, angle) << "C still changes the camera";
  Tap(*f, SDLK_v);
  EXPECT_NE(cam->CamNo, angle) << "V did not change the camera";

  // P is no longer the pause; O is, through the HUD's pause button.
  Tap(*f, SDLK_p);
  Frames(*f, 10);
  EXPECT_EQ(ui->shownPanel(), 0) << "P still pauses";
  EXPECT_EQ(sent("_Pause_btn_click"), 0);
  Tap(*f, SDLK_o);
  Frames(*f, 10);
  ASSERT_EQ(ui->shownPanel(), 1) << "O did not pause";
  EXPECT_EQ(sent("_Pause_btn_click"), 1);
  ASSERT_NE(driving::GameManager::Instance.get(), nullptr);
  EXPECT_FALSE(driving::GameManager::Instance->clock.running) << "the clock runs under the pause";

  // R on the pause panel restarts the level through its Restart button: the level loads anew.
  ASSERT_EQ(sent("_Restart_btn_click"), 0);
  Tap(*f, SDLK_r);
  EXPECT_EQ(sent("_Restart_btn_click"), 1);
  eng::Ref<driving::UIManager> before(ui);
  for (int i = 0; i < 900 && before.get(); ++i) Frames(*f, 1);
  EXPECT_EQ(before.get(), nullptr) << "the level was not loaded again";
  EXPECT_NE(driving::UIManager::Instance.get(), nullptr);
}

// On the phone's shape and on a 16:9 one, where the canvas is narrower.
class DesktopAdPlaces : public DesktopConventions,
                        public ::testing::WithParamInterface<glm::ivec2> {};

TEST_P(DesktopAdPlaces, NoAdStandInCoversAButtonOnAnyPuzzleScreenOrPopup) {
  auto f = OpenPuzzle(GetParam());
  ASSERT_TRUE(f);
  const bool phone = GetParam().x * 9 == GetParam().y * 19.5;
  ShowAdStandIns();
  Frames(*f, 5);
  // On the narrower canvas no corner of the pack list is free of packs: the rectangle waits
  // out of sight there, and only the banner shows.
  ASSERT_EQ(AdRects().size(), phone ? 2u : 1u);
  EXPECT_EQ(eng::UI::AdStandIns().size(), AdRects().size());
  ExpectNoAdOverAButton("pack list");

  // The settings popup and the lock popup of a locked pack.
  ClickAndSettle(*f, "ShowPopupSeting");
  ASSERT_TRUE(Shown("settings"));
  ShowAdStandIns();
  Frames(*f, 3);
  ExpectNoAdOverAButton("settings popup");
  ExpectNoAdOverThePopup("settings popup", "settings/Panel");
  Tap(*f, SDLK_ESCAPE);
  Frames(*f, 60);
  ASSERT_FALSE(Shown("settings"));
  ClickAndSettle(*f, "Pack_1");
  if (Shown("lock")) {
    ShowAdStandIns();
    Frames(*f, 3);
    ExpectNoAdOverAButton("lock popup");
    ExpectNoAdOverThePopup("lock popup", "lock/Panel");
    Tap(*f, SDLK_ESCAPE);
    Frames(*f, 60);
  }

  ClickAndSettle(*f, "Pack_0");
  ShowAdStandIns();
  Frames(*f, 3);
  ExpectNoAdOverAButton("level list");
  ClickAndSettle(*f, "Level_1");
  ShowAdStandIns();
  Frames(*f, 3);
  ExpectNoAdOverAButton("board");

  ClickAndSettle(*f, "OnEventPause:true");
  ASSERT_TRUE(Shown("pause"));
  ShowAdStandIns();
  Frames(*f, 3);
  ExpectNoAdOverAButton("pause popup");
  ExpectNoAdOverThePopup("pause popup", "pause/Panel");
  ClickAndSettle(*f, "OnEventPause:false");

  ASSERT_NO_FATAL_FAILURE(Win(*f));
  ShowAdStandIns();
  Frames(*f, 3);
  ASSERT_EQ(AdRects().size(), 2u);
  ExpectNoAdOverAButton("win popup");
  // The rectangle sits beside the popup, not over its stars and figures: on the narrower
  // canvas the popup moves aside to make room, and goes back when the ad goes.
  ExpectNoAdOverThePopup("win popup", "win/Panel");
  eng::RectTransform* panel = Find("win/Panel")->GetComponent<eng::RectTransform>();
  const float centre = panel->WorldRect().center().x;
  if (phone)
    EXPECT_NEAR(centre, eng::UI::CanvasSize().x / 2.0f, 0.5f) << "moved with room to spare";
  else
    EXPECT_LT(centre, eng::UI::CanvasSize().x / 2.0f - 50.0f) << "the popup did not move aside";
  Find("AdsCanvas/RectBg")->SetActive(false);
  Frames(*f, 2);
  EXPECT_NEAR(panel->WorldRect().center().x, eng::UI::CanvasSize().x / 2.0f, 0.5f)
      << "the popup stayed aside with no ad beside it";
  ShowAdStandIns();
  Frames(*f, 3);
  // And the press goes where the player sees it: Next, beside the rectangle ad.
  ClickAndSettle(*f, "NextLevel");
  EXPECT_FALSE(Shown("win"));
}

// The driving level's end panels keep the rule: level complete, failed, the last level's
// complete and the revive offer, each with both stand-ins shown as the level end shows them.
TEST_P(DesktopAdPlaces, NoAdStandInCoversADrivingLevelEndPanel) {
  auto o = desktop_test::SmallWindow("GamePlay", GetParam().x, GetParam().y);
  std::string err;
  auto f = desktop_test::Open(o, &err);
  ASSERT_EQ(err, "");
  if (auto* net = platform::AdNetwork::Current())
    net->SetAvailability(platform::AdFormat::Interstitial, false);
  Frames(*f, 30);
  driving::UIManager* ui = driving::UIManager::Instance.get();
  ASSERT_NE(ui, nullptr);
  const struct {
    int panel;
    const char* what;
  } panels[] = {
      {2, "level complete"}, {3, "level failed"}, {5, "last level complete"}, {10, "revive offer"}};
  for (const auto& p : panels) {
    ui->activatingPanels(p.panel);
    ShowAdStandIns();
    Frames(*f, 3);
    ASSERT_EQ(ui->shownPanel(), p.panel) << p.what;
    ExpectNoAdOverAButton(p.what);
    ExpectNoAdOverThePopup(p.what);
    EXPECT_EQ(AdRects().size(), 2u) << p.what << ": an ad waits out of sight";
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, DesktopAdPlaces,
                         ::testing::Values(glm::ivec2(1170, 540), glm::ivec2(960, 540)));

TEST_F(DesktopConventions, AFullScreenAdTakesThePressesUntilItsCloseButton) {
  auto f = OpenPuzzle();
  ASSERT_TRUE(f);
  platform::AdNetwork* net = platform::AdNetwork::Current();
  ASSERT_NE(net, nullptr);
  net->LoadAd(platform::AdFormat::Interstitial, "desktop-test");
  net->SetAvailability(platform::AdFormat::Interstitial, true);
  net->ShowAd(platform::AdFormat::Interstitial, "desktop-test");
  std::optional<platform::ShowingAd> ad;
  for (int i = 0; i < 120 && !(ad = platform::AdNetwork::ShowingNow()); ++i) Frames(*f, 1);
  ASSERT_TRUE(ad) << "the interstitial never showed";
  const glm::ivec4 v = f->view();
  // It is drawn over the whole view, close button and all.
  desktop::Capture shot = f->Grab();
  const float side = std::max(24.0f, v[3] * 0.09f);
  // Beside the cross in the middle of the round close button: white.
  EXPECT_GT(desktop_test::Luma(shot.At(static_cast<int>(v.x + v[2] - side * 0.9f),
                                       static_cast<int>(v.y + side * 1.15f))),
            200.0f);
  if (const char* dir = std::getenv("TIGHTSPOT_SHOTS")) shot.SavePng(std::string(dir) + "/ad.png");
  // The pack list under it takes no press.
  eng::GameObject* p0 = Find("Pack_0");
  desktop_test::Click(*f, CentreOf(*f, p0));
  Frames(*f, 30);
  EXPECT_TRUE(Shown("main"));
  EXPECT_FALSE(Shown("levels"));
  // The close button at the top right ends it.
  desktop_test::Click(*f, {v.x + v[2] * 0.5f, v.y + v[3] * 0.5f});
  EXPECT_TRUE(platform::AdNetwork::ShowingNow());
  desktop_test::Click(*f, {v.x + v[2] - side * 0.9f, v.y + side * 0.9f});
  Frames(*f, 2);
  EXPECT_FALSE(platform::AdNetwork::ShowingNow());
}

TEST_F(DesktopConventions, TheHandCursorShowsOverWhatCanBePressedOnly) {
  auto f = OpenPuzzle();
  ASSERT_TRUE(f);
  eng::GameObject* pack = Find("Pack_0");
  auto hover = [&](glm::vec2 px) {
    desktop_test::PushMouse(*f, SDL_MOUSEMOTION, px);
    Frames(*f, 1);
    return f->handCursor();
  };
  EXPECT_TRUE(hover(CentreOf(*f, pack)));
  EXPECT_FALSE(hover({3.0f, 3.0f})) << "over the bare background";
  // Over the pack list between its entries: the scroll view's own back is no button.
  eng::GameObject* list = Find("PackList");
  eng::Rect r = list->GetComponent<eng::RectTransform>()->WorldRect();
  EXPECT_FALSE(hover(f->CanvasToWindow({r.min.x + 4.0f, r.center().y})));
  pack->GetComponent<eng::Button>()->interactable = false;
  EXPECT_FALSE(hover(CentreOf(*f, pack))) << "a disabled button";
  pack->GetComponent<eng::Button>()->interactable = true;
  EXPECT_TRUE(hover(CentreOf(*f, pack)));
}

TEST_F(DesktopConventions, F11AndAltEnterToggleFullScreenAndF1TheHelp) {
  auto f = OpenPuzzle();
  ASSERT_TRUE(f);
  ASSERT_FALSE(f->fullscreen());
  Tap(*f, SDLK_F11);
  EXPECT_TRUE(f->fullscreen());
  EXPECT_TRUE(SDL_GetWindowFlags(f->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  Tap(*f, SDLK_RETURN, KMOD_LALT);
  EXPECT_FALSE(f->fullscreen());
  EXPECT_FALSE(SDL_GetWindowFlags(f->window()) & SDL_WINDOW_FULLSCREEN);
  EXPECT_TRUE(Shown("main")) << "Alt+Enter also pressed a button";
  EXPECT_FALSE(f->helpShown());
  Tap(*f, SDLK_F1);
  EXPECT_TRUE(f->helpShown());
  desktop::Capture shot = f->Grab();
  if (const char* dir = std::getenv("TIGHTSPOT_SHOTS"))
    shot.SavePng(std::string(dir) + "/help.png");
  EXPECT_GT(desktop_test::ColourStats(shot).distinct, 8);
  Tap(*f, SDLK_ESCAPE);
  EXPECT_FALSE(f->helpShown());
  EXPECT_TRUE(Shown("main")) << "the Esc that closed the help went on to the screen";
}

TEST_F(DesktopConventions, TheWindowsSizeAndFullScreenSurviveARestart) {
  auto o = desktop_test::SmallWindow("10");
  o.width = o.height = 0;  // as the player starts it: the remembered or the default size
  {
    std::string err;
    auto f = desktop_test::Open(o, &err);
    ASSERT_EQ(err, "");
    ASSERT_EQ(f->stateFile(), o.game.dataDir + "/window.json");
    SDL_SetWindowSize(f->window(), 1040, 480);
    Frames(*f, 3);
    ASSERT_EQ(f->size(), glm::ivec2(1040, 480));
  }
  {
    std::string err;
    auto f = desktop_test::Open(o, &err);
    ASSERT_EQ(err, "");
    EXPECT_EQ(f->size(), glm::ivec2(1040, 480));
    Tap(*f, SDLK_F11);
    ASSERT_TRUE(f->fullscreen());
  }
  {
    std::string err;
    auto f = desktop_test::Open(o, &err);
    ASSERT_EQ(err, "");
    EXPECT_TRUE(f->fullscreen());
    Tap(*f, SDLK_F11);
    EXPECT_EQ(f->size(), glm::ivec2(1040, 480)) << "leaving full screen restores the window";
  }
}

TEST_F(DesktopConventions, ABadOrOffScreenWindowStateFallsBackToTheDefault) {
  struct Case {
    const char* text;
    bool loads;
  };
  const Case cases[] = {
      {"not json", false},
      {"[1, 2]", false},
      {R"({"x": 0, "y": 0, "width": 100, "height": 50})", false},
      {R"({"x": 0, "y": 0, "width": 99999, "height": 480})", false},
      {R"({"x": "a", "y": 0, "width": 1040, "height": 480})", false},
      {R"({"x": 0, "y": 0, "width": 1040.5, "height": 480})", false},
      {R"({"x": 0, "y": 0, "width": 1040, "height": 480, "fullscreen": 1})", false},
      {R"({"x": 90000, "y": -90000, "width": 1040, "height": 480})", true},
      {R"({"x": 10, "y": 20, "width": 1040, "height": 480, "fullscreen": true})", true},
  };
  for (const Case& c : cases) {
    auto o = desktop_test::SmallWindow("10");
    o.width = o.height = 0;
    { std::ofstream(o.game.dataDir + "/window.json") << c.text; }
    desktop::WindowState s;
    std::string why;
    EXPECT_EQ(desktop::LoadWindowState(o.game.dataDir + "/window.json", &s, &why), c.loads)
        << c.text;
    if (!c.loads) {
      EXPECT_NE(why.find("window.json"), std::string::npos) << why;
    }
    std::string err;
    auto f = desktop_test::Open(o, &err);
    ASSERT_EQ(err, "") << c.text;
    if (c.loads) {
      EXPECT_EQ(f->size(), glm::ivec2(1040, 480)) << c.text;
      // Far off every display: the window comes back on one, not where it was.
      int x = 0, y = 0;
      SDL_GetWindowPosition(f->window(), &x, &y);
      EXPECT_LT(std::abs(x), 20000) << c.text;
    } else {
      EXPECT_EQ(f->size(), desktop::DefaultWindowSize({0, 0})) << c.text;
    }
  }
}

TEST_F(DesktopConventions, AWindowOfAnotherShapeIsLetterboxedAndPressesStillLand) {
  struct Case {
    glm::ivec2 window;
    glm::ivec4 view;
  };
  const Case cases[] = {
      {{1170, 540}, {0, 0, 1170, 540}},  // the phone's own shape
      {{960, 540}, {0, 0, 960, 540}},    // 16:9 is a phone too
      {{1600, 540}, {215, 0, 1170, 540}},
      {{800, 800}, {0, 175, 800, 450}},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop::LetterboxView(c.window), c.view) << c.window.x;

  auto o = desktop_test::SmallWindow("10", 1600, 540);
  std::string err;
  auto f = desktop_test::Open(o, &err);
  ASSERT_EQ(err, "");
  Frames(*f, 60);
  EXPECT_EQ(f->view(), glm::ivec4(215, 0, 1170, 540));
  EXPECT_FLOAT_EQ(eng::UI::CanvasSize().x, 2340.0f);
  desktop::Capture shot = f->Grab();
  EXPECT_LT(desktop_test::Luma(shot.At(100, 270)), 3.0f) << "no bar at the left";
  if (const char* dir = std::getenv("TIGHTSPOT_SHOTS")) shot.SavePng(std::string(dir) + "/box.png");
  ClickAndSettle(*f, "Pack_0");
  EXPECT_TRUE(Shown("levels"));
}

void PushText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  SDL_PushEvent(&e);
}

// The profile's name input takes what the keyboard types while the editor shows: letters go in
// (and reach no game key), Backspace takes one off, Enter saves; the text events stop with it.
TEST_F(DesktopConventions, ThePlayersNameIsTypedOnTheKeyboard) {
  auto o = desktop_test::SmallWindow("4", 1170, 540);
  std::string err;
  auto f = desktop_test::Open(o, &err);
  ASSERT_EQ(err, "");
  Frames(*f, 60);
  EXPECT_EQ(eng::TextEntry::Typing(), nullptr);
  ASSERT_EQ(eng::UI::ClickByName("OpenProfile"), "");
  Frames(*f, 10);
  ASSERT_TRUE(Shown("profileScreen"));
  ASSERT_NE(eng::TextEntry::Typing(), nullptr);
  EXPECT_TRUE(SDL_IsTextInputActive());
  // A typed letter arrives as a key press and as text: the text goes in, the key stops here.
  desktop_test::PushKey(SDLK_w, true);
  PushText("W");
  Frames(*f, 1);
  EXPECT_FALSE(eng::Input::GetKey(eng::Key::W));
  desktop_test::PushKey(SDLK_w, false);
  PushText("ill\x7f");
  PushText("\xC3\xA9");  // é: two bytes, one character
  Frames(*f, 2);
  EXPECT_EQ(TextOf("NameText"), "Will\xC3\xA9");
  Tap(*f, SDLK_BACKSPACE);
  Tap(*f, SDLK_BACKSPACE);
  EXPECT_EQ(TextOf("NameText"), "Wil");
  PushText("ma");
  PushText("ABCDEF");  // typing stops at six characters
  Frames(*f, 2);
  EXPECT_EQ(TextOf("NameText"), "WilmaA");
  Tap(*f, SDLK_RETURN);
  Frames(*f, 10);
  EXPECT_EQ(eng::PlayerPrefs::GetString("playerName"), "WilmaA");
  EXPECT_FALSE(Shown("profileScreen"));
  EXPECT_EQ(eng::TextEntry::Typing(), nullptr);
  EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace
