// Sliders, toggles and scroll views driven by pointer events; the draw list.
#include <gtest/gtest.h>

#include <vector>

#include "ui_test_support.h"

namespace {

using eng::PointerEvent;
using uitest::Box;
using uitest::MakeButton;
using uitest::World;

// The callback keeps the pointer, so `seen` has to stay valid for as long as the slider's value
// may change.
eng::Slider* MakeSlider(World& w, const char* name, std::vector<float>* seen) {
  // The track runs from x 100 to 500.
  auto* s = Box(name, w.canvas, {100, 100}, {500, 140})->AddComponent<eng::Slider>();
  Box("Handle", s->gameObject(), {0, 0}, {20, 40});
  s->onValueChanged.Add([seen](float v) { seen->push_back(v); });
  return s;
}

// The value is min + (x - 100) / 400 * (max - min), counted from the other end for RightToLeft. At
// x 214 on 0..10 that is 2.85, which rounds to 3; at 486 it is 9.65, which rounds to 10.
TEST(UiSlider, PointerSetsTheValueAlongItsRect) {
  struct Case {
    const char* what;
    eng::Slider::Direction dir;
    float min, max;
    bool whole;
    float downX, dragX;
    float afterDown, afterDrag;
  };
  using D = eng::Slider::Direction;
  const Case cases[] = {
      {"left to right", D::LeftToRight, 0, 1, false, 200, 400, 0.25f, 0.75f},
      {"dragged past the end clamps", D::LeftToRight, 0, 1, false, 100, 900, 0.0f, 1.0f},
      {"right to left", D::RightToLeft, 0, 1, false, 200, 400, 0.75f, 0.25f},
      {"whole numbers", D::LeftToRight, 0, 10, true, 214, 486, 3.0f, 10.0f},
      {"a range", D::LeftToRight, -30, 30, false, 300, 500, 0.0f, 30.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    std::vector<float> seen;
    auto* s = MakeSlider(w, "Steer", &seen);
    s->direction = c.dir;
    s->minValue = c.min;
    s->maxValue = c.max;
    s->wholeNumbers = c.whole;
    w.Push(PointerEvent::Type::Down, {c.downX, 120});
    w.Frame();
    EXPECT_NEAR(s->value(), c.afterDown, 1e-4f);
    w.Push(PointerEvent::Type::Move, {c.dragX, 300});  // off the track vertically still drags
    // Move and Up arrive in the same frame, so the drag has to take effect before the release ends
    // it.
    w.Push(PointerEvent::Type::Up, {c.dragX, 300});
    w.Frame();
    EXPECT_NEAR(s->value(), c.afterDrag, 1e-4f);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back(), c.afterDrag, 1e-4f);
  }
}

TEST(UiSlider, VerticalSliderAndNonInteractableSliderIgnoresThePointer) {
  World w;
  std::vector<float> seen;
  auto* s = Box("Crane", w.canvas, {100, 100}, {140, 500})->AddComponent<eng::Slider>();
  s->onValueChanged.Add([&seen](float v) { seen.push_back(v); });
  s->direction = eng::Slider::Direction::BottomToTop;
  // The track runs from y 100 to 500, so 400 is (400 - 100) / 400 = 0.75 of the way up.
  w.Push(PointerEvent::Type::Down, {120, 400});
  w.Push(PointerEvent::Type::Up, {120, 400});
  w.Frame();
  EXPECT_NEAR(s->value(), 0.75f, 1e-4f);
  s->interactable = false;
  // This press would give 0.25 if the slider took it.
  w.Push(PointerEvent::Type::Down, {120, 200});
  w.Push(PointerEvent::Type::Up, {120, 200});
  w.Frame();
  EXPECT_NEAR(s->value(), 0.75f, 1e-4f);
  // The one entry is from the first press; the release at the same spot changed nothing and so
  // added none.
  EXPECT_EQ(seen.size(), 1u);
}

TEST(UiSlider, SetValueClampsRoundsAndNotifiesOnlyOnChange) {
  World w;
  std::vector<float> seen;
  auto* s = MakeSlider(w, "Volume", &seen);
  s->maxValue = 4;
  s->wholeNumbers = true;
  // 2.6 rounds to 3 and notifies; 3.4 and 2.9 then round to the 3 already held and stay silent.
  s->SetValue(2.6f);
  s->SetValue(3.4f);  // rounds to 3: a change
  s->SetValue(2.9f);  // rounds to 3: no change
  // Clamped to the maximum, 4, which is the second and last notification.
  s->SetValue(99.0f);
  // NaN adds no notification.
  s->SetValue(std::nanf(""));
  s->SetValueWithoutNotify(1.0f);
  EXPECT_EQ(seen, (std::vector<float>{3.0f, 4.0f}));
  EXPECT_EQ(s->value(), 1.0f);
  // The value's place in the range 0..4: 1 / 4.
  EXPECT_FLOAT_EQ(s->normalizedValue(), 0.25f);
}

TEST(UiSlider, SlideByNameSetsTheValueAndChecksTheRange) {
  World w;
  std::vector<float> seen;
  auto* s = MakeSlider(w, "SteerValue", &seen);
  s->maxValue = 2.0f;
  // An empty string means success; otherwise the result says why the slider was not moved.
  EXPECT_EQ(eng::UI::SlideByName("SteerValue", 1.5f), "");
  EXPECT_EQ(s->value(), 1.5f);
  EXPECT_EQ(seen, std::vector<float>{1.5f});
  // Out of range is refused here, where SetValue would clamp it to 2.
  EXPECT_EQ(eng::UI::SlideByName("SteerValue", 3.0f), "'SteerValue' takes 0..2, not 3");
  EXPECT_EQ(eng::UI::SlideByName("Nope", 1.0f), "no active slider 'Nope'");
  // Made after the slider, so it lies on top, and its image stops the call just as it would stop a
  // finger. The value stays at 1.5.
  Box("Cover", w.canvas, {0, 0}, {1000, 1000});
  EXPECT_EQ(eng::UI::SlideByName("SteerValue", 0.5f), "'SteerValue' is covered by 'Cover'");
  EXPECT_EQ(s->value(), 1.5f);
}

TEST(UiToggle, TapFlipsAndNotifiesAndClickByNameWorks) {
  World w;
  std::vector<bool> seen;
  auto* t = Box("Music", w.canvas, {0, 0}, {100, 100})->AddComponent<eng::Toggle>();
  t->onValueChanged.Add([&seen](bool on) { seen.push_back(on); });
  w.Tap({50, 50});
  EXPECT_TRUE(t->isOn);
  EXPECT_EQ(eng::UI::ClickByName("Music"), "");
  EXPECT_FALSE(t->isOn);
  // Turned on silently, so the ignored tap below has something to flip: a toggle that still
  // reacted would end up off and add a third entry.
  t->SetIsOnWithoutNotify(true);
  t->interactable = false;
  w.Tap({50, 50});
  EXPECT_TRUE(t->isOn);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// A vertical list of 10 rows of 100 in a viewport 300 high (y 100..400).
struct List {
  World w;
  eng::ScrollRect* scroll = nullptr;
  eng::RectTransform* content = nullptr;
  // Sized up front because each button keeps the address of its own counter; growing the vector
  // later would leave those pointers dangling.
  std::vector<int> clicks = std::vector<int>(10, 0);
  List() {
    auto* view = Box("Levels", w.canvas, {100, 100}, {500, 400});
    scroll = view->AddComponent<eng::ScrollRect>();
    auto* c = eng::GameObject::Create("Content", view);
    content = c->AddComponent<eng::RectTransform>();
    // Stretched across the viewport and hung from its top edge with the pivot there, so the
    // content grows downwards and the list opens at its first row.
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1.0f};
    content->sizeDelta = {0, 0};
    auto* layout = c->AddComponent<eng::VerticalLayoutGroup>();
    (void)layout;
    // Sets the content's height to that of its rows, 10 * 100 = 1000. With 300 visible, 700 is
    // left to scroll.
    c->AddComponent<eng::ContentSizeFitter>();
    scroll->content = content;
    for (int i = 0; i < 10; ++i) {
      // Names count from 1 and counters from 0: Level_3 counts into clicks[2].
      auto* b = MakeButton("Level_" + std::to_string(i + 1), c, {0, 0}, {400, 100}, &clicks[i]);
      (void)b;
    }
    // Laid out at once, so a test can read rects and cast rays before its first frame.
    eng::UI::LayoutNow();
  }
};

TEST(UiScroll, LayoutFillsTheContentAndTheViewportClipsHits) {
  List l;
  EXPECT_EQ(l.content->RectSize(), glm::vec2(400, 1000));
  auto* level3 = l.content->gameObject()->FindChild("Level_3")->GetComponent<eng::RectTransform>();
  eng::Rect r = level3->WorldRect();
  // The content's top is at 400, so the third row covers 100..200 and is the last one fully in
  // view.
  EXPECT_EQ(r.min, glm::vec2(100, 100));
  EXPECT_EQ(r.max, glm::vec2(500, 200));
  // Level_4 lies just below the viewport: a tap there misses it.
  EXPECT_EQ(eng::UI::Raycast({300, 50}), nullptr);
  l.w.Tap({300, 150});
  EXPECT_EQ(l.clicks[2], 1);
  // y is 1 at the top of the list and 0 at its end; x is 0 as there is nothing to scroll sideways.
  EXPECT_EQ(l.scroll->normalizedPosition(), glm::vec2(0, 1));
}

TEST(UiScroll, DraggingAButtonScrollsWithoutClickingAndStopsAtTheEnd) {
  List l;
  // A short drag on Level_3: the row moves along under the pointer, but a drag is no tap.
  l.w.Push(PointerEvent::Type::Down, {300, 150});
  l.w.Push(PointerEvent::Type::Move, {300, 155});  // within the slop: nothing moves yet
  l.w.Frame();
  EXPECT_EQ(l.scroll->normalizedPosition().y, 1.0f);
  // The scroll is measured from the press at 150, not from where the slop was passed: 50 of 700.
  l.w.Push(PointerEvent::Type::Move, {300, 200});
  l.w.Push(PointerEvent::Type::Up, {300, 200});
  l.w.Frame();
  // Level_3 is still under the pointer at the release, so only the drag can have kept it from
  // being clicked.
  EXPECT_EQ(eng::UI::HandlerAt({300, 200}),
            l.content->gameObject()->FindChild("Level_3")->GetComponent<eng::Button>());
  EXPECT_EQ(l.clicks[2], 0);
  EXPECT_NEAR(l.scroll->normalizedPosition().y, 1.0f - 50.0f / 700.0f, 1e-4f);
  // A longer one, released outside the view.
  l.w.Push(PointerEvent::Type::Down, {300, 320});
  // Adds 250 to the earlier 50, which gives 300 of 700, though the pointer ends above the
  // viewport's top at 400.
  l.w.Push(PointerEvent::Type::Move, {300, 570});
  l.w.Push(PointerEvent::Type::Up, {300, 570});
  l.w.Frame();
  EXPECT_NEAR(l.scroll->normalizedPosition().y, 1.0f - 300.0f / 700.0f, 1e-4f);
  for (int c : l.clicks) EXPECT_EQ(c, 0);
  // Far past the end the content stops with its bottom at the viewport's bottom.
  l.w.Push(PointerEvent::Type::Down, {300, 150});
  // Asks for 4850 when only 400 is left to scroll, so the position must clamp at 0.
  l.w.Push(PointerEvent::Type::Move, {300, 5000});
  l.w.Push(PointerEvent::Type::Up, {300, 5000});
  l.w.Frame();
  EXPECT_NEAR(l.scroll->normalizedPosition().y, 0.0f, 1e-4f);
  auto* last = l.content->gameObject()->FindChild("Level_10")->GetComponent<eng::RectTransform>();
  EXPECT_EQ(last->WorldRect().min.y, 100.0f);
  // A tap at the bottom row now hits Level_10.
  l.w.Tap({300, 150});
  EXPECT_EQ(l.clicks[9], 1);
}

TEST(UiScroll, ClickByNameScrollsAHiddenEntryIntoView) {
  List l;
  // Level_9 starts at y -500..-400, far below the viewport, so it has to be scrolled into view
  // before the click can reach it.
  EXPECT_EQ(eng::UI::ClickByName("Level_9"), "");
  EXPECT_EQ(l.clicks[8], 1);
  auto* r = l.content->gameObject()->FindChild("Level_9")->GetComponent<eng::RectTransform>();
  eng::Rect wr = r->WorldRect();
  EXPECT_GE(wr.min.y, 100.0f - 1e-3f);
  EXPECT_LE(wr.max.y, 400.0f + 1e-3f);
}

TEST(UiDrawList, DrawOrderClipAndGroupAlpha) {
  World w;
  auto* top = eng::GameObject::Create("Top");
  // A higher order draws later, so Hud comes last in the list although it is created before Panel.
  top->AddComponent<eng::Canvas>()->sortingOrder = 2;
  auto* hud = Box("Hud", top, {0, 0}, {100, 100});
  auto* panel = Box("Panel", w.canvas, {0, 0}, {800, 800});
  panel->AddComponent<eng::CanvasGroup>()->alpha = 0.5f;
  auto* inner = Box("Inner", panel, {0, 0}, {400, 400});
  // Nested group alphas multiply: Label, inside both groups, gets 0.5 * 0.5 = 0.25.
  inner->AddComponent<eng::CanvasGroup>()->alpha = 0.5f;
  auto* hidden = Box("Hidden", panel, {0, 0}, {10, 10});
  hidden->SetActive(false);
  auto* view = Box("View", w.canvas, {1000, 100}, {1200, 300});
  view->AddComponent<eng::ScrollRect>();
  // Taller than its view: it reaches y 600 where the view ends at 300. The list keeps the full
  // rect and leaves the cutting to the clip.
  auto* row = Box("Row", view, {0, 0}, {200, 500});
  auto* label = eng::GameObject::Create("Label", inner);
  label->AddComponent<eng::RectTransform>()->Stretch();
  label->AddComponent<eng::Text>()->text = "Hi";

  auto list = eng::UI::DrawList();
  std::vector<std::string> names;
  for (auto& d : list) names.push_back(d.widget->gameObject()->name);
  // A parent comes before its children and siblings follow in creation order. Hidden is missing
  // because it is inactive.
  EXPECT_EQ(names, (std::vector<std::string>{"Panel", "Inner", "Label", "View", "Row", "Hud"}));
  EXPECT_FLOAT_EQ(list[0].alpha, 0.5f);
  EXPECT_FLOAT_EQ(list[2].alpha, 0.25f);
  EXPECT_EQ(list[2].rect.max, glm::vec2(400, 400));
  EXPECT_EQ(list[3].clip.max, glm::vec2(1920, 1080));  // the view itself is not clipped
  EXPECT_EQ(list[4].clip.min, glm::vec2(1000, 100));
  EXPECT_EQ(list[4].clip.max, glm::vec2(1200, 300));
  EXPECT_EQ(list[4].rect.max.y, 600.0f);
  (void)hud;
  (void)row;
}

}  // namespace
