// Triangle-mesh colliders: static ground and ramps from vertices and indices.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"

namespace {

using eng::GameObject;

class MeshColliderTest : public ::testing::Test {
 protected:
  void SetUp() override { engine = std::make_unique<eng::Engine>(); }
  void TearDown() override { engine.reset(); }

  // A square of two triangles, `half` metres to each side of the origin, facing up.
  static eng::MeshCollider* Floor(GameObject* g, float half) {
    auto* mc = g->AddComponent<eng::MeshCollider>();
    mc->vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
    mc->indices = {0, 2, 1, 0, 3, 2};
    return mc;
  }
  static GameObject* Crate(glm::vec3 pos) {
    GameObject* g = GameObject::Create("crate");
    g->transform.localPosition = pos;
    g->AddComponent<eng::BoxCollider>()->size = glm::vec3(1.0f);
    g->AddComponent<eng::Rigidbody>();
    return g;
  }
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(MeshColliderTest, ABoxRestsOnAMeshFloorThatTheObjectsScaleWidens) {
  GameObject* floor = GameObject::Create("floor");
  floor->transform.localScale = {4, 1, 4};  // the 2 m square becomes 8 m
  Floor(floor, 1.0f);
  // 3 m out: off the unscaled square, on the scaled one.
  GameObject* crate = Crate({3, 2, 0});
  engine->Advance(2.0f);
  EXPECT_NEAR(crate->transform.position().y, 0.5f, 0.05f);
}

TEST_F(MeshColliderTest, ARayFindsTheSlopeOfARamp) {
  GameObject* ramp = GameObject::Create("ramp");
  auto* mc = ramp->AddComponent<eng::MeshCollider>();
  // Rises from 0 at z = -5 to 2 at z = 5.
  mc->vertices = {{-2, 0, -5}, {2, 0, -5}, {2, 2, 5}, {-2, 2, 5}};
  mc->indices = {0, 2, 1, 0, 3, 2};
  engine->Advance(0.1f);
  eng::RaycastHit hit;
  ASSERT_TRUE(eng::Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f, &hit));
  EXPECT_NEAR(hit.point.y, 1.0f, 0.02f);
  EXPECT_EQ(hit.gameObject(), ramp);
  // Past its end there is nothing.
  EXPECT_FALSE(eng::Physics::Raycast({0, 10, 6}, {0, -1, 0}, 20.0f, &hit));
}

TEST_F(MeshColliderTest, BadTrianglesAreLeftOutAndAChangedMeshIsBuiltAgain) {
  GameObject* floor = GameObject::Create("floor");
  auto* mc = floor->AddComponent<eng::MeshCollider>();
  // Out-of-range, negative, repeated (no area) indices and a dangling pair: nothing to stand on.
  mc->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}};
  mc->indices = {0, 1, 7, -1, 0, 1, 0, 0, 1, 2, 1};
  GameObject* first = Crate({0, 1, 0});
  engine->Advance(1.0f);
  EXPECT_LT(first->transform.position().y, -1.0f);

  // The whole square now: a new crate comes to rest on it.
  GameObject::Destroy(first);
  mc->vertices.push_back({-5, 0, 5});
  mc->indices = {0, 2, 1, 0, 3, 2};
  mc->MarkChanged();
  GameObject* second = Crate({0, 1, 0});
  engine->Advance(1.5f);
  EXPECT_NEAR(second->transform.position().y, 0.5f, 0.05f);
}

}  // namespace
