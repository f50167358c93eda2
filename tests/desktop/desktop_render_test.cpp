// The window's pictures: the 3D pass (depth, lighting, the follow camera, the minimap), a
// playing video and the --screenshot path, read back from the GPU.
#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>

#include "app/game_app.h"
#include "desktop_test_support.h"
#include "engine/render.h"
#include "engine/video.h"
#include "platform/vehicle_kit.h"
#include "scenes/particle_effects.h"
#include "services/sky_box_handler.h"

namespace {

using desktop_test::Describe;
using desktop_test::Luma;

eng::GameObject* Box(eng::Scene& s, const char* name, glm::vec3 pos, glm::vec3 size,
                     glm::vec4 col) {
  auto* g = s.CreateObject(name);
  g->transform.SetPosition(pos);
  auto* sh = g->AddComponent<eng::Shape>();
  sh->size = size;
  sh->color = col;
  return g;
}

// A still scene with known objects: a blue box in front of a red wall that comes later in the
// tree, a white box lit from high above and behind the camera, and a green box on the camera's
// right.
void BuildProbe(eng::Scene& s) {
  auto* sun = s.CreateObject("Sun")->AddComponent<eng::Light>();
  sun->direction = {0.3f, -1.0f, 0.5f};
  auto* ground = Box(s, "Ground", {0, 0, 0}, {200, 0, 200}, {0.3f, 0.5f, 0.3f, 1});
  ground->GetComponent<eng::Shape>()->kind = eng::Shape::Kind::Plane;
  Box(s, "Near", {0, 1, -4}, {1.5f, 1.5f, 1.5f}, {0.1f, 0.2f, 0.9f, 1});
  Box(s, "Lit", {-4, 1, 0}, {2, 2, 2}, {0.9f, 0.9f, 0.9f, 1});
  Box(s, "Right", {5, 1, 0}, {1.5f, 2, 1.5f}, {0.1f, 0.8f, 0.1f, 1});
  Box(s, "Wall", {0, 3, 14}, {40, 6, 1}, {0.9f, 0.1f, 0.1f, 1});
  auto* cam = s.CreateObject("Camera");
  cam->transform.SetPosition({0, 5, -12});
  cam->transform.LookAt({0, 0, 0});
  cam->AddComponent<eng::Camera>();
}

// A plain field under the sky, and the gameplay scenes' celebration before its camera.
void BuildCelebrationProbe(eng::Scene& s) {
  s.CreateObject("Sun")->AddComponent<eng::Light>();
  auto* ground = Box(s, "Ground", {0, 0, 0}, {200, 0, 200}, {0.3f, 0.5f, 0.3f, 1});
  ground->GetComponent<eng::Shape>()->kind = eng::Shape::Kind::Plane;
  auto* cam = s.CreateObject("Camera");
  cam->transform.SetPosition({0, 3, -12});
  cam->transform.LookAt({0, 1, 0});
  cam->AddComponent<eng::Camera>()->fieldOfView = 55.0f;
  scenes::AddCelebration(s, cam, nullptr);
}

// A video playing under nothing else.
void BuildVideo(eng::Scene& s) {
  auto* v = s.CreateObject("Intro")->AddComponent<eng::VideoPlayer>();
  v->clipName = "intro";
  v->length = 20.0;
  v->playOnAwake = true;
}

// Where the renderer puts a world point: the same camera model (+Z forward, left-handed).
glm::ivec2 Project(const eng::Camera& cam, glm::vec3 p, glm::ivec2 size) {
  glm::vec3 eye = cam.transform().position();
  glm::mat4 view = glm::lookAtLH(eye, eye + cam.transform().forward(), cam.transform().up());
  glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(cam.fieldOfView),
                                         float(size.x) / float(size.y), cam.nearClip, cam.farClip);
  glm::vec4 c = proj * view * glm::vec4(p, 1.0f);
  glm::vec3 ndc = glm::vec3(c) / c.w;
  return {static_cast<int>((ndc.x + 1) * 0.5f * size.x),
          static_cast<int>((1 - ndc.y) * 0.5f * size.y)};
}

class DesktopRender : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_test::PrepareEnvironment();
    eng::SceneManager::Register(150, "RenderProbe", &BuildProbe);
    eng::SceneManager::Register(152, "VideoProbe", &BuildVideo);
    eng::SceneManager::Register(153, "CelebrationProbe", &BuildCelebrationProbe);
  }
  std::unique_ptr<desktop::Frontend> Start(const std::string& scene) {
    std::string err;
    auto f = desktop_test::Open(desktop_test::SmallWindow(scene), &err);
    EXPECT_EQ(err, "");
    if (!err.empty()) return nullptr;
    return f;
  }
};

