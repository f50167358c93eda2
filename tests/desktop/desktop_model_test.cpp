// The vehicles in the window are their models: a driving level's car shows its glass, its paint
// and its tyres, and a car whose model file is broken is drawn as the stand-in box while the
// level plays on.
#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>

#include "app/desktop/desktop.h"
#include "app/play/play_api.h"
#include "app/wiring.h"
#include "desktop_test_support.h"
#include "driving/game_manager.h"
#include "engine/model.h"
#include "engine/play_verbs.h"
#include "engine/render.h"
#include "frontend/vehicle_selection.h"
#include "platform/vehicle_kit.h"

namespace {

namespace fs = std::filesystem;

// Where the car, its rear right wheel and the camera were when the picture was taken.
struct View {
  bool recorded = false;
  glm::mat4 car{1.0f};
  glm::vec3 wheel{0.0f};
  bool hasWheel = false;
  glm::vec3 eye{0.0f}, forward{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f};
  float fov = 60.0f, nearClip = 0.1f, farClip = 1000.0f;
};
View g_view;

eng::GameObject* CurrentCar() {
  auto* gm = driving::GameManager::Instance.get();
  return gm ? gm->currentVehicle.get() : nullptr;
}

// A camera over the follow camera, 7 m off the car's right side, looking at it.
std::string SideCamera(play::Context& ctx, const play::Line&) {
  if (!ctx.engine) return "no game is running";
  eng::GameObject* car = CurrentCar();
  if (!car) return "no driving level with a car";
  auto* g = eng::SceneManager::GetActiveScene()->CreateObject("SideCamera");
  g->transform.SetPosition(car->transform.TransformPoint({7.0f, 1.0f, 0.0f}));
  g->transform.LookAt(car->transform.TransformPoint({0.0f, 0.6f, 0.0f}));
  auto* cam = g->AddComponent<eng::Camera>();
  cam->depth = 100;
  cam->fieldOfView = 40.0f;
  return {};
}

// "brakes 1|0": the current car's brake lamps on or off.
std::string Brakes(play::Context& ctx, const play::Line& l) {
  if (!ctx.engine || l.args.size() != 1) return "usage: brakes 1|0";
  eng::GameObject* car = CurrentCar();
  auto* cc = car ? car->GetComponent<platform::CarController>() : nullptr;
  if (!cc) return "no driving level with a car";
  cc->ShowBrakeLights(l.args[0] == "1");
  return {};
}

std::string Record(play::Context& ctx, const play::Line&) {
  if (!ctx.engine) return "no game is running";
  eng::GameObject* car = CurrentCar();
  eng::Camera* cam = eng::Camera::Main();
  if (!car || !cam) return "no driving level with a car and camera";
  g_view.recorded = true;
  g_view.car = car->transform.localToWorld();
  if (eng::GameObject* w = car->FindDeep("Wheel_RR")) {
    g_view.wheel = w->transform.position();
    g_view.hasWheel = true;
  }
  g_view.eye = cam->transform().position();
  g_view.forward = cam->transform().forward();
  g_view.up = cam->transform().up();
  g_view.fov = cam->fieldOfView;
  g_view.nearClip = cam->nearClip;
  g_view.farClip = cam->farClip;
  return {};
}

// What the picture shows at a few points of the car, each a small patch's most common kind.
enum class Seen { Paint, Glass, Tyre, Other };

const char* Name(Seen s) {
  return s == Seen::Paint   ? "paint"
         : s == Seen::Glass ? "glass"
         : s == Seen::Tyre  ? "tyre"
                            : "other";
}

Seen Classify(int r, int g, int b) {
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  if (r > 90 && r > g + 50 && r > b + 50) return Seen::Paint;  // the red paint, lit or in shade
  if (mx < 34 && mx - mn < 10) return Seen::Tyre;              // near-black rubber
  if (mx < 110 && b > r + 12 && b * 10 > r * 15) return Seen::Glass;  // dark blue glass
  return Seen::Other;
}

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  glm::mat4 viewProj{1.0f};
  Seen At(glm::vec3 world, std::string* where) const {
    glm::vec4 clip = viewProj * glm::vec4(world, 1.0f);
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const int x = int((ndc.x + 1) * 0.5f * w), y = int((1 - ndc.y) * 0.5f * h);
    int votes[4] = {};
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int cx = std::clamp(x + dx, 0, w - 1), cy = std::clamp(y + dy, 0, h - 1);
        const unsigned char* p = px.data() + (size_t(cy) * w + cx) * 4;
        ++votes[int(Classify(p[0], p[1], p[2]))];
      }
    const unsigned char* p =
        px.data() + (size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)) * 4;
    *where = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") rgb " +
             std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
    return Seen(std::max_element(votes, votes + 4) - votes);
  }
};

