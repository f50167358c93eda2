// F5 in the window: the active scene is built again from the layout files on disk, so an edit
// shows in the next picture, and the store keeps what the player did.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop_test_support.h"
#include "engine/prefs.h"
#include "engine/ui_layout.h"
#include "../support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class DesktopLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_test::PrepareEnvironment();
    fs::copy(std::string(TIGHTSPOT_CONTENT_DIR) + "/ui", dir_.path);
    eng::SetUiLayoutDir(dir_.path);
  }
  void TearDown() override { eng::SetUiLayoutDir(""); }
  void Edit(const std::string& from, const std::string& to) {
    std::string file = dir_.File("demo.json");
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file) << text;
  }
  test_support::TempDir dir_;
};

TEST_F(DesktopLayout, F5ShowsTheEditedLayoutAndKeepsTheStore) {
  std::string err;
  auto f = desktop_test::Open(desktop_test::SmallWindow("Demo"), &err);
  ASSERT_EQ(err, "");
  desktop_test::Frames(*f, 2);
  ASSERT_EQ(eng::UI::ClickByName("Count"), "");
  desktop_test::Frames(*f, 2);
  // A corner of the screen shows the background.
  glm::ivec4 before = f->Grab().At(5, 5);
  EXPECT_LT(before.x, 60) << desktop_test::Describe(before);

  Edit(R"("color": [0.08, 0.09, 0.12, 1])", R"("color": [1, 0, 0, 1])");
  desktop_test::PushKey(SDLK_F5, true);
  desktop_test::PushKey(SDLK_F5, false);
  desktop_test::Frames(*f, 2);
  glm::ivec4 after = f->Grab().At(5, 5);
  EXPECT_GT(after.x, 240) << desktop_test::Describe(after);
  EXPECT_LT(after.y, 20) << desktop_test::Describe(after);
  eng::GameObject* count = eng::GameObject::Find("DemoCountText");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->GetComponent<eng::Text>()->text, "1");
  EXPECT_EQ(eng::PlayerPrefs::GetInt("DemoCount"), 1);
}

}  // namespace
