// The engine side of the desktop conventions: the wheel in scroll views, the back and default
// buttons of the top panel, the focus order, and ad stand-ins kept clear of buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ui_test_support.h"

namespace {

using uitest::Box;
using uitest::MakeButton;
using uitest::World;

// A list of 10 rows of 100 in a viewport 300 high (y 100..400), at the top end.
struct List {
  World w;
  eng::ScrollRect* scroll = nullptr;
  eng::RectTransform* content = nullptr;
  std::vector<int> clicks = std::vector<int>(10, 0);
  explicit List(int rows = 10) {
    auto* view = Box("Levels", w.canvas, {100, 100}, {500, 400});
    scroll = view->AddComponent<eng::ScrollRect>();
    auto* c = eng::GameObject::Create("Content", view);
    content = c->AddComponent<eng::RectTransform>();
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1.0f};
    content->sizeDelta = {0, 0};
    c->AddComponent<eng::VerticalLayoutGroup>();
    c->AddComponent<eng::ContentSizeFitter>();
    scroll->content = content;
    for (int i = 0; i < rows; ++i)
      MakeButton("Level_" + std::to_string(i + 1), c, {0, 0}, {400, 100}, &clicks[i]);
    eng::UI::LayoutNow();
  }
};

TEST(UiWheel, ANotchMovesAStepAndTheEndsHold) {
  List l;
  const glm::vec2 over{300, 250};
  EXPECT_EQ(eng::UI::ScrollViewAt(over, {0, 1}), nullptr) << "already at the top";
  ASSERT_EQ(eng::UI::ScrollViewAt(over, {0, -1}), l.scroll);
  EXPECT_TRUE(eng::UI::WheelAt(over, {0, -1}));
  EXPECT_FLOAT_EQ(l.content->WorldRect().max.y, 400.0f + l.scroll->wheelStep);
  for (int i = 0; i < 20; ++i) eng::UI::WheelAt(over, {0, -1});
  EXPECT_FLOAT_EQ(l.content->WorldRect().min.y, 100.0f);  // the bottom end, no overshoot
  EXPECT_FALSE(eng::UI::WheelAt(over, {0, -1}));
  // Outside the view, and a wheel that is not a number, move nothing.
  EXPECT_FALSE(eng::UI::WheelAt({900, 250}, {0, 1}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(l.scroll->Wheel({0, nan}));
  EXPECT_FLOAT_EQ(l.content->WorldRect().min.y, 100.0f);
}

TEST(UiWheel, ContentThatFitsDoesNotScrollAndTheGestureEndsAfterAQuietSpell) {
  List small(2);
  EXPECT_FALSE(small.scroll->Wheel({0, -1}));
  EXPECT_FALSE(small.scroll->WheelActive());
  List l;
  ASSERT_TRUE(l.scroll->Wheel({0, -0.25f}));
  EXPECT_TRUE(l.scroll->WheelActive());
  for (int i = 0; i < 5; ++i) l.w.Frame();
  EXPECT_TRUE(l.scroll->WheelActive());
  for (int i = 0; i < 10; ++i) l.w.Frame();
  EXPECT_FALSE(l.scroll->WheelActive());
}

TEST(UiWheel, ASidewaysViewTakesTheVerticalWheelAPageAtATime) {
  World w;
  auto* view = Box("Pages", w.canvas, {100, 100}, {1100, 500});
  auto* s = view->AddComponent<eng::ScrollRect>();
  s->horizontal = true;
  s->vertical = false;
  auto* c = Box("Content", view, {0, 0}, {3000, 400});
  s->content = c->GetComponent<eng::RectTransform>();
  ASSERT_TRUE(s->Wheel({0, -1}));  // down: the next page, to the right
  EXPECT_FLOAT_EQ(s->content->WorldRect().min.x, 100.0f - 600.0f);
  ASSERT_TRUE(s->Wheel({-1, 0}));  // a touchpad's own sideways swipe: back left
  EXPECT_FLOAT_EQ(s->content->WorldRect().min.x, 100.0f);
}

TEST(UiKeys, BackAndDefaultButtonsOfThePopupOnTop) {
  World w;
  int back = 0, home = 0, play = 0, ok = 0, close = 0;
  MakeButton("BackToMenu", w.canvas, {20, 960}, {220, 1060}, &back);
  MakeButton("Home", w.canvas, {20, 20}, {220, 120}, &home);
  MakeButton("Play", w.canvas, {900, 500}, {1100, 600}, &play);
  eng::UI::LayoutNow();
  // No popup: Esc has the screen's back button, Enter has nothing to press.
  ASSERT_NE(eng::UI::BackButton(), nullptr);
  EXPECT_EQ(eng::UI::BackButton()->gameObject()->name, "BackToMenu");
  EXPECT_FALSE(eng::UI::PopupUp());
  EXPECT_EQ(eng::UI::DefaultButton(), nullptr);

  auto* popup = Box("Popup", w.canvas, {0, 0}, {1920, 1080});
  MakeButton("Close", popup, {700, 300}, {900, 400}, &close);
  MakeButton("Ok", popup, {1000, 300}, {1200, 400}, &ok);
  eng::UI::LayoutNow();
  EXPECT_TRUE(eng::UI::PopupUp());
  ASSERT_NE(eng::UI::BackButton(), nullptr);
  EXPECT_EQ(eng::UI::BackButton()->gameObject()->name, "Close");
  ASSERT_NE(eng::UI::DefaultButton(), nullptr);
  EXPECT_EQ(eng::UI::DefaultButton()->gameObject()->name, "Ok");
  EXPECT_EQ(eng::UI::Press(eng::UI::DefaultButton()), "");
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(play, 0);
  // A button marked default wins over the rightmost; the focus wins over both.
  popup->FindChild("Close")->GetComponent<eng::Button>()->isDefault = true;
  EXPECT_EQ(eng::UI::DefaultButton()->gameObject()->name, "Close");
  eng::UI::SetFocused(popup->FindChild("Ok")->GetComponent<eng::Button>());
  EXPECT_EQ(eng::UI::DefaultButton()->gameObject()->name, "Ok");
  // Nothing under the popup is in reach, so the focus cannot go there.
  auto reach = eng::UI::ReachableButtons();
  ASSERT_EQ(reach.size(), 2u);
  EXPECT_EQ(reach[0]->gameObject()->name, "Close");
  EXPECT_EQ(eng::UI::MoveFocus(1)->gameObject()->name, "Close");  // wraps
  EXPECT_EQ(eng::UI::MoveFocusToward({1, 0})->gameObject()->name, "Ok");
  popup->SetActive(false);
  EXPECT_EQ(eng::UI::Focused(), nullptr) << "a focus out of reach is dropped";
  EXPECT_EQ(back + home + close, 0);
}

TEST(UiKeys, TheFocusOrderDoesNotChangeAsAListScrolls) {
  List l;
  MakeButton("Side", l.w.canvas, {700, 300}, {900, 400}, nullptr);
  eng::UI::LayoutNow();
  std::vector<std::string> names;
  eng::UI::SetFocused(nullptr);
  for (int i = 0; i < 11; ++i) names.push_back(eng::UI::MoveFocus(1)->gameObject()->name);
  // The list's rows come in their order (the focus scrolls each into view), then the button
  // beside the list.
  EXPECT_EQ(names.front(), "Level_1");
  EXPECT_EQ(names[9], "Level_10");
  EXPECT_EQ(names[10], "Side");
  EXPECT_FLOAT_EQ(l.content->WorldRect().min.y, 100.0f) << "Level_10 was scrolled into view";
}

TEST(UiAdSlot, ARectangleAdGoesToAFreeCornerAndNeverTakesAPress) {
  World w;
  int next = 0;
  // A popup's panel, and the ad's layout place over its right half and its button.
  auto* panel = Box("Panel", w.canvas, {560, 240}, {1160, 840});
  MakeButton("Next", panel, {300, 40}, {580, 140}, &next);
  auto* ad = Box("RectAd", w.canvas, {800, 200}, {1440, 730});
  ad->AddComponent<eng::AdSlot>();
  w.Frame();
  eng::Rect r = ad->GetComponent<eng::RectTransform>()->WorldRect();
  EXPECT_EQ(r.min, glm::vec2(1920 - 20 - 640, 20));  // the bottom right corner
  EXPECT_FALSE(ad->GetComponent<eng::Image>()->raycastTarget);
  ASSERT_EQ(eng::UI::AdStandIns().size(), 1u);
  w.Tap({1000, 330});  // Next's centre
  EXPECT_EQ(next, 1);
  // With the panel gone the ad goes back where its layout put it.
  panel->SetActive(false);
  w.Frame();
  EXPECT_EQ(ad->GetComponent<eng::RectTransform>()->WorldRect().min, glm::vec2(800, 200));
  // No corner is free of buttons: out of sight rather than over one.
  panel->SetActive(true);
  for (glm::vec2 at : {glm::vec2(20, 20), glm::vec2(1500, 20), glm::vec2(20, 900),
                       glm::vec2(1500, 900), glm::vec2(1150, 500)})
    MakeButton("B", w.canvas, at, at + glm::vec2(100, 100), nullptr);
  w.Frame();
  EXPECT_FALSE(ad->GetComponent<eng::AdSlot>()->shown);
  EXPECT_TRUE(eng::UI::AdStandIns().empty());
}

}  // namespace