Picture Load(const std::string& png, const View& v) {
  Picture pic;
  int n = 0;
  unsigned char* px = stbi_load(png.c_str(), &pic.w, &pic.h, &n, 4);
  if (!px) return pic;
  pic.px.assign(px, px + size_t(pic.w) * pic.h * 4);
  stbi_image_free(px);
  glm::mat4 view = glm::lookAtLH(v.eye, v.eye + v.forward, v.up);
  glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(v.fov), float(pic.w) / float(pic.h),
                                         v.nearClip, v.farClip);
  pic.viewProj = proj * view;
  return pic;
}

// "turntable": stops the showroom's turntable with the shown car's right side to the camera
// and records the car and the camera as `record` does.
std::string Turntable(play::Context& ctx, const play::Line&) {
  if (!ctx.engine) return "no game is running";
  eng::GameObject* table = eng::GameObject::Find("Turntable");
  eng::Camera* cam = eng::Camera::Main();
  if (!table || !cam) return "no turntable";
  if (auto* spin = table->GetComponent<CarRotate>()) spin->SetEnabled(false);
  const glm::vec3 eye = cam->transform().position();
  // The car's +X (heading + 90) towards the camera.
  const float toCamera = glm::degrees(std::atan2(eye.x, eye.z));
  table->transform.SetEulerAngles({0, toCamera - 90.0f, 0});
  eng::GameObject* car = nullptr;
  for (size_t i = 0; i < table->childCount(); ++i)
    if (table->child(i)->activeSelf()) car = table->child(i);
  if (!car) return "no car on the turntable";
  g_view = {};
  g_view.recorded = true;
  g_view.car = car->transform.localToWorld();
  if (eng::GameObject* w = car->FindDeep("Wheel_FR")) {
    g_view.wheel = w->transform.position();
    g_view.hasWheel = true;
  }
  g_view.eye = eye;
  g_view.forward = cam->transform().forward();
  g_view.up = cam->transform().up();
  g_view.fov = cam->fieldOfView;
  g_view.nearClip = cam->nearClip;
  g_view.farClip = cam->farClip;
  return {};
}

class DesktopModel : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_test::PrepareEnvironment();
    shotDir_ = fs::path(eng::MakeTempDataDir());
  }
  void TearDown() override {
    eng::SetModelDir(std::string(TIGHTSPOT_CONTENT_DIR) + "/models");
    eng::ClearModelCache();
    std::error_code ec;
    fs::remove_all(shotDir_, ec);
  }

  // Plays the red sports car (car 1) for a moment and pictures it from its right side (or as
  // the follow camera sees it, from behind), after the script lines `before`.
  Picture Shoot(bool side = true, const std::string& before = {}) {
    play::VerbTable verbs = app::GameVerbs();
    desktop::AddPlayVerbs(verbs);
    verbs.Add("record", &Record);
    verbs.Add("sidecam", &SideCamera);
    verbs.Add("brakes", &Brakes, "1|0");
    const std::string png = (shotDir_ / "car.png").string();
    const std::string text =
        "fresh\nads interstitial none\nselect plaza 0 1\nlaunch GamePlay\n"
        "wait 1\n" +
        before + (side ? "sidecam\n" : "") + "screenshot " + png + "\nrecord\n";
    g_view = {};
    std::string out;
    EXPECT_EQ(
        play::RunScriptText(text, std::string(TIGHTSPOT_TEST_DIR) + "/play", "", &out, &verbs), 0)
        << out;
    EXPECT_TRUE(g_view.recorded) << out;
    return Load(png, g_view);
  }
  // Points of car 1 (content/cars.json: 1.94 x 1.17 x 4.48 about (0, 0.83, 0)) in its frame.
  glm::vec3 World(glm::vec3 local) const { return glm::vec3(g_view.car * glm::vec4(local, 1)); }
  // The car's paint on its door and rear wing, glass in its side windows, and a tyre's
  // sidewall below the rim of the wheel the view recorded.
  void ExpectWindowsPaintAndTyres(const Picture& pic) const {
    const glm::vec3 right = glm::vec3(g_view.car[0]), up = glm::vec3(g_view.car[1]);
    struct Probe {
      const char* what;
      glm::vec3 world;
      Seen want;
    };
    const Probe probes[] = {
        {"door", World({0.95f, 0.6f, 0.1f}), Seen::Paint},
        {"rear wing", World({0.95f, 0.6f, -1.9f}), Seen::Paint},
        {"side window", World({0.8f, 1.1f, -0.2f}), Seen::Glass},
        {"rear side window", World({0.8f, 1.1f, -0.7f}), Seen::Glass},
        {"tyre below the rim", g_view.wheel + right * 0.14f - up * 0.28f, Seen::Tyre},
    };
    for (const Probe& p : probes) {
      std::string where;
      EXPECT_EQ(Name(pic.At(p.world, &where)), std::string(Name(p.want)))
          << p.what << " at " << where;
    }
  }
  fs::path shotDir_;
};

