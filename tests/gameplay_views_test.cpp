// What the player sees of a driving level: the crane view held at a crane-slider task's fixed
// camera and the car view back for the drive, the crane truck's camera, the minimap following
// the vehicle in crane levels only, and the pro-plaza stars of the completion panel.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <memory>
#include <string>

#include "driving/game_manager.h"
#include "driving/level_source.h"
#include "driving/truck_cam_change.h"
#include "driving/ui_manager.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/follow_camera.h"
#include "platform/minimap.h"
#include "platform/settings.h"
#include "scenes/scene_list.h"
#include "state/selection.h"
#include "support/scene_engine.h"

namespace {

using driving::GameManager;
using driving::UIManager;

class GameplayViewsTest : public ::testing::Test {
 protected:
  GameManager* Open(GameMode mode, int level) {
    engine.reset();
    engine = test_support::MakeSceneEngine();
    ModeSelection::ChooseMainMode(mode);
    LevelSelection::levelNumber = level;
    eng::SceneManager::LoadScene(7);
    engine->Advance(0.5f);
    return GameManager::Instance.get();
  }
  static eng::GameObject* Named(const char* name) {
    auto all = eng::GameObject::FindAllByPath(name, true);
    return all.size() == 1 ? all[0] : nullptr;
  }
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(GameplayViewsTest, ACraneSliderTaskIsSeenFromItsFixedCameraThroughTheCraneView) {
  GameManager* gm = Open(GameMode::CraneMode, 0);  // group 8: the crane arm first
  ASSERT_NE(gm, nullptr);
  platform::FollowCamera* cam = gm->VehicleCamera.get();
  eng::GameObject* fixed = Named("CraneCam_8");
  ASSERT_TRUE(cam && fixed);
  EXPECT_EQ(cam->mode, platform::FollowCamera::Mode::Fixed);
  EXPECT_EQ(cam->targetFixedPosition.get(), fixed);
  EXPECT_LT(glm::distance(cam->transform().position(), fixed->transform.position()), 0.5f);
  EXPECT_EQ(eng::Camera::Main(), gm->gameCamera.get());

  // The arm reaches its target: the drive brings the car view back, following the truck.
  gm->currentTask += 1;
  gm->levelTaskCheck();
  engine->Advance(0.1f);
  EXPECT_EQ(eng::Camera::Main(), gm->carCamera.get());
  EXPECT_EQ(cam->mode, platform::FollowCamera::Mode::Follow);
  EXPECT_EQ(cam->target.get(), gm->currentVehicle.get());
}

TEST_F(GameplayViewsTest, TheCraneTrucksCameraTakesOverASecondAfterItsTaskStarts) {
  GameManager* gm = Open(GameMode::CraneMode, 1);  // group 5: a vehicle type 2 drive first
  ASSERT_NE(gm, nullptr);
  ASSERT_NE(gm->truckCamChange.get(), nullptr);
  platform::FollowCamera* cam = gm->VehicleCamera.get();
  ASSERT_NE(cam, nullptr);
  // Held at the crane view point, looking at the truck, through the car camera for now.
  EXPECT_EQ(cam->mode, platform::FollowCamera::Mode::Fixed);
  EXPECT_EQ(cam->targetFixedPosition.get(), gm->truckCamChange->defaultCamPos.get());
  EXPECT_EQ(cam->target.get(), gm->currentVehicle.get());
  EXPECT_EQ(eng::Camera::Main(), gm->carCamera.get());
  engine->Advance(0.6f);  // 1.1 s after the task started
  EXPECT_EQ(eng::Camera::Main(), gm->gameCamera.get());
  EXPECT_TRUE(gm->CraneGamePlayRender->activeSelf());
  EXPECT_FALSE(gm->GamePlayRender->activeSelf());
}

TEST_F(GameplayViewsTest, ATaskThatStartsWithinTheSecondCancelsThePendingTruckCamera) {
  GameManager* gm = Open(GameMode::CraneMode, 1);
  ASSERT_NE(gm, nullptr);
  // The drive ends at once; the crane-slider task that follows keeps the crane view, and the
  // car view of a later type 0 drive is not taken back by the old truck camera.
  gm->currentTask += 1;
  gm->levelTaskCheck();
  EXPECT_FALSE(gm->truckCamChange->IsInvoking("setCraneTruckCam"));
  EXPECT_EQ(gm->VehicleCamera->targetFixedPosition.get(), Named("CraneCam_5"));
  engine->Advance(1.0f);
  EXPECT_EQ(gm->VehicleCamera->targetFixedPosition.get(), Named("CraneCam_5"));
}

TEST_F(GameplayViewsTest, TheMinimapFollowsTheVehicleInCraneLevelsOnly) {
  GameManager* gm = Open(GameMode::CraneMode, 1);
  ASSERT_NE(gm, nullptr);
  ASSERT_NE(gm->miniMap.get(), nullptr);
  EXPECT_EQ(gm->miniMap->target.get(), gm->currentVehicle.get());
  // Its layer opens with the driving HUD of a crane level.
  UIManager::Instance->btnEvent("ObjectiveOk");
  EXPECT_EQ(platform::Minimap::Active(), gm->miniMap.get());
  const auto blips = gm->miniMap->Blips();
  ASSERT_FALSE(blips.empty());
  EXPECT_EQ(blips.back().kind, platform::Minimap::Blip::Kind::Target);
  // The bay or the check points out now stand out as markers on it.
  bool goal = false;
  for (const auto& b : blips) goal = goal || b.kind == platform::Minimap::Blip::Kind::Disc;
  EXPECT_TRUE(goal);

  // A plaza level hides the minimap when its drive starts.
  gm = Open(GameMode::PlazaMode, 0);
  ASSERT_NE(gm, nullptr);
  UIManager::Instance->btnEvent("ObjectiveOk");
  EXPECT_EQ(platform::Minimap::Active(), nullptr);
  ASSERT_NE(gm->Minimap.get(), nullptr);
  EXPECT_FALSE(gm->Minimap->activeSelf());
}

// A car's camera button steps through its angles and back to the first; a truck has no camera
// button.
TEST_F(GameplayViewsTest, TheCarsCameraButtonStepsThroughItsAnglesAndTrucksHaveNone) {
  GameManager* gm = Open(GameMode::PlazaMode, 0);
  ASSERT_NE(gm, nullptr);
  platform::FollowCamera* cam = gm->VehicleCamera.get();
  eng::GameObject* car = gm->currentVehicle.get();
  ASSERT_TRUE(cam && car);
  eng::GameObject* cameraButton = Named("Camera");
  auto* button = cameraButton ? cameraButton->GetComponent<eng::Button>() : nullptr;
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->gameObject()->activeInHierarchy());
  EXPECT_EQ(cam->target.get(), car);
  const char* expected[] = {"CamAhead", "CamFar", nullptr};
  for (const char* want : expected) {
    button->onClick.Invoke();
    engine->Advance(0.05f);
    ASSERT_NE(cam->target.get(), nullptr);
    if (want)
      EXPECT_EQ(cam->target->name, want);
    else
      EXPECT_EQ(cam->target.get(), car);
  }

