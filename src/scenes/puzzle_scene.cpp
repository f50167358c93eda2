// Scene 10, the traffic-jam puzzle: the home screen with the pack list, the level list of the
// chosen pack and the game screen with the board, the popups over them, and the puzzle's
// controllers. Every screen switch inside the puzzle is a screen transition, not a scene load.
//
// Names are the automation interface: buttons are named after the operation they call
// ("OnEventHint", "NextLevel", "Back:levels"), list entries after what they show ("Pack_0",
// "Level_3"), and the labels the progression writes after their fields ("moveText", "hintText").

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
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

using eng::GameObject;
using glm::vec2;
using glm::vec4;

// ---------------------------------------------------------------- look

const vec4 kBackground{0.10f, 0.12f, 0.17f, 1.0f};
const vec4 kPanel{0.17f, 0.20f, 0.27f, 1.0f};
const vec4 kPanelLight{0.24f, 0.28f, 0.37f, 1.0f};
const vec4 kBoard{0.28f, 0.30f, 0.36f, 1.0f};
const vec4 kCell{0.34f, 0.36f, 0.43f, 1.0f};
const vec4 kButton{0.96f, 0.62f, 0.16f, 1.0f};
const vec4 kButtonDark{0.30f, 0.55f, 0.86f, 1.0f};
const vec4 kText{1.0f, 1.0f, 1.0f, 1.0f};
const vec4 kTextDim{0.75f, 0.78f, 0.85f, 1.0f};
const vec4 kDim{0.0f, 0.0f, 0.0f, 0.6f};
const vec4 kStar{1.0f, 0.8f, 0.15f, 1.0f};

constexpr float kCellSize = 124.0f;  // one board cell, canvas units
constexpr float kMiniCell = 30.0f;   // one cell of a level-list miniature

// ---------------------------------------------------------------- widget helpers

eng::RectTransform* Rect(GameObject* go) {
  auto* rt = go->GetComponent<eng::RectTransform>();
  return rt ? rt : go->AddComponent<eng::RectTransform>();
}

GameObject* Panel(const std::string& name, GameObject* parent, vec2 anchor, vec2 size,
                  vec2 offset = {0, 0}) {
  auto* go = GameObject::Create(name, parent);
  Rect(go)->Place(anchor, size, offset);
  return go;
}

GameObject* Fill(const std::string& name, GameObject* parent) {
  auto* go = GameObject::Create(name, parent);
  Rect(go)->Stretch();
  return go;
}

// Bottom-left anchored, in the parent's own units.
GameObject* Corner(const std::string& name, GameObject* parent, vec2 size, vec2 at) {
  auto* go = GameObject::Create(name, parent);
  auto* rt = Rect(go);
  rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
  rt->pivot = {0.0f, 0.0f};
  rt->sizeDelta = size;
  rt->anchoredPosition = at;
  return go;
}

eng::Image* Img(GameObject* go, vec4 color, bool raycast = false, float radius = 0.0f) {
  auto* img = go->AddComponent<eng::Image>();
  img->color = color;
  img->raycastTarget = raycast;
  img->cornerRadius = radius;
  return img;
}

eng::Text* Label(GameObject* go, const std::string& text, float size, vec4 color = kText,
                 bool bold = false) {
  auto* t = go->AddComponent<eng::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  return t;
}

eng::Text* TextPanel(const std::string& name, GameObject* parent, vec2 anchor, vec2 size,
                     vec2 offset, const std::string& text, float fontSize, vec4 color = kText,
                     bool bold = false) {
  return Label(Panel(name, parent, anchor, size, offset), text, fontSize, color, bold);
}

// A button named after what it calls, with a caption child.
eng::Button* Btn(const std::string& name, GameObject* parent, vec2 anchor, vec2 size, vec2 offset,
                 const std::string& caption, vec4 color, std::function<void()> fn) {
  auto* go = Panel(name, parent, anchor, size, offset);
  Img(go, color, true, 18.0f);
  auto* b = go->AddComponent<eng::Button>();
  b->onClick.Add(std::move(fn), name);
  if (!caption.empty()) {
    auto* cap = Fill("Caption", go);
    Label(cap, caption, 34.0f, kText, true);
  }
  return b;
}

