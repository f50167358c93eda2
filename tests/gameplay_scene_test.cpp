// The gameplay scenes built from their level files: the controller's level route, the task
// advance through the HUD's panels, the level end, and a refused level file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "driving/car_inputs.h"
#include "driving/game_manager.h"
#include "driving/level_source.h"
#include "driving/model/level_file.h"
#include "driving/ui_manager.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/model.h"
#include "engine/paths.h"
#include "engine/render.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/follow_camera.h"
#include "platform/settings.h"
#include "platform/vehicle_kit.h"
#include "scenes/scene_list.h"
#include "services/sky_box_handler.h"
#include "state/selection.h"
#include "support/scene_engine.h"

namespace {

using driving::GameManager;
using driving::UIManager;

class GameplaySceneTest : public ::testing::Test {
 protected:
  void Open(GameMode mode, int level, const std::string& levels = {}) {
    engine = test_support::MakeSceneEngine();
    if (!levels.empty()) platform::Settings::Set(driving::kLevelsSetting, levels);
    ModeSelection::ChooseMainMode(mode);
    LevelSelection::levelNumber = level;
    eng::SceneManager::LoadScene(7);
    engine->Advance(0.5f);
  }
  // The level file choice is process-wide: the next test reads the shipped files again.
  void TearDown() override {
    engine.reset();
    platform::Settings::Erase(driving::kLevelsSetting);
  }
  static int Panel() {
    UIManager* ui = UIManager::Instance.get();
    return ui ? ui->shownPanel() : -2;
  }
  std::unique_ptr<eng::Engine> engine;
};

// Crane level 3 plays group 0 from task 3: the first check shows no task-complete panel, the end
// of task 3 shows it, and the end of task 4 completes the level (record 0's count set to 5).
TEST_F(GameplaySceneTest, CraneLevelThreePlaysGroupZeroFromItsFourthTask) {
  Open(GameMode::CraneMode, 2);
  GameManager* gm = GameManager::Instance.get();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->tempLevel, 0);
  EXPECT_EQ(gm->currentTask, 3);
  ASSERT_NE(gm->level(), nullptr);
  EXPECT_EQ(gm->level()->totalTask, 5);
  EXPECT_TRUE(gm->isCraneLevel);
  EXPECT_EQ(Panel(), 0);
  // A crane level drives the mode's chosen vehicle, not the task's own.
  EXPECT_EQ(gm->currentVehicle.get(), gm->AllVehicle[12].get());

  gm->currentTask += 1;  // the bay of task 3 ends it
  gm->levelTaskCheck();
  EXPECT_EQ(Panel(), 8);
  UIManager::Instance->btnEvent("TaskNext_btn");
  EXPECT_EQ(Panel(), 0);

  gm->currentTask += 1;
  gm->levelTaskCheck();
  EXPECT_EQ(Panel(), -1);  // the driving HUD goes for the celebration
  engine->Advance(3.1f);
  EXPECT_EQ(Panel(), 2);
  // Level index 2 is not the frontier (the key reads 0): nothing opens.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Mission_1_Levels"), 0);
}

TEST_F(GameplaySceneTest, TheFrontierCraneLevelOpensTheNextAndNoBossLevel) {
  Open(GameMode::CraneMode, 0,
       std::string(TIGHTSPOT_TEST_DIR) + "/play/fixtures/gameplay_quick.json");
  GameManager* gm = GameManager::Instance.get();
  ASSERT_NE(gm, nullptr);
  gm->currentTask = gm->level()->totalTask;
  gm->levelTaskCheck();
  engine->Advance(3.1f);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Mission_1_Levels"), 1);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("bossMode"), 0);
}

// The level's own clock runs out: the revive panel, the game stopped, the vehicle silent; the
// panel's close shows the fail panel without the fail bookkeeping.
TEST_F(GameplaySceneTest, ATimeOutStopsTheGameAndItsCloseShowsTheFailPanelOnly) {
  Open(GameMode::PlazaMode, 0);
  GameManager* gm = GameManager::Instance.get();
  ASSERT_NE(gm, nullptr);
  gm->clock.gameplayTimer = 2;
  engine->Advance(3.5f);
  EXPECT_EQ(Panel(), 10);
  EXPECT_EQ(eng::Time::timeScale(), 0.0f);
  UIManager::Instance->btnEvent("RewardedPanelClose");
  EXPECT_EQ(Panel(), 3);
  EXPECT_FALSE(GameManager::FailRestart);
  EXPECT_FALSE(GameManager::AgainHitNo);
  gm->levelFail();
  EXPECT_TRUE(GameManager::FailRestart);
  EXPECT_TRUE(GameManager::AgainHitNo);
}

