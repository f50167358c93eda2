// The window's pictures: the 3D pass (depth, lighting, the follow camera, the minimap), a
// playing video and the --screenshot path, read back from the GPU.
#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/desktop/sprite_textures.h"
#include "app/game_app.h"
#include "desktop_test_support.h"
#include "engine/model.h"
#include "engine/render.h"
#include "engine/video.h"
#include "driving/game_manager.h"
#include "platform/vehicle_kit.h"
#include "../support/temp_dir.h"
#include "state/selection.h"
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

// A pixel of the sky: blue, each channel between the horizon's (the clear colour) and the
// zenith's (a deeper blue by default), give or take the sun's glow.
bool SkyLike(glm::ivec4 p, const eng::Camera& cam) {
  const glm::vec3 h = glm::vec3(cam.clearColor) * 255.0f;
  const glm::vec3 z =
      cam.skyTop.w > 0 ? glm::vec3(cam.skyTop) * 255.0f : h * glm::vec3(0.55f, 0.72f, 1.0f);
  for (int i = 0; i < 3; ++i)
    if (p[i] < std::min(h[i], z[i]) - 10 || p[i] > std::max(h[i], z[i]) + 10) return false;
  return p.z > p.x + 40;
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
  // The sky at the top: blue, between the horizon's colour (the camera's clear colour) and the
  // deeper zenith's, deeper at the top than just above the horizon.
  glm::ivec4 sky = c.At(c.width / 2, 2);
  EXPECT_TRUE(SkyLike(sky, *cam)) << Describe(sky);
  glm::ivec4 low = c.At(c.width - 3, Project(*cam, {60, 0, 400}, size).y - 6);
  EXPECT_TRUE(SkyLike(low, *cam)) << Describe(low);
  EXPECT_LT(sky.x, low.x) << "top " << Describe(sky) << " low " << Describe(low);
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
    int skyPixels = 0;
    for (int x = 0; x < c.width; ++x) skyPixels += SkyLike(c.At(x, 2), *cam);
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

// ---- sprite pictures: icon files and the cars' pictures ----

// One big image of the lock icon on a plain canvas.
void BuildSpriteProbe(eng::Scene& s) {
  auto* canvasGo = s.CreateObject("SpriteCanvas");
  canvasGo->AddComponent<eng::RectTransform>()->Stretch();
  canvasGo->AddComponent<eng::Canvas>();
  auto* pic = s.CreateObject("Pic", canvasGo);
  pic->AddComponent<eng::RectTransform>()->Place({0.0f, 0.5f}, {480, 480}, {300, 0});
  pic->AddComponent<eng::Image>()->sprite = "lock";
}

// How far the window's pixels over the Pic image are from the icon file's opaque pixels (mean
// of the summed channel differences), and how many were compared.
std::pair<double, int> DistanceToIcon(desktop::Frontend& f, const desktop::Capture& shot,
                                      const std::string& file) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
  EXPECT_NE(px, nullptr) << file;
  if (!px) return {1e9, 0};
  auto* rt = eng::GameObject::Find("Pic")->GetComponent<eng::RectTransform>();
  const eng::Rect r = rt->WorldRect();
  double sum = 0;
  int count = 0;
  for (int j = 1; j < 12; ++j)
    for (int i = 1; i < 12; ++i) {
      const int sx = i * w / 12, sy = j * h / 12;
      const unsigned char* p = px + (static_cast<size_t>(sy) * w + sx) * 4;
      if (p[3] < 255) continue;
      glm::vec2 canvas{r.min.x + r.size().x * (sx + 0.5f) / w,
                       r.max.y - r.size().y * (sy + 0.5f) / h};
      glm::vec2 win = f.CanvasToWindow(canvas);
      glm::ivec4 got = shot.At(static_cast<int>(win.x), static_cast<int>(win.y));
      sum += std::abs(got.x - p[0]) + std::abs(got.y - p[1]) + std::abs(got.z - p[2]);
      ++count;
    }
  stbi_image_free(px);
  return {count ? sum / count : 1e9, count};
}

class DesktopSprites : public DesktopRender {
 protected:
  void SetUp() override {
    DesktopRender::SetUp();
    eng::SceneManager::Register(153, "SpriteProbe", &BuildSpriteProbe);
  }
  void TearDown() override { desktop::SpriteTextures::SetDir(""); }
};

TEST_F(DesktopSprites, AnImageWhoseSpriteNamesAFileDrawsThatPicture) {
  auto f = Start("SpriteProbe");
  ASSERT_TRUE(f);
  desktop_test::Frames(*f, 2);
  auto [dist, count] = DistanceToIcon(*f, f->Grab(), desktop::SpriteTextures::Dir() + "/lock.png");
  EXPECT_GT(count, 30);
  EXPECT_LT(dist, 40.0) << "the window does not show the lock icon's pixels";
}

