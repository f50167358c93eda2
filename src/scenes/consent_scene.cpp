// Scene 0, the first scene of the game: the consent panel and the loading view, from
// content/ui/consent.json. It holds the objects that live across every scene (analytics, ads,
// sound, the remote-data manager, which stays inactive until the loading routine wakes it).

#include <string>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "frontend/user_consent.h"
#include "scenes/scene_list.h"
#include "services/services_bring_up.h"

void scenes::BuildConsent(eng::Scene& scene) {
  // The services come up whatever the layout holds: a broken screen must not cost the ads,
  // the analytics or the remote record of the whole run.
  services::PersistentObjects services = services::CreatePersistentObjects();

  std::string error;
  auto layout = eng::LoadUiLayout("consent", &error);
  if (layout)
    error = layout->Require({"Panel", "Loading", "LinksText", "Ok", "No", "PrivacyPolicy",
                             "TermsScreen", "TermsPanel", "TermsBackground", "TermsPrivacyButton"});
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }
  eng::GameObject* holder = scene.CreateObject("UserConsent");
  holder->SetActive(false);
  eng::GameObject* canvas = layout->Build(holder);

  auto* consent = holder->AddComponent<UserConsent>();
  consent->Panel = eng::FindWidget(canvas, "Panel");
  consent->Loading = eng::FindWidget(canvas, "Loading");
  consent->QuillonDataManager_Object = services.remoteData;

  eng::GameObject* links = eng::FindWidget(canvas, "LinksText");
  links->AddComponent<LinkText>();
  auto* href = links->AddComponent<HrefManager>();
  href->hyperLinkDetails = {{"terms", UserConsent::kTermsKey},
                            {"privacy", UserConsent::kPrivacyKey}};

  eng::GameObject* terms = eng::FindWidget(canvas, "TermsScreen");
  auto* manager = terms->AddComponent<UserConsentManager>();
  manager->TermsPanel = eng::FindWidget(terms, "TermsPanel");
  manager->Background = eng::FindWidget(terms, "TermsBackground");
  manager->PrivacyButton = eng::FindWidget(terms, "TermsPrivacyButton");

  eng::OpBinder(layout->file())
      .Bind("Ok", [consent] { consent->Ok(); })
      .Bind("No", [consent] { consent->No(); })
      .Bind("PrivacyPolicy", [consent] { consent->PrivacyPolicy(); })
      .BindArg("OpenLinks",
               [consent](const std::string& arg) {
                 int index = -1;
                 try {
                   index = std::stoi(arg);
                 } catch (...) {
                   index = -1;
                 }
                 consent->OpenLinks(index);
               })
      .Bind("OnClickYes", [manager] { manager->OnClickYes(); })
      .Bind("OnClickNo", [manager] { manager->OnClickNo(); })
      .Apply(canvas);
  holder->SetActive(true);
}