TEST_F(GameplaySceneTest, ARefusedLevelFileShowsItsNameAndProblems) {
  const std::string bad =
      std::string(TIGHTSPOT_TEST_DIR) + "/play/fixtures/gameplay_bad_world.json";
  Open(GameMode::PlazaMode, 0, bad);
  EXPECT_EQ(GameManager::Instance.get(), nullptr);
  EXPECT_EQ(eng::GameObject::Find("LevelRefused"), nullptr);
  eng::GameObject* text = eng::GameObject::Find("LayoutErrorText");
  ASSERT_NE(text, nullptr);
  const std::string shown = text->GetComponent<eng::Text>()->text;
  EXPECT_NE(shown.find("gameplay_bad_world.json"), std::string::npos) << shown;
  EXPECT_NE(shown.find("plasma"), std::string::npos) << shown;
  // The game goes on: frames run and the clock counts.
  const float before = eng::Time::time();
  engine->Advance(1.0f);
  EXPECT_GT(eng::Time::time(), before + 0.9f);
}

// A file damaged only inside one level builds; that level shows its problems, starts no task and
// runs no clock, even when the objective panel would start it.
TEST_F(GameplaySceneTest, ARefusedLevelShowsItsProblemsAndPlaysNothing) {
  const std::string bad = std::string(TIGHTSPOT_TEST_DIR) + "/play/fixtures/gameplay_bad.json";
  Open(GameMode::PlazaMode, 0, bad);
  GameManager* gm = GameManager::Instance.get();
  ASSERT_NE(gm, nullptr);
  ASSERT_NE(eng::GameObject::Find("LevelRefused"), nullptr);
  eng::GameObject* text = eng::GameObject::Find("LayoutErrorText");
  ASSERT_NE(text, nullptr);
  const std::string shown = text->GetComponent<eng::Text>()->text;
  EXPECT_EQ(shown.rfind("PlazaMode level 1 was refused (group 0)\n", 0), 0u) << shown;
  EXPECT_NE(shown.find("gameplay_bad.json: modes.PlazaMode.levels[0].tasks[0].vehiclePos"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("modes.PlazaMode.levels[0].timer"), std::string::npos) << shown;
  EXPECT_EQ(gm->currentTaskRecord(), nullptr);
  gm->StartTimer();
  engine->Advance(1.5f);
  EXPECT_FALSE(gm->clock.running);
  EXPECT_EQ(gm->currentVehicle.get(), nullptr);
}

// A second controller in a scene goes away; the first keeps the role.
TEST_F(GameplaySceneTest, ASecondGameManagerIsDestroyed) {
  Open(GameMode::PlazaMode, 0);
  GameManager* first = GameManager::Instance.get();
  ASSERT_NE(first, nullptr);
  eng::GameObject* extra = eng::GameObject::Create("ExtraManager");
  extra->AddComponent<GameManager>();
  engine->Advance(0.1f);
  EXPECT_EQ(GameManager::Instance.get(), first);
  EXPECT_EQ(eng::GameObject::Find("ExtraManager"), nullptr);
}

}  // namespace