TEST_F(DesktopSprites, ADamagedPictureFileIsNamedOnceAndTheStyledShapeIsDrawn) {
  test_support::TempDir dir;
  std::ofstream(dir.File("lock.png")) << "not a picture at all";
  desktop::SpriteTextures::SetDir(dir.path);
  auto f = Start("SpriteProbe");
  ASSERT_TRUE(f);
  desktop_test::Frames(*f, 2, true);
  const desktop::Capture shot = f->Grab();
  EXPECT_TRUE(eng::Log::RecentContains("sprite 'lock'"));
  EXPECT_TRUE(eng::Log::RecentContains("lock.png is not a picture"));
  // The styled lock in its place, not the shipped picture, and not an empty screen.
  auto [dist, count] =
      DistanceToIcon(*f, shot, std::string(TIGHTSPOT_CONTENT_DIR) + "/sprites/lock.png");
  EXPECT_GT(dist, 60.0);
  glm::vec2 mid = f->CanvasToWindow(
      eng::GameObject::Find("Pic")->GetComponent<eng::RectTransform>()->WorldRect().center());
  EXPECT_GT(Luma(shot.At(static_cast<int>(mid.x), static_cast<int>(mid.y + 15))), 150.0f)
      << "no lock body drawn";
  // The game goes on, and the bad file is not read again each frame.
  eng::Log::ClearRecent();
  desktop_test::Frames(*f, 5, true);
  EXPECT_FALSE(eng::Log::RecentContains("lock.png"));
  EXPECT_TRUE(f->Frame(1.0f / 60.0f, true));
}

// The swatch of a car's button in vehicle selection, as the window shows it.
struct Patch {
  int distinct = 0;
  std::vector<glm::ivec4> px;
};
Patch SwatchPatch(desktop::Frontend& f, const desktop::Capture& shot, int car) {
  Patch out;
  eng::GameObject* sw = eng::GameObject::Find("CarChangingButtons:" + std::to_string(car));
  sw = sw ? sw->FindDeep("Swatch") : nullptr;
  EXPECT_NE(sw, nullptr);
  if (!sw) return out;
  const eng::Rect r = sw->GetComponent<eng::RectTransform>()->WorldRect();
  std::vector<bool> seen(1 << 15, false);
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 24; ++i) {
      glm::vec2 win = f.CanvasToWindow(
          {r.min.x + r.size().x * (i + 0.5f) / 24, r.min.y + r.size().y * (j + 0.5f) / 16});
      glm::ivec4 p = shot.At(static_cast<int>(win.x), static_cast<int>(win.y));
      out.px.push_back(p);
      const int q = (p.x >> 3) << 10 | (p.y >> 3) << 5 | (p.z >> 3);
      if (!seen[q]) seen[q] = true, ++out.distinct;
    }
  return out;
}

TEST_F(DesktopSprites, VehicleSelectionShowsAPictureOfEachCarFromItsModel) {
  Patch withModels, without;
  {
    std::string err;
    auto f = desktop_test::Open(desktop_test::SmallWindow("VehicleSelection", 1560, 720), &err);
    ASSERT_EQ(err, "");
    desktop_test::Frames(*f, 3, true);
    withModels = SwatchPatch(*f, f->Grab(), 2);
  }
  {
    // No models: the swatch falls back to the styled car in the car's paint.
    test_support::TempDir empty;
    const std::string shipped = eng::ModelDir();
    eng::SetModelDir(empty.path);
    eng::ClearModelCache();
    std::string err;
    auto f = desktop_test::Open(desktop_test::SmallWindow("VehicleSelection", 1560, 720), &err);
    ASSERT_EQ(err, "");
    desktop_test::Frames(*f, 3, true);
    without = SwatchPatch(*f, f->Grab(), 2);
    eng::SetModelDir(shipped);
    eng::ClearModelCache();
  }
  ASSERT_EQ(withModels.px.size(), without.px.size());
  // A shaded body, glass and near-black tyres, unlike the stand-in's flat shapes.
  EXPECT_GT(withModels.distinct, 40);
  int dark = 0;  // tyres and glass
  double diff = 0;
  for (size_t i = 0; i < withModels.px.size(); ++i) {
    const glm::ivec4 a = withModels.px[i], b = without.px[i];
    if (std::max({a.x, a.y, a.z}) < 45) ++dark;
    diff += std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z);
  }
  EXPECT_GT(dark, 4);
  EXPECT_GT(diff / withModels.px.size(), 20.0);
}