eng::CanvasGroup* Group(GameObject* go) {
  auto* g = go->GetComponent<eng::CanvasGroup>();
  return g ? g : go->AddComponent<eng::CanvasGroup>();
}

// ---------------------------------------------------------------- list entries

PackListItem* MakePackEntry(GameObject* container) {
  auto* go = GameObject::Create("Pack", container);
  auto* rt = Rect(go);
  rt->pivot = {0.5f, 1.0f};
  rt->sizeDelta = {980.0f, 150.0f};
  Img(go, kPanelLight, true, 22.0f);
  auto* item = go->AddComponent<PackListItem>();
  go->AddComponent<eng::Button>()->onClick.Add([item] { item->OnEventClicked(); },
                                               "OnEventClicked");

  item->banner = Img(Panel("Banner", go, {0.0f, 0.5f}, {120.0f, 120.0f}, {20.0f, 0.0f}),
                     kButtonDark, false, 16.0f);
  item->gameModeText = TextPanel("gameModeText", go, {0.0f, 0.5f}, {420.0f, 80.0f}, {170.0f, 0.0f},
                                 "", 48.0f, kText, true);
  item->gameModeText->alignment = eng::Text::Align::Left;

  item->showLevel = Panel("showLevel", go, {1.0f, 0.5f}, {260.0f, 110.0f}, {-30.0f, 0.0f});
  item->levelText = TextPanel("levelText", item->showLevel, {0.5f, 0.5f}, {240.0f, 80.0f},
                              {0.0f, 0.0f}, "", 44.0f, kTextDim);

  item->locked = Panel("locked", go, {1.0f, 0.5f}, {300.0f, 120.0f}, {-30.0f, 0.0f});
  Img(item->locked, {0.0f, 0.0f, 0.0f, 0.45f}, false, 18.0f);
  TextPanel("lockCaption", item->locked, {0.5f, 0.5f}, {280.0f, 50.0f}, {0.0f, 28.0f},
            "Needs stars", 30.0f, kTextDim);
  item->starRequestText = TextPanel("starRequestText", item->locked, {0.5f, 0.5f}, {280.0f, 50.0f},
                                    {0.0f, -24.0f}, "", 40.0f, kStar, true);
  item->rectLocked = Rect(item->locked);
  return item;
}

