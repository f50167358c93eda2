// Rect math (anchors, pivot, size, scale about the pivot), canvas size and layout groups.
#include <gtest/gtest.h>

#include <functional>

#include "ui_test_support.h"

namespace {

using uitest::Box;
using uitest::World;

// Non-fatal checks, so a failing case still reports each of the four coordinates that is off.
void ExpectRect(const eng::Rect& r, glm::vec2 min, glm::vec2 max) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3f);
  EXPECT_NEAR(r.min.y, min.y, 1e-3f);
  EXPECT_NEAR(r.max.x, max.x, 1e-3f);
  EXPECT_NEAR(r.max.y, max.y, 1e-3f);
}

// The canvas is 1080 units high on any screen and its width is 1080 * w / h: 1280 x 720 gives
// 1920, and the portrait 1080 x 2340 gives 498.46.
TEST(UiCanvas, SizeFollowsTheScreenAspectAtHeight1080) {
  struct Case {
    int w, h;
    float width;
  };
  const Case cases[] = {{2340, 1080, 2340.0f}, {1280, 720, 1920.0f}, {1080, 2340, 498.4615f}};
  for (const Case& c : cases) {
    eng::UI::SetScreenSize(c.w, c.h);
    EXPECT_NEAR(eng::UI::CanvasSize().x, c.width, 1e-3f);
    EXPECT_EQ(eng::UI::CanvasSize().y, 1080.0f);
  }
  eng::UI::SetScreenSize(1280, 720);
  // Screen y runs down from the top and canvas y runs up from the bottom, so the corners swap. At
  // 720 high one pixel is 1.5 units: (640, 180) becomes x 960 and y 1080 - 270 = 810.
  EXPECT_EQ(eng::UI::ScreenToCanvas({0, 0}), glm::vec2(0, 1080));
  EXPECT_EQ(eng::UI::ScreenToCanvas({1280, 720}), glm::vec2(1920, 0));
  EXPECT_EQ(eng::UI::ScreenToCanvas({640, 180}), glm::vec2(960, 810));
  eng::UI::SetScreenSize(0, 720);  // ignored
  EXPECT_EQ(eng::UI::ScreenSize(), glm::ivec2(1280, 720));
  // The screen size is shared by the whole process, so the size that ~World also leaves behind is
  // put back for the next test.
  eng::UI::SetScreenSize(2340, 1080);
}

