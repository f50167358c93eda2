#pragma once
// The UI widget model on a reference canvas. A canvas is 1080 units high and as wide as the
// screen's aspect asks (2340 wide at a phone's 19.5:9); positions are in canvas units with the
// origin at the bottom left and y up. Widgets are components on objects that also carry a
// RectTransform. Drawing order is canvas sorting order, then tree order (later siblings on
// top). A pointer goes through one hit path: the topmost active graphic with raycastTarget under
// the pointer (not blocked by a CanvasGroup) is hit; the nearest handler at or above it gets the
// event, and only if it is interactable.

#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/event.h"
#include "engine/input.h"
#include "engine/instance_slot.h"
#include "engine/object.h"

namespace eng {

struct Rect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool Contains(glm::vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f, 100.0f};

  // The rectangle in canvas units, after anchors, pivot and the transform's local scale
  // (scaled about the pivot, as tweens scale widgets).
  Rect WorldRect() const;
  // Size before scaling.
  glm::vec2 RectSize() const;
  // Fills the parent (anchors 0..1, no offsets).
  void Stretch();
  // Anchors and pivot at one point of the parent (0..1), with a size and an offset from it.
  void Place(glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0, 0});
};

// Root of a widget tree. Canvases with a higher sorting order draw on top and are hit first;
// among equal orders, tree order decides. The canvas object's rect is always the whole canvas.
// A canvas inside another canvas is drawn as part of the outer one (its sorting order is not
// used).
class Canvas : public Component {
 public:
  int sortingOrder = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Alpha, interactable and raycast blocking for a whole subtree. A subtree whose combined alpha
// is 0 is hidden and takes no pointer hits.
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

class Graphic : public Component {
 public:
  glm::vec4 color{1.0f};
  bool raycastTarget = true;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  std::string sprite;  // a sprite name from content; empty draws a plain colour rectangle
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1.0f;  // 0..1, used when type is Filled
  float cornerRadius = 0.0f;
};

class Text : public Graphic {
 public:
  enum class Align { Left, Center, Right };
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 40.0f;
  Align alignment = Align::Center;
  bool bold = false;
  bool caret = false;  // a typing caret after the text (the window draws it blinking)
};

// A widget the keyboard types into (a name input). The newest one enabled takes the typing
// while it stays shown; the window sends it the text typed and Backspace, and keeps the
// game's key shortcuts from it meanwhile.
class TextEntry : public Behaviour {
 public:
  virtual void TypeText(std::string_view utf8) = 0;
  virtual void EraseLast() = 0;
  // The entry that takes the typing now, or null.
  static TextEntry* Typing();

 protected:
  void OnEnable() override;

 private:
  static inline InstanceSlot<TextEntry> typing_;
};

struct PointerEventData {
  int pointerId = 0;
  glm::vec2 position{0.0f};       // canvas units
  glm::vec2 pressPosition{0.0f};  // where the press started
  glm::vec2 delta{0.0f};          // since the last event
  float pressTime = 0.0f;         // unscaled time of the press
};

// Widgets that take pointer events implement this. Down goes to the handler under the pointer;
// Drag and Up go to the handler that got Down; Click follows Up when the pointer is still over
// the same handler. A handler that does not take drags (a button) lets a drag that moves past a
// few units go to the nearest drag-taking handler above it (the scroll view it sits in); the
// press then gives no click.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool Interactable() const { return true; }
  virtual bool TakesDrag() const { return true; }
  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  virtual void OnPointerClick(const PointerEventData&) {}
};

class Selectable : public Component, public PointerHandler {
 public:
  bool interactable = true;
  // Interactable and not inside a non-interactable CanvasGroup.
  bool IsInteractable() const;
  bool Interactable() const override { return IsInteractable(); }
};

class Button : public Selectable {
 public:
  Event<> onClick;
  std::string operation;  // the operation a layout file names for it (see ui_layout.h)
  void OnPointerClick(const PointerEventData&) override;
  bool TakesDrag() const override { return false; }
  // Runs the click as a press would (used by the hit path only).
  void Press();
  // The button Enter presses on its popup when no other has the keyboard focus.
  bool isDefault = false;
};

