// Rect math, widgets, layout and the one hit path of the UI.
#include "engine/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui_internal.h"

namespace eng {

namespace {

// Turns a tree of widgets into rectangles, and routes pointer events through those same
// rectangles. Each walk starts from a root Node covering the canvas, and ChildNode carries
// mapping, alpha, clip and blocking down one level at a time, so drawing and hit testing agree on
// where a widget is. UISystem keeps weak lists of canvases, groups and fitters that components
// join in OnEnable. It lays them out before it dispatches the queued events, because hits depend
// on placed rects. Canvas units come from g_screen, so a new screen size takes effect at the next
// rect query.
glm::ivec2 g_screen{2340, 1080};
// The canvas keeps this height on any screen and only its width follows the aspect ratio, so a
// 2560x1440 screen gives a 1920x1080 canvas.
constexpr float kCanvasHeight = 1080.0f;
// A press on a button that moves further than this becomes a drag of the scroll view above it.
constexpr float kDragThreshold = 10.0f;

// Null while no engine is current; callers test for it, since components can be enabled or
// disabled at such a time.
UISystem* System() {
  Engine* e = Engine::Current();
  return e ? e->System<UISystem>() : nullptr;
}

// Disjoint inputs give an empty rect, not an inverted one: 0..10 with 20..30 first yields min 20
// and max 10, then max is raised to 20.
Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{glm::max(a.min, b.min), glm::min(a.max, b.max)};
  r.max = glm::max(r.max, r.min);
  return r;
}

bool HasArea(const Rect& r) {
  return r.max.x > r.min.x && r.max.y > r.min.y;
}

}  // namespace

// ---------------------------------------------------------------- rect math