LevelListItem* MakeLevelEntry(GameObject* page, int index) {
  // Seven entries: four in the top row, three centred below.
  const float w = 300.0f, h = 350.0f;
  const int row = index < 4 ? 0 : 1;
  const int col = index < 4 ? index : index - 4;
  const float x = row == 0 ? (col - 1.5f) * (w + 40.0f) : (col - 1.0f) * (w + 40.0f);
  const float y = row == 0 ? 190.0f : -190.0f;
  auto* go = Panel("Level", page, {0.5f, 0.5f}, {w, h}, {x, y});
  Img(go, kPanelLight, true, 20.0f);
  auto* item = go->AddComponent<LevelListItem>();
  item->button = go->AddComponent<eng::Button>();
  item->button->onClick.Add([item] { item->OnEventClicked(); }, "OnEventClicked");

  // The miniature board: 6 x 6 cell anchors, rows from the bottom.
  auto* board =
      Panel("MiniBoard", go, {0.5f, 1.0f}, {6 * kMiniCell, 6 * kMiniCell}, {0.0f, -24.0f});
  Img(board, kBoard, false, 8.0f);
  item->blockContainer = board;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c)
      item->gridContainers[r].grids[c] =
          Corner("Cell_" + std::to_string(r) + "_" + std::to_string(c), board,
                 {kMiniCell, kMiniCell}, {c * kMiniCell, r * kMiniCell});
  item->blocksPrefab = [](int kind, GameObject* parent) {
    return BlockLevelShow::CreateTemplate(kind, parent, kMiniCell);
  };

  item->levelText =
      TextPanel("levelText", go, {0.5f, 0.0f}, {w, 50.0f}, {0.0f, 80.0f}, "", 36.0f, kText, true);
  item->starObj = Panel("starObj", go, {0.5f, 0.0f}, {200.0f, 50.0f}, {0.0f, 22.0f});
  for (int i = 0; i < 3; ++i)
    item->starsLight.push_back(Img(Panel("Star_" + std::to_string(i), item->starObj, {0.5f, 0.5f},
                                         {44.0f, 44.0f}, {(i - 1) * 60.0f, 0.0f}),
                                   kStar, false, 22.0f));
  item->fadeObj = Fill("fadeObj", go);
  Img(item->fadeObj, {0.0f, 0.0f, 0.0f, 0.45f}, false, 20.0f);
  // The lock sits on the middle of the miniature board.
  const float boardMiddle = h / 2 - 24.0f - 3 * kMiniCell;
  item->lockedObj = Panel("lockedObj", go, {0.5f, 0.5f}, {70.0f, 70.0f}, {0.0f, boardMiddle});
  Img(item->lockedObj, {0.85f, 0.85f, 0.9f, 1.0f}, false, 14.0f);
  item->unplayableText =
      TextPanel("unplayableText", go, {0.5f, 0.5f}, {w, 60.0f}, {0.0f, boardMiddle}, "Not playable",
                34.0f, {1.0f, 0.45f, 0.4f, 1.0f}, true);
  item->unplayableText->gameObject()->SetActive(false);
  return item;
}

LevelPage* MakeLevelPage(GameObject* parent) {
  auto* go = Fill("LevelPage", parent);
  auto* page = go->AddComponent<LevelPage>();
  page->levelItemPrefab = &MakeLevelEntry;
  return page;
}

// ---------------------------------------------------------------- screens

GameObject* ScreenRoot(const std::string& id, GameObject* parent) {
  auto* go = Fill(id, parent);
  Group(go);
  return go;
}

PackScreen* BuildHome(GameObject* screens, RedevudIziGameManager* gm, PopupManager* popups) {
  auto* root = ScreenRoot("main", screens);
  auto* screen = root->AddComponent<PackScreen>();
  screen->id = "main";
  auto* home = root->AddComponent<MainScreen>();

  TextPanel("Title", root, {0.5f, 1.0f}, {900.0f, 110.0f}, {0.0f, -75.0f}, "Traffic Jam", 72.0f,
            kText, true);
  auto* score = Panel("scoreObj", root, {1.0f, 1.0f}, {320.0f, 90.0f}, {-220.0f, -75.0f});
  Img(score, kPanel, false, 20.0f);
  screen->starAllModeText = TextPanel("starAllModeText", score, {0.5f, 0.5f}, {300.0f, 80.0f},
                                      {0.0f, 0.0f}, "", 44.0f, kStar, true);
  gm->scoreObj = score;

  auto* view = Panel("PackList", root, {0.5f, 0.5f}, {1040.0f, 780.0f}, {0.0f, -50.0f});
  auto* scroll = view->AddComponent<eng::ScrollRect>();
  scroll->horizontal = false;
  scroll->vertical = true;
  auto* content = Panel("Content", view, {0.5f, 1.0f}, {1000.0f, 0.0f}, {0.0f, 0.0f});
  Rect(content)->pivot = {0.5f, 1.0f};
  auto* layout = content->AddComponent<eng::VerticalLayoutGroup>();
  layout->spacing = 22.0f;
  layout->padding = {10.0f, 10.0f, 10.0f, 10.0f};
  layout->childAlignment = {0.5f, 1.0f};
  content->AddComponent<eng::ContentSizeFitter>();
  scroll->content = Rect(content);
  screen->packListContainer = content;
  screen->packScrollRect = scroll;
  screen->packItemPrefab = &MakePackEntry;

  Btn("BackToModeSelection", root, {0.0f, 1.0f}, {240.0f, 90.0f}, {160.0f, -75.0f}, "Modes",
      kButtonDark, [] {
        if (auto* sm = ScreenManager::Instance()) sm->BackToModeSelection();
      });
  Btn("BackToHome", root, {0.0f, 0.0f}, {240.0f, 90.0f}, {160.0f, 75.0f}, "Home", kButtonDark, [] {
    if (auto* sm = ScreenManager::Instance()) sm->BackToHome();
  });
  Btn("ShowPopupSeting", root, {1.0f, 0.0f}, {240.0f, 90.0f}, {-160.0f, 75.0f}, "Settings",
      kButtonDark, [home] { home->ShowPopupSeting(); });
  (void)popups;
  return screen;
}

