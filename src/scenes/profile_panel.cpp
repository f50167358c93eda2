/*
 * Builds the profile bar and editor from the "profile" layout and connects their widgets to
 * ProfileBar, NameField and ProfileBuilder. The required names are checked first, so the lookups
 * of those names can be used without null tests. The canvas stays inactive while components are
 * added and their fields filled, and is switched on last, so nothing wakes half wired. The button
 * operations call into the one ProfileBuilder on the canvas.
 */
#include "scenes/profile_panel.h"

#include <charconv>
#include <string>

#include "engine/game_object.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "frontend/coins_profile.h"

namespace {

// Must match the CurrentAvatar names required below, 0 to 3.
constexpr int kAvatars = 4;

}  // namespace

eng::GameObject* scenes::BuildProfilePanel(eng::GameObject* parent) {
  std::string error;
  auto layout = eng::LoadUiLayout("profile", &error);
  if (layout)
    error = layout->Require({"ProfileBar", "ProfileBar/avatarImage", "ProfileBar/playerNameText",
                             "OpenProfile", "profileScreen", "SelectedAvatar", "namefield",
                             "namefield/NameText", "namePlaceHolder", "warningMessage",
                             "warningText", "StoreData", "CloseProfile", "CurrentAvatar:0",
                             "CurrentAvatar:1", "CurrentAvatar:2", "CurrentAvatar:3"});
  // Two failures meet here: no layout at all, or a layout in which Require found something
  // missing.
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(parent, error);
    return nullptr;
  }
  eng::GameObject* holder = parent;
  eng::GameObject* canvas = layout->Build(holder);
  canvas->SetActive(false);  // wired before anything wakes

  std::vector<glm::vec4> pictures;
  std::vector<eng::Ref<eng::GameObject>> tiles;
  for (int i = 0; i < kAvatars; ++i) {
    eng::GameObject* tile = eng::FindWidget(canvas, "CurrentAvatar:" + std::to_string(i));
    tiles.emplace_back(tile);
    // A tile without a Picture counts as white, so pictures and tiles keep the same length and
    // index i means the same avatar in both.
    auto* pic = eng::FindWidget<eng::Image>(tile, "Picture");
    pictures.push_back(pic ? pic->color : glm::vec4(1.0f));
  }

  eng::GameObject* barGo = eng::FindWidget(canvas, "ProfileBar");
  auto* bar = barGo->AddComponent<ProfileBar>();
  bar->playerNameText = eng::FindWidget<eng::Text>(barGo, "playerNameText");
  bar->avatarImage = eng::FindWidget<eng::Image>(barGo, "avatarImage");
  bar->Avatar = pictures;

  eng::GameObject* fieldGo = eng::FindWidget(canvas, "namefield");
  auto* field = fieldGo->AddComponent<NameField>();
  field->display = eng::FindWidget<eng::Text>(fieldGo, "NameText");

  auto* builder = canvas->AddComponent<ProfileBuilder>();
  builder->profileScreen = eng::FindWidget(canvas, "profileScreen");
  builder->warningMessage = eng::FindWidget(canvas, "warningMessage");
  builder->warningText = eng::FindWidget<eng::Text>(canvas, "warningText");
  builder->namefield = field;
  builder->namePlaceHolder = eng::FindWidget<eng::Text>(canvas, "namePlaceHolder");
  builder->avatarImages = tiles;
  builder->Avatar = pictures;
  builder->SelectedAvatar = eng::FindWidget<eng::Image>(canvas, "SelectedAvatar");
  builder->editButton = eng::FindWidget(canvas, "OpenProfile");

  eng::OpBinder(layout->file())
      .Bind("OpenProfile", [builder] { builder->OpenProfile(); })
      .Bind("CloseProfile", [builder] { builder->CloseProfile(); })
      .Bind("StoreData", [builder] { builder->StoreData(); })
      .BindArg("CurrentAvatar",
               [builder](const std::string& arg) {
                 // The text after the colon is the index: "CurrentAvatar:2" selects 2. from_chars
                 // leaves i untouched when there is no number, so that case selects 0.
                 int i = 0;
                 std::from_chars(arg.data(), arg.data() + arg.size(), i);
                 builder->CurrentAvatar(i);
               })
      .Apply(canvas);
  canvas->SetActive(true);
  return canvas;
}