namespace ui_detail {

Rect CanvasRect() {
  return Rect{{0.0f, 0.0f}, UI::CanvasSize()};
}

// A negative scale in `a` swaps the two corners, so they are sorted again to keep min below max
// for Contains and size.
Rect Node::World() const {
  glm::vec2 p0 = b + a * local.min;
  glm::vec2 p1 = b + a * local.max;
  return Rect{glm::min(p0, p1), glm::max(p0, p1)};
}

Node RootNode() {
  Node n;
  n.local = CanvasRect();
  return n;
}

// Returns a bit mask, because one component can be several things at once, such as a Graphic that
// is also a PointerHandler.
unsigned KindOf(const Component* c) {
  // What a component is depends only on its dynamic type: classify each type once. The walk
  // over a canvas looks at every component of every widget, and a chain of dynamic_casts per
  // component made a hit test on a busy canvas cost a tenth of a millisecond. A slot holds the
  // last type seen at its hash; two type_info objects for one type only cost an extra slot.
  struct Slot {
    const std::type_info* type = nullptr;
    unsigned kind = 0;
  };
  static Slot cache[64];
  const std::type_info* t = &typeid(*c);
  // The low address bits hardly differ between aligned objects, so they are shifted out before the
  // mask picks one of 64 slots. Two types sharing a slot overwrite each other and are simply
  // classified again.
  Slot& s = cache[(reinterpret_cast<uintptr_t>(t) >> 4) & 63];
  if (s.type == t) return s.kind;
  unsigned k = 0;
  if (dynamic_cast<const RectTransform*>(c)) k |= kRect;
  if (dynamic_cast<const CanvasGroup*>(c)) k |= kGroup;
  if (dynamic_cast<const ScrollRect*>(c)) k |= kScroll;
  if (dynamic_cast<const Canvas*>(c)) k |= kCanvas;
  if (dynamic_cast<const Graphic*>(c)) k |= kGraphic;
  if (dynamic_cast<const PointerHandler*>(c)) k |= kHandler;
  s = {t, k};
  return k;
}

// Collects the first live component of each kind in one pass. Disabled ones are included, so users
// of `group` and `scroll` test enabled() themselves; `any` likewise says only that a kind is
// present.
Parts PartsOf(const GameObject* go) {
  Parts p;
  for (auto& up : go->components()) {
    Component* c = up.get();
    if (c->destroyed()) continue;
    unsigned k = KindOf(c);
    if (!k) continue;
    if ((k & kRect) && !p.rect) p.rect = static_cast<RectTransform*>(c);
    if ((k & kGroup) && !p.group) p.group = static_cast<CanvasGroup*>(c);
    if ((k & kScroll) && !p.scroll) p.scroll = static_cast<ScrollRect*>(c);
    if ((k & kCanvas) && !p.canvas) p.canvas = static_cast<Canvas*>(c);
    p.any |= k;
  }
  return p;
}

// Derives a child's node from its parent's. `local` stays in unscaled coordinates, while `a` and
// `b` hold the scale gathered so far, so World() is b + a * local. Alpha, clip and blocking start
// as copies of the parent's and are only tightened by groups here.
Node ChildNode(const Node& parent, const GameObject* go, const Parts& parts) {
  Node n = parent;
  if (parts.canvas) {
    // A canvas always covers the whole canvas, whatever its own rect says.
    n.a = glm::vec2(1.0f);
    n.b = glm::vec2(0.0f);
    n.local = CanvasRect();
  } else if (const RectTransform* rt = parts.rect) {
    // Worked on one axis: parent 0..1000, both anchors 0.5, sizeDelta 200, pivot 0.5 and
    // anchoredPosition 50 give a size of 200 and a pivot at 550, so the rect is 450..650.
    const Rect& p = parent.local;
    glm::vec2 amin = p.min + rt->anchorMin * p.size();
    glm::vec2 amax = p.min + rt->anchorMax * p.size();
    glm::vec2 size = amax - amin + rt->sizeDelta;
    glm::vec2 pivotPos = amin + (amax - amin) * rt->pivot + rt->anchoredPosition;
    n.local.min = pivotPos - rt->pivot * size;
    n.local.max = n.local.min + size;
    // Scale about the pivot: x -> pivot + s (x - pivot), then the parent's mapping.
    glm::vec2 s(go->transform.localScale.x, go->transform.localScale.y);
    // With a pivot at 100, scale 2 and an unscaled parent, b is -100 and a is 2: the point 100
    // stays at 100 and 150 moves to 200.
    n.b = parent.b + parent.a * pivotPos * (glm::vec2(1.0f) - s);
    n.a = parent.a * s;
  }
  // An object without a RectTransform fills its parent.
  if (parts.group && parts.group->enabled()) {
    // Alpha multiplies down the tree, while the two flags can only be switched off: a group lower
    // down cannot turn back on what one above it disabled.
    n.alpha *= parts.group->alpha;
    if (!parts.group->interactable) n.interactable = false;
    if (!parts.group->blocksRaycasts) n.blocks = false;
  }
  return n;
}

// Applied after the object's own node is made, so a scroll view clips what is below it but not its
// own graphic. Nested scroll views intersect, so the clip can only shrink.
Node ClipForChildren(const Node& n, const Parts& parts) {
  Node c = n;
  if (parts.scroll && parts.scroll->enabled()) {
    Rect w = n.World();
    c.clip = n.clipped ? Intersect(n.clip, w) : w;
    c.clipped = true;
  }
  return c;
}

// Computes the node of one object without walking the whole canvas: the parts are gathered
// upwards, then the nodes are built downwards, since a child's rect needs its parent's first.
Node NodeOf(const GameObject* go) {
  // The chain up to the canvas; widgets rarely nest deeper than this.
  constexpr size_t kInline = 16;
  std::pair<const GameObject*, Parts> small[kInline];
  std::vector<std::pair<const GameObject*, Parts>> big;
  size_t count = 0;
  for (const GameObject* g = go; g; g = g->parent()) {
    Parts parts = PartsOf(g);
    if (count < kInline) {
      small[count] = {g, parts};
    } else {
      // When the 17th level arrives the 16 inline entries are copied over first, so `big` then
      // holds the full chain and `at` can read from it alone.
      if (big.empty()) big.assign(small, small + kInline);
      big.emplace_back(g, parts);
    }
    ++count;
    // Nothing above a canvas can move its rect, because ChildNode resets the mapping there, so the
    // climb can end.
    if (parts.canvas) break;
  }
  auto at = [&](size_t i) -> const std::pair<const GameObject*, Parts>& {
    return big.empty() ? small[i] : big[i];
  };
  Node n = RootNode();
  for (size_t i = count; i-- > 0;) {
    n = ChildNode(n, at(i).first, at(i).second);
    // Index 0 is `go` itself. Its own scroll view must not clip it, so only its ancestors add a
    // clip.
    if (i > 0) n = ClipForChildren(n, at(i).second);
  }
  return n;
}

bool UnderCanvas(const GameObject* go) {
  // Starts at `go` itself, so an object carrying an enabled Canvas counts as under one.
  for (const GameObject* g = go; g; g = g->parent())
    if (auto* c = g->GetComponent<Canvas>(); c && c->enabled()) return true;
  return false;
}

// Climbs from the hit graphic, so a label inside a button finds the button. Without needDrag the
// nearest enabled handler is returned even if it is not interactable, which leaves that test to
// the caller and keeps a disabled button from passing its tap to a handler above. With needDrag,
// unsuitable handlers are skipped and the climb goes on.
HandlerRef FindHandler(GameObject* go, bool needDrag) {
  for (GameObject* g = go; g; g = g->parent()) {
    for (auto& up : g->components()) {
      Component* c = up.get();
      if (c->destroyed() || !c->enabled() || !(KindOf(c) & kHandler)) continue;
      auto* h = dynamic_cast<PointerHandler*>(c);
      if (!h) continue;
      if (!needDrag) return {c, h};
      if (h->TakesDrag() && h->Interactable()) return {c, h};
    }
  }
  return {};
}

// Accepts null, so the result of a Ref's get() can be passed straight in when its component may
// have been destroyed.
PointerHandler* AsHandler(Component* c) {
  return c ? dynamic_cast<PointerHandler*>(c) : nullptr;
}

namespace {

// Tests in the reverse of DrawWalk's order, so the graphic painted last wins: children before
// their parent, and later siblings and components before earlier ones. The two walks must be
// changed together.
Graphic* HitWalk(GameObject* go, const Node& parent, glm::vec2 p) {
  if (!go->activeSelf() || go->destroyed()) return nullptr;
  Parts parts = PartsOf(go);
  Node n = ChildNode(parent, go, parts);
  // A subtree faded out to nothing by its CanvasGroups is hidden: it takes no hits, so a popup
  // left active at alpha 0 does not swallow taps meant for what is visible below it.
  if (!n.blocks || n.alpha <= 0.0f) return nullptr;
  if (n.clipped && !n.clip.Contains(p)) return nullptr;  // clips only shrink below
  const auto& kids = go->children();
  if (!kids.empty()) {
    Node cn = ClipForChildren(n, parts);
    for (size_t i = kids.size(); i-- > 0;)
      if (Graphic* g = HitWalk(kids[i], cn, p)) return g;
  }
  if (!(parts.any & kGraphic)) return nullptr;
  Rect w = n.World();
  // A child may lie outside its parent's rect, so this test comes after the children were tried
  // and rejects only the object's own graphics.
  if (!HasArea(w) || !w.Contains(p)) return nullptr;
  const auto& comps = go->components();
  for (size_t i = comps.size(); i-- > 0;) {
    Component* c = comps[i].get();
    if (c->destroyed() || !c->enabled() || !(KindOf(c) & kGraphic)) continue;
    if (auto* g = static_cast<Graphic*>(c); g->raycastTarget) return g;
  }
  return nullptr;
}

// Appends items back to front, a parent before its children. Graphics at alpha 0 are still listed,
// although HitWalk ignores them.
void DrawWalk(GameObject* go, const Node& parent, const Rect& canvas,
              std::vector<UI::DrawItem>& out) {
  if (!go->activeSelf() || go->destroyed()) return;
  Parts parts = PartsOf(go);
  Node n = ChildNode(parent, go, parts);
  if (parts.any & kGraphic) {
    Rect w = n.World();
    for (auto& up : go->components()) {
      Component* c = up.get();
      if (c->destroyed() || !c->enabled() || !(KindOf(c) & kGraphic)) continue;
      // Outside any scroll view the whole canvas serves as the clip, so each item carries a usable
      // clip rect.
      out.push_back({c, w, n.clipped ? n.clip : canvas, n.alpha});
    }
  }
  if (go->children().empty()) return;
  Node cn = ClipForChildren(n, parts);
  for (GameObject* ch : go->children()) DrawWalk(ch, cn, canvas, out);
}

}  // namespace

}  // namespace ui_detail