TEST_F(DesktopRender, WithoutASceneTheWindowOpensOnTheFirstSceneOfTheGame) {
  auto f = Start("");
  ASSERT_TRUE(f);
  eng::Scene* s = eng::SceneManager::GetActiveScene();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->buildIndex(), 0);
  EXPECT_EQ(s->name(), "Consent");
}

TEST_F(DesktopRender, DepthLightingAndHandednessOfTheProbeScene) {
  auto f = Start("RenderProbe");
  ASSERT_TRUE(f);
  desktop_test::Frames(*f, 2);
  desktop::Capture c = f->Grab();
  ASSERT_EQ(c.width, 780);
  ASSERT_EQ(c.height, 360);
  auto* cam = eng::Camera::Main();
  ASSERT_NE(cam, nullptr);
  glm::ivec2 size{c.width, c.height};

  // The near box hides the wall drawn after it.
  glm::ivec4 near = c.At(Project(*cam, {0, 1, -4}, size).x, Project(*cam, {0, 1, -4}, size).y);
  EXPECT_GT(near.z, near.x + 60) << "near box pixel " << Describe(near);
  // The wall shows where nothing is in front of it.
  glm::ivec2 wp = Project(*cam, {-12, 4.5f, 13.4f}, size);
  glm::ivec4 wall = c.At(wp.x, wp.y);
  EXPECT_GT(wall.x, wall.y + 50) << "wall pixel " << Describe(wall);
  // Lit from high above: the top face is much brighter than the face towards the camera.
  glm::ivec2 tp = Project(*cam, {-4, 2, 0}, size), fp = Project(*cam, {-4, 1, -1}, size);
  EXPECT_GT(Luma(c.At(tp.x, tp.y)), Luma(c.At(fp.x, fp.y)) + 60)
      << "top " << Describe(c.At(tp.x, tp.y)) << " front " << Describe(c.At(fp.x, fp.y));
  // +X is to the right of a camera looking along +Z.
  glm::ivec2 rp = Project(*cam, {5, 1, 0}, size);
  EXPECT_GT(rp.x, c.width / 2);
  glm::ivec4 right = c.At(rp.x, rp.y);
  EXPECT_GT(right.y, right.x + 60) << "right box pixel " << Describe(right);
  // The sky at the top is the camera's clear colour.
  glm::ivec4 sky = c.At(c.width / 2, 2);
  glm::ivec4 want = glm::ivec4(glm::round(cam->clearColor * 255.0f));
  EXPECT_LE(std::abs(sky.x - want.x) + std::abs(sky.y - want.y) + std::abs(sky.z - want.z), 6)
      << Describe(sky);
}

// Played, the stars and confetti show before the camera: bright confetti colours over the sky
// and the field where there were none; stopped, they fade out and the view is clear again.
TEST_F(DesktopRender, TheCelebrationDrawsConfettiAndStarsBeforeTheCamera) {
  auto f = Start("CelebrationProbe");
  ASSERT_TRUE(f);
  SkyBoxHandler* sky = SkyBoxHandler::instance.get();
  ASSERT_NE(sky, nullptr);
  // Pixels of a strong colour that neither the sky nor the field has.
  auto vivid = [](const desktop::Capture& c) {
    int n = 0;
    for (int y = 0; y < c.height; y += 2)
      for (int x = 0; x < c.width; x += 2) {
        const glm::ivec4 p = c.At(x, y);
        const int hi = std::max({p.x, p.y, p.z}), lo = std::min({p.x, p.y, p.z});
        if (hi - lo > 150 && (p.x > 200 || p.z > 220)) ++n;
      }
    return n;
  };
  desktop_test::Frames(*f, 2);
  const int before = vivid(f->Grab());
  sky->CelebrationParticles[0]->SetActive(true);
  SkyBoxHandler::PlayStarParticles(sky->StarParticlesFollowCam);
  desktop_test::Frames(*f, 45);
  const int during = vivid(f->Grab());
  EXPECT_EQ(before, 0);
  EXPECT_GT(during, 200) << "vivid pixels while the celebration plays";
  SkyBoxHandler::StopStarParticles(sky->StarParticlesFollowCam);
  desktop_test::Frames(*f, 60 * 4);
  EXPECT_EQ(vivid(f->Grab()), 0);
}

