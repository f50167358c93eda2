// Play-script verbs of the launch screens:
//   setting KEY VALUE             a stand-in's setting, as a settings file gives it
//                                 ("setting review.request fail"); it holds for the process
//   expect requested N|NAME|none  the last scene a launch screen asked for (also while that
//                                 scene is not in the build); none: no request yet
//   expect opened URL|none        the browser was asked to open URL since the script started
//                                 (none: nothing was opened)
//   click-link NAME LINK          tap the link LINK inside the rich text NAME, through the hit
//                                 path (the text must be on screen and not covered there)

#include "frontend/launch_play_verbs.h"

#include <fmt/format.h>

#include "engine/play_verbs.h"
#include "engine/ui.h"
#include "frontend/scene_request.h"
#include "frontend/user_consent.h"
#include "platform/browser.h"
#include "platform/settings.h"

namespace {

std::string SettingVerb(play::Context&, const play::Line& l) {
  if (l.args.size() != 2) return play::Usage(l);
  platform::Settings::Set(l.args[0], l.args[1]);
  return {};
}

std::string ExpectRequested(play::Context&, const play::Line& l) {
  if (l.args.size() != 1) return play::Usage(l);
  const frontend::SceneRequest& r = frontend::LastSceneRequest();
  const bool none = r.index < 0 && r.name.empty();
  if (l.args[0] == "none")
    return none ? std::string()
                : fmt::format("expected no scene request, found {} '{}'", r.index, r.name);
  int index = -1;
  bool asIndex = play::ParseInt(l.args[0], &index);
  if ((asIndex && r.index == index) || (!asIndex && r.name == l.args[0])) return {};
  if (none) return "expected a scene request, found none";
  return fmt::format("expected a request for {}, found {} '{}'", l.args[0], r.index, r.name);
}

std::string ExpectOpened(play::Context&, const play::Line& l) {
  if (l.args.size() != 1) return play::Usage(l);
  std::vector<std::string> opened = platform::Browser::Opened();
  if (l.args[0] == "none") {
    if (opened.empty()) return {};
    return fmt::format("expected nothing opened, found {}", fmt::join(opened, ", "));
  }
  for (const std::string& u : opened)
    if (u == l.args[0]) return {};
  return fmt::format(
      "expected {} opened, found {}", l.args[0],
      opened.empty() ? std::string("nothing") : fmt::format("{}", fmt::join(opened, ", ")));
}

std::string ClickLink(play::Context&, const play::Line& l) {
  if (l.args.size() != 2) return play::Usage(l);
  LinkText* found = nullptr;
  for (eng::GameObject* go : play::FindObjects(l.args[0])) {
    auto* t = go->GetComponent<LinkText>();
    if (!t || !go->activeInHierarchy()) continue;
    if (found) return fmt::format("more than one rich text '{}' is on screen", l.args[0]);
    found = t;
  }
  if (!found) return fmt::format("no rich text '{}' with links is on screen", l.args[0]);
  glm::vec2 at{0.0f};
  if (!found->LinkCentre(l.args[1], &at))
    return fmt::format("'{}' has no link '{}'", l.args[0], l.args[1]);
  eng::UI::LayoutNow();
  if (eng::UI::HandlerAt(at) != static_cast<eng::PointerHandler*>(found))
    return fmt::format("the link '{}' of '{}' is covered or not interactable", l.args[1],
                       l.args[0]);
  eng::PointerEventData e;
  e.position = at;
  e.pressPosition = at;
  found->OnPointerClick(e);
  return {};
}

}  // namespace

namespace frontend {

void AddLaunchPlayVerbs(play::VerbTable& t) {
  t.Add("setting", &SettingVerb, "KEY VALUE");
  t.Add("expect requested", &ExpectRequested, "N|NAME|none");
  t.Add("expect opened", &ExpectOpened, "URL|none");
  t.Add("click-link", &ClickLink, "NAME LINK");
}

}  // namespace frontend