using namespace ui_detail;

Rect RectTransform::WorldRect() const {
  return NodeOf(gameObject()).World();
}

// This is the size before scaling, the unit sizeDelta and the layout code work in; WorldRect gives
// the scaled one.
glm::vec2 RectTransform::RectSize() const {
  return NodeOf(gameObject()).local.size();
}

// With the anchors at the parent's corners and sizeDelta 0 the rect follows the parent's size. The
// pivot is left as it was, so scaling still happens about the same relative point.
void RectTransform::Stretch() {
  anchorMin = {0.0f, 0.0f};
  anchorMax = {1.0f, 1.0f};
  sizeDelta = {0.0f, 0.0f};
  anchoredPosition = {0.0f, 0.0f};
}

// Anchor and pivot share one point, so `offset` runs from that point of the parent to the same
// point of the widget. Anchor (1, 1) with offset (-20, -20) puts the top-right corner 20 units in
// from the parent's.
void RectTransform::Place(glm::vec2 anchor, glm::vec2 size, glm::vec2 offset) {
  anchorMin = anchorMax = pivot = anchor;
  sizeDelta = size;
  anchoredPosition = offset;
}

// ---------------------------------------------------------------- widgets

void Canvas::OnEnable() {
  // Being in the system's list is what gets a canvas drawn and hit. Adding twice is harmless, as
  // AddRef skips an entry already there.
  if (auto* s = System()) s->Add(this);
}
void Canvas::OnDisable() {
  if (auto* s = System()) s->Remove(this);
}
void LayoutGroup::OnEnable() {
  if (auto* s = System()) s->Add(this);
}
void LayoutGroup::OnDisable() {
  if (auto* s = System()) s->Remove(this);
}
void ContentSizeFitter::OnEnable() {
  if (auto* s = System()) s->Add(this);
}
void ContentSizeFitter::OnDisable() {
  if (auto* s = System()) s->Remove(this);
}

// Climbs to the root and looks at each CanvasGroup on the way, so one enabled, non-interactable
// group anywhere above is enough to disable the widget.
bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  for (const GameObject* g = gameObject(); g; g = g->parent())
    for (auto* cg : g->GetComponents<CanvasGroup>())
      if (cg->enabled() && !cg->interactable) return false;
  return true;
}

void Button::OnPointerClick(const PointerEventData&) {
  if (IsInteractable() && isActiveAndEnabled()) Press();
}

// Fires without the interactable test, which sits in OnPointerClick. Code that presses a button
// directly must make that test itself if it matters.
void Button::Press() {
  Log::Debug("[UI] click {}", gameObject()->Path());
  onClick.Invoke();
}

void Toggle::SetIsOn(bool on) {
  // An unchanged value raises no event, and isOn is stored before the listeners run, so a listener
  // that sets the same value again does not loop.
  if (isOn == on) return;
  isOn = on;
  onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (IsInteractable() && isActiveAndEnabled()) SetIsOn(!isOn);
}

namespace {
float SliderClamp(const Slider& s, float v) {
  // std::clamp needs its low bound first, and a slider may run downwards, for instance from
  // minValue 10 to maxValue 0.
  float lo = std::min(s.minValue, s.maxValue), hi = std::max(s.minValue, s.maxValue);
  v = std::clamp(v, lo, hi);
  if (s.wholeNumbers) v = std::round(v);
  return v;
}
}  // namespace

void Slider::SetValue(float v) {
  // A NaN would get through the clamp and, never being equal to itself, would notify on each call.
  if (!std::isfinite(v)) return;
  v = SliderClamp(*this, v);
  if (v == value_) return;
  value_ = v;
  onValueChanged.Invoke(v);
}

void Slider::SetValueWithoutNotify(float v) {
  if (!std::isfinite(v)) return;
  value_ = SliderClamp(*this, v);
}

// The range keeps its sign, so reversed sliders work: from 10 to 0, a value of 7 gives -3 / -10 =
// 0.3. An empty range gives 0 instead of dividing by zero.
float Slider::normalizedValue() const {
  float range = maxValue - minValue;
  if (std::abs(range) < 1e-12f) return 0.0f;
  return std::clamp((value_ - minValue) / range, 0.0f, 1.0f);
}