class Toggle : public Selectable {
 public:
  bool isOn = false;
  Event<bool> onValueChanged;
  void SetIsOn(bool on);  // notifies when it changes
  void SetIsOnWithoutNotify(bool on) { isOn = on; }
  void OnPointerClick(const PointerEventData&) override;
  bool TakesDrag() const override { return false; }
};

// The pointer sets the value along the slider's own rect, in its direction.
class Slider : public Selectable {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  Direction direction = Direction::LeftToRight;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  Event<float> onValueChanged;
  float value() const { return value_; }
  void SetValue(float v);  // clamps (and rounds when wholeNumbers); notifies when it changes;
                           // a value that is not a number is ignored
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;

 private:
  void SetFromPointer(glm::vec2 p);
  float value_ = 0.0f;
};

// A press-and-hold control (a pedal, a steer button): `onPress` when a pointer goes down on
// it, `onRelease` when that pointer lifts, leaves its rect, the widget stops being interactable
// or goes inactive. One pointer holds it at a time; it never clicks.
class HoldButton : public Selectable {
 public:
  std::string operation;  // the layout's name for it (the controls find it by name)
  Event<> onPress;
  Event<> onRelease;
  bool held() const { return held_; }
  // Lets go as a lifted pointer would (no-op when not held).
  void Release();
  bool TakesDrag() const override { return true; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

 protected:
  void Update() override;
  void OnDisable() override { Release(); }

 private:
  bool held_ = false;
  int pointer_ = 0;
};

// An on-screen steering wheel. Dragging turns it by the angle the pointer sweeps about its
// centre, up to `maxAngle` degrees either way; `value()` is that angle as -1..1 (right +). Let
// go, it springs back at `returnSpeed` degrees a second of real time towards `restValue` (0,
// unless keys or a stick turn it). A child named "Marker", when there is one, is moved round
// the rim to show the angle (the renderer draws rects, not rotations).
class SteeringWheel : public Selectable {
 public:
  float maxAngle = 180.0f;
  float returnSpeed = 540.0f;
  float restValue = 0.0f;  // -1..1, where it springs back to
  Event<float> onValueChanged;
  float value() const { return angle_ / (maxAngle > 0.0f ? maxAngle : 1.0f); }
  float angle() const { return angle_; }
  bool held() const { return held_; }
  void SetValue(float v);  // clamped to -1..1; not a number is ignored
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  void SetAngle(float a);
  float PointerAngle(glm::vec2 p) const;
  bool held_ = false;
  int pointer_ = 0;
  float angle_ = 0.0f;
  float lastPointer_ = 0.0f;
};

// A scroll view: dragging moves `content` inside the viewport (this object's rect), which
// clips drawing and hits of everything below it. The content stays within its scroll range
// (no elastic overshoot); an axis whose content fits the viewport does not scroll.
class ScrollRect : public Component, public PointerHandler {
 public:
  Ref<RectTransform> content;  // a descendant; null: nothing scrolls
  bool horizontal = false;
  bool vertical = true;
  // 0..1 per axis; x 0 is the left end, y 1 is the top.
  glm::vec2 normalizedPosition() const;
  void SetNormalizedPosition(glm::vec2 p);
  // Moves the content by a canvas-unit offset on the enabled axes, kept in range.
  void ScrollBy(glm::vec2 canvasDelta);
  void OnDrag(const PointerEventData& e) override;

  // The mouse wheel or a touchpad, in wheel notches (y + away from the player, x + to the
  // right; a touchpad gives fractions). A vertical view moves `wheelStep` canvas units a notch;
  // a view that only scrolls sideways takes the vertical wheel as well and moves 0.6 of its
  // width a notch, so that a paged view turns a page with one notch. Returns whether it moved.
  bool Wheel(glm::vec2 notches);
  // A wheel gesture is under way (a wheel event in the last 0.15 s of real time): a snapping
  // view waits for its end, as it waits for a drag to let go.
  bool WheelActive() const;
  // Whether the content can move by this canvas offset (some of it, on some axis).
  bool CanScroll(glm::vec2 canvasDelta) const;
  float wheelStep = 150.0f;

