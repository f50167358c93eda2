/*
 * Flattens the loaded scenes into a list of simple figures in map units, ready to be drawn in
 * order. Blips walks the active objects once, projects each onto the world's XZ plane relative to
 * the target, and collects shapes and markers separately. Shapes are sorted by the height of their
 * top; markers follow unsorted, and the target's own figure closes the list, so neither is covered
 * by a shape.
 */
#include "platform/minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/scene.h"

namespace platform {
namespace {

// Visits every active object of the loaded scenes, the objects living across loads first.
template <class Fn>
void VisitActive(Fn&& fn) {
  // The lambda receives itself as a parameter so that it can recurse. An inactive object ends the
  // walk for its whole subtree.
  auto visit = [&](auto&& self, eng::GameObject* g) -> void {
    if (!g->activeSelf()) return;
    fn(g);
    for (auto* ch : g->children()) self(self, ch);
  };
  for (int i = -1; i < eng::SceneManager::sceneCount(); ++i) {
    eng::Scene* s = i < 0 ? eng::SceneManager::Persistent() : eng::SceneManager::GetSceneAt(i);
    if (!s) continue;
    for (auto* r : s->roots()) visit(visit, r);
  }
}

// The walk starts at the object itself, so shapes on the target or on a marker count as well as
// those below them.
bool UnderItemOrTarget(const eng::GameObject* g, const eng::GameObject* target) {
  for (const eng::GameObject* p = g; p; p = p->parent()) {
    if (p == target) return true;
    if (p->GetComponent<MinimapItem>()) return true;
  }
  return false;
}

}  // namespace

Minimap* Minimap::Active() {
  Minimap* found = nullptr;
  // The walk has no early exit; once a map is found, the remaining visits return at once, so the
  // first match in visiting order wins.
  VisitActive([&](eng::GameObject* g) {
    if (found) return;
    for (auto* m : g->GetComponents<Minimap>())
      if (m->enabled() && m->target) {
        found = m;
        return;
      }
  });
  return found;
}

std::vector<Minimap::Blip> Minimap::Blips() const {
  std::vector<Blip> out;
  eng::GameObject* t = target.get();
  if (!t || range <= 0.0f) return out;
  const glm::vec3 centre = t->transform.position();
  // Map axes in world XZ: `right` to the map's +x, `ahead` to its +y.
  glm::vec2 ahead{0.0f, 1.0f}, right{1.0f, 0.0f};
  if (rotateWithTarget) {
    glm::vec3 f = t->transform.forward();
    glm::vec2 f2{f.x, f.z};
    // A target pointing almost straight up or down has no usable heading in XZ, and normalising a
    // zero vector would give NaN; the map then keeps world +z up.
    if (glm::length(f2) > 1e-4f) {
      ahead = glm::normalize(f2);
      // `ahead` turned a quarter clockwise: (0, 1) gives (1, 0).
      right = {ahead.y, -ahead.x};
    }
  }
  auto toMap = [&](glm::vec3 world) {
    glm::vec2 rel{world.x - centre.x, world.z - centre.z};
    return glm::vec2(glm::dot(rel, right), glm::dot(rel, ahead)) / range;
  };
  auto dirAngle = [&](glm::vec3 worldDir) {
    glm::vec2 d{worldDir.x, worldDir.z};
    return std::atan2(glm::dot(d, ahead), glm::dot(d, right));
  };

  std::vector<Blip> items;
  VisitActive([&](eng::GameObject* g) {
    if (auto* item = g->GetComponent<MinimapItem>(); item && item->enabled()) {
      eng::GameObject* at = item->target ? item->target.get() : g;
      Blip b;
      b.kind = Blip::Kind::Disc;
      b.center = toMap(at->transform.position());
      // Markers beyond the edge stay on the rim, so the player sees which way to go.
      float len = glm::length(b.center);
      // With range 60, a marker 120 m ahead lands at (0, 2) and is scaled by 0.46 to (0, 0.92).
      if (len > 0.92f) b.center *= 0.92f / len;
      b.halfSize = glm::vec2(std::max(item->radius / range, 0.035f));
      b.color = item->color;
      b.height = 1e6f;
      items.push_back(b);
    }
    if (UnderItemOrTarget(g, t)) return;
    for (auto* s : g->GetComponents<eng::Shape>()) {
      if (!s->enabled() || !s->visible || s->kind == eng::Shape::Kind::Wheel) continue;
      const glm::vec3 scale = g->transform.lossyScale();
      const glm::vec3 size = s->size * glm::abs(scale);
      const glm::vec3 pos = g->transform.position();
      Blip b;
      b.center = toMap(pos);
      b.color = s->color;
      if (s->kind == eng::Shape::Kind::Box || s->kind == eng::Shape::Kind::Plane) {
        b.kind = Blip::Kind::Rect;
        b.halfSize = glm::vec2(size.x, size.z) * 0.5f / range;
        b.angle = dirAngle(g->transform.right());
        b.height = s->kind == eng::Shape::Kind::Plane ? pos.y : pos.y + size.y * 0.5f;
      } else {
        b.kind = Blip::Kind::Disc;
        b.halfSize = glm::vec2(size.x * 0.5f / range);
        b.height = pos.y + size.y * 0.5f;
      }
      // Far outside the map: leave it out (a ground plane bigger than the map still counts).
      float reach = std::max(b.halfSize.x, b.halfSize.y) * 1.5f;
      if (std::abs(b.center.x) - reach > 1.5f || std::abs(b.center.y) - reach > 1.5f) continue;
      out.push_back(b);
    }
  });
  // A stable sort keeps shapes of equal height in visiting order, so they don't swap places
  // between frames.
  std::stable_sort(out.begin(), out.end(),
                   [](const Blip& a, const Blip& b) { return a.height < b.height; });
  out.insert(out.end(), items.begin(), items.end());
  Blip me;
  me.kind = Blip::Kind::Target;
  me.halfSize = glm::vec2(0.07f);
  me.angle = dirAngle(t->transform.forward());
  me.color = {1.0f, 1.0f, 1.0f, 1.0f};
  out.push_back(me);
  return out;
}

}  // namespace platform