TEST_F(DesktopRender, Test3DSceneFollowsThePlayersCarAndShowsTheMinimap) {
  auto f = Start("Test3D");
  ASSERT_TRUE(f);
  eng::GameObject* mover = eng::GameObject::Find("PlayerCar");
  ASSERT_NE(mover, nullptr);
  std::vector<glm::vec3> where;
  for (int shot = 0; shot < 2; ++shot) {
    desktop_test::Frames(*f, shot == 0 ? 120 : 180);
    desktop::Capture c = f->Grab();
    auto stats = desktop_test::ColourStats(c);
    EXPECT_GT(stats.distinct, 40);
    EXPECT_GT(stats.lumaStdDev, 12.0);
    auto* cam = eng::Camera::Main();
    ASSERT_NE(cam, nullptr);
    // The back of the red body, which a camera behind and above the car sees.
    glm::vec3 body = mover->transform.TransformPoint({0.0f, 0.9f, -2.0f});
    where.push_back(body);
    glm::ivec2 p = Project(*cam, body, {c.width, c.height});
    // The followed car stays near the middle of the picture, in its red.
    EXPECT_NEAR(p.x, c.width / 2, c.width / 4);
    glm::ivec4 car = c.At(p.x, p.y);
    EXPECT_GT(car.x, car.y + 60) << "car pixel " << Describe(car) << " at shot " << shot;
    // Sky along most of the top row (the tall blocks may stand in it), ground (not sky blue)
    // at the bottom.
    glm::ivec4 sky = glm::ivec4(glm::round(cam->clearColor * 255.0f));
    int skyPixels = 0;
    for (int x = 0; x < c.width; ++x) {
      glm::ivec4 p = c.At(x, 2);
      skyPixels += std::abs(p.x - sky.x) + std::abs(p.y - sky.y) + std::abs(p.z - sky.z) <= 6;
    }
    EXPECT_GT(skyPixels, c.width * 2 / 5) << "shot " << shot;
    glm::ivec4 bottom = c.At(c.width / 2, c.height - 3);
    EXPECT_LT(bottom.z - bottom.x, 40) << Describe(bottom);
    // The minimap in the top-right corner: the white arrow of the target at its centre.
    float side = 0.3f * c.height, margin = 28.0f * c.height / 1080.0f;
    glm::ivec4 arrow =
        c.At(static_cast<int>(c.width - margin - side / 2), static_cast<int>(margin + side / 2));
    EXPECT_GT(std::min({arrow.x, arrow.y, arrow.z}), 200) << "minimap centre " << Describe(arrow);
    // Between the shots the car drives off with the camera behind it.
    if (shot == 0) mover->GetComponent<platform::CarController>()->HoldInput({1, 0, 0, 0});
  }
  EXPECT_GT(glm::length(where[1] - where[0]), 5.0f) << "the car did not move";
}

TEST_F(DesktopRender, PlayingVideoDrawsAnAnimatedTitleSequence) {
  auto f = Start("VideoProbe");
  ASSERT_TRUE(f);
  desktop_test::Frames(*f, 90);
  desktop::Capture a = f->Grab();
  desktop_test::Frames(*f, 60);
  desktop::Capture b = f->Grab();
  EXPECT_GT(desktop_test::ColourStats(a).distinct, 20);
  // It moves: a good share of the pixels changed in one second.
  size_t changed = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) +
            std::abs(int(a.rgba[i + 1]) - int(b.rgba[i + 1])) >
        30)
      ++changed;
  EXPECT_GT(changed, a.rgba.size() / 4 / 50);
  // The gold title is up while it plays, and gone once the video stops.
  auto gold = [](const desktop::Capture& c) {
    size_t n = 0;
    for (size_t i = 0; i < c.rgba.size(); i += 4)
      if (c.rgba[i] > 220 && c.rgba[i + 1] > 180 && c.rgba[i + 2] < 110) ++n;
    return n;
  };
  EXPECT_GT(gold(b), 200u);
  eng::GameObject::Find("Intro")->GetComponent<eng::VideoPlayer>()->Stop();
  EXPECT_EQ(gold(f->Grab()), 0u);
}

TEST_F(DesktopRender, ScreenshotOptionWritesAPngOfTheWindow) {
  auto o = desktop_test::SmallWindow("RenderProbe", 468, 216);
  std::string file = o.game.dataDir + "/shot.png";
  o.screenshotFile = file;
  o.screenshotAfter = 0.25f;
  ASSERT_EQ(desktop::Run(o), 0);
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr) << file;
  EXPECT_EQ(w, 468);
  EXPECT_EQ(h, 216);
  // Top-left is sky, bottom-centre is ground.
  EXPECT_GT(px[2], px[0] + 60);
  size_t bottom = ((h - 2) * w + w / 2) * 4;
  EXPECT_LT(int(px[bottom + 2]) - int(px[bottom]), 40);
  stbi_image_free(px);
}

TEST_F(DesktopRender, ScreenshotOfAMissingSceneFailsCleanly) {
  auto o = desktop_test::SmallWindow("NoSuchScene", 200, 100);
  o.screenshotFile = o.game.dataDir + "/none.png";
  EXPECT_NE(desktop::Run(o), 0);
  EXPECT_FALSE(std::filesystem::exists(o.screenshotFile));
}

}  // namespace
