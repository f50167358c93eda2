// Scene 10, the traffic-jam puzzle: the home screen with the pack list, the level list of the
// chosen pack and the game screen with the board, the popups over them, and the puzzle's
// controllers. Every screen switch inside the puzzle is a screen transition, not a scene load.
// What the screens look like is content/ui/puzzle.json; this file wires the game to it.
//
// Names are the automation interface: buttons are named after the operation they call
// ("OnEventHint", "NextLevel", "Back:levels"), list entries after what they show ("Pack_0",
// "Level_3"), and the labels the progression writes after their fields ("moveText", "hintText").

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/settings.h"
#include "puzzle/game/block_obj.h"
#include "puzzle/game/booster_manager.h"
#include "puzzle/game/game_screen.h"
#include "puzzle/game/hand_move.h"
#include "puzzle/game/level_list_item.h"
#include "puzzle/game/level_page.h"
#include "puzzle/game/level_screen.h"
#include "puzzle/model/pack_file.h"
#include "puzzle/game/pack_list_item.h"
#include "puzzle/game/pack_screen.h"
#include "puzzle/game/playing_manager.h"
#include "puzzle/game/popup_manager.h"
#include "puzzle/game/popup_win.h"
#include "puzzle/game/popups.h"
#include "puzzle/game/redevud_izi_game_manager.h"
#include "puzzle/game/screen_fit.h"
#include "puzzle/game/screen_manager.h"
#include "puzzle/game/scroll_snap_rect.h"
#include "scenes/scene_list.h"