LevelScreen* BuildLevels(GameObject* screens, RedevudIziGameManager* gm) {
  auto* root = ScreenRoot("levels", screens);
  auto* screen = root->AddComponent<LevelScreen>();
  screen->id = "levels";
  screen->levelPagePrefab = &MakeLevelPage;
  screen->title = TextPanel("title", root, {0.5f, 1.0f}, {900.0f, 100.0f}, {0.0f, -70.0f}, "",
                            64.0f, kText, true);
  screen->starInGameMode = TextPanel("starInGameMode", root, {1.0f, 1.0f}, {300.0f, 80.0f},
                                     {-200.0f, -70.0f}, "", 44.0f, kStar, true);
  screen->pageText = TextPanel("pageText", root, {0.5f, 0.0f}, {300.0f, 70.0f}, {0.0f, 70.0f}, "",
                               40.0f, kTextDim);
  Btn("Back:main", root, {0.0f, 1.0f}, {220.0f, 90.0f}, {150.0f, -70.0f}, "Back", kButtonDark, [] {
    if (auto* sm = ScreenManager::Instance()) sm->Back("main");
  });
  Btn("PreviousPage", root, {0.5f, 0.0f}, {160.0f, 80.0f}, {-260.0f, 70.0f}, "<", kButtonDark,
      [screen] { screen->PreviousPage(); });
  Btn("NextPage", root, {0.5f, 0.0f}, {160.0f, 80.0f}, {260.0f, 70.0f}, ">", kButtonDark,
      [screen] { screen->NextPage(); });

  for (size_t p = 0; p < gm->gameModeInfors.size(); ++p) {
    auto* view = Panel("LevelView_" + std::to_string(p), root, {0.5f, 0.5f}, {1440.0f, 780.0f},
                       {0.0f, 10.0f});
    auto* scroll = view->AddComponent<eng::ScrollRect>();
    scroll->horizontal = true;
    scroll->vertical = false;
    auto* content = GameObject::Create("Content", view);
    Rect(content);
    scroll->content = Rect(content);
    auto* snap = view->AddComponent<ScrollSnapRect>();
    snap->content = Rect(content);
    snap->scroll = scroll;
    view->SetActive(false);
    screen->levelsScrollRect.push_back(view);
    screen->scrollSnapRects.push_back(snap);
  }
  return screen;
}

