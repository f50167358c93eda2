// Transforms: nested parents with rotation and scale, re-parenting, Euler angles, LookAt.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace {

using eng::GameObject;
using eng::Transform;

// Compares the distance between the points, not each component: a difference of (0.0001, 0.0001,
// 0) is about 0.00014 long and fails at the default eps. A NaN fails too, since no comparison with
// it is true.
testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  if (glm::length(a - b) <= eps) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not ("
                                     << b.x << ", " << b.y << ", " << b.z << ")";
}
// The same rotation (q and -q are one rotation).
testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b) {
  // Normalising keeps the lengths out of the result, and abs makes q and -q agree. The dot product
  // is the cosine of half the angle between the rotations, so the limit below lets through about
  // half a degree.
  float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
  if (d > 1.0f - 1e-5f) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "rotations differ (|dot| " << d << ")";
}
// Angles equal up to whole turns.
testing::AssertionResult SameAngles(const glm::vec3& a, const glm::vec3& b) {
  for (int i = 0; i < 3; ++i) {
    // For -30 against 330 the difference of 360 wraps to 0. For 359.995 against 0.001 it is
    // 359.994, and the test below takes the short way round, 0.006, which is within the limit.
    float d = std::fmod(std::abs(a[i] - b[i]), 360.0f);
    if (std::min(d, 360.0f - d) > 1e-2f)
      return testing::AssertionFailure() << "angle " << i << ": " << a[i] << " vs " << b[i];
  }
  return testing::AssertionSuccess();
}

class TransformTest : public enginetest::EngineFixture {
 protected:
  // Objects need a running engine, so each test starts with one. No test here steps a frame: the
  // values come straight from the transform calls.
  void SetUp() override {
    EngineFixture::SetUp();
    Boot();
  }
  // Position, angles (pitch, yaw, roll in degrees) and scale are all local, so with a parent they
  // are relative to it.
  static GameObject* Make(const char* name, GameObject* parent, glm::vec3 pos, glm::vec3 euler,
                          glm::vec3 scale = glm::vec3(1.0f)) {
    auto* go = GameObject::Create(name, parent);
    go->transform.localPosition = pos;
    go->transform.SetLocalEulerAngles(euler);
    go->transform.localScale = scale;
    return go;
  }
};

TEST_F(TransformTest, HeadingNinetyFacesPlusX) {
  auto* go = Make("car", nullptr, {}, {0, 90, 0});
  EXPECT_TRUE(Near(go->transform.forward(), {1, 0, 0}));
  EXPECT_TRUE(Near(go->transform.right(), {0, 0, -1}));
  EXPECT_TRUE(Near(go->transform.up(), {0, 1, 0}));
  // Replaces the heading instead of adding to it, so forward has no x part: it becomes (0, -sin
  // 30, cos 30).
  go->transform.SetLocalEulerAngles({30, 0, 0});  // a positive pitch noses down
  EXPECT_TRUE(Near(go->transform.forward(), {0, -0.5f, std::sqrt(3.0f) / 2.0f}));
}

