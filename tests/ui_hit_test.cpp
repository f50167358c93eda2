// The one hit path: which widget a pointer press reaches, and presses by name.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/scene.h"
#include "ui_test_support.h"

namespace {

using eng::GameObject;
using eng::PointerEvent;
using uitest::Box;
using uitest::MakeButton;
using uitest::World;

// Two overlapping buttons, A below and B on top (the later sibling); the tap lands in the
// overlap. Each case changes the scene and says who must get the click.
struct Overlap {
  World w;
  // The buttons count into these two fields through their addresses, so an Overlap must stay where
  // it was built for as long as its world takes taps.
  int a = 0, b = 0;
  eng::Button* A = nullptr;
  eng::Button* B = nullptr;
  Overlap() {
    // A spans 100 to 300 on both axes and B spans 200 to 400, so they share the square from 200 to
    // 300, and a tap at (250, 250) lands in the middle of it.
    A = MakeButton("A", w.canvas, {100, 100}, {300, 300}, &a);
    B = MakeButton("B", w.canvas, {200, 200}, {400, 400}, &b);
  }
};

// Each row changes a fresh Overlap, taps the shared square once and checks both counters. A change
// that takes B out of hit testing lets the press fall through to A. A change that leaves B's
// graphic in the way but stops it from acting gives the click to nobody: the press does not look
// further down for a button that would accept it.
TEST(UiHit, OnlyTheTopmostActiveInteractableWidgetGetsTheClick) {
  struct Case {
    const char* what;
    std::function<void(Overlap&)> change;
    const char* winner;  // "A", "B" or "" for nobody
  };
  const Case cases[] = {
      {"later sibling is on top", [](Overlap&) {}, "B"},
      {"top button inactive", [](Overlap& o) { o.B->gameObject()->SetActive(false); }, "A"},
      {"top button not interactable", [](Overlap& o) { o.B->interactable = false; }, ""},
      {"top button component disabled", [](Overlap& o) { o.B->SetEnabled(false); }, ""},
      {"top graphic not a raycast target",
       [](Overlap& o) { o.B->GetComponent<eng::Image>()->raycastTarget = false; }, "A"},
      {"top graphic disabled",
       [](Overlap& o) { o.B->GetComponent<eng::Image>()->SetEnabled(false); }, "A"},
      {"top in a non-interactable group",
       [](Overlap& o) {
         // With interactable off, the group still lets B's image catch the press, so A beneath
         // gets nothing. Compare the next row, where blocksRaycasts removes the image from hit
         // testing.
         o.B->gameObject()->AddComponent<eng::CanvasGroup>()->interactable = false;
       },
       ""},
      {"top in a group that lets hits through",
       [](Overlap& o) {
         o.B->gameObject()->AddComponent<eng::CanvasGroup>()->blocksRaycasts = false;
       },
       "A"},
      {"parent group not interactable",
       [](Overlap& o) {
         auto* panel = Box("Panel", o.w.canvas, {0, 0}, {1920, 1080});
         // The panel's own image is taken out of hit testing, so the lost click can only be the
         // work of the group set below.
         panel->GetComponent<eng::Image>()->raycastTarget = false;
         o.A->gameObject()->SetParent(panel);
         o.B->gameObject()->SetParent(panel);
         panel->AddComponent<eng::CanvasGroup>()->interactable = false;
       },
       ""},
      {"top faded out by its group",
       [](Overlap& o) { o.B->gameObject()->AddComponent<eng::CanvasGroup>()->alpha = 0.0f; }, "A"},
      {"top faded half-way still takes the tap",
       [](Overlap& o) { o.B->gameObject()->AddComponent<eng::CanvasGroup>()->alpha = 0.1f; }, "B"},
      {"order swapped", [](Overlap& o) { o.A->gameObject()->SetAsLastSibling(); }, "A"},
      {"top scaled to nothing", [](Overlap& o) { o.B->transform().localScale = glm::vec3(0.0f); },
       "A"},
      {"covering panel without a handler",
       [](Overlap& o) {
         // Added last, the box lies over both buttons. Its image catches the tap and no ancestor
         // handles it, so the tap ends there instead of going on to the buttons.
         Box("Blocker", o.w.canvas, {0, 0}, {1920, 1080});
       },
       ""},
      {"covering panel on a lower canvas",
       [](Overlap&) {
         auto* low = GameObject::Create("Low");
         // Sorting order is compared before anything else: this canvas is created last, yet its
         // full-screen box does not come between the tap and B.
         low->AddComponent<eng::Canvas>()->sortingOrder = -1;
         Box("Blocker", low, {0, 0}, {1920, 1080});
       },
       "B"},
      {"A on a higher canvas",
       [](Overlap& o) {
         auto* top = GameObject::Create("Top");
         // Sibling order counts only within one canvas. A was below B, and it wins here because
         // its new canvas sorts above the whole canvas that holds B.
         top->AddComponent<eng::Canvas>()->sortingOrder = 5;
         o.A->gameObject()->SetParent(top);
       },
       "A"},
      {"inactive canvas", [](Overlap& o) { o.w.canvas->SetActive(false); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each row keeps a disabled widget or an extra canvas from leaking into the
    // next one.
    Overlap o;
    c.change(o);
    o.w.Tap({250, 250});
    // The winner is a C string, so it is wrapped in std::string to compare characters and not
    // pointers. Checking both counters also catches a tap that clicks both buttons, and an empty
    // winner demands 0 from each.
    EXPECT_EQ(o.a, std::string(c.winner) == "A" ? 1 : 0);
    EXPECT_EQ(o.b, std::string(c.winner) == "B" ? 1 : 0);
  }
}

// Two questions are kept apart here: Raycast names the graphic on top, while HandlerAt goes on
// from that graphic to the ancestor that takes the press. The probe (300, 200) is the centre of
// the button, which the label covers entirely.
TEST(UiHit, RaycastFindsTheTopmostGraphicAndTheChildOfAButtonRoutesToIt) {
  World w;
  int clicks = 0;
  auto* b = MakeButton("Play", w.canvas, {100, 100}, {500, 300}, &clicks);
  auto* label = Box("Label", b->gameObject(), {0, 0}, {400, 200});
  // The label has to be hittable itself. Otherwise the button's own image would be the one found,
  // and the step from child to parent would go untested.
  label->GetComponent<eng::Image>()->raycastTarget = true;
  EXPECT_EQ(eng::UI::Raycast({300, 200}), label->GetComponent<eng::Image>());
  EXPECT_EQ(eng::UI::HandlerAt({300, 200}), b);
  EXPECT_EQ(eng::UI::Raycast({50, 50}), nullptr);
  w.Tap({300, 200});
  EXPECT_EQ(clicks, 1);
}

// Pushed events wait in a queue and are dispatched in order by the next Frame. The test uses this
// both ways: a whole gesture inside one frame, and a gesture split over two.
TEST(UiHit, ClickNeedsUpOverTheSamePressedWidget) {
  World w;
  int a = 0, b = 0;
  MakeButton("A", w.canvas, {0, 0}, {100, 100}, &a);
  MakeButton("B", w.canvas, {200, 0}, {300, 100}, &b);
  // Pressed on A, released on B: neither clicks.
  w.Push(PointerEvent::Type::Down, {50, 50});
  w.Push(PointerEvent::Type::Move, {250, 50});
  w.Push(PointerEvent::Type::Up, {250, 50});
  w.Frame();
  EXPECT_EQ(a + b, 0);
  // Pressed on A, wandered off and back: a click.
  w.Push(PointerEvent::Type::Down, {50, 50});
  w.Push(PointerEvent::Type::Move, {250, 50});
  // Running a frame in mid-gesture makes the input state readable while the pointer is off A: it
  // is still down, at the last position moved to.
  w.Frame();
  EXPECT_TRUE(eng::Input::pointerDown(0));
  EXPECT_EQ(eng::Input::pointerPosition(0), glm::vec2(250, 50));
  w.Push(PointerEvent::Type::Move, {60, 60});
  // The release is at (60, 60) and the press was at (50, 50): a click asks for the same widget,
  // not for the same point.
  w.Push(PointerEvent::Type::Up, {60, 60});
  w.Frame();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_FALSE(eng::Input::pointerDown(0));
}

TEST(UiHit, AButtonMadeNonInteractableDuringThePressDoesNotClick) {
  World w;
  int clicks = 0;
  auto* b = MakeButton("A", w.canvas, {0, 0}, {100, 100}, &clicks);
  w.Push(PointerEvent::Type::Down, {50, 50});
  // The press gets a frame of its own, so that it is already under way when the flag changes. With
  // both events in one later frame the button would be off from the start, and the check made at
  // release would not be reached.
  w.Frame();
  b->interactable = false;
  w.Push(PointerEvent::Type::Up, {50, 50});
  w.Frame();
  EXPECT_EQ(clicks, 0);
}

// A game component taking pointer events (a puzzle block), to see Down, Drag and Up routing.
class Dragger : public eng::Behaviour, public eng::PointerHandler {
 public:
  int downs = 0, ups = 0, clicks = 0;
  bool enabledForInput = true;
  glm::vec2 moved{0.0f};
  bool Interactable() const override { return enabledForInput; }
  void OnPointerDown(const eng::PointerEventData&) override { ++downs; }
  // Adding up the steps gives the whole travel since the press, however many move events carried
  // it.
  void OnDrag(const eng::PointerEventData& e) override { moved += e.delta; }
  void OnPointerUp(const eng::PointerEventData&) override { ++ups; }
  void OnPointerClick(const eng::PointerEventData&) override { ++clicks; }
};

// The press ties the pointer to the block. Later moves and the release go to that handler wherever
// the pointer is, while a click still needs the release to be over it.
TEST(UiHit, DragAndUpGoToThePressedHandlerEvenOffIt) {
  World w;
  auto* block = Box("Block_1", w.canvas, {0, 0}, {100, 100})->AddComponent<Dragger>();
  w.Push(PointerEvent::Type::Down, {50, 50});
  w.Push(PointerEvent::Type::Move, {150, 50});
  w.Push(PointerEvent::Type::Move, {450, 80});
  w.Push(PointerEvent::Type::Up, {450, 80});
  w.Frame();
  EXPECT_EQ(block->downs, 1);
  // The moves go from (50, 50) to (150, 50) and then to (450, 80), so the deltas (100, 0) and
  // (300, 30) add up to (400, 30). The second one starts outside the block and still counts, and
  // the release at the same point adds nothing.
  EXPECT_EQ(block->moved, glm::vec2(400, 30));
  EXPECT_EQ(block->ups, 1);
  EXPECT_EQ(block->clicks, 0);  // released elsewhere
  // A handler that says it is not interactable gets nothing at all.
  block->enabledForInput = false;
  w.Push(PointerEvent::Type::Down, {50, 50});
  w.Push(PointerEvent::Type::Move, {80, 50});
  w.Push(PointerEvent::Type::Up, {50, 50});
  w.Frame();
  // The counts are carried over from the first gesture, so unchanged values mean that neither the
  // press, the drag nor the release got through.
  EXPECT_EQ(block->downs, 1);
  EXPECT_EQ(block->ups, 1);
  EXPECT_EQ(block->moved, glm::vec2(400, 30));
}

// ---------------------------------------------------------------- ClickByName

TEST(UiClickByName, PressesThroughTheHitPathAtOnce) {
  World w;
  int clicks = 0;
  MakeButton("Pause", w.canvas, {100, 100}, {200, 200}, &clicks);
  // An empty string means that the press went through; otherwise the result is the reason for the
  // refusal.
  EXPECT_EQ(eng::UI::ClickByName("Pause"), "");
  EXPECT_EQ(clicks, 1);  // before any frame ran
  w.Frame();
  EXPECT_EQ(clicks, 1);  // the pushed events are not dispatched again
  EXPECT_EQ(eng::UI::ClickByName("Pause"), "");
  EXPECT_EQ(clicks, 2);
}

TEST(UiClickByName, FailsWithAClearText) {
  struct Case {
    const char* what;
    std::function<void(World&)> build;
    const char* name;
    const char* error;  // a prefix of the failure text
  };
  // A static local can be used by the lambdas below without being captured.
  static int sink = 0;
  const Case cases[] = {
      {"absent", [](World&) {}, "Ok", "no active button 'Ok'"},
      {"inactive",
       [](World& w) {
         MakeButton("Ok", w.canvas, {0, 0}, {50, 50}, &sink)->gameObject()->SetActive(false);
       },
       "Ok", "no active button 'Ok'"},
      {"two active",
       [](World& w) {
         MakeButton("Ok", w.canvas, {0, 0}, {50, 50}, &sink);
         MakeButton("Ok", w.canvas, {100, 0}, {150, 50}, &sink);
       },
       "Ok", "2 active buttons named 'Ok'"},
      {"not interactable",
       [](World& w) {
         MakeButton("Ok", w.canvas, {0, 0}, {50, 50}, &sink)->interactable = false;
       },
       "Ok", "'Ok' is not interactable"},
      {"in a non-interactable group",
       [](World& w) {
         auto* b = MakeButton("Ok", w.canvas, {0, 0}, {50, 50}, &sink);
         b->gameObject()->AddComponent<eng::CanvasGroup>()->interactable = false;
       },
       "Ok", "'Ok' is not interactable"},
      {"covered",
       [](World& w) {
         MakeButton("Ok", w.canvas, {0, 0}, {50, 50}, &sink);
         // The popup is the later sibling and so lies on top, and its name is the one the message
         // reports.
         Box("Popup", w.canvas, {0, 0}, {500, 500});
       },
       "Ok", "'Ok' is covered by 'Popup'"},
      {"faded out",
       [](World& w) {
         auto* b = MakeButton("Ok", w.canvas, {0, 0}, {50, 50}, &sink);
         b->gameObject()->AddComponent<eng::CanvasGroup>()->alpha = 0.0f;
       },
       "Ok", "'Ok' is hidden"},
      {"scrolled out of a view it cannot scroll",
       [](World& w) {
         auto* view = Box("View", w.canvas, {0, 0}, {100, 100});
         view->AddComponent<eng::ScrollRect>();  // no content set: nothing scrolls
         // The button sits at 200 to 250 in a view only 100 high, so it can be pressed only after
         // scrolling.
         MakeButton("Ok", view, {0, 200}, {50, 250}, &sink);
       },
       "Ok", "'Ok' is scrolled out of its view"},
      {"off screen",
       [](World& w) {
         MakeButton("Ok", w.canvas, {3000, 0}, {3100, 50}, &sink);
       },
       "Ok", "'Ok' is off screen"},
      {"panel path does not match",
       [](World& w) {
         // An Ok button does exist, but under Hud. A path with a panel that is not among the
         // button's ancestors gives the same answer as a missing button.
         auto* hud = Box("Hud", w.canvas, {0, 0}, {10, 10});
         MakeButton("Ok", hud, {0, 0}, {50, 50}, &sink);
       },
       "Popup/Ok", "no active button 'Popup/Ok'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    c.build(w);
    sink = 0;
    std::string err = eng::UI::ClickByName(c.name);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix and leaves the rest of the message free.
    EXPECT_EQ(err.rfind(c.error, 0), 0u) << err;
    // A refusal must also leave the button alone; the error text by itself would not show that.
    EXPECT_EQ(sink, 0);
  }
}

TEST(UiClickByName, PanelPathPicksOneOfTwoAndSkipsNonInteractableTwins) {
  World w;
  int hud = 0, popup = 0;
  auto* hudPanel = Box("Hud", w.canvas, {0, 0}, {900, 500});
  auto* popPanel = Box("Popup", w.canvas, {1000, 0}, {1900, 500});
  auto* inner = Box("Frame", popPanel, {0, 0}, {900, 500});
  MakeButton("Ok", hudPanel, {10, 10}, {110, 110}, &hud);
  MakeButton("Ok", inner, {10, 10}, {110, 110}, &popup);
  EXPECT_EQ(eng::UI::ClickByName("Popup/Ok"), "");  // any ancestor, not only the parent
  EXPECT_EQ(eng::UI::ClickByName("Hud/Ok"), "");
  EXPECT_EQ(eng::UI::ClickByName("Canvas/Popup/Frame/Ok"), "");
  EXPECT_EQ(hud, 1);
  // Two of the three presses were for the popup: the short path that skips Frame, and the full
  // path from the canvas.
  EXPECT_EQ(popup, 2);
  // With one of the two not interactable, the plain name is no longer ambiguous.
  popPanel->AddComponent<eng::CanvasGroup>()->interactable = false;
  EXPECT_EQ(eng::UI::ClickByName("Ok"), "");
  EXPECT_EQ(hud, 2);
  EXPECT_EQ(popup, 2);
}

TEST(UiClickByName, AListenerThatHidesItsPanelEndsThePressCleanly) {
  World w;
  int next = 0;
  MakeButton("Pause", w.canvas, {100, 100}, {300, 200}, &next);  // below the panel
  auto* panel = Box("Objective", w.canvas, {0, 0}, {800, 800});
  auto* ok = MakeButton("ObjectiveOk", panel, {100, 100}, {300, 200}, &next);
  ok->onClick.Add([panel] { panel->SetActive(false); });
  // Both buttons cover the same area, and the message names the widget actually hit, which is the
  // other button and not the panel around it.
  EXPECT_EQ(eng::UI::ClickByName("Pause"), "'Pause' is covered by 'ObjectiveOk'");
  EXPECT_EQ(eng::UI::ClickByName("ObjectiveOk"), "");
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(next, 1);
  EXPECT_EQ(eng::UI::ClickByName("ObjectiveOk"), "no active button 'ObjectiveOk'");
  EXPECT_EQ(eng::UI::ClickByName("Pause"), "");
  EXPECT_EQ(next, 2);
}

TEST(UiClickByName, AListenerMayPressAnotherButtonByName) {
  World w;
  int first = 0, second = 0;
  auto* a = MakeButton("Ok", w.canvas, {0, 0}, {100, 100}, &first);
  MakeButton("Next", w.canvas, {200, 0}, {300, 100}, &second);
  // This start value tells a listener that never ran apart from a nested press that succeeded,
  // which gives an empty string.
  std::string inner = "not run";
  a->onClick.Add([&] { inner = eng::UI::ClickByName("Next"); });
  w.Tap({50, 50});  // a real tap; its listener presses Next by name in the middle of it
  EXPECT_EQ(inner, "");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(eng::Input::pointerDown(0));
  w.Tap({250, 50});  // nothing is left over from the nested press
  EXPECT_EQ(second, 2);
  EXPECT_EQ(first, 1);
}

TEST(UiClickByName, WorksOnObjectsOfALoadedScene) {
  eng::SceneManager::ClearRegistry();
  static int clicks = 0;
  // A static keeps its value when the test is repeated in one process, so it is reset here.
  clicks = 0;
  eng::SceneManager::Register(2, "MainMenu", [](eng::Scene& s) {
    auto* c = s.CreateObject("Canvas");
    c->AddComponent<eng::Canvas>();
    MakeButton("SelectMode:plaza", c, {0, 0}, {200, 100}, &clicks);
  });
  {
    // The block ends the world's life before the scene registry is cleared below.
    World w;
    eng::SceneManager::LoadScene("MainMenu");
    w.Frame();
    EXPECT_EQ(eng::UI::ClickByName("SelectMode:plaza"), "");
    EXPECT_EQ(clicks, 1);
  }
  eng::SceneManager::ClearRegistry();
}

}  // namespace