// A driving level in the window: the sun's shadow lies on the ground beside the car, away from
// the sun; the top of the picture is sky; a night level is darker, with the car's headlights
// lighting the road ahead.
class DesktopGameplayLight : public DesktopRender {
 protected:
  std::unique_ptr<desktop::Frontend> Play(int level) {
    auto f = Start("GamePlay");
    if (!f) return f;
    // The launch settles the selection; the level is chosen after it, as the menus do.
    ModeSelection::ChooseMainMode(GameMode::PlazaMode);
    LevelSelection::levelNumber = level;
    eng::SceneManager::LoadScene(7);
    desktop_test::Frames(*f, 40);
    return f;
  }
  static eng::GameObject* Car() {
    auto* gm = driving::GameManager::Instance.get();
    return gm ? gm->currentVehicle.get() : nullptr;
  }
  static float LumaAt(const desktop::Capture& c, glm::ivec2 p) {
    p = glm::clamp(p, glm::ivec2(0), glm::ivec2(c.width - 1, c.height - 1));
    return Luma(c.At(p.x, p.y));
  }
};

TEST_F(DesktopGameplayLight, TheCarCastsItsShadowAwayFromTheSunUnderASky) {
  auto f = Play(0);
  ASSERT_TRUE(f);
  eng::GameObject* car = Car();
  auto* sun = eng::GameObject::Find("Sun")->GetComponent<eng::Light>();
  ASSERT_TRUE(car && sun);
  // A sun low on the car's left: its shadow falls on the ground to the car's right.
  sun->direction = car->transform.right() + glm::vec3(0.0f, -0.9f, 0.0f);
  desktop::Capture lit = f->Grab();
  sun->castShadows = false;
  desktop::Capture flat = f->Grab();
  sun->castShadows = true;
  auto* cam = eng::Camera::Main();
  ASSERT_NE(cam, nullptr);
  const glm::ivec2 size{lit.width, lit.height};
  // Beside the car on its right, where the shadow lies: darker than the same ground unshadowed.
  float darkest = 1.0f;
  for (float side = 1.1f; side <= 2.0f; side += 0.1f)
    for (float along : {-1.0f, 0.0f, 1.0f}) {
      glm::ivec2 p = Project(*cam, car->transform.TransformPoint({side, 0.0f, along}), size);
      float a = LumaAt(lit, p), b = LumaAt(flat, p);
      if (b > 10.0f) darkest = std::min(darkest, a / b);
    }
  EXPECT_LT(darkest, 0.75f) << "no shadow beside the car";
  // Open ground ahead and far to the side is in the sun in both pictures.
  for (glm::vec3 open : {glm::vec3(-6.0f, 0.0f, 8.0f), glm::vec3(7.0f, 0.0f, 12.0f)}) {
    glm::ivec2 p = Project(*cam, car->transform.TransformPoint(open), size);
    EXPECT_NEAR(LumaAt(lit, p), LumaAt(flat, p), 2.0f) << "open ground " << open.x;
  }
  // The top rows are sky, blue by day, deeper at the top than near the horizon.
  int skyPixels = 0;
  for (int x = 0; x < lit.width; ++x) skyPixels += SkyLike(lit.At(x, 1), *cam);
  EXPECT_GT(skyPixels, lit.width * 3 / 4);
  glm::ivec4 top = lit.At(lit.width / 2, 1);
  EXPECT_GT(top.z, top.x + 60) << Describe(top);
}

TEST_F(DesktopGameplayLight, ANightLevelIsDarkWithTheHeadlightsOn) {
  float dayGround = 0, daySky = 0;
  {
    auto f = Play(0);
    ASSERT_TRUE(f);
    desktop::Capture c = f->Grab();
    eng::GameObject* car = Car();
    ASSERT_NE(car, nullptr);
    dayGround =
        LumaAt(c, Project(*eng::Camera::Main(), car->transform.TransformPoint({-5.0f, 0.0f, 6.0f}),
                          {c.width, c.height}));
    daySky = Luma(c.At(c.width / 2, 1));
  }
  auto f = Play(2);  // plaza level 3 is played by night
  ASSERT_TRUE(f);
  eng::GameObject* car = Car();
  ASSERT_NE(car, nullptr);
  auto* cc = car->GetComponent<platform::CarController>();
  ASSERT_NE(cc, nullptr);
  EXPECT_TRUE(cc->lightsOn());
  desktop::Capture on = f->Grab();
  auto* cam = eng::Camera::Main();
  const glm::ivec2 size{on.width, on.height};
  const float nightGround =
      LumaAt(on, Project(*cam, car->transform.TransformPoint({-5.0f, 0.0f, 6.0f}), size));
  EXPECT_LT(nightGround, dayGround * 0.5f);
  EXPECT_LT(Luma(on.At(on.width / 2, 1)), daySky * 0.3f);
  // The road ahead is lit by the headlights: brighter than with them off.
  cc->SetLights(false);
  desktop::Capture off = f->Grab();
  float gain = 0;
  for (float ahead : {5.0f, 7.0f, 9.0f}) {
    glm::ivec2 p = Project(*cam, car->transform.TransformPoint({0.0f, 0.0f, ahead}), size);
    gain = std::max(gain, LumaAt(on, p) - LumaAt(off, p));
  }
  EXPECT_GT(gain, 15.0f) << "the headlights light nothing";
}

}  // namespace