TEST_F(TransformTest, WorldPlacementThroughNestedParents) {
  struct Case {
    const char* name;
    glm::vec3 parentPos, parentEuler, parentScale, childPos, childEuler, world, worldForward;
  };
  // A child's position is scaled, then turned, then moved by its parent. In "turned and scaled",
  // (1, 0, 0) doubles to (2, 0, 0), a heading of 90 takes it to (0, 0, -2), and the parent's
  // position gives (10, 0, -2). The two headings add up to 180, so the child faces -Z.
  const std::vector<Case> cases = {
      {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {0, 0, 1}},
      {"turned and scaled",
       {10, 0, 0},
       {0, 90, 0},
       {2, 2, 2},
       {1, 0, 0},
       {0, 90, 0},
       {10, 0, -2},
       {0, 0, -1}},
      {"pitched", {0, 5, 0}, {90, 0, 0}, {1, 1, 1}, {0, 0, 1}, {0, 0, 0}, {0, 4, 0}, {0, -1, 0}},
      {"scaled unevenly",
       {1, 1, 1},
       {0, 0, 0},
       {1, 2, 3},
       {1, 1, 1},
       {0, 0, 0},
       {2, 3, 4},
       {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* p = Make("p", nullptr, c.parentPos, c.parentEuler, c.parentScale);
    auto* ch = Make("c", p, c.childPos, c.childEuler);
    auto& t = ch->transform;
    EXPECT_TRUE(Near(t.position(), c.world));
    EXPECT_TRUE(Near(t.forward(), c.worldForward));
    // The child's own scale is 1, so what it shows in the world is exactly its parent's.
    EXPECT_TRUE(Near(t.lossyScale(), c.parentScale));
    EXPECT_TRUE(Near(p->transform.InverseTransformPoint(t.position()), c.childPos));
    // Writing the world position back gives the same local one.
    t.SetPosition(t.position() + glm::vec3(0.5f, -1.0f, 2.0f));
    EXPECT_TRUE(Near(t.position(), c.world + glm::vec3(0.5f, -1.0f, 2.0f)));
    // This sets the world rotation, so the parent's turn has to be taken out: under a heading of
    // 90 the local heading becomes -45.
    t.SetRotation(Transform::FromEuler({0, 45, 0}));
    EXPECT_TRUE(SameRotation(t.rotation(), Transform::FromEuler({0, 45, 0})));
    GameObject::Destroy(p);
  }
  // Three levels: the middle one is turned twice.
  auto* a = Make("a", nullptr, {0, 0, 0}, {0, 90, 0});
  // The heading of a takes (0, 0, 5) to (5, 0, 0). By then b faces 180 in the world, so c's offset
  // of (1, 0, 0) turns into (-1, 0, 0) and c lands at (4, 0, 0).
  auto* b = Make("b", a, {0, 0, 5}, {0, 90, 0});
  auto* c = Make("c", b, {1, 0, 0}, {0, 0, 0});
  EXPECT_TRUE(Near(b->transform.position(), {5, 0, 0}));
  EXPECT_TRUE(Near(c->transform.position(), {4, 0, 0}));
  EXPECT_TRUE(SameAngles(c->transform.eulerAngles(), {0, 180, 0}));
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPlacementWhenAsked) {
  struct Case {
    const char* name;
    glm::vec3 parentPos, parentEuler, parentScale;
  };
  for (const Case& c : {Case{"plain", {1, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                        Case{"turned and scaled", {1, 2, 3}, {0, 90, 0}, {2, 2, 2}},
                        Case{"tilted, uneven", {-4, 0, 2}, {20, -30, 10}, {2, 0.5f, 3}}}) {
    SCOPED_TRACE(c.name);
    auto* p = Make("p", nullptr, c.parentPos, c.parentEuler, c.parentScale);
    auto* kept = Make("kept", nullptr, {3, 4, 5}, {0, 30, 0}, {1.5f, 1.5f, 1.5f});
    auto* local = Make("local", nullptr, {3, 4, 5}, {0, 30, 0});
    glm::quat rot = kept->transform.rotation();
    // Keeping the world placement means working out new local values. Under "turned and scaled"
    // the offset from the parent is (2, 2, 2); undoing the turn gives (-2, 2, 2) and halving it
    // (-1, 1, 1), while the local scale drops from 1.5 to 0.75.
    kept->SetParent(p, /*worldPositionStays=*/true);
    // Here the local numbers stay and the object moves: under the same parent (3, 4, 5) ends up at
    // (11, 10, -3) in the world.
    local->SetParent(p, false);
    EXPECT_TRUE(Near(kept->transform.position(), {3, 4, 5}));
    EXPECT_TRUE(Near(kept->transform.lossyScale(), {1.5f, 1.5f, 1.5f}));
    // False only for the tilted, uneven parent. Uneven scale combined with a turn skews the child,
    // which a rotation and a scale cannot express exactly, so the rotation is not held to there.
    if (c.parentScale.x == c.parentScale.y) {
      EXPECT_TRUE(SameRotation(kept->transform.rotation(), rot));
    }
    EXPECT_TRUE(Near(local->transform.localPosition, {3, 4, 5}));
    EXPECT_TRUE(Near(local->transform.position(), p->transform.TransformPoint({3, 4, 5})));
    // And back to the root.
    kept->SetParent(nullptr, true);
    EXPECT_TRUE(Near(kept->transform.position(), {3, 4, 5}));
    // Without a parent local and world are the same, so this shows that going in and out again
    // leaves nothing behind in the scale.
    EXPECT_TRUE(Near(kept->transform.localScale, {1.5f, 1.5f, 1.5f}));
    GameObject::Destroy(p);
    GameObject::Destroy(kept);
  }
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
  // (pitch, yaw, roll) in degrees; read back in 0..360.
  const std::vector<glm::vec3> angles = {
      {0, 0, 0},     {0, 90, 0},     {0, 180, 0},    {0, 270, 0},     {30, 0, 0},
      {-30, 45, 10}, {45, 135, -60}, {0, 0, 90},     {10, -170, 175}, {60, 300, 200},
      {89, 20, 30},  {-89, 200, 10}, {89.9f, 0, 45}, {-60, -60, -60}, {5, 359.5f, 0.5f},
  };
  for (const auto& a : angles) {
    SCOPED_TRACE(testing::Message() << a.x << ", " << a.y << ", " << a.z);
    glm::quat q = Transform::FromEuler(a);
    glm::vec3 back = Transform::ToEuler(q);
    EXPECT_TRUE(SameRotation(Transform::FromEuler(back), q));
    // Comparing angles works because each pitch in the list lies strictly between -90 and 90.
    // Beyond that another set of angles describes the same rotation: a pitch of 100 can be read as
    // 80 with heading and roll turned by 180.
    EXPECT_TRUE(SameAngles(back, a));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      // The upper end is excluded: a full turn has to read as 0, and -30 reads as 330.
      EXPECT_LT(back[i], 360.0f);
    }
  }
  // Straight up or down the heading and roll blur together; the rotation still comes back.
  for (const glm::vec3& a : {glm::vec3{90, 30, 0}, glm::vec3{-90, 10, 40}, glm::vec3{90, 0, 70}}) {
    glm::quat q = Transform::FromEuler(a);
    EXPECT_TRUE(SameRotation(Transform::FromEuler(Transform::ToEuler(q)), q));
  }
}

TEST_F(TransformTest, LookAtFacesTheTarget) {
  struct Case {
    glm::vec3 from, target, up;
  };
  // The first three cases are ordinary directions. In the others the direction is parallel or
  // almost parallel to the given up, so their cross product gives little or nothing to build a
  // right axis from: in the last its length is only about 0.0001.
  for (const Case& c :
       {Case{{0, 0, 0}, {0, 0, 10}, {0, 1, 0}}, Case{{0, 0, 0}, {10, 0, 0}, {0, 1, 0}},
        Case{{1, 2, 3}, {-3, 4, 5}, {0, 1, 0}},
        Case{{0, 0, 0}, {0, 10, 0}, {0, 1, 0}},        // straight up
        Case{{0, 0, 0}, {0, -10, 0}, {0, 1, 0}},       // straight down
        Case{{0, 0, 0}, {5, 0, 0}, {1, 0, 0}},         // along the given up
        Case{{0, 0, 0}, {0, 1, 1e-4f}, {0, 1, 0}}}) {  // nearly up
    SCOPED_TRACE(testing::Message() << c.target.x << ", " << c.target.y << ", " << c.target.z);
    auto* go = Make("eye", nullptr, c.from, {0, 0, 0});
    go->transform.LookAt(c.target, c.up);
    auto& t = go->transform;
    glm::quat q = t.rotation();
    // A degenerate direction would show up here as a zero or NaN rotation.
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-4f);
    EXPECT_TRUE(Near(t.forward(), glm::normalize(c.target - c.from)));
    EXPECT_NEAR(glm::dot(t.up(), t.forward()), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(t.up()), 1.0f, 1e-4f);
    // Skipped when the view lies within about 8 degrees of the given up or its opposite, where no
    // roll counts as upright. That leaves the first three cases to be checked.
    if (std::abs(glm::dot(glm::normalize(c.up), t.forward())) < 0.99f) {
      EXPECT_GT(glm::dot(t.up(), c.up), 0.0f);  // upright where it can be
    }
    GameObject::Destroy(go);
  }
  auto* go = Make("eye", nullptr, {0, 0, 0}, {0, 0, 0});
  go->transform.LookAt({10, 0, 0});
  EXPECT_TRUE(SameAngles(go->transform.eulerAngles(), {0, 90, 0}));
  // Under a turned parent the world direction is what counts.
  auto* p = Make("p", nullptr, {5, 0, 0}, {0, 90, 0}, {2, 2, 2});
  auto* child = Make("c", p, {0, 0, 0}, {0, 0, 0});
  // The child sits at its parent's position, (5, 0, 0), so the target lies along +Z. The local
  // heading must be -90 to cancel the parent's; storing the world rotation as the local one would
  // leave the child facing +X.
  child->transform.LookAt({5, 0, 10});
  EXPECT_TRUE(Near(child->transform.forward(), {0, 0, 1}));
}

TEST_F(TransformTest, AParentScaledToNothingLeavesTheChildFinite) {
  auto* popup = Make("popup", nullptr, {1, 1, 1}, {0, 0, 0}, {0, 0, 0});
  auto* label = Make("label", popup, {2, 0, 0}, {0, 0, 0});
  label->transform.SetPosition({5, 5, 5});
  // With a parent scale of 0 every local position lands on the parent's (1, 1, 1), so (5, 5, 5)
  // cannot be reached and the local position stays as it was.
  EXPECT_TRUE(Near(label->transform.localPosition, {2, 0, 0}));
  auto* icon = Make("icon", nullptr, {3, 3, 3}, {0, 0, 0});
  // Keeping the world placement would divide by the zero scale. An infinity or NaN stored now
  // would come out once the popup has its size back, so the check waits for that.
  icon->SetParent(popup, true);
  popup->transform.localScale = glm::vec3(1.0f);  // popped in
  for (auto* go : {label, icon})
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(go->transform.position()[i]));
}

TEST_F(TransformTest, RotateEulerTurnsAboutTheLocalAxes) {
  auto* go = Make("car", nullptr, {}, {0, 90, 0});
  go->transform.RotateEuler({0, 90, 0});
  EXPECT_TRUE(Near(go->transform.forward(), {0, 0, -1}));
  // The heading is 180 here, so the car's right axis points along -X. The same turn about the
  // world's X axis would lift the nose to (0, 1, 0) instead.
  go->transform.RotateEuler({90, 0, 0});  // pitch about its own right axis: nose down
  EXPECT_TRUE(Near(go->transform.forward(), {0, -1, 0}));
}

}  // namespace