// Each case works out the same way: the size is the anchor span plus sizeDelta, the pivot sits at
// the anchor point plus anchoredPosition, and localScale then grows the rect around that pivot.
TEST(UiRect, AnchorsPivotSizeAndScale) {
  // The parent covers x 100..500, y 100..300 of the 1920 x 1080 canvas.
  struct Case {
    const char* what;
    // Takes both components because the scale lives on the Transform, not on the RectTransform.
    std::function<void(eng::RectTransform&, eng::Transform&)> set;
    glm::vec2 min, max;
  };
  const Case cases[] = {
      {"centred, sized",
       [](eng::RectTransform& r, eng::Transform&) {
         // The parent's centre is (300, 200), so half of 100 x 50 to each side gives 250..350 by
         // 175..225.
         r.Place({0.5f, 0.5f}, {100, 50});
       },
       {250, 175},
       {350, 225}},
      {"centred with an offset",
       [](eng::RectTransform& r, eng::Transform&) {
         r.Place({0.5f, 0.5f}, {100, 50}, {10, -20});
       },
       {260, 155},
       {360, 205}},
      {"top-right corner",
       [](eng::RectTransform& r, eng::Transform&) {
         // Place uses the anchor as the pivot too: the box's own top-right corner lands at (500,
         // 300) + (-5, -5) = (495, 295).
         r.Place({1, 1}, {40, 20}, {-5, -5});
       },
       {455, 275},
       {495, 295}},
      {"stretched with an inset",
       [](eng::RectTransform& r, eng::Transform&) {
         r.Stretch();
         // With stretched anchors sizeDelta is added to the parent's size: 400 - 20 = 380 wide and
         // 200 - 40 = 160 high, which leaves 10 at each side and 20 above and below.
         r.sizeDelta = {-20, -40};
       },
       {110, 120},
       {490, 280}},
      {"stretched across the top, pivot at the top",
       [](eng::RectTransform& r, eng::Transform&) {
         r.anchorMin = {0, 1};
         r.anchorMax = {1, 1};
         r.pivot = {0.5f, 1};
         r.sizeDelta = {0, 60};
         // The top edge hangs 10 below the parent's top, 300 - 10 = 290, and the height of 60
         // reaches down to 230.
         r.anchoredPosition = {0, -10};
       },
       {100, 230},
       {500, 290}},
      {"anchor point off the pivot",
       [](eng::RectTransform& r, eng::Transform&) {
         // The box's top-right corner is pinned to the parent's bottom-left corner, so it lies
         // wholly outside the parent.
         r.anchorMin = r.anchorMax = {0, 0};
         r.pivot = {1, 1};
         r.sizeDelta = {50, 50};
       },
       {50, 50},
       {100, 100}},
      {"scaled about a centre pivot",
       [](eng::RectTransform& r, eng::Transform& t) {
         r.Place({0.5f, 0.5f}, {100, 50});
         // 100 x 50 becomes 200 x 25 around (300, 200), which does not move.
         t.localScale = {2, 0.5f, 1};
       },
       {200, 187.5f},
       {400, 212.5f}},
      {"scaled about a corner pivot",
       [](eng::RectTransform& r, eng::Transform& t) {
         r.Place({0, 0}, {100, 50});
         // The corner at (100, 100) stays put and the box grows to 150 x 75, right and up only.
         t.localScale = glm::vec3(1.5f);
       },
       {100, 100},
       {250, 175}},
      {"mirrored",
       [](eng::RectTransform& r, eng::Transform& t) {
         r.Place({0.5f, 0.5f}, {100, 50});
         // A negative scale swaps the left and right edges, yet WorldRect must still return min
         // below max.
         t.localScale = {-1, 1, 1};
       },
       {250, 175},
       {350, 225}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    auto* parent = Box("Parent", w.canvas, {100, 100}, {500, 300});
    auto* child = eng::GameObject::Create("Child", parent);
    auto* rt = child->AddComponent<eng::RectTransform>();
    c.set(*rt, child->transform);
    ExpectRect(rt->WorldRect(), c.min, c.max);
  }
}

TEST(UiRect, ParentScaleCarriesToChildrenAndTheCanvasRootFillsTheCanvas) {
  World w;
  auto* rootRt = w.canvas->GetComponent<eng::RectTransform>();
  rootRt->Place({0, 0}, {10, 10}, {500, 500});  // ignored: a canvas is the whole canvas
  ExpectRect(rootRt->WorldRect(), {0, 0}, {1920, 1080});
  auto* parent = Box("Popup", w.canvas, {100, 100}, {300, 300});
  auto* prt = parent->GetComponent<eng::RectTransform>();
  prt->pivot = {0.5f, 0.5f};
  // Moving the pivot alone would shift the box by half its size, so the position changes with it:
  // (100 + 300) / 2 = 200.
  prt->anchoredPosition = {200, 200};  // the pivot at the old centre
  parent->transform.localScale = glm::vec3(2.0f);
  ExpectRect(prt->WorldRect(), {0, 0}, {400, 400});
  // RectSize is the size before scaling; only WorldRect shows the factor of 2.
  EXPECT_EQ(prt->RectSize(), glm::vec2(200, 200));
  auto* child = eng::GameObject::Create("Body", parent);
  auto* crt = child->AddComponent<eng::RectTransform>();
  crt->Stretch();
  // The inset of 10 a side is in the parent's own units, so the doubled parent shows it as 20.
  crt->sizeDelta = {-20, -20};
  ExpectRect(crt->WorldRect(), {20, 20}, {380, 380});
}

// Three children of 100 x 50 (the middle one 60 x 80) in a 400 x 300 parent at the canvas origin.
struct Row {
  // As a member it is built before the constructor body, so the engine is there when the objects
  // are created.
  World w;
  eng::GameObject* parent;
  eng::RectTransform* kids[3];
  Row() {
    parent = Box("Group", w.canvas, {0, 0}, {400, 300});
    const glm::vec2 sizes[3] = {{100, 50}, {60, 80}, {100, 50}};
    for (int i = 0; i < 3; ++i) {
      // The items all start from the same corner of the parent, so any spread in the final rects
      // comes from the group.
      auto* k = Box("Item" + std::to_string(i), parent, {0, 0}, sizes[i]);
      kids[i] = k->GetComponent<eng::RectTransform>();
      kids[i]->pivot = {0.5f, 0.5f};  // layout keeps any pivot
    }
  }
};

TEST(UiLayout, GroupsPlaceTheirActiveChildren) {
  struct Case {
    const char* what;
    std::function<void(Row&)> set;
    glm::vec2 firstMin, lastMin, lastMax;
  };
  const Case cases[] = {
      {"vertical, top-left, spacing and padding",
       [](Row& r) {
         auto* g = r.parent->AddComponent<eng::VerticalLayoutGroup>();
         g->spacing = 10;
         // The order is left, right, top, bottom. The first item starts at 300 - 20 - 50 = 230,
         // the second at 230 - 10 - 80 = 140 and the third at 140 - 10 - 50 = 80.
         g->padding = {5, 0, 20, 0};
       },
       {5, 230},
       {5, 80},
       {105, 130}},
      {"horizontal, centred",
       [](Row& r) {
         auto* g = r.parent->AddComponent<eng::HorizontalLayoutGroup>();
         g->spacing = 20;
         // The row takes 100 + 20 + 60 + 20 + 100 = 300 of 400, so it starts at 50, and each item
         // is centred on its own height.
         g->childAlignment = {0.5f, 0.5f};
       },
       {50, 125},
       {250, 125},
       {350, 175}},
      {"horizontal, children sized to fill",
       [](Row& r) {
         auto* g = r.parent->AddComponent<eng::HorizontalLayoutGroup>();
         g->spacing = 10;
         g->padding = {10, 10, 10, 10};
         // The children's own sizes give way to equal shares: (400 - 20 - 2 * 10) / 3 = 120 wide,
         // and 300 - 20 = 280 high.
         g->controlChildSize = true;
       },
       {10, 10},
       {270, 10},
       {390, 290}},
      {"inactive children take no place",
       [](Row& r) {
         r.parent->AddComponent<eng::VerticalLayoutGroup>();
         // The last item moves up against the first, to 200..250; with the middle one counted it
         // would start at 120.
         r.kids[1]->gameObject()->SetActive(false);
       },
       {0, 250},
       {0, 200},
       {100, 250}},
      {"grid, as many columns as fit",
       [](Row& r) {
         auto* g = r.parent->AddComponent<eng::GridLayoutGroup>();
         g->cellSize = {150, 100};
         // Two columns of 150 with a gap of 10 fit in 400 and a third would not, so the third
         // child opens a second row at 300 - 100 - 10 - 100 = 90.
         g->cellSpacing = {10, 10};
       },
       {0, 200},
       {0, 90},
       {150, 190}},
      {"grid, three columns, centred",
       [](Row& r) {
         auto* g = r.parent->AddComponent<eng::GridLayoutGroup>();
         g->cellSize = {100, 100};
         // Four cells would fit, but the count holds the row to three: 300 wide, centred from x
         // 50.
         g->constraintCount = 3;
         g->childAlignment = {0.5f, 1.0f};
       },
       {50, 200},
       {250, 200},
       {350, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Row r;
    c.set(r);
    r.w.Frame();
    // The first child is checked against its own size, so only its corner is pinned here; the last
    // child's expected rect is given in full.
    ExpectRect(r.kids[0]->WorldRect(), c.firstMin, c.firstMin + r.kids[0]->RectSize());
    ExpectRect(r.kids[2]->WorldRect(), c.lastMin, c.lastMax);
  }
}

TEST(UiLayout, ContentSizeFitterGrowsToItsGroupAndTracksChanges) {
  Row r;
  auto* prt = r.parent->GetComponent<eng::RectTransform>();
  // With anchor and pivot at the top, a change of height moves only the bottom edge; the top stays
  // at 1080 - 100 = 980.
  prt->anchorMin = prt->anchorMax = prt->pivot = {0, 1};  // hangs from the top-left
  prt->anchoredPosition = {0, -100};
  auto* g = r.parent->AddComponent<eng::VerticalLayoutGroup>();
  g->spacing = 10;
  g->padding = {0, 0, 5, 5};
  auto* f = r.parent->AddComponent<eng::ContentSizeFitter>();
  // The width becomes that of the widest child, 100, in place of the box's 400.
  f->fitWidth = true;
  r.w.Frame();
  EXPECT_EQ(prt->RectSize(), glm::vec2(100, 5 + 50 + 10 + 80 + 10 + 50 + 5));
  EXPECT_EQ(prt->WorldRect().max.y, 980.0f);
  // The height loses the child's 50 and also the gap of 10 before it: 210 - 60 = 150.
  r.kids[2]->gameObject()->SetActive(false);
  r.w.Frame();
  EXPECT_EQ(prt->RectSize(), glm::vec2(100, 150));
  EXPECT_EQ(prt->WorldRect().max.y, 980.0f);
}

}  // namespace