GameScreen* BuildGame(GameObject* screens, RedevudIziGameManager* gm) {
  auto* root = ScreenRoot("game", screens);
  auto* screen = root->AddComponent<GameScreen>();
  screen->id = "game";
  auto* booster = root->AddComponent<BoosterManager>();

  // Labels of the running level.
  auto* info = Panel("Info", root, {0.0f, 0.5f}, {440.0f, 720.0f}, {300.0f, 0.0f});
  Img(info, kPanel, false, 24.0f);
  gm->packText = TextPanel("packText", info, {0.5f, 1.0f}, {400.0f, 70.0f}, {0.0f, -60.0f}, "",
                           46.0f, kText, true);
  TextPanel("levelCaption", info, {0.5f, 1.0f}, {400.0f, 50.0f}, {0.0f, -150.0f}, "Level", 32.0f,
            kTextDim);
  gm->levelText = TextPanel("levelText", info, {0.5f, 1.0f}, {400.0f, 70.0f}, {0.0f, -205.0f}, "",
                            56.0f, kText, true);
  TextPanel("moveCaption", info, {0.5f, 1.0f}, {400.0f, 50.0f}, {0.0f, -300.0f}, "Moves", 32.0f,
            kTextDim);
  gm->moveText = TextPanel("moveText", info, {0.5f, 1.0f}, {400.0f, 70.0f}, {0.0f, -355.0f}, "0",
                           56.0f, kText, true);
  TextPanel("bestCaption", info, {0.5f, 1.0f}, {400.0f, 50.0f}, {0.0f, -450.0f}, "Best / Target",
            32.0f, kTextDim);
  gm->bestMoveText = TextPanel("bestMoveText", info, {0.5f, 1.0f}, {400.0f, 70.0f}, {0.0f, -505.0f},
                               "", 56.0f, kText, true);
  Btn("Back:levels", info, {0.5f, 0.0f}, {300.0f, 90.0f}, {0.0f, 30.0f}, "Levels", kButtonDark, [] {
    if (auto* sm = ScreenManager::Instance()) sm->Back("levels");
  });

  // The board.
  const float side = 6 * kCellSize;
  auto* playing = Panel("Board", root, {0.5f, 0.5f}, {side + 40.0f, side + 40.0f}, {0.0f, 0.0f});
  Img(playing, kBoard, false, 26.0f);
  auto* pm = playing->AddComponent<PlayingManager>();
  auto* cells = Panel("Cells", playing, {0.5f, 0.5f}, {side, side});
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c)
      Img(Corner("Cell", cells, {kCellSize - 8.0f, kCellSize - 8.0f},
                 {c * kCellSize + 4.0f, r * kCellSize + 4.0f}),
          kCell, false, 12.0f);
  auto* arrow = Panel("arrowImage", playing, {1.0f, 0.0f}, {60.0f, kCellSize * 0.7f},
                      {40.0f, 20.0f + 3.15f * kCellSize});
  Img(arrow, {0.88f, 0.2f, 0.2f, 1.0f}, false, 12.0f);
  auto* blocks = Panel("Blocks", playing, {0.5f, 0.5f}, {side, side});
  auto* handLayer = Panel("HandLayer", playing, {0.5f, 0.5f}, {side, side});
  auto* hand = Corner("Hand", handLayer, {70.0f, 90.0f}, {0.0f, 0.0f});
  Rect(hand)->pivot = {0.3f, 0.9f};
  Img(hand, {1.0f, 0.92f, 0.8f, 0.95f}, false, 30.0f);
  auto* handMove = hand->AddComponent<HandMove>();
  handMove->board = pm;

  pm->blockContainer = blocks;
  pm->arrowImage = arrow;
  pm->blocksPrefab = [pm](int kind, GameObject* parent) {
    return BlockObj::CreateTemplate(kind, parent, kCellSize, pm);
  };
  screen->playingObj = playing;
  screen->board = pm;

  // The helps and the pause, in the order the board expects: hint, replay, undo, then pause.
  auto* side2 = Panel("Helps", root, {1.0f, 0.5f}, {300.0f, 720.0f}, {-230.0f, 0.0f});
  auto* hint = Btn("OnEventHint", side2, {0.5f, 1.0f}, {260.0f, 120.0f}, {0.0f, -80.0f}, "",
                   kButton, [booster] { booster->OnEventHint(); });
  TextPanel("hintCaption", hint->gameObject(), {0.5f, 0.5f}, {160.0f, 60.0f}, {-40.0f, 0.0f},
            "Hint", 38.0f, kText, true);
  auto* badge =
      Panel("hintBadge", hint->gameObject(), {1.0f, 0.5f}, {80.0f, 80.0f}, {-50.0f, 0.0f});
  Img(badge, {0.85f, 0.2f, 0.2f, 1.0f}, false, 40.0f);
  booster->hintText = TextPanel("hintText", badge, {0.5f, 0.5f}, {80.0f, 60.0f}, {0.0f, 0.0f}, "",
                                34.0f, kText, true);
  auto* replay = Btn("OnEventReplay", side2, {0.5f, 1.0f}, {260.0f, 120.0f}, {0.0f, -230.0f},
                     "Replay", kButtonDark, [booster] { booster->OnEventReplay(); });
  auto* undo = Btn("OnEventUndo", side2, {0.5f, 1.0f}, {260.0f, 120.0f}, {0.0f, -380.0f}, "Undo",
                   kButtonDark, [booster] { booster->OnEventUndo(); });
  auto* pause = Btn("OnEventPause:true", side2, {0.5f, 1.0f}, {260.0f, 120.0f}, {0.0f, -530.0f},
                    "Pause", kButtonDark, [pm] {
                      pm->OnEventPause(true);
                      if (auto* popups = PopupManager::Instance()) popups->Show("pause");
                    });
  pm->buttonsInGame = {hint, replay, undo, pause};
  playing->SetActive(false);
  return screen;
}

