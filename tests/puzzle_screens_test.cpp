// The puzzle's screens and popups: the back stack and transitions, the paged level list, the
// win popup's star reveal and its ad choice, the button-grid level list, and leaving the game.
#include <gtest/gtest.h>

#include "engine/scene.h"
#include "puzzle/game/level_list_item.h"
#include "puzzle/game/level_screen.h"
#include "puzzle/game/level_selection_traffic_jam.h"
#include "puzzle/game/popup_win.h"
#include "puzzle/game/scroll_snap_rect.h"
#include "puzzle_play_support.h"
#include "services/ads_manager_wrapper.h"
#include "services/veldrin_ads_helper_class.h"
#include "services/sound_manager.h"
#include "state/quillon_data_manager.h"
#include "engine/audio.h"

namespace {

using puzzle_test::LevelFromBoard;
using puzzle_test::Pack;
using puzzle_test::PuzzleGame;

puzzle::PackLevel Trivial() {
  return puzzle_test::TrivialLevel();
}

// Gives n copies of one board, so the tests tell levels apart by their number and never by their
// content.
std::vector<puzzle::PackLevel> Levels(int n) {
  return std::vector<puzzle::PackLevel>(n, Trivial());
}

// The screen must exist and carry a RectTransform. Nothing here checks for null, so a wrong id
// passed through ScreenObject crashes the test instead of failing it.
float X(eng::GameObject* screen) {
  return screen->GetComponent<eng::RectTransform>()->anchoredPosition.x;
}

// Fixture for the tests that run the whole game. Each test gets its own PuzzleGame and has to call
// Launch with its packs before it touches screens, progress or popups.
class ScreensTest : public ::testing::Test {
 protected:
  // The packs go in before the start, and the half second after it lets the first screen settle. A
  // failed ASSERT leaves only this helper, so the calling test still runs on after a failed
  // launch.
  void Launch(std::vector<puzzle::PackRecord> packs) {
    game.UsePacks(packs);
    ASSERT_EQ(game.Launch(), "");
    game.Wait(0.5f);
  }
  // Gives null for an id that no screen has.
  eng::GameObject* ScreenObject(const std::string& id) {
    Screen* s = game.Screens()->GetScreenById(id);
    return s ? s->gameObject() : nullptr;
  }
  // The entries shown on the level list's current page.
  std::vector<std::string> CurrentPageEntries() {
    // The cast is unchecked: it relies on the "levels" id belonging to a LevelScreen. That screen
    // holds several snap rects, and currentPositionMode picks the one in use.
    auto* ls = static_cast<LevelScreen*>(game.Screens()->GetScreenById("levels"));
    ScrollSnapRect* snap = ls->scrollSnapRects[ls->currentPositionMode];
    std::vector<std::string> out;
    // A page without a view gives an empty list, which is why callers check for empty before they
    // use front().
    eng::GameObject* view = snap->dataObjects[snap->currentPage];
    if (!view) return out;
    // Inactive items are skipped, so a last page with 3 levels yields three names.
    for (LevelListItem* item : view->GetComponent<LevelPage>()->levelListItems)
      if (item->gameObject()->activeSelf()) out.push_back(item->gameObject()->name);
    return out;
  }
  PuzzleGame game{false};
};

TEST_F(ScreensTest, TheBackStackHoldsEachScreenOnce) {
  Launch({Pack("P", 0, Levels(3))});
  ScreenManager* sm = game.Screens();
  EXPECT_EQ(sm->CurrentScreenId(), "main");
  EXPECT_TRUE(sm->backStack.empty());
  // Show("levels") bypasses the click on a pack entry, so the pack has to be selected by hand
  // first.
  game.Progress()->SelectedGameMode(0);
  sm->Show("levels");
  EXPECT_EQ(sm->backStack, std::vector<std::string>{"main"});
  sm->Show("levels");  // already shown: nothing
  EXPECT_EQ(sm->backStack, std::vector<std::string>{"main"});
  // Repeated shows of the current screen must not push "main" again, whatever the extra arguments.
  for (int i = 0; i < 3; ++i) sm->Show("levels", false, false);
  EXPECT_EQ(std::count(sm->backStack.begin(), sm->backStack.end(), "main"), 1);

  // The log is emptied first, so a match below can only come from the call under test.
  eng::Log::ClearRecent();
  sm->Show("nowhere");
  EXPECT_TRUE(eng::Log::RecentContains(
      "[ScreenController] Could not find screen with the given screenId: nowhere"));
  EXPECT_EQ(sm->CurrentScreenId(), "levels");

  size_t before = sm->backStack.size();
  // An empty id matches no screen on the stack, and the stack keeps its size.
  sm->Back("");
  EXPECT_EQ(sm->backStack.size(), before);
  // Home drops the whole stack as well as changing the screen. The Back call below therefore finds
  // nothing to return to, logs that and stays on "main".
  sm->Home();
  EXPECT_EQ(sm->CurrentScreenId(), "main");
  EXPECT_TRUE(sm->backStack.empty());
  eng::Log::ClearRecent();
  sm->Back("main");
  EXPECT_TRUE(eng::Log::RecentContains(
      "[ScreenController] There is no screen on the back stack to go back to."));
  EXPECT_EQ(sm->CurrentScreenId(), "main");
}

TEST_F(ScreensTest, GoingBackSlidesTheHomeScreenInFromTheLeft) {
  Launch({Pack("P", 0, Levels(3))});
  ASSERT_EQ(game.Click("Pack_0"), "");
  game.Wait(0.6f);
  ScreenManager* sm = game.Screens();
  ASSERT_EQ(sm->CurrentScreenId(), "levels");
  ASSERT_EQ(sm->backStack, std::vector<std::string>{"main"});
  eng::GameObject* home = ScreenObject("main");
  eng::GameObject* levels = ScreenObject("levels");
  // One screen width is the length of the slide: a screen that is out sits at -w or w, the one
  // shown at 0.
  const float w = home->GetComponent<eng::RectTransform>()->RectSize().x;
  EXPECT_EQ(X(home), -w);  // slid out to the left when the level list came in
  EXPECT_EQ(X(levels), 0.0f);

  // The stack and the current id change at the click itself, while the slide still has to run.
  // Code that reads CurrentScreenId during a transition already sees the target.
  ASSERT_EQ(game.Click("Back:main"), "");
  EXPECT_TRUE(sm->backStack.empty());
  EXPECT_EQ(sm->CurrentScreenId(), "main");
  // After 0.1 s both screens must be strictly between their end positions, which shows a real
  // slide and not a jump. After 0.5 s in all they stand exactly at the ends.
  game.Wait(0.1f);
  EXPECT_LT(X(home), 0.0f);
  EXPECT_GT(X(home), -w);
  EXPECT_GT(X(levels), 0.0f);
  EXPECT_LT(X(levels), w);
  game.Wait(0.4f);
  EXPECT_EQ(X(home), 0.0f);
  EXPECT_EQ(X(levels), w);
  // The screen that left is also made transparent and deaf to touches through its CanvasGroup, not
  // merely moved aside.
  EXPECT_EQ(levels->GetComponent<eng::CanvasGroup>()->alpha, 0.0f);
  EXPECT_FALSE(levels->GetComponent<eng::CanvasGroup>()->blocksRaycasts);
  EXPECT_TRUE(home->GetComponent<eng::CanvasGroup>()->interactable);
}

TEST_F(ScreensTest, TheLevelListOpensOnThePageOfTheOpenLevel) {
  Launch({Pack("Ten", 0, Levels(10))});
  // The progress is written after the first launch, and the restart makes the game read it.
  // Without the restart the running game would keep the progress it started with.
  eng::PlayerPrefs::SetInt("Mode_0", 8);
  game.Restart();
  game.Wait(0.5f);
  auto* gm = game.Progress();
  gm->SelectedGameMode(0);
  // Ten levels at seven a page make two pages, 1 to 7 and 8 to 10.
  EXPECT_EQ(gm->GetTotalPageMode(), 2);
  auto stages = [](const std::vector<Level*>& page) {
    std::vector<int> out;
    for (Level* l : page) out.push_back(l->levelStage);
    return out;
  };
  EXPECT_EQ(stages(gm->GetListLevelPage(0)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(stages(gm->GetListLevelPage(1)), (std::vector<int>{8, 9, 10}));

  // Level 8 has index 7, and 7 / 7 = 1, so the list opens on its second page without a click on
  // the arrows.
  ASSERT_EQ(game.Click("Pack_0"), "");
  game.Wait(0.6f);
  EXPECT_EQ(game.Text("pageText"), "2/2");
  EXPECT_EQ(CurrentPageEntries(), (std::vector<std::string>{"Level_8", "Level_9", "Level_10"}));
  game.Wait(0.1f);
  // Level 8 is the current one: open, no stars yet; level 9 is locked; level 7 completed.
  LevelListItem* l8 = game.Active("Level_8")->GetComponent<LevelListItem>();
  EXPECT_TRUE(l8->current);
  EXPECT_FALSE(l8->lockedObj->activeSelf());
  EXPECT_TRUE(game.Active("Level_9")->GetComponent<LevelListItem>()->locked);
  EXPECT_EQ(l8->blockObjsInLevel.size(), 2u);  // its miniature

  ASSERT_EQ(game.Click("PreviousPage"), "");
  EXPECT_EQ(game.Text("pageText"), "1/2");
  EXPECT_EQ(CurrentPageEntries().front(), "Level_1");
  // Level 7 lies below the stored level 8, so it counts as completed.
  EXPECT_TRUE(game.Active("Level_7")->GetComponent<LevelListItem>()->completed);
}

TEST_F(ScreensTest, ThreePageViewsFollowThePagesOfALongPack) {
  Launch({Pack("Long", 0, Levels(30))});  // 5 pages, the last one of 2 levels
  ASSERT_EQ(game.Click("Pack_0"), "");
  game.Wait(0.6f);
  for (int page = 0; page < 5; ++page) {
    SCOPED_TRACE(page);
    // The list of a new player opens on the first page, so the first round checks it without a
    // click.
    if (page > 0) {
      ASSERT_EQ(game.Click("NextPage"), "");
    }
    EXPECT_EQ(game.Text("pageText"), std::to_string(page + 1) + "/5");
    auto entries = CurrentPageEntries();
    ASSERT_FALSE(entries.empty());
    // Pages count from 0 and levels from 1: page 4 starts at 4 * 7 + 1 = 29 and holds levels 29
    // and 30.
    EXPECT_EQ(entries.front(), "Level_" + std::to_string(page * 7 + 1));
    EXPECT_EQ(entries.size(), page == 4 ? 2u : 7u);
  }
  // The forward loop ended on page 4, so the first click back lands on page 3, whose first entry
  // is 3 * 7 + 1 = 22. Going back checks that page views filled on the way forward show the right
  // levels again.
  for (int page = 3; page >= 0; --page) {
    SCOPED_TRACE(page);
    ASSERT_EQ(game.Click("PreviousPage"), "");
    ASSERT_FALSE(CurrentPageEntries().empty());
    EXPECT_EQ(CurrentPageEntries().front(), "Level_" + std::to_string(page * 7 + 1));
  }
}

TEST_F(ScreensTest, TheWinPopupRevealsTheEarnedStarsOneByOne) {
  Launch({Pack("P", 0, Levels(2))});
  game.OpenLevel(0, 1);
  auto* win = PopupManager::Instance()->GetPopupById("win");
  auto* pw = static_cast<PopupWin*>(win);
  // The data are 2 stars, 5 moves and a best of 4, as the text checks at the end confirm.
  PopupManager::Instance()->Show("win", PopupWin::Data{2, 5, 4});
  auto shown = [&] {
    int n = 0;
    for (auto* s : pw->stars) n += s->activeSelf() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(shown(), 0);
  // The waits add up to 0.33, 0.37, 0.67 and 0.72 s. The first star must appear between the first
  // two times and the second between the last two, so a change to the reveal's timing needs new
  // waits here.
  game.Wait(0.33f);
  EXPECT_EQ(shown(), 0);
  game.Wait(0.04f);
  EXPECT_EQ(shown(), 1);
  game.Wait(0.30f);
  EXPECT_EQ(shown(), 1);
  game.Wait(0.05f);
  EXPECT_EQ(shown(), 2);
  // A further second shows that the reveal stops at the earned number and leaves the third star
  // hidden.
  game.Wait(1.0f);
  EXPECT_EQ(shown(), 2);
  EXPECT_FALSE(pw->stars[2]->activeSelf());
  EXPECT_EQ(game.Text("winMoveText"), "5");
  EXPECT_EQ(game.Text("winBestMoveText"), "4");
}

TEST_F(ScreensTest, TheWinPopupShowsTheRectangleAdUpToTheDepthLevel) {
  // The remote text and the ad settings are stored before Launch, so they are in place when the
  // game starts. The ASSERT on DepthLevel proves the text was taken over.
  platform::Settings::Set("remote.text", R"({"DepthLevel":5})");
  platform::Settings::SetNumber("ads.interstitial.fill", 1);
  platform::Settings::SetNumber("ads.rect.fill", 1);
  Launch({Pack("P", 0, Levels(6))});
  ASSERT_EQ(QuillonDataManager::Data().DepthLevel, 5);
  game.Wait(2.0f);  // the ad units load
  auto* gm = game.Progress();
  gm->SelectedGameMode(0);
  game.Screens()->Show("game");
  game.Wait(0.5f);
  ASSERT_NE(AdsManagerWrapper::Instance, nullptr);
  struct Case {
    int stage;
    bool rect, interstitial;
  } cases[] = {{5, true, false}, {6, false, true}};
  // The limit is inclusive: stage 5 equals DepthLevel and still gets the rectangle, while stage 6
  // gets the interstitial instead.
  for (auto& c : cases) {
    SCOPED_TRACE(c.stage);
    // The rectangle flag is static and would carry over from the previous case, so it is cleared
    // and checked before each popup.
    VeldrinAdsHelperClass::HideRectBanner();
    ASSERT_FALSE(AdsManagerWrapper::isMRectAdCall);
    // The counter carries over between cases too, so only its growth during this case counts.
    int inter = AdsManagerWrapper::Instance->interCount;
    // Stages count from 1 and the list from 0, so stage 5 is entry 4. Setting the level directly
    // saves playing up to it.
    gm->CurrentLevel = &gm->AllLevels[0][c.stage - 1];
    PopupManager::Instance()->Show("win", PopupWin::Data{3, 1, 1});
    EXPECT_EQ(AdsManagerWrapper::isMRectAdCall, c.rect);
    EXPECT_EQ(AdsManagerWrapper::Instance->interCount > inter, c.interstitial);
    PopupManager::Instance()->HideAllPopup();
    game.Wait(8.0f);  // past any interstitial
  }
}

TEST_F(ScreensTest, LeavingTheGameHidesTheBoardAndClosesThePopups) {
  Launch({Pack("P", 0, Levels(2))});
  game.OpenLevel(0, 1);
  // The game screen starts the gameplay music.
  ASSERT_NE(SoundManager::instance, nullptr);
  EXPECT_GE(eng::Audio::PlayCount(SoundManager::instance->GamePlay.name), 1);
  // The pause popup is left open on purpose, so that leaving the screen has to close it.
  ASSERT_EQ(game.Click("OnEventPause:true"), "");
  game.Wait(0.4f);
  ASSERT_NE(game.Active("pause"), nullptr);
  game.Screens()->Back("levels");
  game.Wait(0.5f);
  EXPECT_EQ(game.Active("pause"), nullptr);
  // The popup must be off the manager's list as well as out of sight, or the back key would still
  // act on it.
  EXPECT_TRUE(PopupManager::Instance()->activePopups.empty());
  EXPECT_EQ(game.Active("Block_0"), nullptr);
  EXPECT_FALSE(game.Board()->gameObject()->activeSelf());
  EXPECT_EQ(game.Screens()->CurrentScreenId(), "levels");
}

TEST_F(ScreensTest, PopupsByIdAndTheBackKey) {
  Launch({Pack("P", 0, Levels(1))});
  PopupManager* pm = PopupManager::Instance();
  // With no popup open the call returns false, which tells the caller that nothing was closed.
  EXPECT_FALSE(pm->CloseActivePopup());
  eng::Log::ClearRecent();
  pm->Show("nothing");
  EXPECT_TRUE(eng::Log::RecentContains("[PopupController] Popup with id nothing does not exist"));
  EXPECT_TRUE(pm->activePopups.empty());
  ASSERT_EQ(game.Click("ShowPopupSeting"), "");
  EXPECT_EQ(pm->activePopups.size(), 1u);
  // The key is put straight into the engine's input, and the one frame that follows has to handle
  // it.
  game.app->engine().input().keysDown.insert(eng::Key::Escape);
  game.Frames(1);
  EXPECT_TRUE(pm->activePopups.empty());
  // The popup leaves the active list in the key's frame, but its object is checked only after half
  // a second, which leaves time for a closing animation.
  game.Wait(0.5f);
  EXPECT_EQ(game.Active("settings"), nullptr);
}

// The button-grid level list on its own: "LevelAt" opens the levels below it.
// Twenty packs: one pack-list entry each in order, the wheel scrolls the list to its end, the
// last pack's entry is then inside the view and opens its levels, and the star totals count
// every level.
TEST_F(ScreensTest, TwentyPacksScrollByTheWheelToTheLastOne) {
  std::vector<puzzle::PackRecord> packs;
  for (int p = 0; p < 20; ++p) packs.push_back(Pack("Pack " + std::to_string(p), 0, Levels(3)));
  Launch(packs);
  eng::GameObject* list = game.Active("PackList");
  ASSERT_NE(list, nullptr);
  auto* scroll = list->GetComponent<eng::ScrollRect>();
  ASSERT_NE(scroll, nullptr);
  const eng::Rect view = list->GetComponent<eng::RectTransform>()->WorldRect();
  auto inView = [&](const std::string& name) {
    eng::GameObject* entry = game.Active(name);
    if (!entry) return false;
    const eng::Rect r = entry->GetComponent<eng::RectTransform>()->WorldRect();
    // Only the vertical extent is compared, with half a unit of slack for rounding. An entry that
    // is partly cut off counts as out of view.
    return r.min.y >= view.min.y - 0.5f && r.max.y <= view.max.y + 0.5f;
  };
  for (int p = 0; p < 20; ++p) ASSERT_NE(game.Active("Pack_" + std::to_string(p)), nullptr) << p;
  EXPECT_TRUE(inView("Pack_0"));
  EXPECT_FALSE(inView("Pack_19"));
  int notches = 0;
  // Where the desktop sends the wheel: to the view under the pointer, here the list's middle.
  const glm::vec2 middle = (view.min + view.max) * 0.5f;
  // WheelAt returns false once the wheel moves nothing more, and that ends the loop. The limit of
  // 200 turns a list that never stops scrolling into a failure instead of a hang.
  while (eng::UI::WheelAt(middle, {0.0f, -1.0f})) {
    game.Frames(1);
    ASSERT_LT(++notches, 200) << "the wheel never reaches the end";
  }
  game.Frames(1);
  EXPECT_GT(notches, 3);
  // A normalized y of 0 is the bottom of the list.
  EXPECT_NEAR(scroll->normalizedPosition().y, 0.0f, 1e-3f);
  EXPECT_TRUE(inView("Pack_19"));
  EXPECT_FALSE(inView("Pack_0"));
  // 20 packs of 3 levels with 3 stars each make 180.
  EXPECT_EQ(game.Progress()->TotalStarInAllMode(), "0/180");
  ASSERT_EQ(game.Click("Pack_19"), "");
  game.Wait(0.6f);
  EXPECT_EQ(game.Screens()->CurrentScreenId(), "levels");
  EXPECT_EQ(game.Progress()->levelGameMode, 19);
  // The shown number runs on across the packs: 19 packs of 3 levels come before, so this one
  // starts at 19 * 3 + 1 = 58.
  EXPECT_EQ(game.Progress()->GetListLevelPage(0).front()->levelShowStage, 58);
}

// A stored LevelAt of 4 opens levels 1 to 3, and a stored 1 opens none. With nothing stored the
// first level is open.
TEST(LevelSelectionTrafficJamTest, LevelAtOpensTheLevelsBelowIt) {
  struct Case {
    int levelAt;  // -1: not stored
    int open;
  } cases[] = {{-1, 1}, {4, 3}, {1, 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.levelAt);
    eng::SceneManager::Register(90, "GridTest", [](eng::Scene& s) {
      auto* root = s.CreateObject("Root");
      root->AddComponent<eng::Canvas>();
      auto* gm = root->AddComponent<RedevudIziGameManager>();
      GameModeInfor pack;
      pack.nameGameMode = "P";
      // The three lists run in parallel, one entry per level, so they have to grow together.
      for (int i = 0; i < 6; ++i) {
        pack.datas.push_back(Trivial().data);
        pack.hintsData.push_back(Trivial().hintData);
        pack.unplayable.emplace_back();
      }
      gm->gameModeInfors.push_back(pack);
      auto* grid = eng::GameObject::Create("Grid", root)->AddComponent<LevelSelectionTrafficJam>();
      // A function stands in for the prefab. The child names "Level Text" and "Locked" matter,
      // because the checks below look the children up by them.
      grid->levelButtonprefab = [](eng::GameObject* parent) {
        auto* go = eng::GameObject::Create("LevelButton", parent);
        go->AddComponent<eng::RectTransform>();
        go->AddComponent<eng::Image>();
        eng::GameObject::Create("Level Text", go)->AddComponent<eng::Text>();
        eng::GameObject::Create("Locked", go)->SetActive(false);
        return go->AddComponent<eng::Button>();
      };
    });
    // Each case has its own engine, which ends with the loop pass. LevelAt is stored before the
    // scene loads, so the grid finds it when it starts.
    eng::Engine engine;
    if (c.levelAt >= 0) eng::PlayerPrefs::SetInt("LevelAt", c.levelAt);
    ASSERT_TRUE(eng::SceneManager::LoadScene(90));
    // One frame lets the scene's components start before the pack is selected, and a second one
    // follows before the buttons are checked.
    engine.Step(1.0f / 60.0f);
    RedevudIziGameManager::instance->SelectedGameMode(0);
    engine.Step(1.0f / 60.0f);
    auto* grid = LevelSelectionTrafficJam::instance.get();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->levelButtons.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(grid->levelButtons[i]->interactable, i < c.open) << i;
      EXPECT_EQ(grid->levelButtons[i]->gameObject()->FindChild("Locked")->activeSelf(),
                i >= c.open);
    }
    EXPECT_EQ(grid->levelButtons[2]
                  ->gameObject()
                  ->FindChild("Level Text")
                  ->GetComponent<eng::Text>()
                  ->text,
              "Level 3");
    // The click stores the level number counted from 1, not the button's index 0.
    grid->levelButtons[0]->onClick.Invoke();
    EXPECT_EQ(eng::PlayerPrefs::GetInt("CurrentLevel"), 1);
  }
}

}  // namespace