TEST_F(DesktopModel, AGameplayCarShowsItsWindowsPaintAndTyres) {
  eng::ClearModelCache();
  Picture pic = Shoot();
  ASSERT_FALSE(pic.px.empty());
  ASSERT_TRUE(g_view.hasWheel) << "the car has no Wheel_RR node";
  ExpectWindowsPaintAndTyres(pic);
}

// The brake lamps glow (drawn in their emissive red, unlit) only while they are on; off, the
// dark red lens shows.
TEST_F(DesktopModel, TheBrakeLampsGlowWhileTheyAreOn) {
  eng::ClearModelCache();
  // The left lamp's centre on car 1, from its size: at the rear, below the waist.
  const glm::vec3 lamp(-0.78f, 0.733f, -2.26f);
  auto redness = [&](const Picture& pic) {
    glm::vec4 clip = pic.viewProj * glm::vec4(World(lamp), 1.0f);
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const int x = int((ndc.x + 1) * 0.5f * pic.w), y = int((1 - ndc.y) * 0.5f * pic.h);
    int best = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int cx = std::clamp(x + dx, 0, pic.w - 1), cy = std::clamp(y + dy, 0, pic.h - 1);
        const unsigned char* p = pic.px.data() + (size_t(cy) * pic.w + cx) * 4;
        best = std::max(best, int(p[0]) - std::max(int(p[1]), int(p[2])));
      }
    return best;
  };
  Picture on = Shoot(false, "brakes 1\n");
  ASSERT_FALSE(on.px.empty());
  const int lit = redness(on);
  Picture off = Shoot(false, "brakes 0\n");
  ASSERT_FALSE(off.px.empty());
  const int dark = redness(off);
  EXPECT_GT(lit, 200) << "lamp on";
  EXPECT_LT(dark, 150) << "lamp off";
  EXPECT_GT(lit, dark + 80);
}

// The vehicle-selection turntable shows the car's model, not its boxes: the red sports car's
// door, its side windows and its front tyre, seen from its right side.
TEST_F(DesktopModel, TheTurntableShowsTheCarsModel) {
  eng::ClearModelCache();
  play::VerbTable verbs = app::GameVerbs();
  desktop::AddPlayVerbs(verbs);
  verbs.Add("turntable", &Turntable);
  const std::string png = (shotDir_ / "turntable.png").string();
  const std::string text =
      "fresh\nads interstitial none\npref CarID int 1\nlaunch VehicleSelection\nwait 1\n"
      "turntable\nwait 0.1\nturntable\nscreenshot " +
      png + "\n";
  std::string out;
  ASSERT_EQ(play::RunScriptText(text, std::string(TIGHTSPOT_TEST_DIR) + "/play", "", &out, &verbs),
            0)
      << out;
  ASSERT_TRUE(g_view.recorded) << out;
  Picture pic = Load(png, g_view);
  ASSERT_FALSE(pic.px.empty());
  ASSERT_TRUE(g_view.hasWheel) << "the turntable's car has no Wheel_FR: it is not its model";
  ExpectWindowsPaintAndTyres(pic);
}

TEST_F(DesktopModel, ABrokenModelFileDrawsTheStandInBoxAndTheLevelPlays) {
  const fs::path dir = shotDir_ / "models";
  fs::create_directories(dir);
  std::ofstream(dir / "lykan_hyper_sport.gltf")
      << "{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [";
  eng::SetModelDir(dir.string());
  eng::ClearModelCache();
  Picture pic = Shoot();
  ASSERT_FALSE(pic.px.empty());
  EXPECT_FALSE(g_view.hasWheel);
  // The red box where the door is, and no window where the model has one: the cab box is
  // shorter and darker.
  std::string where;
  EXPECT_EQ(Name(pic.At(World({0.95f, 0.6f, 0.1f}), &where)), std::string("paint")) << where;
  EXPECT_NE(Name(pic.At(World({0.8f, 1.1f, -0.7f}), &where)), std::string("glass")) << where;
  std::string err;
  EXPECT_EQ(eng::LoadModel((dir / "lykan_hyper_sport.gltf").string(), &err), nullptr);
  EXPECT_NE(err.find("lykan_hyper_sport.gltf"), std::string::npos) << err;
}

}  // namespace