// The HUD carries the car's on-screen controls, and they drive the vehicle of the current task:
// holding the pedal through the pointer path moves the level's car, letting go stops the
// throttle.
TEST_F(GameplaySceneTest, TheHudsPedalDrivesTheCurrentTasksVehicle) {
  Open(GameMode::PlazaMode, 0);
  GameManager* gm = GameManager::Instance.get();
  ASSERT_NE(gm, nullptr);
  engine->Advance(0.5f);  // the engine starts 0.2 s into the task
  platform::CarController* car = gm->vehicleController.get();
  ASSERT_NE(car, nullptr);
  auto* inputs = eng::GameObject::Find("CarControls")->GetComponent<driving::CarInputs>();
  ASSERT_NE(inputs, nullptr);
  EXPECT_EQ(inputs->vehicleController.get(), car);

  eng::GameObject* race = nullptr;
  for (eng::GameObject* g : eng::GameObject::FindAllByPath("Race", false))
    if (g->GetComponent<eng::HoldButton>()) race = g;
  ASSERT_NE(race, nullptr);
  const glm::vec2 at = race->GetComponent<eng::RectTransform>()->WorldRect().center();
  const glm::vec3 start = car->gameObject()->transform.position();
  engine->input().pointerEvents.push_back({eng::PointerEvent::Type::Down, 0, at});
  engine->Advance(2.0f);
  EXPECT_GT(car->throttleInput, 0.5f);
  EXPECT_GT(glm::length(car->gameObject()->transform.position() - start), 1.0f);
  engine->input().pointerEvents.push_back({eng::PointerEvent::Type::Up, 0, at});
  engine->Advance(0.1f);
  EXPECT_EQ(car->throttleInput, 0.0f);
}

// The follow camera stands outside the task's vehicle: behind a long crane truck it backs off
// and rises, and a car keeps the camera's own distance.
TEST_F(GameplaySceneTest, TheCameraFramesTheTasksVehicleFromOutsideIt) {
  struct Case {
    GameMode mode;
    int level;
  } cases[] = {{GameMode::CraneMode, 1}, {GameMode::PlazaMode, 0}};  // crane level 2 drives first
  for (const Case& c : cases) {
    Open(c.mode, c.level);
    GameManager* gm = GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    platform::FollowCamera* cam = gm->VehicleCamera.get();
    platform::CarController* car = gm->currentVehicle->GetComponent<platform::CarController>();
    ASSERT_TRUE(cam && car);
    const glm::vec3 body = car->config.bodySize;
    EXPECT_GT(cam->distance, body.z * 0.5f + 2.0f) << static_cast<int>(c.mode);
    EXPECT_GT(cam->height, body.y) << static_cast<int>(c.mode);
    if (body.z < 5.0f) {
      EXPECT_EQ(cam->distance, platform::FollowCamera::kDefaultDistance);
    }
    TearDown();
  }
}