 private:
  float lastWheel_ = -1.0f;
};

// Marks an ad's stand-in graphic (the banner strip, the rectangle ad's frame). It never takes
// a press, and the UI places it each frame where it covers no reachable button and no panel
// holding one: a banner stays where its layout puts it or goes flush with that edge; a rectangle
// goes to the first free corner of the canvas beside the popup (bottom right, top right, bottom
// left, top left) and is left out of sight when no corner is free.
class AdSlot : public Component {
 public:
  enum class Kind { Banner, Rect };
  Kind kind = Kind::Rect;
  float margin = 20.0f;
  // Where it was put this frame (canvas units), and whether a free place was found.
  Rect placed;
  bool shown = true;
  // The layout's own place (its anchored position when first placed): tried first each frame.
  glm::vec2 home{0.0f};
  bool homeKnown = false;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Lays out the active children (those with a RectTransform) of its object each frame. Children
// are anchored at the top-left corner of this rect and keep their pivot and scale; the block of
// children is placed inside the padding by `childAlignment` (x 0 left .. 1 right, y 0 bottom ..
// 1 top).
class LayoutGroup : public Component {
 public:
  float spacing = 0.0f;
  glm::vec4 padding{0.0f};  // left, right, top, bottom
  // Horizontal / vertical groups: children fill the cross axis and share the main axis equally.
  bool controlChildSize = false;
  glm::vec2 childAlignment{0.0f, 1.0f};
  virtual void Layout(RectTransform& self) = 0;
  // The size that holds every laid-out child with padding and spacing.
  virtual glm::vec2 PreferredSize(const RectTransform& self) const = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};
class HorizontalLayoutGroup : public LayoutGroup {
 public:
  void Layout(RectTransform& self) override;
  glm::vec2 PreferredSize(const RectTransform& self) const override;
};
class VerticalLayoutGroup : public LayoutGroup {
 public:
  void Layout(RectTransform& self) override;
  glm::vec2 PreferredSize(const RectTransform& self) const override;
};
// Cells fill rows from the top left; every child is sized to `cellSize`.
class GridLayoutGroup : public LayoutGroup {
 public:
  glm::vec2 cellSize{100.0f, 100.0f};
  glm::vec2 cellSpacing{0.0f};
  int constraintCount = 0;  // columns; 0: as many as fit
  void Layout(RectTransform& self) override;
  glm::vec2 PreferredSize(const RectTransform& self) const override;
};
// Sizes the rect to its layout group's preferred size (the content of a scroll view). Runs
// before the layout groups, deepest first.
class ContentSizeFitter : public Component {
 public:
  bool fitWidth = false;
  bool fitHeight = true;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// The canvas size for the current screen, and the UI queries the front ends and scripts use.
class UI {
 public:
  static glm::vec2 CanvasSize();  // (1080 * width / height, 1080)
  // The screen (default 2340 x 1080) belongs to the device, not to one app run: it survives a
  // fresh run. Sizes below 1 pixel are ignored.
  static void SetScreenSize(int width, int height);
  static glm::ivec2 ScreenSize();
  static glm::vec2 ScreenToCanvas(glm::vec2 screenPixels);  // top-left origin pixels in

  // The topmost raycast target under a canvas point, or null.
  static Graphic* Raycast(glm::vec2 canvasPoint);
  // The handler that would take a press at that point (null if none or not interactable).
  static PointerHandler* HandlerAt(glm::vec2 canvasPoint);
  // Active buttons/toggles/sliders whose object has this name (or matches "PANEL/NAME").
  static std::vector<Selectable*> FindSelectables(std::string_view name);
  // Presses a widget by name through the hit path: exactly one active interactable widget of
  // that name whose centre is not covered by another. Returns an empty string on success, or
  // what went wrong ("no active button 'Pause'", "'Pause' is covered by 'Popup'").
  static std::string ClickByName(std::string_view name);
  // Moves slider `name` to `value` through its own setter (notifying listeners).
  static std::string SlideByName(std::string_view name, float value);
  // Every active, enabled Graphic (Image, Text) in draw order, with its clip rect (the whole
  // canvas when nothing clips) and the product of the CanvasGroup alphas above it (the
  // graphic's own colour alpha is not in it). For renderers.
  struct DrawItem {
    Component* widget;
    Rect rect;
    Rect clip;
    float alpha;
  };
  static std::vector<DrawItem> DrawList();
  // Runs the layout groups now (the UI system does it every frame).
  static void LayoutNow();

  // ---- desktop conventions: the wheel, the keyboard focus, the back and default buttons.
  // Everything presses through the same hit path as a pointer would.

