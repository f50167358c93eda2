#include <gtest/gtest.h>

#include "app/wiring.h"
#include "engine/log.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  eng::Log::InitForTests();
  // Tests that build an Engine directly get the game's systems (physics, UI, tweens ...), as a
  // launch of the game does.
  app::InstallGameSystems();
  return RUN_ALL_TESTS();
}
