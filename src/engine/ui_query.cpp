// Widgets by name: the play scripts' `click` and `slide`, pressed through the real hit path.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_internal.h"

namespace eng {

using namespace ui_detail;

namespace {

// Null both when no engine is current and when the engine has no UISystem; the two public entry
// points report either case with the same message.
UISystem* System() {
  Engine* e = Engine::Current();
  return e ? e->System<UISystem>() : nullptr;
}

std::string Paths(const std::vector<Selectable*>& v) {
  std::string out;
  for (auto* s : v) {
    if (!out.empty()) out += ", ";
    out += s->gameObject()->Path();
  }
  return out;
}

// Scrolls every scroll view above `go` so that its centre is in view, as a player would
// before tapping it.
void BringIntoView(GameObject* go) {
  // Walks from the innermost scroll view outwards. Both rects are read again at each level,
  // because scrolling an inner view has already moved the widget.
  for (GameObject* g = go->parent(); g; g = g->parent()) {
    auto* sr = g->GetComponent<ScrollRect>();
    if (!sr || !sr->enabled() || !sr->content) continue;
    // A widget that sits under the scroll view but outside its content does not move with it, so
    // scrolling would not help.
    if (!go->IsChildOf(sr->content->gameObject())) continue;
    Rect v = NodeOf(g).World();
    Rect t = NodeOf(go).World();
    glm::vec2 c = t.center(), delta(0.0f);
    // Each axis is handled alone, and one already in view keeps a delta of 0. With a view of
    // 0..100 and a centre at 130, the delta is 50 - 130 = -80, which aims the centre at the middle
    // of the view.
    for (int i = 0; i < 2; ++i)
      if (c[i] < v.min[i] || c[i] > v.max[i]) delta[i] = v.center()[i] - c[i];
    if (delta != glm::vec2(0.0f)) sr->ScrollBy(delta);
  }
}

// Why a press at the centre of `s` would not reach it, or empty. Sets `centre`.
std::string CheckReachable(Selectable* s, std::string_view name, glm::vec2& centre) {
  GameObject* go = s->gameObject();
  if (!UnderCanvas(go)) return fmt::format("'{}' is not on a canvas", name);
  BringIntoView(go);
  // Taken only after BringIntoView, since scrolling changes the rect.
  Node n = NodeOf(go);
  Rect r = n.World();
  // Written as a negated test so that a NaN bound is refused too.
  if (!(r.max.x > r.min.x && r.max.y > r.min.y))
    return fmt::format("'{}' has no size on screen", name);
  centre = r.center();
  if (!CanvasRect().Contains(centre))
    return fmt::format("'{}' is off screen (centre at {:.0f}, {:.0f})", name, centre.x, centre.y);
  if (n.clipped && !n.clip.Contains(centre))
    return fmt::format("'{}' is scrolled out of its view", name);
  if (!n.blocks)
    return fmt::format("'{}' takes no pointer hits (its CanvasGroup lets them through)", name);
  if (n.alpha <= 0.0f) return fmt::format("'{}' is hidden (its CanvasGroup alpha is 0)", name);
  Graphic* g = UI::Raycast(centre);
  if (!g) return fmt::format("'{}' has no raycast target at its centre", name);
  // The graphic hit need not belong to the widget's own object, so the handler found from it is
  // compared, not the graphic.
  HandlerRef h = FindHandler(g->gameObject(), false);
  if (h.component != s) return fmt::format("'{}' is covered by '{}'", name, g->gameObject()->name);
  return {};
}

// The one active interactable widget of that name and kind, or why there is none.
template <class T>
std::string FindOne(std::string_view name, const char* kind, T*& out) {
  std::vector<Selectable*> found;
  for (auto* s : UI::FindSelectables(name))
    if (dynamic_cast<T*>(s)) found.push_back(s);
  if (found.empty()) return fmt::format("no active {} '{}'", kind, name);
  // Duplicate names are accepted as long as exactly one match is interactable; two or more are
  // refused with their paths. `out` is set only on success.
  std::vector<Selectable*> live;
  for (auto* s : found)
    if (s->IsInteractable()) live.push_back(s);
  if (live.empty()) return fmt::format("'{}' is not interactable", name);
  if (live.size() > 1)
    return fmt::format("{} active {}s named '{}': {}", live.size(), kind, name, Paths(live));
  out = static_cast<T*>(live.front());
  return {};
}

}  // namespace

// Disabled components are dropped but non-interactable ones are kept, which lets FindOne tell "not
// interactable" from "no active".
std::vector<Selectable*> UI::FindSelectables(std::string_view name) {
  std::vector<Selectable*> out;
  for (GameObject* go : GameObject::FindAllByPath(name, /*includeInactive=*/false))
    for (auto* s : go->GetComponents<Selectable>())
      if (s->isActiveAndEnabled()) out.push_back(s);
  return out;
}

std::string UI::ClickByName(std::string_view name) {
  UISystem* sys = System();
  if (!sys) return "no engine is running";
  // What a frame does before its pointer events: earlier events first, then layout.
  sys->DispatchPending();
  sys->RunLayout();
  Selectable* target = nullptr;
  // Asks for any Selectable, so toggles and sliders can be clicked as well, although the message
  // says "button".
  if (auto err = FindOne<Selectable>(name, "button", target); !err.empty()) return err;
  glm::vec2 centre(0.0f);
  if (auto err = CheckReachable(target, name, centre); !err.empty()) return err;
  auto& events = Engine::Current()->input().pointerEvents;
  // Down and up share one point and are dispatched before returning, so the caller sees the
  // click's effect at once.
  events.push_back({PointerEvent::Type::Down, 0, centre});
  events.push_back({PointerEvent::Type::Up, 0, centre});
  sys->DispatchPending();
  return {};
}

// The widget must be reachable as for a click, but the value is then set directly, with no pointer
// events.
std::string UI::SlideByName(std::string_view name, float value) {
  UISystem* sys = System();
  if (!sys) return "no engine is running";
  sys->DispatchPending();
  sys->RunLayout();
  Slider* slider = nullptr;
  if (auto err = FindOne<Slider>(name, "slider", slider); !err.empty()) return err;
  // The limits may be given in reverse: minValue 10 and maxValue 0 still accept 0..10.
  float lo = std::min(slider->minValue, slider->maxValue);
  float hi = std::max(slider->minValue, slider->maxValue);
  // NaN compares false against both limits, so the range test alone would let it through.
  if (!std::isfinite(value) || value < lo || value > hi)
    return fmt::format("'{}' takes {:g}..{:g}, not {:g}", name, lo, hi, value);
  glm::vec2 centre(0.0f);
  if (auto err = CheckReachable(slider, name, centre); !err.empty()) return err;
  slider->SetValue(value);
  return {};
}

}  // namespace eng