  // The innermost scroll view under a canvas point that the wheel can move that way, and the
  // wheel itself (returns whether something scrolled).
  static ScrollRect* ScrollViewAt(glm::vec2 canvasPoint, glm::vec2 notches);
  static bool WheelAt(glm::vec2 canvasPoint, glm::vec2 notches);
  // Buttons and toggles a press could reach now (interactable, on screen, centre not covered),
  // in reading order: top to bottom, then left to right. One scrolled out of its view counts
  // when the view itself is reachable (focusing it scrolls it into view).
  static std::vector<Selectable*> ReachableButtons();
  // A popup is up: some button that would otherwise be pressable is covered by another panel.
  static bool PopupUp();
  // The back path of the top panel: a reachable button named Close, Back, Cancel or Resume
  // (before any ':' of the name), else one whose name starts with Back or Close, else one
  // naming Home, else Pause; the one nearest the top left among equals. Null when none.
  static Selectable* BackButton();
  // Enter's button on a popup: the focused one, else one marked default, else the rightmost
  // reachable button that is not the back button, else the back button. Null without a popup
  // (and without a focus).
  static Selectable* DefaultButton();
  // The keyboard focus (null when none, or when it is no longer reachable).
  static Selectable* Focused();
  static void SetFocused(Selectable* s);
  // Tab (+1) and Shift+Tab (-1) through the reachable buttons, wrapping; starts at the first.
  static Selectable* MoveFocus(int step);
  // The arrows: the nearest reachable button in that direction (canvas axes, y up).
  static Selectable* MoveFocusToward(glm::vec2 direction);
  // Presses a widget through the hit path (scrolling it into view first). Returns an empty
  // string or what went wrong, as ClickByName does.
  static std::string Press(Selectable* s);
  // The ad stand-ins on screen now (their placed rects).
  static std::vector<Rect> AdStandIns();
  // The rect of what the top popup shows (its frame, or the block of its titles and buttons),
  // or nothing while no popup is up. An ad stand-in never stands over it.
  static std::optional<Rect> TopPopupRect();
};

// The frame's UI work: layout before the pointer events and again before rendering, and the one
// hit path for pointer events. BeginFrame dispatches the events pushed into the engine's input
// since the last dispatch; DispatchPending does the same at once (ClickByName uses it so that a
// scripted press takes effect before it returns).
class UISystem : public EngineSystem {
 public:
  explicit UISystem(Engine& engine) : engine_(engine) {}
  void BeginFrame() override;
  void LateUpdate() override;
  void EndFrame() override;
  void DispatchPending();
  void RunLayout();

  // Kept by the widgets themselves (OnEnable / OnDisable).
  void Add(Canvas* c);
  void Remove(Canvas* c);
  void Add(LayoutGroup* g);
  void Remove(LayoutGroup* g);
  void Add(ContentSizeFitter* f);
  void Remove(ContentSizeFitter* f);
  void Add(AdSlot* a);
  void Remove(AdSlot* a);
  // Puts the ad stand-ins where they cover nothing pressable (after layout).
  void PlaceAdSlots();
  // Live top-level canvases in draw order.
  std::vector<Canvas*> OrderedCanvases() const;

 private:
  struct Press {
    Ref<Component> handler;  // got Down; Up and Click go to it
    Ref<Component> dragTarget;
    bool dragging = false;  // the drag went over to dragTarget
    bool eligibleForClick = true;
    glm::vec2 pressPosition{0.0f};
    glm::vec2 lastPosition{0.0f};
    float pressTime = 0.0f;
  };
  void Dispatch(const PointerEvent& e);

  Engine& engine_;
  size_t cursor_ = 0;  // pointer events of this frame already dispatched
  std::vector<std::pair<int, Press>> presses_;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<LayoutGroup>> groups_;
  std::vector<Ref<ContentSizeFitter>> fitters_;
  std::vector<Ref<AdSlot>> adSlots_;
  // What the last placement moved aside of the top popup to make room for an ad, and where it
  // left it (a move the game made since is the game's, and is kept).
  struct Shifted {
    Ref<RectTransform> rt;
    glm::vec2 offset{0.0f};
    glm::vec2 leftAt{0.0f};
  };
  std::vector<Shifted> shifted_;
};

}  // namespace eng
