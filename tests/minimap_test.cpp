// The minimap's top-down view: what it shows around its target, where, and which way up.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "platform/minimap.h"

namespace {

using Blip = platform::Minimap::Blip;

class MinimapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<eng::Engine>();
    car = Shape("Car", {0, 0.5f, 0}, {2, 1, 4});
    map = eng::GameObject::Create("Minimap")->AddComponent<platform::Minimap>();
    map->target = car;
    map->range = 50.0f;
  }
  eng::GameObject* Shape(const char* name, glm::vec3 pos, glm::vec3 size,
                         eng::Shape::Kind kind = eng::Shape::Kind::Box) {
    auto* g = eng::GameObject::Create(name);
    g->transform.SetPosition(pos);
    auto* s = g->AddComponent<eng::Shape>();
    s->kind = kind;
    s->size = size;
    return g;
  }
  std::vector<Blip> Of(Blip::Kind k) {
    std::vector<Blip> out;
    for (auto& b : map->Blips())
      if (b.kind == k) out.push_back(b);
    return out;
  }
  std::unique_ptr<eng::Engine> engine;
  eng::GameObject* car = nullptr;
  platform::Minimap* map = nullptr;
};

TEST_F(MinimapTest, ShapesSitAroundTheTargetAheadIsUp) {
  Shape("Ahead", {0, 1, 25}, {4, 2, 4});
  Shape("Right", {25, 1, 0}, {4, 2, 4});
  car->transform.SetEulerAngles({0, 0, 0});
  auto rects = Of(Blip::Kind::Rect);
  ASSERT_EQ(rects.size(), 2u);  // the target's own shape is the arrow, not a rect
  EXPECT_NEAR(rects[0].center.x, 0.0f, 1e-4);
  EXPECT_NEAR(rects[0].center.y, 0.5f, 1e-4);
  EXPECT_NEAR(rects[1].center.x, 0.5f, 1e-4);
  EXPECT_NEAR(rects[1].halfSize.x, 2.0f / 50.0f, 1e-5);
  // Turned to face +X (heading 90): what was to the right is now ahead.
  car->transform.SetEulerAngles({0, 90, 0});
  rects = Of(Blip::Kind::Rect);
  EXPECT_NEAR(rects[1].center.x, 0.0f, 1e-4);
  EXPECT_NEAR(rects[1].center.y, 0.5f, 1e-4);
  EXPECT_NEAR(rects[0].center.x, -0.5f, 1e-4);
  auto me = Of(Blip::Kind::Target);
  ASSERT_EQ(me.size(), 1u);
  EXPECT_NEAR(me[0].angle, 3.14159265f / 2, 1e-4);  // the arrow points up
  // North-up: the map stays put and the arrow turns.
  map->rotateWithTarget = false;
  rects = Of(Blip::Kind::Rect);
  EXPECT_NEAR(rects[1].center.x, 0.5f, 1e-4);
  EXPECT_NEAR(Of(Blip::Kind::Target)[0].angle, 0.0f, 1e-4);
}

TEST_F(MinimapTest, FarHiddenAndWheelShapesAreLeftOutGroundComesFirst) {
  Shape("Far", {400, 1, 0}, {4, 2, 4});
  Shape("Hidden", {5, 1, 5}, {1, 1, 1})->SetActive(false);
  Shape("Wheel", {3, 0.3f, 0}, {0.6f, 0.3f, 0.6f}, eng::Shape::Kind::Wheel);
  Shape("Tower", {-10, 10, 0}, {4, 20, 4});
  Shape("Ground", {0, 0, 0}, {500, 0, 500}, eng::Shape::Kind::Plane);
  auto blips = map->Blips();
  ASSERT_EQ(blips.size(), 3u);  // ground, tower, the target
  EXPECT_EQ(blips[0].kind, Blip::Kind::Rect);
  EXPECT_NEAR(blips[0].halfSize.x, 5.0f, 1e-4);  // the ground plane, drawn under everything
  EXPECT_EQ(blips.back().kind, Blip::Kind::Target);
}

TEST_F(MinimapTest, MarkersStayOnTheRimWhenOutOfRange) {
  auto* goal = Shape("Goal", {0, 0, 300}, {3, 1, 3}, eng::Shape::Kind::Ring);
  goal->AddComponent<platform::MinimapItem>()->color = {1, 0, 0, 1};
  auto discs = Of(Blip::Kind::Disc);
  ASSERT_EQ(discs.size(), 1u);  // the marker replaces the ring's own shape
  EXPECT_NEAR(discs[0].center.y, 0.92f, 1e-4);
  EXPECT_FLOAT_EQ(discs[0].color.x, 1.0f);
}

TEST_F(MinimapTest, ActiveNeedsAnEnabledMapWithATarget) {
  EXPECT_EQ(platform::Minimap::Active(), map);
  map->gameObject()->SetActive(false);
  EXPECT_EQ(platform::Minimap::Active(), nullptr);
  map->gameObject()->SetActive(true);
  eng::GameObject::Destroy(car);
  engine->Step(1.0f / 60.0f);
  EXPECT_EQ(platform::Minimap::Active(), nullptr);  // its target is gone
  EXPECT_TRUE(map->Blips().empty());
}

}  // namespace