void Slider::OnPointerDown(const PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

// Maps the pointer's place along the scaled rect to a value. On a RightToLeft slider from 0 to
// 100, a press a quarter of the way from the left gives t = 0.25, flipped to 0.75, so the value is
// 75.
void Slider::SetFromPointer(glm::vec2 p) {
  Rect r = NodeOf(gameObject()).World();
  glm::vec2 size = r.size();
  bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  float len = vertical ? size.y : size.x;
  if (len <= 0.0f) return;
  float t = vertical ? (p.y - r.min.y) / len : (p.x - r.min.x) / len;
  t = std::clamp(t, 0.0f, 1.0f);
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1.0f - t;
  SetValue(minValue + t * (maxValue - minValue));
}

namespace {

// Converts a canvas-unit offset into the content's anchoredPosition units.
glm::vec2 ToContentUnits(const RectTransform& content, glm::vec2 canvasDelta) {
  // anchoredPosition is measured in the parent's space, so the parent's scale is divided out and
  // the content's own is not: under a scale of 1.5, 30 canvas units become 20. A parent scaled to
  // zero gives no movement.
  const GameObject* parent = content.gameObject()->parent();
  Node pn = parent ? NodeOf(parent) : RootNode();
  glm::vec2 out(0.0f);
  for (int i = 0; i < 2; ++i) out[i] = std::abs(pn.a[i]) > 1e-12f ? canvasDelta[i] / pn.a[i] : 0.0f;
  return out;
}

}  // namespace

// On x, 0 shows the left end; on y, 1 shows the top. An axis whose content fits the viewport
// reports its default, 0 for x and 1 for y. With a viewport at 100..500 and content at -500..500,
// y is (100 + 500) / 600 = 1.
glm::vec2 ScrollRect::normalizedPosition() const {
  RectTransform* c = content.get();
  if (!c) return {0.0f, 0.0f};
  Rect v = NodeOf(gameObject()).World();
  Rect r = c->WorldRect();
  glm::vec2 range = r.size() - v.size();
  glm::vec2 out(0.0f, 1.0f);
  for (int i = 0; i < 2; ++i)
    if (range[i] > 1e-4f) out[i] = std::clamp((v.min[i] - r.min[i]) / range[i], 0.0f, 1.0f);
  return out;
}

// The inverse of normalizedPosition: it finds where the content's min must be and moves it by the
// difference. An axis with nothing to scroll stays put. The horizontal and vertical switches are
// not consulted here.
void ScrollRect::SetNormalizedPosition(glm::vec2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  Rect v = NodeOf(gameObject()).World();
  Rect r = c->WorldRect();
  glm::vec2 range = r.size() - v.size();
  glm::vec2 move(0.0f);
  for (int i = 0; i < 2; ++i) {
    if (range[i] <= 1e-4f) continue;
    float want = v.min[i] - std::clamp(p[i], 0.0f, 1.0f) * range[i];
    move[i] = want - r.min[i];
  }
  c->anchoredPosition += ToContentUnits(*c, move);
}

void ScrollRect::ScrollBy(glm::vec2 canvasDelta) {
  RectTransform* c = content.get();
  if (!c) return;
  if (!horizontal) canvasDelta.x = 0.0f;
  if (!vertical) canvasDelta.y = 0.0f;
  Rect v = NodeOf(gameObject()).World();
  Rect r = c->WorldRect();
  glm::vec2 range = r.size() - v.size();
  // The delta is cut to what the content can still travel: with v.min 100, range 600 and r.min
  // -480, a move of -50 would reach -530, is held at -500 and becomes -20.
  for (int i = 0; i < 2; ++i) {
    if (range[i] <= 1e-4f) {
      canvasDelta[i] = 0.0f;
      continue;
    }
    // Keep the content covering the viewport: min in [v.min - range, v.min].
    float newMin = std::clamp(r.min[i] + canvasDelta[i], v.min[i] - range[i], v.min[i]);
    canvasDelta[i] = newMin - r.min[i];
  }
  c->anchoredPosition += ToContentUnits(*c, canvasDelta);
}

void ScrollRect::OnDrag(const PointerEventData& e) {
  ScrollBy(e.delta);
}

// ---------------------------------------------------------------- layout

namespace {

// Inactive children are left out and so take up no space; the others close the gap at the next
// layout.
std::vector<RectTransform*> LayoutChildren(const RectTransform& self) {
  std::vector<RectTransform*> out;
  for (GameObject* ch : self.gameObject()->children()) {
    if (!ch->activeSelf() || ch->destroyed()) continue;
    if (auto* rt = ch->GetComponent<RectTransform>()) out.push_back(rt);
  }
  return out;
}

// Places a child with its rect's top-left corner at `offset` (x right, y down) from the parent
// rect's top-left corner, with `size`.
void PlaceChild(RectTransform& c, glm::vec2 offset, glm::vec2 size) {
  c.anchorMin = c.anchorMax = {0.0f, 1.0f};
  c.sizeDelta = size;
  // The pivot lies inside the rect and canvas y runs upwards: offset (10, 20), size 100x40 and a
  // centred pivot give (60, -40).
  c.anchoredPosition = {offset.x + c.pivot.x * size.x, -offset.y - (1.0f - c.pivot.y) * size.y};
}

// Padding is ordered left, right, top, bottom; the layout code takes x and z as the starting
// corner. The result can be negative when the padding exceeds the area.
glm::vec2 Inner(const LayoutGroup& g, glm::vec2 area) {
  return area - glm::vec2(g.padding.x + g.padding.y, g.padding.z + g.padding.w);
}

// Children sizes for a horizontal (axis 0) or vertical (axis 1) group.
std::vector<glm::vec2> LineSizes(const LayoutGroup& g, const std::vector<RectTransform*>& kids,
                                 glm::vec2 inner, int axis) {
  std::vector<glm::vec2> sizes;
  sizes.reserve(kids.size());
  int n = static_cast<int>(kids.size());
  for (auto* k : kids) {
    if (!g.controlChildSize) {
      // PlaceChild writes this size back as sizeDelta with both anchors together, so the next pass
      // reads the same size and the layout stays stable.
      sizes.push_back(k->RectSize());
      continue;
    }
    glm::vec2 s;
    // The gaps come off first, then the rest is shared equally: 320 wide with three children and
    // spacing 10 gives (320 - 20) / 3 = 100 each. Too little room gives 0, not a negative size.
    s[axis] = std::max(0.0f, (inner[axis] - g.spacing * static_cast<float>(n - 1)) / n);
    s[1 - axis] = std::max(0.0f, inner[1 - axis]);
    sizes.push_back(s);
  }
  return sizes;
}

void LayoutLine(LayoutGroup& g, RectTransform& self, int axis) {
  auto kids = LayoutChildren(self);
  if (kids.empty()) return;
  glm::vec2 inner = Inner(g, self.RectSize());
  auto sizes = LineSizes(g, kids, inner, axis);
  float total = g.spacing * static_cast<float>(kids.size() - 1);
  for (auto& s : sizes) total += s[axis];
  // Offsets run right (x) and down (y) from the top-left corner.
  glm::vec2 align(g.childAlignment.x, 1.0f - g.childAlignment.y);
  glm::vec2 pad(g.padding.x, g.padding.z);
  // The leftover room is split by the alignment: two 100-wide children with spacing 20 in 400
  // leave 180, so centred they start 90 past the padding. If they overflow, the leftover is
  // negative and centred children stick out on both sides.
  float cursor = pad[axis] + (inner[axis] - total) * align[axis];
  for (size_t i = 0; i < kids.size(); ++i) {
    glm::vec2 off;
    off[axis] = cursor;
    off[1 - axis] = pad[1 - axis] + (inner[1 - axis] - sizes[i][1 - axis]) * align[1 - axis];
    PlaceChild(*kids[i], off, sizes[i]);
    cursor += sizes[i][axis] + g.spacing;
  }
}

// Sizes add up along the axis, while across it the largest child counts. No children means just
// the padding, which also avoids counting -1 gaps.
glm::vec2 LinePreferred(const LayoutGroup& g, const RectTransform& self, int axis) {
  auto kids = LayoutChildren(self);
  glm::vec2 pad(g.padding.x + g.padding.y, g.padding.z + g.padding.w);
  if (kids.empty()) return pad;
  auto sizes = LineSizes(g, kids, Inner(g, self.RectSize()), axis);
  glm::vec2 out(0.0f);
  out[axis] = g.spacing * static_cast<float>(kids.size() - 1);
  for (auto& s : sizes) {
    out[axis] += s[axis];
    out[1 - axis] = std::max(out[1 - axis], s[1 - axis]);
  }
  return out + pad;
}

int GridColumns(const GridLayoutGroup& g, float innerWidth) {
  if (g.constraintCount > 0) return g.constraintCount;
  float step = g.cellSize.x + g.cellSpacing.x;
  if (step <= 0.0f) return 1;
  // One gap is added to the width because the last column needs none after it: 320 wide with cells
  // of 100 and gaps of 10 is 330 / 110 = 3. The small term keeps rounding from turning 2.99999
  // into 2, and the minimum of 1 keeps the divisions by the count valid.
  return std::max(1, static_cast<int>(std::floor((innerWidth + g.cellSpacing.x) / step + 1e-4f)));
}

glm::vec2 GridBlock(const GridLayoutGroup& g, int n, int cols) {
  if (n <= 0) return glm::vec2(0.0f);
  // A single short row is only as wide as its cells, so it is aligned by its real width. Rows
  // round up: 7 children in 3 columns make (7 + 2) / 3 = 3 rows.
  int c = std::min(cols, n);
  int rows = (n + cols - 1) / cols;
  return {c * g.cellSize.x + (c - 1) * g.cellSpacing.x,
          rows * g.cellSize.y + (rows - 1) * g.cellSpacing.y};
}

int Depth(const GameObject* go) {
  int d = 0;
  for (const GameObject* g = go->parent(); g; g = g->parent()) ++d;
  return d;
}

void Fit(ContentSizeFitter& f) {
  auto* rt = f.GetComponent<RectTransform>();
  auto* lg = f.GetComponent<LayoutGroup>();
  if (!rt || !lg || !lg->enabled()) return;
  glm::vec2 pref = lg->PreferredSize(*rt);
  const GameObject* parent = rt->gameObject()->parent();
  glm::vec2 parentSize = parent ? NodeOf(parent).local.size() : CanvasRect().size();
  if (rt->gameObject()->GetComponent<Canvas>()) return;  // a canvas is always the whole canvas
  for (int i = 0; i < 2; ++i) {
    if (!(i == 0 ? f.fitWidth : f.fitHeight)) continue;
    // Solves ChildNode's size formula for sizeDelta, as stretched anchors already contribute part
    // of the size: a preferred 300 with anchors 0 and 1 in a parent 1000 wide needs -700.
    rt->sizeDelta[i] = pref[i] - (rt->anchorMax[i] - rt->anchorMin[i]) * parentSize[i];
  }
}

}  // namespace

void HorizontalLayoutGroup::Layout(RectTransform& self) {
  LayoutLine(*this, self, 0);
}
void VerticalLayoutGroup::Layout(RectTransform& self) {
  LayoutLine(*this, self, 1);
}
glm::vec2 HorizontalLayoutGroup::PreferredSize(const RectTransform& self) const {
  return LinePreferred(*this, self, 0);
}
glm::vec2 VerticalLayoutGroup::PreferredSize(const RectTransform& self) const {
  return LinePreferred(*this, self, 1);
}

void GridLayoutGroup::Layout(RectTransform& self) {
  auto kids = LayoutChildren(self);
  if (kids.empty()) return;
  glm::vec2 inner = Inner(*this, self.RectSize());
  int cols = GridColumns(*this, inner.x);
  glm::vec2 block = GridBlock(*this, static_cast<int>(kids.size()), cols);
  glm::vec2 align(childAlignment.x, 1.0f - childAlignment.y);
  // The block is aligned as a whole, so a last row that is not full starts at the block's left
  // edge instead of being centred by itself.
  glm::vec2 start = glm::vec2(padding.x, padding.z) + (inner - block) * align;
  for (size_t i = 0; i < kids.size(); ++i) {
    // Cells fill row by row: with 3 columns, child 4 lands in column 1 of row 1.
    int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
    glm::vec2 off =
        start + glm::vec2(col * (cellSize.x + cellSpacing.x), row * (cellSize.y + cellSpacing.y));
    PlaceChild(*kids[i], off, cellSize);
  }
}

glm::vec2 GridLayoutGroup::PreferredSize(const RectTransform& self) const {
  auto kids = LayoutChildren(self);
  glm::vec2 inner = Inner(*this, self.RectSize());
  // Without a fixed constraintCount the column count comes from the present width, so the
  // preferred height depends on how wide the grid is now.
  glm::vec2 block = GridBlock(*this, static_cast<int>(kids.size()), GridColumns(*this, inner.x));
  return block + glm::vec2(padding.x + padding.y, padding.z + padding.w);
}

// ---------------------------------------------------------------- UISystem

namespace {
template <class T>
void AddRef(std::vector<Ref<T>>& v, T* p) {
  for (auto& r : v)
    if (r.get() == p) return;
  v.emplace_back(p);
}
template <class T>
void RemoveRef(std::vector<Ref<T>>& v, T* p) {
  // Entries whose object has died are dropped along the way.
  std::erase_if(v, [p](const Ref<T>& r) { return !r || r.get() == p; });
}
}  // namespace

void UISystem::Add(Canvas* c) {
  AddRef(canvases_, c);
}
void UISystem::Remove(Canvas* c) {
  RemoveRef(canvases_, c);
}
void UISystem::Add(LayoutGroup* g) {
  AddRef(groups_, g);
}
void UISystem::Remove(LayoutGroup* g) {
  RemoveRef(groups_, g);
}
void UISystem::Add(ContentSizeFitter* f) {
  AddRef(fitters_, f);
}
void UISystem::Remove(ContentSizeFitter* f) {
  RemoveRef(fitters_, f);
}

// Returns the active root canvases back to front; DrawList reads the list forwards and Raycast
// backwards. Sorting order decides first, then the place in the tree.
std::vector<Canvas*> UISystem::OrderedCanvases() const {
  struct Entry {
    Canvas* c;
    std::vector<int> key;  // scene, then sibling indices from the root: tree order
  };
  std::vector<Entry> es;
  for (auto& r : canvases_) {
    Canvas* c = r.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    bool nested = false;
    // A canvas below another enabled one is reached by the walk of the outer canvas, so listing it
    // too would draw it twice.
    for (const GameObject* g = c->gameObject()->parent(); g && !nested; g = g->parent())
      if (auto* o = g->GetComponent<Canvas>(); o && o->enabled()) nested = true;
    if (nested) continue;
    Entry e{c, {}};
    for (const GameObject* g = c->gameObject(); g; g = g->parent())
      e.key.push_back(g->GetSiblingIndex());
    int scene = 0;
    // The persistent scene gets 0 and scene i gets i + 1, so at equal sorting order persistent
    // canvases lie behind those of the loaded scenes.
    for (int i = -1; i < SceneManager::sceneCount(); ++i)
      if ((i < 0 ? SceneManager::Persistent() : SceneManager::GetSceneAt(i)) ==
          c->gameObject()->scene())
        scene = i + 1;
    e.key.push_back(scene);
    // The key was gathered from the leaf upwards with the scene last; reversed, it compares the
    // scene first, then each level from the root.
    std::reverse(e.key.begin(), e.key.end());
    es.push_back(std::move(e));
  }
  std::stable_sort(es.begin(), es.end(), [](const Entry& a, const Entry& b) {
    if (a.c->sortingOrder != b.c->sortingOrder) return a.c->sortingOrder < b.c->sortingOrder;
    return a.key < b.key;
  });
  std::vector<Canvas*> out;
  out.reserve(es.size());
  for (auto& e : es) out.push_back(e.c);
  return out;
}

// Fitters run before groups, since a group shares out the size its fitter has just set. Dead
// references go first because the loops below dereference them without a test.
void UISystem::RunLayout() {
  std::erase_if(fitters_, [](auto& r) { return !r; });
  std::erase_if(groups_, [](auto& r) { return !r; });
  if (!fitters_.empty()) {
    std::vector<std::pair<int, ContentSizeFitter*>> fs;
    for (auto& r : fitters_)
      if (r->isActiveAndEnabled()) fs.emplace_back(Depth(r->gameObject()), r.get());
    // Deepest first: an outer fitter measures its children, so the inner ones must have their
    // final size by then.
    std::stable_sort(fs.begin(), fs.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [d, f] : fs) Fit(*f);
  }
  if (!groups_.empty()) {
    std::vector<std::pair<int, LayoutGroup*>> gs;
    for (auto& r : groups_)
      if (r->isActiveAndEnabled()) gs.emplace_back(Depth(r->gameObject()), r.get());
    // Parents first: a group reads its own rect, which the group above it may have just changed.
    std::stable_sort(gs.begin(), gs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [d, g] : gs)
      if (auto* rt = g->GetComponent<RectTransform>()) g->Layout(*rt);
  }
  PlaceAdSlots();
}

void UISystem::BeginFrame() {
  // Layout comes before the events, so that taps are tested against current rects.
  RunLayout();
  DispatchPending();
}

void UISystem::LateUpdate() {
  // A second pass picks up what the frame's updates changed.
  RunLayout();
}

void UISystem::EndFrame() {
  // The engine clears the frame's pointer events right after; events pushed after this point
  // belong to the next frame.
  DispatchPending();
  cursor_ = 0;
}

void UISystem::DispatchPending() {
  auto& events = engine_.input().pointerEvents;
  // The list may have become shorter since the last call, so the cursor is brought back within it.
  if (cursor_ > events.size()) cursor_ = events.size();
  while (cursor_ < events.size()) {
    PointerEvent e = events[cursor_++];  // a handler may push more events
    Dispatch(e);
  }
}

// Follows each pointer from Down to Up through a Press, which remembers the handler pressed and
// the one that would take a drag. They can differ: a button inside a scroll view takes the click
// and the scroll view the drag.
void UISystem::Dispatch(const PointerEvent& e) {
  InputState& in = engine_.input();
  in.pointerPosition[e.id] = e.position;
  auto find = [&] {
    return std::find_if(presses_.begin(), presses_.end(),
                        [&](const auto& p) { return p.first == e.id; });
  };
  // Handlers may run a nested dispatch (a click listener pressing another button by name), so a
  // press leaves the list before any handler of its end runs, and nothing holds a pointer into
  // the list across a handler call.
  auto take = [&](Press& out) {
    auto it = find();
    if (it == presses_.end()) return false;
    out = std::move(it->second);
    presses_.erase(it);
    return true;
  };
  auto data = [&](const Press& p) {
    PointerEventData d;
    d.pointerId = e.id;
    d.position = e.position;
    d.pressPosition = p.pressPosition;
    d.pressTime = p.pressTime;
    d.delta = e.position - p.lastPosition;
    return d;
  };
  // Sends OnPointerUp to the pressed handler, and to the drag target too if a drag had begun. A
  // click follows only if no drag took over and the pointer is still above the same interactable
  // handler.
  auto end = [&](Press& p, bool withClick) {
    PointerEventData d = data(p);
    Component* hc = p.handler.get();
    Component* dc = p.dragTarget.get();
    if (PointerHandler* h = AsHandler(hc)) h->OnPointerUp(d);
    if (p.dragging && dc && dc != hc)
      if (PointerHandler* dh = AsHandler(dc)) dh->OnPointerUp(d);
    // The handler may be gone after OnPointerUp: the Ref says so.
    if (!withClick || !p.eligibleForClick || !p.handler) return;
    // The hit is tested again after OnPointerUp, which may have moved or hidden widgets.
    Graphic* g = UI::Raycast(e.position);
    HandlerRef over = g ? FindHandler(g->gameObject(), false) : HandlerRef{};
    if (over.component == p.handler.get() && over.handler->Interactable())
      over.handler->OnPointerClick(d);
  };

  switch (e.type) {
    case PointerEvent::Type::Down: {
      in.pointerDown[e.id] = true;
      Press old;
      if (take(old)) end(old, false);  // a Down without an Up: the old press ends unclicked
      Press p;
      p.pressPosition = p.lastPosition = e.position;
      p.pressTime = Time::unscaledTime();
      if (Graphic* g = UI::Raycast(e.position)) {
        HandlerRef h = FindHandler(g->gameObject(), false);
        if (h.handler && h.handler->Interactable()) p.handler = h.component;
        if (p.handler && h.handler->TakesDrag()) {
          p.dragTarget = h.component;
        } else {
          // Searched from the graphic even if no handler took the press, so dragging from a
          // disabled button still scrolls the view around it.
          p.dragTarget = FindHandler(g->gameObject(), true).component;
        }
      }
      // Stored before OnPointerDown runs, so a nested dispatch from that handler already finds
      // this press.
      presses_.emplace_back(e.id, p);
      if (PointerHandler* h = AsHandler(p.handler.get())) h->OnPointerDown(data(p));
      break;
    }
    case PointerEvent::Type::Move: {
      auto it = find();
      if (it == presses_.end()) break;
      Press& p = it->second;
      PointerEventData d = data(p);
      Component* hc = p.handler.get();
      Component* dc = p.dragTarget.get();
      bool send = false;
      if (dc && dc == hc) {
        // One component takes both press and drag, like a slider: it gets each move without a
        // threshold, and the press can still end in a click.
        send = true;
      } else if (dc) {
        if (!p.dragging && glm::length(e.position - p.pressPosition) > kDragThreshold) {
          p.dragging = true;
          p.eligibleForClick = false;
          // The moves held back below the threshold are made up for: from 100 to 106 nothing is
          // sent, then at 112 the first delta is 12, not 6.
          d.delta = e.position - p.pressPosition;  // the whole move so far
        }
        send = p.dragging;
      }
      p.lastPosition = e.position;
      if (send)
        if (PointerHandler* h = AsHandler(dc)) h->OnDrag(d);  // `p` may be gone after this
      break;
    }
    case PointerEvent::Type::Up: {
      in.pointerDown[e.id] = false;
      Press p;
      if (take(p)) end(p, true);
      break;
    }
  }
}

// ---------------------------------------------------------------- UI queries

glm::vec2 UI::CanvasSize() {
  return {kCanvasHeight * static_cast<float>(g_screen.x) / static_cast<float>(g_screen.y),
          kCanvasHeight};
}

void UI::SetScreenSize(int width, int height) {
  // A height of 0 would divide by zero in CanvasSize and ScreenToCanvas, so the last good size is
  // kept.
  if (width < 1 || height < 1) {
    Log::Warn("[UI] screen size {}x{} ignored", width, height);
    return;
  }
  g_screen = {width, height};
}

glm::ivec2 UI::ScreenSize() {
  return g_screen;
}

glm::vec2 UI::ScreenToCanvas(glm::vec2 px) {
  float k = kCanvasHeight / static_cast<float>(g_screen.y);
  // Screen pixels count down from the top and canvas units up from the bottom. At 1280x720 the
  // factor is 1.5, so pixel (100, 200) becomes (150, 780).
  return {px.x * k, (static_cast<float>(g_screen.y) - px.y) * k};
}

Graphic* UI::Raycast(glm::vec2 p) {
  UISystem* s = System();
  if (!s) return nullptr;
  auto canvases = s->OrderedCanvases();
  Node root = RootNode();
  for (size_t i = canvases.size(); i-- > 0;)
    if (Graphic* g = HitWalk(canvases[i]->gameObject(), root, p)) return g;
  return nullptr;
}

PointerHandler* UI::HandlerAt(glm::vec2 p) {
  Graphic* g = Raycast(p);
  if (!g) return nullptr;
  HandlerRef h = FindHandler(g->gameObject(), false);
  // The nearest handler decides: if it is not interactable the answer is null, and no handler
  // further up is tried.
  return h.handler && h.handler->Interactable() ? h.handler : nullptr;
}

std::vector<UI::DrawItem> UI::DrawList() {
  std::vector<DrawItem> out;
  UISystem* s = System();
  if (!s) return out;
  out.reserve(256);
  Rect canvas = CanvasRect();
  Node root = RootNode();
  for (Canvas* c : s->OrderedCanvases()) DrawWalk(c->gameObject(), root, canvas, out);
  return out;
}

void UI::LayoutNow() {
  // For code that has just changed widgets and needs their rects before the next regular pass.
  if (UISystem* s = System()) s->RunLayout();
}

// ---------------------------------------------------------------- hold button, wheel

void HoldButton::OnPointerDown(const PointerEventData& e) {
  // While one finger holds the button a second is ignored, and pointer_ makes later events count
  // only for the first.
  if (held_ || !IsInteractable()) return;
  held_ = true;
  pointer_ = e.pointerId;
  onPress.Invoke();
}

void HoldButton::OnDrag(const PointerEventData& e) {
  if (!held_ || e.pointerId != pointer_) return;
  auto* rt = GetComponent<RectTransform>();
  // A finger that slides off the pedal lets go of it, as on a phone.
  if (rt && !rt->WorldRect().Contains(e.position)) Release();
}

void HoldButton::OnPointerUp(const PointerEventData& e) {
  if (e.pointerId == pointer_) Release();
}

// Lifting, sliding off and being disabled can all end up here for one press; held_ lets only the
// first raise onRelease.
void HoldButton::Release() {
  if (!held_) return;
  held_ = false;
  onRelease.Invoke();
}

void HoldButton::Update() {
  // The widget can be disabled under a resting finger that sends no events, so this is checked
  // each update.
  if (held_ && !IsInteractable()) Release();
}

void SteeringWheel::SetValue(float v) {
  if (!std::isfinite(v)) return;
  SetAngle(std::clamp(v, -1.0f, 1.0f) * maxAngle);
}

void SteeringWheel::SetAngle(float a) {
  if (!std::isfinite(a)) return;
  const float limit = std::max(maxAngle, 0.0f);
  // The limit is raised to at least 0 above because std::clamp needs ordered bounds. The marker is
  // then placed even when the angle is unchanged, so it follows a resized wheel.
  a = std::clamp(a, -limit, limit);
  if (auto* rt = GetComponent<RectTransform>()) {
    if (GameObject* m = gameObject()->FindDeep("Marker")) {
      if (auto* mrt = m->GetComponent<RectTransform>()) {
        // Round the rim: 0 at the top, clockwise for right. The marker turns a full circle
        // over maxAngle * 2 only when maxAngle is 180; a wheel's angle is what it shows.
        const float r = std::min(rt->RectSize().x, rt->RectSize().y) * 0.38f;
        // Sine goes to x and cosine to y, so 0 degrees puts the marker at the top and 90 at (r,
        // 0), on the right.
        const float rad = a * 3.14159265f / 180.0f;
        mrt->anchoredPosition = {std::sin(rad) * r, std::cos(rad) * r};
      }
    }
  }
  if (a == angle_) return;
  angle_ = a;
  onValueChanged.Invoke(value());
}

float SteeringWheel::PointerAngle(glm::vec2 p) const {
  auto* rt = GetComponent<RectTransform>();
  glm::vec2 c = rt ? rt->WorldRect().center() : glm::vec2(0.0f);
  glm::vec2 d = p - c;
  // Clockwise from straight up, in degrees.
  return std::atan2(d.x, d.y) * 180.0f / 3.14159265f;
}

void SteeringWheel::OnPointerDown(const PointerEventData& e) {
  if (held_ || !IsInteractable()) return;
  held_ = true;
  pointer_ = e.pointerId;
  // Only the grip is noted, so grabbing the rim anywhere does not make the wheel jump; OnDrag
  // turns it by differences.
  lastPointer_ = PointerAngle(e.position);
}

void SteeringWheel::OnDrag(const PointerEventData& e) {
  if (!held_ || e.pointerId != pointer_) return;
  auto* rt = GetComponent<RectTransform>();
  // Near the hub the angle jumps about: ignore moves there.
  if (rt && glm::length(e.position - rt->WorldRect().center()) < 8.0f) return;
  float now = PointerAngle(e.position);
  // The pointer angle jumps at the bottom of the wheel: from 170 to -170 the difference is -340,
  // which the loops turn into 20. This also lets angle_ build up beyond 180 when maxAngle allows
  // it.
  float d = now - lastPointer_;
  while (d > 180.0f) d -= 360.0f;
  while (d < -180.0f) d += 360.0f;
  // Updated even when SetAngle stops at the limit, so turning back takes effect at once, without
  // first unwinding the excess.
  lastPointer_ = now;
  SetAngle(angle_ + d);
}

void SteeringWheel::OnPointerUp(const PointerEventData& e) {
  if (e.pointerId == pointer_) held_ = false;
}

void SteeringWheel::OnDisable() {
  held_ = false;
  // Goes straight to 0, whatever restValue says, as Update's gradual return needs the wheel
  // enabled. Listeners hear of it if the angle was not already 0.
  SetAngle(0.0f);
}

void SteeringWheel::Update() {
  if (held_) {
    if (!IsInteractable()) held_ = false;
    return;
  }
  const float target = std::clamp(std::isfinite(restValue) ? restValue : 0.0f, -1.0f, 1.0f) *
                       std::max(maxAngle, 0.0f);
  // Unscaled time lets the wheel return even at time scale 0.
  const float step = std::max(returnSpeed, 0.0f) * Time::unscaledDeltaTime();
  // min and max stop the last step exactly at the target, so the wheel does not swing around it:
  // with target 0 and step 6, an angle of 4 goes to 0, not -2.
  if (angle_ < target) SetAngle(std::min(target, angle_ + step));
  if (angle_ > target) SetAngle(std::max(target, angle_ - step));
}

void TextEntry::OnEnable() {
  typing_.TakeLatest(this);
}

// Checked on each call, so an entry that has been destroyed, disabled or hidden gives null.
TextEntry* TextEntry::Typing() {
  TextEntry* t = typing_.get();
  return t && t->isActiveAndEnabled() ? t : nullptr;
}

}  // namespace eng