  gm = Open(GameMode::CraneMode, 1);  // the crane truck
  ASSERT_NE(gm, nullptr);
  cameraButton = Named("Camera");
  ASSERT_NE(cameraButton, nullptr);
  EXPECT_FALSE(cameraButton->activeSelf());
}

// Stands in for the vehicle's collision component, which swaps its guidance arrows.
class ArrowSwapProbe : public eng::Behaviour {
 public:
  int swaps = 0;

 protected:
  void Awake() override {
    Op("SetArrowtransform", [this] { ++swaps; });
  }
};

TEST_F(GameplayViewsTest, TheLevelsStartObjectHandsOverItsGoalAndAsksForTheArrowCheck) {
  GameManager* gm = Open(GameMode::PlazaMode, 2);
  ASSERT_NE(gm, nullptr);
  ASSERT_NE(gm->level(), nullptr);
  EXPECT_EQ(gm->arrowchangepos.get(), gm->level()->tasks[0].ParkingObject.get());
  EXPECT_NE(gm->arrowchangepos.get(), nullptr);
  auto* probe = gm->currentVehicle->AddComponent<ArrowSwapProbe>();
  // The check comes 1.5 s after the level's start object started (with the level).
  engine->Advance(0.9f);
  EXPECT_EQ(probe->swaps, 0);
  engine->Advance(0.2f);
  EXPECT_EQ(probe->swaps, 1);
  engine->Advance(3.0f);
  EXPECT_EQ(probe->swaps, 1);
}

TEST_F(GameplayViewsTest, ProPlazaStarsFillByTheLevelsTable) {
  struct Case {
    GameMode mode;
    int level;
    bool holder, first, second;
  } cases[] = {
      {GameMode::ProMode, 0, true, true, false},
      {GameMode::ProMode, 1, true, true, true},
      {GameMode::PlazaMode, 0, false, false, false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Open(c.mode, c.level), nullptr);
    UIManager* ui = UIManager::Instance.get();
    ASSERT_EQ(ui->Stars.size(), 4u);
    SCOPED_TRACE(static_cast<int>(c.mode) * 100 + c.level);
    EXPECT_EQ(ui->StarsHolder->activeSelf(), c.holder);
    EXPECT_EQ(ui->Stars[1]->activeSelf(), c.first);
    EXPECT_EQ(ui->Stars[0]->activeSelf(), !c.first);
    EXPECT_EQ(ui->Stars[3]->activeSelf(), c.second);
    EXPECT_EQ(ui->Stars[2]->activeSelf(), !c.second);
  }
}

}  // namespace
