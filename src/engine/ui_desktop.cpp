// What a desktop player expects of every screen, on the engine's widgets: the wheel in scroll
// views, a keyboard focus, the back and default buttons of the top panel, and ad stand-ins
// that never sit over something to press. Every press still goes through the one hit path.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/ui_internal.h"

namespace eng {

using namespace ui_detail;

namespace {

UISystem* System() {
  Engine* e = Engine::Current();
  return e ? e->System<UISystem>() : nullptr;
}

constexpr float kWheelQuiet = 0.15f;  // seconds without a wheel event that end a gesture
constexpr float kPageNotch = 0.6f;    // of a sideways view's width, a notch

bool Overlaps(const Rect& a, const Rect& b, float slack = 0.5f) {
  return a.min.x < b.max.x - slack && b.min.x < a.max.x - slack && a.min.y < b.max.y - slack &&
         b.min.y < a.max.y - slack;
}

float OverlapArea(const Rect& a, const Rect& b) {
  glm::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
  glm::vec2 d = glm::max(hi - lo, glm::vec2(0.0f));
  return d.x * d.y;
}

// The canvas offset the wheel asks of a view.
glm::vec2 WheelDelta(const ScrollRect& s, glm::vec2 notches) {
  Rect v = NodeOf(s.gameObject()).World();
  glm::vec2 d(0.0f);
  if (s.vertical) d.y = -notches.y * s.wheelStep;
  if (s.horizontal) {
    float page = v.size().x * kPageNotch;
    // Wheel right (or, in a sideways-only view, wheel down) shows what lies to the right.
    float across = notches.x != 0.0f || s.vertical ? notches.x : -notches.y;
    d.x = -across * page;
  }
  return d;
}

// Why a press at the centre of `s` would not reach it now (without scrolling), or empty.
bool ReachableNow(Selectable* s, glm::vec2* centre) {
  GameObject* go = s->gameObject();
  if (!UnderCanvas(go)) return false;
  Node n = NodeOf(go);
  Rect r = n.World();
  if (!(r.max.x > r.min.x && r.max.y > r.min.y)) return false;
  glm::vec2 c = r.center();
  if (centre) *centre = c;
  if (!CanvasRect().Contains(c) || !n.blocks || n.alpha <= 0.0f) return false;
  if (n.clipped && !n.clip.Contains(c)) return false;
  Graphic* g = UI::Raycast(c);
  return g && FindHandler(g->gameObject(), false).component == s;
}

// A button scrolled out of its view, in a view that is itself in reach.
bool ReachableByScrolling(Selectable* s) {
  GameObject* go = s->gameObject();
  Node n = NodeOf(go);
  if (!n.clipped || !n.blocks || n.alpha <= 0.0f) return false;
  for (GameObject* g = go->parent(); g; g = g->parent()) {
    auto* sr = g->GetComponent<ScrollRect>();
    if (!sr || !sr->enabled() || !sr->content) continue;
    Rect v = NodeOf(g).World();
    if (!CanvasRect().Contains(v.center())) return false;
    Graphic* hit = UI::Raycast(v.center());
    return hit && (hit->gameObject() == g || hit->gameObject()->IsChildOf(g));
  }
  return false;
}

void Collect(GameObject* go, std::vector<Selectable*>& out) {
  if (!go->activeSelf()) return;
  for (auto* s : go->GetComponents<Selectable>())
    if (s->isActiveAndEnabled() && !s->TakesDrag()) out.push_back(s);
  for (GameObject* ch : go->children()) Collect(ch, out);
}

std::vector<Selectable*> AllButtons() {
  std::vector<Selectable*> out;
  UISystem* sys = System();
  if (!sys) return out;
  for (Canvas* c : sys->OrderedCanvases())
    if (c->gameObject()->activeInHierarchy()) Collect(c->gameObject(), out);
  return out;
}

// The name a layout gave a button, without its ":argument".
std::string BaseName(const Selectable* s) {
  const std::string& n = s->gameObject()->name;
  return n.substr(0, n.find(':'));
}

// 0 best .. 4 not a back button.
int BackRank(const Selectable* s) {
  std::string n = BaseName(s);
  if (n == "Close" || n == "Back" || n == "Cancel" || n == "Resume") return 0;
  if (n.rfind("Back", 0) == 0 || n.rfind("Close", 0) == 0) return 1;
  if (n.find("Home") != std::string::npos) return 2;
  if (n == "Pause") return 3;
  return 4;
}

glm::vec2 CentreOf(const Selectable* s) {
  return NodeOf(s->gameObject()).World().center();
}

Ref<Component> g_focus;

// Scrolls the views above `go` until its centre is inside each of them.
void ScrollIntoView(GameObject* go) {
  for (GameObject* g = go->parent(); g; g = g->parent()) {
    auto* sr = g->GetComponent<ScrollRect>();
    if (!sr || !sr->enabled() || !sr->content || !go->IsChildOf(sr->content->gameObject()))
      continue;
    Rect v = NodeOf(g).World();
    Rect t = NodeOf(go).World();
    glm::vec2 c = t.center(), delta(0.0f);
    // Just far enough that the whole widget shows, when it fits.
    for (int i = 0; i < 2; ++i) {
      if (t.min[i] < v.min[i]) delta[i] = std::min(v.min[i] - t.min[i], v.max[i] - c[i]);
      if (t.max[i] > v.max[i]) delta[i] = -std::min(t.max[i] - v.max[i], c[i] - v.min[i]);
    }
    if (delta != glm::vec2(0.0f)) sr->ScrollBy(delta);
  }
}

}  // namespace

// ---------------------------------------------------------------- the wheel

bool ScrollRect::CanScroll(glm::vec2 d) const {
  RectTransform* c = content.get();
  if (!c || !enabled()) return false;
  if (!horizontal) d.x = 0.0f;
  if (!vertical) d.y = 0.0f;
  Rect v = NodeOf(gameObject()).World();
  Rect r = c->WorldRect();
  glm::vec2 range = r.size() - v.size();
  for (int i = 0; i < 2; ++i) {
    if (range[i] <= 1e-4f || std::abs(d[i]) < 1e-4f) continue;
    float newMin = std::clamp(r.min[i] + d[i], v.min[i] - range[i], v.min[i]);
    if (std::abs(newMin - r.min[i]) > 1e-3f) return true;
  }
  return false;
}

bool ScrollRect::Wheel(glm::vec2 notches) {
  if (!std::isfinite(notches.x) || !std::isfinite(notches.y)) return false;
  glm::vec2 d = WheelDelta(*this, notches);
  if (!CanScroll(d)) return false;
  ScrollBy(d);
  lastWheel_ = Time::unscaledTime();
  return true;
}

bool ScrollRect::WheelActive() const {
  return lastWheel_ >= 0.0f && Time::unscaledTime() - lastWheel_ < kWheelQuiet;
}

ScrollRect* UI::ScrollViewAt(glm::vec2 p, glm::vec2 notches) {
  Graphic* g = Raycast(p);
  if (!g) return nullptr;
  for (GameObject* o = g->gameObject(); o; o = o->parent()) {
    auto* sr = o->GetComponent<ScrollRect>();
    if (sr && sr->isActiveAndEnabled() && sr->CanScroll(WheelDelta(*sr, notches))) return sr;
    if (o->GetComponent<Canvas>()) break;
  }
  return nullptr;
}

bool UI::WheelAt(glm::vec2 p, glm::vec2 notches) {
  ScrollRect* sr = ScrollViewAt(p, notches);
  return sr && sr->Wheel(notches);
}

// ---------------------------------------------------------------- focus and the top panel

std::vector<Selectable*> UI::ReachableButtons() {
  // Buttons in a scroll view take the view's place in the order, and keep their own order
  // inside it, so that scrolling (as focusing does) never reorders them.
  struct Entry {
    glm::vec2 group, own;
    const GameObject* view;
    Selectable* s;
  };
  std::vector<Entry> found;
  for (Selectable* s : AllButtons()) {
    if (!s->IsInteractable()) continue;
    glm::vec2 c(0.0f);
    if (!ReachableNow(s, &c) && !ReachableByScrolling(s)) continue;
    c = CentreOf(s);
    Entry e{c, c, nullptr, s};
    for (GameObject* g = s->gameObject()->parent(); g; g = g->parent())
      if (auto* sr = g->GetComponent<ScrollRect>(); sr && sr->enabled()) {
        Rect v = NodeOf(g).World();
        e.group = {v.min.x, v.max.y};
        e.view = g;
        break;
      }
    found.push_back(e);
  }
  auto reading = [](glm::vec2 a, glm::vec2 b) {
    if (std::abs(a.y - b.y) > 10.0f) return a.y > b.y;
    return a.x < b.x;
  };
  std::stable_sort(found.begin(), found.end(), [&](const Entry& a, const Entry& b) {
    if (a.view && a.view == b.view) return reading(a.own, b.own);
    const bool ab = reading(a.group, b.group), ba = reading(b.group, a.group);
    if (ab != ba) return ab;
    return reading(a.own, b.own);
  });
  std::vector<Selectable*> out;
  for (auto& e : found) out.push_back(e.s);
  return out;
}

bool UI::PopupUp() {
  for (Selectable* s : AllButtons()) {
    if (!s->IsInteractable()) continue;
    GameObject* go = s->gameObject();
    if (!UnderCanvas(go)) continue;
    Node n = NodeOf(go);
    Rect r = n.World();
    glm::vec2 c = r.center();
    if (!(r.max.x > r.min.x && r.max.y > r.min.y) || !CanvasRect().Contains(c)) continue;
    if (!n.blocks || n.alpha <= 0.0f || (n.clipped && !n.clip.Contains(c))) continue;
    Graphic* g = Raycast(c);
    if (!g) continue;
    Component* h = FindHandler(g->gameObject(), false).component;
    // Covered by something that is not the button itself nor a widget inside it.
    if (h != s && !(h && h->gameObject()->IsChildOf(go))) return true;
  }
  return false;
}

Selectable* UI::BackButton() {
  Selectable* best = nullptr;
  int bestRank = 4;
  float bestCorner = 0.0f;
  glm::vec2 topLeft{0.0f, CanvasSize().y};
  for (Selectable* s : ReachableButtons()) {
    int rank = BackRank(s);
    if (rank >= 4 || !dynamic_cast<Button*>(s)) continue;
    float corner = glm::length(CentreOf(s) - topLeft);
    if (!best || rank < bestRank || (rank == bestRank && corner < bestCorner)) {
      best = s;
      bestRank = rank;
      bestCorner = corner;
    }
  }
  return best;
}

Selectable* UI::DefaultButton() {
  if (Selectable* f = Focused()) return f;
  if (!PopupUp()) return nullptr;
  std::vector<Selectable*> all = ReachableButtons();
  for (Selectable* s : all)
    if (auto* b = dynamic_cast<Button*>(s); b && b->isDefault) return s;
  Selectable* back = BackButton();
  Selectable* best = nullptr;
  for (Selectable* s : all) {
    if (s == back || BackRank(s) < 4) continue;
    if (!best || CentreOf(s).x > CentreOf(best).x) best = s;
  }
  return best ? best : back;
}

Selectable* UI::Focused() {
  auto* s = dynamic_cast<Selectable*>(g_focus.get());
  if (!s) return nullptr;
  std::vector<Selectable*> all = ReachableButtons();
  if (std::find(all.begin(), all.end(), s) == all.end()) {
    g_focus = {};
    return nullptr;
  }
  return s;
}

void UI::SetFocused(Selectable* s) {
  g_focus = s ? Ref<Component>(s) : Ref<Component>();
  if (s) ScrollIntoView(s->gameObject());
}

Selectable* UI::MoveFocus(int step) {
  std::vector<Selectable*> all = ReachableButtons();
  if (all.empty()) {
    SetFocused(nullptr);
    return nullptr;
  }
  auto* cur = dynamic_cast<Selectable*>(g_focus.get());
  auto it = std::find(all.begin(), all.end(), cur);
  int n = static_cast<int>(all.size());
  int i = it == all.end() ? (step >= 0 ? 0 : n - 1)
                          : ((static_cast<int>(it - all.begin()) + step) % n + n) % n;
  SetFocused(all[i]);
  return all[i];
}

Selectable* UI::MoveFocusToward(glm::vec2 dir) {
  Selectable* cur = Focused();
  if (!cur || glm::length(dir) < 1e-6f) return MoveFocus(1);
  dir = glm::normalize(dir);
  glm::vec2 from = CentreOf(cur);
  Selectable* best = nullptr;
  float bestScore = 0.0f;
  for (Selectable* s : ReachableButtons()) {
    if (s == cur) continue;
    glm::vec2 d = CentreOf(s) - from;
    float along = glm::dot(d, dir);
    if (along <= 1.0f) continue;
    // Straight ahead beats a nearer button off to the side.
    float aside = std::abs(d.x * dir.y - d.y * dir.x);
    float score = along + 2.0f * aside;
    if (!best || score < bestScore) {
      best = s;
      bestScore = score;
    }
  }
  if (best) SetFocused(best);
  return best ? best : cur;
}

std::string UI::Press(Selectable* s) {
  if (!s) return "nothing to press";
  UISystem* sys = System();
  if (!sys) return "no engine is running";
  sys->DispatchPending();
  sys->RunLayout();
  if (!s->IsInteractable() || !s->isActiveAndEnabled())
    return "'" + s->gameObject()->name + "' is not interactable";
  ScrollIntoView(s->gameObject());
  glm::vec2 centre(0.0f);
  if (!ReachableNow(s, &centre)) return "'" + s->gameObject()->name + "' is out of reach";
  auto& events = Engine::Current()->input().pointerEvents;
  events.push_back({PointerEvent::Type::Down, 0, centre});
  events.push_back({PointerEvent::Type::Up, 0, centre});
  sys->DispatchPending();
  return {};
}

// ---------------------------------------------------------------- ad stand-ins

void AdSlot::OnEnable() {
  if (auto* s = System()) s->Add(this);
}
void AdSlot::OnDisable() {
  if (auto* s = System()) s->Remove(this);
}

void UISystem::Add(AdSlot* a) {
  if (std::find(adSlots_.begin(), adSlots_.end(), Ref<AdSlot>(a)) == adSlots_.end())
    adSlots_.push_back(Ref<AdSlot>(a));
}
void UISystem::Remove(AdSlot* a) {
  std::erase_if(adSlots_, [a](const Ref<AdSlot>& r) { return !r || r.get() == a; });
}

namespace {

bool FullScreen(const Rect& r, const Rect& canvas) {
  return r.size().x >= canvas.size().x * 0.95f && r.size().y >= canvas.size().y * 0.95f;
}

// The top popup: the screen-wide backdrop that holds the buttons in reach while it covers the
// others, and its pieces (the frame, or each title and button of a frameless one).
struct Popup {
  std::vector<RectTransform*> items;
  Rect rect;
};

void CollectPopupItems(GameObject* go, const Rect& canvas, Popup& p) {
  for (GameObject* ch : go->children()) {
    if (!ch->activeSelf()) continue;
    if (auto* rt = ch->GetComponent<RectTransform>()) {
      Rect r = NodeOf(ch).World();
      // A screen-wide child is a popup of its own (or a backdrop): it stays where it is.
      if (FullScreen(r, canvas) || !(r.size().x > 0.5f && r.size().y > 0.5f)) continue;
      if (p.items.empty()) p.rect = r;
      p.rect = {glm::min(p.rect.min, r.min), glm::max(p.rect.max, r.max)};
      p.items.push_back(rt);
    } else {
      CollectPopupItems(ch, canvas, p);
    }
  }
}

std::optional<Popup> FindTopPopup(const std::vector<Selectable*>& reach) {
  if (reach.empty()) return std::nullopt;
  const Rect canvas = CanvasRect();
  const bool covers = UI::PopupUp();
  std::vector<std::pair<GameObject*, int>> roots;
  for (Selectable* s : reach) {
    GameObject* root = nullptr;
    for (GameObject* g = s->gameObject()->parent(); g; g = g->parent()) {
      if (g->GetComponent<Canvas>()) break;
      if (!g->GetComponent<RectTransform>() || !FullScreen(NodeOf(g).World(), canvas)) continue;
      // A backdrop that takes the presses is what makes it a popup rather than a screen: one
      // that covers other buttons, or dims what lies under it (a level end hides the HUD).
      bool backdrop = false;
      for (Graphic* gr : g->GetComponents<Graphic>())
        backdrop = backdrop || (gr->raycastTarget && (covers || gr->color.w < 1.0f));
      if (backdrop) root = g;
      break;
    }
    if (!root) continue;
    auto it = std::find_if(roots.begin(), roots.end(), [&](auto& e) { return e.first == root; });
    if (it == roots.end())
      roots.emplace_back(root, 1);
    else
      ++it->second;
  }
  if (roots.empty()) return std::nullopt;
  auto top = std::max_element(roots.begin(), roots.end(),
                              [](auto& a, auto& b) { return a.second < b.second; });
  Popup p;
  CollectPopupItems(top->first, canvas, p);
  if (p.items.empty()) return std::nullopt;
  return p;
}

// How far `r` moves, along one axis, to stand clear of `ad` by `gap` and stay on `canvas`; or
// nothing when it cannot.
std::optional<glm::vec2> ShiftClear(const Rect& r, const Rect& ad, const Rect& canvas, float gap) {
  std::optional<glm::vec2> best;
  auto consider = [&](int axis, float want, float need) {
    // `want` keeps the gap, `need` just clears; the screen's edge may take some of the gap.
    const float lo = canvas.min[axis] - r.min[axis], hi = canvas.max[axis] - r.max[axis];
    float d = std::clamp(want, lo, hi);
    if (std::abs(d) + 1e-3f < std::abs(need) || (d < 0) != (need < 0)) return;
    glm::vec2 v(0.0f);
    v[axis] = d;
    if (!best || std::abs(d) < glm::length(*best)) best = v;
  };
  for (int axis = 0; axis < 2; ++axis) {
    consider(axis, ad.min[axis] - gap - r.max[axis], ad.min[axis] - r.max[axis]);
    consider(axis, ad.max[axis] + gap - r.min[axis], ad.max[axis] - r.min[axis]);
  }
  return best;
}

Rect Moved(const Rect& r, glm::vec2 d) {
  return {r.min + d, r.max + d};
}

// Moves a widget by `d` canvas units; returns the move in its own anchored units.
glm::vec2 MoveBy(RectTransform* rt, glm::vec2 d) {
  const GameObject* parent = rt->gameObject()->parent();
  Node pn = parent ? NodeOf(parent) : RootNode();
  glm::vec2 local(0.0f);
  for (int i = 0; i < 2; ++i)
    if (std::abs(pn.a[i]) > 1e-12f) local[i] = d[i] / pn.a[i];
  rt->anchoredPosition += local;
  return local;
}

}  // namespace

std::optional<Rect> UI::TopPopupRect() {
  std::optional<Popup> p = FindTopPopup(ReachableButtons());
  if (!p) return std::nullopt;
  return p->rect;
}

void UISystem::PlaceAdSlots() {
  // What the last placement moved aside goes home first: every place is judged from there.
  for (Shifted& s : shifted_)
    if (s.rt && s.rt->anchoredPosition == s.leftAt) s.rt->anchoredPosition -= s.offset;
  shifted_.clear();
  std::erase_if(adSlots_, [](const Ref<AdSlot>& r) { return !r; });
  std::vector<AdSlot*> live;
  for (auto& r : adSlots_)
    if (r->isActiveAndEnabled()) live.push_back(r.get());
  if (live.empty()) return;
  // The banners first: a popup moved aside for the rectangle keeps its buttons clear of them.
  std::stable_partition(live.begin(), live.end(),
                        [](const AdSlot* a) { return a->kind == AdSlot::Kind::Banner; });
  // A stand-in takes no presses: what it would cover stays reachable, and is what it avoids.
  for (AdSlot* a : live)
    for (Graphic* g : a->gameObject()->GetComponents<Graphic>()) g->raycastTarget = false;

  const Rect canvas = CanvasRect();
  std::vector<Rect> buttons, panels;
  std::vector<bool> inPopup;
  const std::vector<Selectable*> reach = UI::ReachableButtons();
  const std::optional<Popup> popup = FindTopPopup(reach);
  for (Selectable* s : reach) {
    Node n = NodeOf(s->gameObject());
    Rect r = n.World();
    buttons.push_back(r);
    bool moves = false;
    if (popup)
      for (RectTransform* it : popup->items)
        moves = moves || s->gameObject() == it->gameObject() ||
                s->gameObject()->IsChildOf(it->gameObject());
    inPopup.push_back(moves);
    // The largest panel holding it that is not the whole screen (a popup's frame, a side
    // bar), cut to the scroll view it sits in.
    Rect keep = r;
    for (GameObject* g = s->gameObject()->parent(); g; g = g->parent()) {
      if (g->GetComponent<Canvas>()) break;
      if (!g->GetComponent<RectTransform>()) continue;
      Node pn = NodeOf(g);
      Rect pr = pn.World();
      if (pn.clipped) pr = {glm::max(pr.min, pn.clip.min), glm::min(pr.max, pn.clip.max)};
      if (FullScreen(pr, canvas)) continue;
      keep = pr;
    }
    panels.push_back(keep);
  }
  if (popup) panels.push_back(popup->rect);

  std::vector<Rect> placedAds;
  bool popupMoved = false;
  for (AdSlot* a : live) {
    auto* rt = a->GetComponent<RectTransform>();
    if (!rt) continue;
    rt->gameObject()->transform.localScale = glm::vec3(1.0f);
    if (!a->homeKnown) {
      a->home = rt->anchoredPosition;
      a->homeKnown = true;
    }
    rt->anchoredPosition = a->home;
    Rect here = NodeOf(rt->gameObject()).World();
    glm::vec2 size = here.size();
    std::vector<Rect> places{here};
    if (a->kind == AdSlot::Kind::Banner) {
      // A strip flush with the edge it is nearer to.
      const bool top = here.center().y >= canvas.center().y;
      const float y0 = top ? canvas.max.y - size.y : canvas.min.y;
      places.push_back({{here.min.x, y0}, {here.max.x, y0 + size.y}});
    } else {
      const float m = a->margin;
      const glm::vec2 W = canvas.max;
      places.push_back({{W.x - m - size.x, m}, {W.x - m, m + size.y}});
      places.push_back({{W.x - m - size.x, W.y - m - size.y}, {W.x - m, W.y - m}});
      places.push_back({{m, m}, {m + size.x, m + size.y}});
      places.push_back({{m, W.y - m - size.y}, {m + size.x, W.y - m}});
    }
    const Rect* chosen = nullptr;
    float chosenCost = 0.0f;
    // Over the top popup it never stands: where no place is free of it, the popup moves aside
    // (the least it can, on the screen, its buttons clear of the other ads) and the ad stands
    // beside it.
    const Rect* aside = nullptr;
    glm::vec2 asideBy(0.0f);
    for (const Rect& p : places) {
      bool coversButton = false;
      for (const Rect& b : buttons) coversButton = coversButton || Overlaps(p, b);
      if (coversButton) continue;
      float cost = 0.0f;
      for (const Rect& k : panels) cost += OverlapArea(p, k);
      if (popup && !popupMoved && a->kind == AdSlot::Kind::Rect && Overlaps(p, popup->rect)) {
        std::optional<glm::vec2> d = ShiftClear(popup->rect, p, canvas, a->margin);
        bool clear = d.has_value();
        for (size_t i = 0; clear && i < buttons.size(); ++i) {
          if (!inPopup[i]) continue;
          for (const Rect& other : placedAds)
            clear = clear && !Overlaps(Moved(buttons[i], *d), other);
          clear = clear && canvas.Contains(Moved(buttons[i], *d).center());
        }
        if (clear && (!aside || glm::length(*d) < glm::length(asideBy))) {
          aside = &p;
          asideBy = *d;
        }
        continue;
      }
      if (!chosen || cost < chosenCost - 0.5f) {
        chosen = &p;
        chosenCost = cost;
      }
      if (cost <= 0.5f) break;
    }
    if (aside && (!chosen || chosenCost > 0.5f)) {
      chosen = aside;
      for (RectTransform* it : popup->items) {
        glm::vec2 local = MoveBy(it, asideBy);
        shifted_.push_back({Ref<RectTransform>(it), local, it->anchoredPosition});
      }
      popupMoved = true;
    }
    a->shown = chosen != nullptr;
    if (!chosen) {
      // Nowhere to go: out of sight rather than over a button.
      rt->gameObject()->transform.localScale = glm::vec3(0.0f, 0.0f, 1.0f);
      a->placed = {};
      continue;
    }
    glm::vec2 move = chosen->min - here.min;
    if (glm::length(move) > 1e-3f) MoveBy(rt, move);
    a->placed = *chosen;
    placedAds.push_back(*chosen);
  }
}

std::vector<Rect> UI::AdStandIns() {
  std::vector<Rect> out;
  for (Graphic* g : [] {
         std::vector<Graphic*> v;
         for (const DrawItem& d : DrawList())
           if (auto* gr = dynamic_cast<Graphic*>(d.widget)) v.push_back(gr);
         return v;
       }()) {
    for (GameObject* o = g->gameObject(); o; o = o->parent())
      if (o->GetComponent<AdSlot>()) {
        Rect r = NodeOf(g->gameObject()).World();
        if (r.size().x > 0.5f && r.size().y > 0.5f) out.push_back(r);
        break;
      }
  }
  return out;
}

}  // namespace eng