namespace {

using eng::FindWidget;
using eng::GameObject;
using eng::UiLayout;

// The screens, popups and entry templates of this scene are content/ui/puzzle.json; this file
// finds the widgets by name, adds the puzzle's components and binds the buttons' operations.
constexpr const char* kLayout = "puzzle";

// Null for a null object as well as for one without a RectTransform, so optional widgets can be
// passed straight in.
eng::RectTransform* Rect(GameObject* go) {
  return go ? go->GetComponent<eng::RectTransform>() : nullptr;
}

// "Back:main", "Back:levels": back to that screen.
void BindBack(eng::OpBinder& ops) {
  // The manager is looked up when the button is pressed, not captured: ScreenManager is added
  // after the screens and popups have been wired.
  ops.BindArg("Back", [](const std::string& id) {
    if (auto* sm = ScreenManager::Instance()) sm->Back(id);
  });
}

// ---------------------------------------------------------------- list entries

PackListItem* MakePackEntry(const UiLayout& ui, GameObject* container) {
  // Builds one pack entry when packItemPrefab is called. The caller gets null when the template
  // cannot be instantiated, and nothing has been wired then.
  auto* go = ui.Instantiate("PackEntry", container);
  if (!go) return nullptr;
  auto* item = go->AddComponent<PackListItem>();
  // Applied to this entry alone, since the entries share the operation name and each button must
  // reach its own item.
  eng::OpBinder(ui.file()).Bind("OnEventClicked", [item] { item->OnEventClicked(); }).Apply(go);
  item->banner = FindWidget<eng::Image>(go, "Banner");
  item->gameModeText = FindWidget<eng::Text>(go, "gameModeText");
  item->showLevel = FindWidget(go, "showLevel");
  item->levelText = FindWidget<eng::Text>(go, "showLevel/levelText");
  item->locked = FindWidget(go, "locked");
  item->starRequestText = FindWidget<eng::Text>(go, "locked/starRequestText");
  item->rectLocked = Rect(item->locked);
  return item;
}

// Wires entry `index` of a level page: the entries are the page template's buttons, in order.
LevelListItem* WireLevelEntry(const UiLayout& ui, GameObject* page, int index) {
  GameObject* go = nullptr;
  // The count goes up only at children with a Button, so labels and pictures between them do not
  // shift the index. With a picture followed by two buttons, index 1 finds the third child.
  int seen = 0;
  for (GameObject* c : page->children())
    if (c->GetComponent<eng::Button>() && seen++ == index) {
      go = c;
      break;
    }
  if (!go) return nullptr;
  auto* item = go->AddComponent<LevelListItem>();
  item->button = go->GetComponent<eng::Button>();
  eng::OpBinder(ui.file()).Bind("OnEventClicked", [item] { item->OnEventClicked(); }).Apply(go);

  // The miniature board: 6 x 6 cell anchors, rows from the bottom.
  auto* board = FindWidget(go, "MiniBoard");
  item->blockContainer = board;
  // The template's width sets both the spacing of the cells and the size passed to the miniature
  // blocks, so the two follow the layout file together; 30 is used without a template.
  const eng::LayoutNode* cellT = ui.Template("MiniCell");
  const float cell = cellT ? cellT->size.x : 30.0f;
  // Without a board the loop does not run and the grid stays unfilled; the rest of the entry is
  // still wired.
  for (int r = 0; r < 6 && board; ++r)
    for (int c = 0; c < 6; ++c) {
      GameObject* at = ui.Instantiate("MiniCell", board);
      if (!at) continue;
      at->name = "Cell_" + std::to_string(r) + "_" + std::to_string(c);
      // Added to the template's own position, which is where row 0, column 0 stays. With cells of
      // 30, row 2, column 3 moves by (90, 60).
      Rect(at)->anchoredPosition += glm::vec2(c * cell, r * cell);
      item->gridContainers[r].grids[c] = at;
    }
  // The lambda outlives this call. Its pointer stays good because LayoutHolder on the canvas keeps
  // the layout.
  const UiLayout* layout = &ui;
  item->blocksPrefab = [layout, cell](int kind, GameObject* parent) {
    return BlockLevelShow::CreateTemplate(kind, parent, cell, *layout);
  };

  item->levelText = FindWidget<eng::Text>(go, "levelText");
  item->starObj = FindWidget(go, "starObj");
  // Stars are stored in the order of their numbers, but a missing one is skipped, so the list can
  // be shorter than 3 and its index may then differ from the number.
  for (int i = 0; i < 3; ++i)
    if (auto* star = FindWidget<eng::Image>(go, "starObj/Star_" + std::to_string(i)))
      item->starsLight.push_back(star);
  item->fadeObj = FindWidget(go, "fadeObj");
  item->lockedObj = FindWidget(go, "lockedObj");
  item->unplayableText = FindWidget<eng::Text>(go, "unplayableText");
  return item;
}

// Makes the page without wiring its entries; they are wired when levelItemPrefab is called with a
// page object and an index.
LevelPage* MakeLevelPage(const UiLayout& ui, GameObject* parent) {
  auto* go = ui.Instantiate("LevelPage", parent);
  if (!go) return nullptr;
  auto* page = go->AddComponent<LevelPage>();
  const UiLayout* layout = &ui;
  page->levelItemPrefab = [layout](GameObject* p, int index) {
    return WireLevelEntry(*layout, p, index);
  };
  return page;
}

// ---------------------------------------------------------------- screens

PackScreen* WireHome(const UiLayout& ui, GameObject* screens, RedevudIziGameManager* gm) {
  // The root is used without a null test because BuildTrafficJamScene requires Screens/main before
  // it calls this.
  auto* root = FindWidget(screens, "main");
  auto* screen = root->AddComponent<PackScreen>();
  // Buttons name this word, as in "Back:main", so a change here means changing the layout as well.
  screen->id = "main";
  auto* home = root->AddComponent<MainScreen>();
  screen->starAllModeText = FindWidget<eng::Text>(root, "scoreObj/starAllModeText");
  // The game manager is handed the score widget of the home screen, so it has to exist before the
  // screens are wired.
  gm->scoreObj = FindWidget(root, "scoreObj");
  auto* content = FindWidget(root, "PackList/Content");
  screen->packListContainer = content;
  screen->packScrollRect = FindWidget<eng::ScrollRect>(root, "PackList");
  const UiLayout* layout = &ui;
  screen->packItemPrefab = [layout](GameObject* c) { return MakePackEntry(*layout, c); };

  eng::OpBinder ops(ui.file());
  ops.Bind("BackToModeSelection",
           [] {
             if (auto* sm = ScreenManager::Instance()) sm->BackToModeSelection();
           })
      .Bind("BackToHome",
            [] {
              if (auto* sm = ScreenManager::Instance()) sm->BackToHome();
            })
      .Bind("ShowPopupSeting", [home] { home->ShowPopupSeting(); });
  BindBack(ops);
  ops.Apply(root);
  return screen;
}

// Builds one level view per pack, so the packs must be in gm->gameModeInfors already. With none
// loaded the screen comes up without views.
LevelScreen* WireLevels(const UiLayout& ui, GameObject* screens, RedevudIziGameManager* gm) {
  auto* root = FindWidget(screens, "levels");
  auto* screen = root->AddComponent<LevelScreen>();
  screen->id = "levels";
  const UiLayout* layout = &ui;
  screen->levelPagePrefab = [layout](GameObject* parent) { return MakeLevelPage(*layout, parent); };
  screen->title = FindWidget<eng::Text>(root, "title");
  screen->starInGameMode = FindWidget<eng::Text>(root, "starInGameMode");
  screen->pageText = FindWidget<eng::Text>(root, "pageText");
  eng::OpBinder ops(ui.file());
  ops.Bind("PreviousPage", [screen] { screen->PreviousPage(); }).Bind("NextPage", [screen] {
    screen->NextPage();
  });
  BindBack(ops);
  ops.Apply(root);

  for (size_t p = 0; p < gm->gameModeInfors.size(); ++p) {
    auto* view = ui.Instantiate("LevelView", root);
    // A failure leaves the later packs without a view, but the views already made still match
    // their pack index.
    if (!view) break;
    view->name = "LevelView_" + std::to_string(p);
    auto* scroll = view->GetComponent<eng::ScrollRect>();
    auto* snap = view->AddComponent<ScrollSnapRect>();
    snap->content = scroll ? scroll->content.get() : nullptr;
    snap->scroll = scroll;
    view->SetActive(false);
    // Both lists grow together, so entry p is the view and the snap of pack p.
    screen->levelsScrollRect.push_back(view);
    screen->scrollSnapRects.push_back(snap);
  }
  return screen;
}

// Wires the board, its boosters and the labels of the running level, which go to the game manager.
// The board comes before the buttons, since the pause handler and buttonsInGame need it.
GameScreen* WireGame(const UiLayout& ui, GameObject* screens, RedevudIziGameManager* gm) {
  auto* root = FindWidget(screens, "game");
  auto* screen = root->AddComponent<GameScreen>();
  screen->id = "game";
  auto* booster = root->AddComponent<BoosterManager>();

  // Labels of the running level.
  gm->packText = FindWidget<eng::Text>(root, "Info/packText");
  gm->levelText = FindWidget<eng::Text>(root, "Info/levelText");
  gm->moveText = FindWidget<eng::Text>(root, "Info/moveText");
  gm->bestMoveText = FindWidget<eng::Text>(root, "Info/bestMoveText");

  // The board: one cell is a sixth of the cell grid.
  auto* playing = FindWidget(root, "Board");
  auto* pm = playing->AddComponent<PlayingManager>();
  auto* cells = FindWidget(playing, "Cells");
  // A grid 744 wide gives cells of 124, the same as the fallback. Blocks get this size too,
  // through blocksPrefab, so they line up with the cells.
  const float cell = Rect(cells) ? Rect(cells)->sizeDelta.x / 6.0f : 124.0f;
  for (int r = 0; r < 6 && cells; ++r)
    for (int c = 0; c < 6; ++c)
      if (GameObject* at = ui.Instantiate("BoardCell", cells))
        Rect(at)->anchoredPosition += glm::vec2(c * cell, r * cell);
  auto* hand = FindWidget(playing, "HandLayer/Hand");
  auto* handMove = hand->AddComponent<HandMove>();
  handMove->board = pm;

  pm->blockContainer = FindWidget(playing, "Blocks");
  pm->arrowImage = FindWidget(playing, "arrowImage");
  const UiLayout* layout = &ui;
  // The cell size and pm are captured by value because the function stays in pm after these locals
  // are gone.
  pm->blocksPrefab = [pm, cell, layout](int kind, GameObject* parent) {
    return BlockObj::CreateTemplate(kind, parent, cell, pm, *layout);
  };
  screen->playingObj = playing;
  screen->board = pm;

  booster->hintText = FindWidget<eng::Text>(root, "Helps/OnEventHint/hintText");
  // The buttons the board turns on and off; it tells them apart by name.
  for (const char* name : {"OnEventHint", "OnEventReplay", "OnEventUndo", "OnEventPause:true"})
    if (auto* b = FindWidget<eng::Button>(root, std::string("Helps/") + name))
      pm->buttonsInGame.push_back(b);

  eng::OpBinder ops(ui.file());
  ops.Bind("OnEventHint", [booster] { booster->OnEventHint(); })
      .Bind("OnEventReplay", [booster] { booster->OnEventReplay(); })
      .Bind("OnEventUndo", [booster] { booster->OnEventUndo(); })
      .Bind("OnEventPause:true", [pm] {
        // The board is paused before the popup is shown; the popup's "OnEventPause:false" in
        // WirePopups ends the pause.
        pm->OnEventPause(true);
        if (auto* popups = PopupManager::Instance()) popups->Show("pause");
      });
  BindBack(ops);
  ops.Apply(root);
  return screen;
}

// ---------------------------------------------------------------- popups

template <class P>
P* WirePopup(const std::string& id, GameObject* popupsRoot, PopupManager* popups,
             eng::OpBinder& ops) {
  // The id serves twice: it names the widget under the popups root and is stored in popupInfos
  // beside the popup, the same word that Show takes, as in Show("pause").
  auto* root = FindWidget(popupsRoot, id);
  auto* popup = root->AddComponent<P>();
  popup->animContainer = FindWidget(root, "Panel");
  popups->popupInfos.push_back({id, popup});
  // Bound but not applied: the caller may add its own operations and must then call Apply on the
  // popup's object, or the Close button is not connected.
  ops.Bind("Close", [popup] { popup->Hide(false); });
  return popup;
}

// Each popup has its own OpBinder, because WirePopup binds "Close" for each and the handler must
// hide that popup and no other.
void WirePopups(const UiLayout& ui, GameObject* parent, PopupManager* popups,
                RedevudIziGameManager* gm) {
  eng::OpBinder winOps(ui.file());
  auto* win = WirePopup<PopupWin>("win", parent, popups, winOps);
  for (int i = 0; i < 3; ++i)
    if (auto* star = FindWidget(win->gameObject(), "Panel/Star_" + std::to_string(i)))
      win->stars.push_back(star);
  win->moveText = FindWidget<eng::Text>(win->gameObject(), "winMoveText");
  win->bestMoveText = FindWidget<eng::Text>(win->gameObject(), "winBestMoveText");
  BindBack(winOps);
  // The win popup is told to hide before the manager moves on, so it is not left over the next
  // level.
  winOps.Bind("NextLevel", [win, gm] {
    win->Hide(false);
    gm->NextLevel();
  });
  winOps.Apply(win->gameObject());

  eng::OpBinder lockOps(ui.file());
  auto* lock = WirePopup<PopupLock>("lock", parent, popups, lockOps);
  lock->starHaveText = FindWidget<eng::Text>(lock->gameObject(), "starHaveText");
  lockOps.Apply(lock->gameObject());
  popups->PopupLock = lock->gameObject();

  eng::OpBinder naOps(ui.file());
  WirePopup<PopupNotAvailable>("notAvailable", parent, popups, naOps);
  naOps.Apply(FindWidget(parent, "notAvailable"));

  eng::OpBinder settingsOps(ui.file());
  WirePopup<PopupSettings>("settings", parent, popups, settingsOps);
  settingsOps.Apply(FindWidget(parent, "settings"));

  eng::OpBinder pauseOps(ui.file());
  auto* pause = WirePopup<PopupPause>("pause", parent, popups, pauseOps);
  // The counterpart of "OnEventPause:true" on the game screen: the banner goes, the board resumes,
  // then the popup hides. The instance test lets the popup close even without a board.
  pauseOps.Bind("OnEventPause:false", [pause] {
    pause->HideRectBanner();
    if (PlayingManager::instance) PlayingManager::instance->OnEventPause(false);
    pause->Hide(false);
  });
  pauseOps.Apply(pause->gameObject());
  // Set for this popup alone; the others keep the component's default.
  pause->canAndroidBackClosePopup = false;
}

// ---------------------------------------------------------------- the scene

std::string PacksPath() {
  // A configured path wins over the default pack file; an empty setting counts as not configured.
  std::string configured = platform::Settings::GetString(scenes::kPacksSetting);
  return configured.empty() ? puzzle::DefaultPackPath() : configured;
}

// The layout lives as long as the scene: the entry templates are built from it on demand.
struct LayoutHolder : eng::Behaviour {
  // Shared ownership tied to the canvas: the prefab lambdas above hold plain pointers to this
  // layout, which could dangle once the builder has returned.
  std::shared_ptr<const UiLayout> layout;
};

void BuildTrafficJamScene(eng::Scene&) {
  std::string error;
  auto layout = eng::LoadUiLayout(kLayout, &error);
  // The widgets and templates this code reaches for must be in the file before anything is built.
  if (layout)
    error = layout->Require(
        {"Managers", "ScreenManager", "Screens/main", "main/PackList/Content", "main/scoreObj",
         "Screens/levels", "Screens/game", "game/Board", "Board/Cells", "Board/Blocks",
         "Board/arrowImage", "Board/HandLayer/Hand", "game/Helps", "Popups/win", "Popups/lock",
         "Popups/notAvailable", "Popups/settings", "Popups/pause"},
        {"PackEntry", "LevelEntry", "LevelPage", "MiniCell", "MiniBlock", "LevelView",
         "LevelView/Content", "BoardCell", "Block/Image", "Block/Boxs", "Block/Fade", "Block/Hint",
         "BlockBox"});
  // Covers a layout that did not load and one that lacks a required name. In both cases the error
  // panel is built instead of the puzzle.
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }
  const UiLayout& ui = *layout;
  auto* canvas = ui.Build(nullptr);
  canvas->AddComponent<LayoutHolder>()->layout = layout;

  // The controllers first: the screens read the packs when they come up.
  auto* managers = FindWidget(canvas, "Managers");
  auto* gm = managers->AddComponent<RedevudIziGameManager>();
  // Loaded before WireLevels, which makes one view per entry of this list.
  gm->gameModeInfors = RedevudIziGameManager::LoadPacks(PacksPath());
  auto* popups = managers->AddComponent<PopupManager>();
  managers->AddComponent<MultipleWindow>();

  auto* screens = FindWidget(canvas, "Screens");
  PackScreen* home = WireHome(ui, screens, gm);
  LevelScreen* levels = WireLevels(ui, screens, gm);
  GameScreen* game = WireGame(ui, screens, gm);
  WirePopups(ui, FindWidget(canvas, "Popups"), popups, gm);

  auto* sm = FindWidget(canvas, "ScreenManager")->AddComponent<ScreenManager>();
  // Filled last because it needs the three finished screens. The handlers wired earlier find the
  // manager through Instance when they run.
  sm->screens = {home, levels, game};
}

}  // namespace

void scenes::BuildTrafficJam(eng::Scene& scene) {
  BuildTrafficJamScene(scene);
}
