#pragma once
// The first scene's screens. `UserConsent` asks once per installation for the terms and the
// privacy policy, brings the ad and analytics services up, and, over its loading routine, lets
// the remote configuration arrive before it moves on to the cutscene or the main menu.
// `UserConsentManager` is a second, simpler terms screen (on any other scene it only shows its
// privacy button). `HrefManager` opens the addresses of links named inside rich text.

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/instance_slot.h"
#include "engine/routine.h"
#include "engine/ui.h"

class UserConsent : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<UserConsent> Instance;

  float LoadingWaitTime = 10.0f;      // seconds the loading view waits before the services come up
  eng::Ref<eng::GameObject> Panel;    // the consent panel
  eng::Ref<eng::GameObject> Loading;  // the loading view
  eng::Ref<eng::GameObject> QuillonDataManager_Object;  // inactive until the routine wakes it

  // The settings keys of the addresses: the game's own privacy page and the six publisher pages.
  static constexpr const char* kPrivacyKey = "links.privacy";
  static constexpr const char* kTermsKey = "links.terms";
  static constexpr int kPublisherLinks = 6;

  void Ok();
  void No();
  void PrivacyPolicy();
  // The privacy page of publisher `index` (0 to 5); any other index opens an empty address,
  // which the browser refuses.
  void OpenLinks(int index);

  bool loadingStarted() const { return loading_ != 0; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;

 private:
  void Answer(bool playSound);
  void StartLoading();
  eng::Routine LoadingRoutine();
  // The wrapper drops events until the analytics service has answered its check, which takes a
  // frame or two after the scene opens: what the screen sends on opening waits for it.
  eng::Routine SendWhenAnalyticsReady(std::vector<std::string> events);
  eng::RoutineId loading_ = 0;
  bool answered_ = false;
};

class UserConsentManager : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> TermsPanel, PrivacyButton, Background;
  bool userConsent = false;

  void OnClickYes();
  void OnClickNo();
  void LoadNextScene();

 protected:
  void Start() override;

 private:
  void Answer(bool yes);
  void LogConsent() const;
};

struct HyperLinkDetails {
  std::string hyperlinkName;
  std::string hyperlinkURL;
};

// A rich text widget's links: the text holds <link="NAME">label</link> marks, shown as their
// labels; a click on a label reports its name. The text is taken as one line of glyphs of the
// front end's average width (0.44 of the font size), which is what it draws for these short
// lines; a tap near a label's ends may miss it by a glyph.
class LinkText : public eng::Behaviour, public eng::PointerHandler {
 public:
  struct Link {
    std::string name;
    size_t first = 0, last = 0;  // characters of the shown text, [first, last)
  };

  eng::Event<std::string> onLinkClick;

  // Reads the marks out of the Text on this object (again after its text changed).
  void Parse();
  const std::vector<Link>& links() const { return links_; }
  // The canvas point at the middle of a link's label; false when there is no such link.
  bool LinkCentre(const std::string& name, glm::vec2* out) const;
  // The link under a canvas point, or empty.
  std::string LinkAt(glm::vec2 p) const;

  void OnPointerClick(const eng::PointerEventData& e) override;
  bool TakesDrag() const override { return false; }

 protected:
  void Awake() override;

 private:
  float GlyphWidth() const;
  float LineStart() const;
  std::vector<Link> links_;
};

class HrefManager : public eng::Behaviour {
 public:
  std::vector<HyperLinkDetails> hyperLinkDetails;  // filled on the screen

  // Opens the address listed for `linkName`; a name without an entry does nothing.
  void OnHrefClick(const std::string& linkName);

 protected:
  void OnEnable() override;

 private:
  bool listening_ = false;  // the listener is added once and acts only while enabled
};