// ---------------------------------------------------------------- popups

struct PopupParts {
  GameObject* root;
  GameObject* panel;
};

template <class P>
P* MakePopup(const std::string& id, GameObject* parent, PopupManager* popups, vec2 size,
             const std::string& title, PopupParts* parts) {
  auto* root = Fill(id, parent);
  Img(root, kDim, true);  // blocks touches to the screen below
  Group(root);
  auto* panel = Panel("Panel", root, {0.5f, 0.5f}, size);
  Img(panel, kPanel, true, 30.0f);
  TextPanel("Title", panel, {0.5f, 1.0f}, {size.x - 40.0f, 90.0f}, {0.0f, -70.0f}, title, 58.0f,
            kText, true);
  auto* popup = root->AddComponent<P>();
  popup->animContainer = panel;
  popups->popupInfos.push_back({id, popup});
  root->SetActive(false);
  if (parts) *parts = {root, panel};
  return popup;
}

void CloseButton(Popup* popup, GameObject* panel, vec2 offset) {
  Btn("Close", panel, {0.5f, 0.0f}, {260.0f, 90.0f}, offset, "OK", kButtonDark,
      [popup] { popup->Hide(false); });
}

void BuildPopups(GameObject* parent, PopupManager* popups, RedevudIziGameManager* gm) {
  PopupParts parts{};

  auto* win = MakePopup<PopupWin>("win", parent, popups, {820.0f, 640.0f}, "Solved!", &parts);
  for (int i = 0; i < 3; ++i) {
    auto* star = Panel("Star_" + std::to_string(i), parts.panel, {0.5f, 1.0f}, {120.0f, 120.0f},
                       {(i - 1) * 150.0f, -200.0f});
    Img(star, kStar, false, 60.0f);
    star->SetActive(false);
    win->stars.push_back(star);
  }
  TextPanel("movesCaption", parts.panel, {0.5f, 0.5f}, {300.0f, 50.0f}, {-170.0f, -40.0f}, "Moves",
            34.0f, kTextDim);
  win->moveText = TextPanel("winMoveText", parts.panel, {0.5f, 0.5f}, {300.0f, 70.0f},
                            {-170.0f, -95.0f}, "", 54.0f, kText, true);
  TextPanel("bestCaption", parts.panel, {0.5f, 0.5f}, {300.0f, 50.0f}, {170.0f, -40.0f}, "Best",
            34.0f, kTextDim);
  win->bestMoveText = TextPanel("winBestMoveText", parts.panel, {0.5f, 0.5f}, {300.0f, 70.0f},
                                {170.0f, -95.0f}, "", 54.0f, kText, true);
  Btn("Back:levels", parts.panel, {0.5f, 0.0f}, {300.0f, 100.0f}, {-170.0f, 80.0f}, "Levels",
      kButtonDark, [] {
        if (auto* sm = ScreenManager::Instance()) sm->Back("levels");
      });
  Btn("NextLevel", parts.panel, {0.5f, 0.0f}, {300.0f, 100.0f}, {170.0f, 80.0f}, "Next", kButton,
      [win, gm] {
        win->Hide(false);
        gm->NextLevel();
      });

  auto* lock =
      MakePopup<PopupLock>("lock", parent, popups, {760.0f, 520.0f}, "Pack locked", &parts);
  TextPanel("lockCaption", parts.panel, {0.5f, 0.5f}, {700.0f, 60.0f}, {0.0f, 40.0f},
            "Earn more stars to open it. You have:", 34.0f, kTextDim);
  lock->starHaveText = TextPanel("starHaveText", parts.panel, {0.5f, 0.5f}, {300.0f, 80.0f},
                                 {0.0f, -30.0f}, "", 60.0f, kStar, true);
  CloseButton(lock, parts.panel, {0.0f, 80.0f});
  popups->PopupLock = parts.root;

  auto* na = MakePopup<PopupNotAvailable>("notAvailable", parent, popups, {760.0f, 460.0f},
                                          "No video right now", &parts);
  TextPanel("naCaption", parts.panel, {0.5f, 0.5f}, {700.0f, 60.0f}, {0.0f, 10.0f},
            "Please try again later.", 36.0f, kTextDim);
  CloseButton(na, parts.panel, {0.0f, 80.0f});

  auto* settings =
      MakePopup<PopupSettings>("settings", parent, popups, {760.0f, 460.0f}, "Settings", &parts);
  CloseButton(settings, parts.panel, {0.0f, 80.0f});

  auto* pause = MakePopup<PopupPause>("pause", parent, popups, {760.0f, 460.0f}, "Paused", &parts);
  Btn("OnEventPause:false", parts.panel, {0.5f, 0.0f}, {300.0f, 100.0f}, {0.0f, 90.0f}, "Resume",
      kButton, [pause] {
        pause->HideRectBanner();
        if (PlayingManager::instance) PlayingManager::instance->OnEventPause(false);
        pause->Hide(false);
      });
  pause->canAndroidBackClosePopup = false;
}