namespace {

// The world box that holds every drawn model corner under `g`.
bool DrawnBounds(eng::GameObject* g, glm::vec3* lo, glm::vec3* hi) {
  bool any = false;
  for (auto* r : g->GetComponentsInChildren<eng::MeshRenderer>()) {
    const eng::ModelMesh* mesh = r->meshData();
    if (!mesh) continue;
    const glm::mat4 m = r->gameObject()->transform.localToWorld();
    for (const auto& p : mesh->primitives)
      for (size_t i = 0; i + 5 < p.posNormal.size(); i += 6) {
        glm::vec3 v(m * glm::vec4(p.posNormal[i], p.posNormal[i + 1], p.posNormal[i + 2], 1));
        *lo = any ? glm::min(*lo, v) : v;
        *hi = any ? glm::max(*hi, v) : v;
        any = true;
      }
  }
  return any;
}

// A prop that wears a model is drawn as it, fitted to the prop's box (a wall along X, one along
// Z that the model turns a quarter to fill, a building, a cylinder's water tower), with its
// shape hidden and its collider still the prop's box; the wall's paint is its material's colour.
TEST_F(GameplaySceneTest, APropWithAModelIsDrawnAsItInItsBoxAndKeepsItsCollider) {
  eng::SetLooksWhenHeadless(true);
  Open(GameMode::PlazaMode, 0);
  eng::SetLooksWhenHeadless(false);
  struct Case {
    const char* name;
    glm::vec3 position, size;
  };
  const Case cases[] = {
      {"Wall_N", {0, 0, 150}, {300, 3, 0.5f}},
      {"Wall_E", {150, 0, 0}, {0.5f, 3, 300}},
      {"Office", {-25, 0, 70}, {20, 14, 16}},
      {"WaterTower", {-40, 0, -90}, {6, 18, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::GameObject* prop = eng::GameObject::Find(c.name);
    ASSERT_NE(prop, nullptr);
    glm::vec3 lo, hi;
    ASSERT_TRUE(DrawnBounds(prop, &lo, &hi)) << "no model drawn";
    const glm::vec3 want = c.position - glm::vec3(c.size.x / 2, 0, c.size.z / 2);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(lo[a], want[a], 0.02f) << "axis " << a;
      EXPECT_NEAR(hi[a] - lo[a], c.size[a], 0.02f) << "axis " << a;
    }
    eng::GameObject* look = prop->FindDeep("Look");
    ASSERT_NE(look, nullptr);
    EXPECT_FALSE(look->GetComponent<eng::Shape>()->visible);
    auto* box = prop->GetComponent<eng::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, c.size);
  }
  // The wall's paint takes the prop's concrete.
  driving::Color concrete{};
  for (const auto& m : driving::Materials())
    if (std::string(m.name) == "concrete") concrete = m.color;
  int painted = 0;
  for (auto* r : eng::GameObject::Find("Wall_N")->GetComponentsInChildren<eng::MeshRenderer>())
    for (const auto& p : r->meshData()->primitives)
      if (p.material == "Paint") {
        ++painted;
        EXPECT_NEAR(p.baseColor.x, concrete.r, 1e-4f);
        EXPECT_NEAR(p.baseColor.z, concrete.b, 1e-4f);
      }
  EXPECT_GT(painted, 0);
}

// A crane machine is drawn as a tower crane: the mast in its box (still its mesh collider), the
// jib turned towards the segment's travel and reaching past its far end, the hook's cable from
// the jib down to the hanging segment.
TEST_F(GameplaySceneTest, ACraneMachineIsDrawnAsATowerCraneOverItsSegment) {
  eng::SetLooksWhenHeadless(true);
  Open(GameMode::CraneMode, 0);  // crane level 1 plays group 8: Crane_8, its segment moves -X
  eng::SetLooksWhenHeadless(false);
  eng::GameObject* crane = eng::GameObject::Find("Crane_8");
  ASSERT_NE(crane, nullptr);
  eng::GameObject* body = crane->FindDeep("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->GetComponent<eng::Shape>()->visible);
  auto* collider = body->GetComponent<eng::MeshCollider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->vertices.size(), 8u);
  glm::vec3 lo, hi;
  ASSERT_TRUE(DrawnBounds(crane->FindDeep("Model"), &lo, &hi));
  EXPECT_NEAR(hi.y - lo.y, 8.0f, 0.02f) << "the mast fills the machine's height";
  // The segment rests at (-40, 6, 55) and travels 10 m along -X: the jib reaches past x = -50.
  eng::GameObject* jib = crane->FindDeep("Jib");
  ASSERT_NE(jib, nullptr);
  ASSERT_TRUE(DrawnBounds(jib, &lo, &hi));
  EXPECT_LT(lo.x, -50.5f);
  EXPECT_GT(lo.x, -53.0f);
  EXPECT_NEAR(lo.y, 8.4f, 0.3f);
  eng::GameObject* segment = eng::GameObject::Find("CraneSegment_8");
  ASSERT_NE(segment, nullptr);
  eng::GameObject* trolley = segment->FindDeep("Trolley");
  eng::GameObject* cable = segment->FindDeep("Cable");
  ASSERT_NE(trolley, nullptr);
  ASSERT_NE(cable, nullptr);
  // The trolley's top under the jib, the cable down to the block over the load.
  EXPECT_NEAR(trolley->transform.position().y, 8.4f, 0.01f);
  ASSERT_TRUE(DrawnBounds(cable, &lo, &hi));
  EXPECT_NEAR(hi.y, 8.1f, 0.02f);
  EXPECT_NEAR(lo.y, 6.3f + 0.8f, 0.02f);
}

// A prop whose model file is damaged or missing keeps its shape, and the file is named once.
TEST_F(GameplaySceneTest, APropWhoseModelCannotBeReadKeepsItsShape) {
  const std::filesystem::path dir = eng::MakeTempDataDir();
  std::filesystem::create_directories(dir / "props");
  std::ofstream(dir / "props" / "wall.gltf") << "{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [";
  eng::SetModelDir(dir.string());
  eng::ClearModelCache();
  eng::SetLooksWhenHeadless(true);
  Open(GameMode::PlazaMode, 0);
  eng::SetLooksWhenHeadless(false);
  eng::SetModelDir(std::string(TIGHTSPOT_CONTENT_DIR) + "/models");
  for (const char* name : {"Wall_N", "Office"}) {  // a damaged file, a missing one
    eng::GameObject* prop = eng::GameObject::Find(name);
    ASSERT_NE(prop, nullptr) << name;
    glm::vec3 lo, hi;
    EXPECT_FALSE(DrawnBounds(prop, &lo, &hi)) << name;
    EXPECT_TRUE(prop->FindDeep("Look")->GetComponent<eng::Shape>()->visible) << name;
  }
  std::string err;
  EXPECT_EQ(eng::LoadModel((dir / "props" / "wall.gltf").string(), &err), nullptr);
  EXPECT_NE(err.find("wall.gltf"), std::string::npos) << err;
  eng::ClearModelCache();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A headless run that takes no pictures reads no look-only model: the props keep their shapes.
TEST_F(GameplaySceneTest, HeadlessThePropsKeepTheirShapes) {
  Open(GameMode::PlazaMode, 0);
  for (const char* name : {"Office", "Wall_N"}) {
    eng::GameObject* prop = eng::GameObject::Find(name);
    ASSERT_NE(prop, nullptr) << name;
    glm::vec3 lo, hi;
    EXPECT_FALSE(DrawnBounds(prop, &lo, &hi)) << name;
    EXPECT_TRUE(prop->FindDeep("Look")->GetComponent<eng::Shape>()->visible) << name;
  }
}

// A completed level plays the sky handler's stars before the camera in use (the car camera's
// set only in a level with a crane view whose car camera is on), and the completion step stops
// them: no new stars, the live ones fade out.
TEST_F(GameplaySceneTest, ACompletedLevelCelebratesBeforeTheCameraInUseUntilTheCompletionStep) {
  struct Case {
    GameMode mode;
    int level;
    bool carCameraOn;
    bool mainCamSet;
  } cases[] = {
      {GameMode::PlazaMode, 2, true, false},  // no crane view: the follow camera's set
      {GameMode::CraneMode, 0, true, true},
      {GameMode::CraneMode, 0, false, false},  // the crane view in use
  };
  for (const Case& c : cases) {
    Open(c.mode, c.level);
    GameManager* gm = GameManager::Instance.get();
    SkyBoxHandler* sky = SkyBoxHandler::instance.get();
    ASSERT_TRUE(gm && sky);
    ASSERT_EQ(sky->CelebrationParticles.size(), 2u);
    gm->carCamera->gameObject()->SetActive(c.carCameraOn);
    const auto& played = c.mainCamSet ? sky->StarParticlesMainCam : sky->StarParticlesFollowCam;
    const auto& other = c.mainCamSet ? sky->StarParticlesFollowCam : sky->StarParticlesMainCam;
    ASSERT_FALSE(played.empty());
    for (const auto& fx : played) EXPECT_FALSE(fx->isPlaying());

    gm->currentTask = gm->level()->totalTask;
    gm->levelTaskCheck();
    EXPECT_TRUE(sky->CelebrationParticles[c.mainCamSet ? 1 : 0]->activeSelf());
    EXPECT_FALSE(sky->CelebrationParticles[c.mainCamSet ? 0 : 1]->activeSelf());
    engine->Advance(1.0f);
    for (const auto& fx : played) {
      EXPECT_TRUE(fx->isPlaying()) << fx->gameObject()->name;
      EXPECT_GT(fx->particleCount(), 0) << fx->gameObject()->name;
    }
    for (const auto& fx : other) EXPECT_EQ(fx->particleCount(), 0);

    engine->Advance(2.1f);  // the completion step, 3 s after the level's end
    EXPECT_EQ(Panel(), 2);
    int lingering = 0;
    for (const auto& fx : played) {
      EXPECT_FALSE(fx->isPlaying()) << fx->gameObject()->name;
      lingering += fx->particleCount();
    }
    EXPECT_GT(lingering, 0);
    engine->Advance(3.5f);
    for (const auto& fx : played) EXPECT_EQ(fx->particleCount(), 0) << fx->gameObject()->name;
    TearDown();
  }
}

}  // namespace