// ---------------------------------------------------------------- the scene

std::string PacksPath() {
  std::string configured = platform::Settings::GetString(scenes::kPacksSetting);
  return configured.empty() ? puzzle::DefaultPackPath() : configured;
}

void BuildTrafficJamScene(eng::Scene& scene) {
  auto* canvas = scene.CreateObject("PuzzleCanvas");
  canvas->AddComponent<eng::Canvas>();
  Rect(canvas)->Stretch();
  Img(Fill("Background", canvas), kBackground);

  // The controllers first: the screens read the packs when they come up.
  auto* managers = GameObject::Create("Managers", canvas);
  auto* gm = managers->AddComponent<RedevudIziGameManager>();
  gm->gameModeInfors = RedevudIziGameManager::LoadPacks(PacksPath());
  auto* popups = managers->AddComponent<PopupManager>();
  managers->AddComponent<MultipleWindow>();

  auto* screens = Fill("Screens", canvas);
  PackScreen* home = BuildHome(screens, gm, popups);
  LevelScreen* levels = BuildLevels(screens, gm);
  GameScreen* game = BuildGame(screens, gm);
  BuildPopups(Fill("Popups", canvas), popups, gm);

  auto* sm = GameObject::Create("ScreenManager", canvas)->AddComponent<ScreenManager>();
  sm->screens = {home, levels, game};
}

}  // namespace

void scenes::BuildTrafficJam(eng::Scene& scene) {
  BuildTrafficJamScene(scene);
}
