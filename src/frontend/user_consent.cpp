/*
 * Runs the first scene: consent, service start-up and the timed move to the next scene, plus
 * clickable links in text. In UserConsent a stored answer or a tap leads to StartLoading, whose
 * routine wakes the data manager, creates the banners and requests the next scene last.
 * UserConsentManager does a shorter version with its own keys. LinkText must have parsed its text
 * before it can match a tap to a link; it reports the name through onLinkClick, where HrefManager
 * looks it up and opens the browser.
 */
#include "frontend/user_consent.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "frontend/scene_request.h"
#include "platform/analytics_sdk.h"
#include "platform/browser.h"
#include "platform/notifications.h"
#include "services/ads_manager_wrapper.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/quillon_data_manager.h"

namespace {

// Longest wait for the analytics check before the opening events go out anyway (and are
// dropped by the wrapper if it never answered).
constexpr double kAnalyticsWait = 3.0;

void PlayButtonSound() {
  if (SoundManager* s = SoundManager::instance.get()) s->soundEffectPlay(s->button);
}

void Progression(platform::ProgressionStatus status, const char* name) {
  platform::ProgressionSdk::NewProgressionEvent(status, "GameFlow", name);
}

}  // namespace

// --- UserConsent ---

void UserConsent::Awake() {
  Instance.Register(this);
}

void UserConsent::Start() {
  if (AdsManagerWrapper* ads = AdsManagerWrapper::Instance.get()) ads->initialize(true);
  using platform::NotificationPermission;
  if (!NotificationPermission::IsGranted(NotificationPermission::kPostNotifications))
    NotificationPermission::Request(NotificationPermission::kPostNotifications);
  platform::ProgressionSdk::Initialize();
}

void UserConsent::OnEnable() {
  std::vector<std::string> events = {"Splash_Open"};
  if (SoundManager* s = SoundManager::instance.get()) s->backMusicPlay(s->Splash);
  // A non-zero value means the question was answered before: the panel stays hidden and loading
  // begins at once. Otherwise UC joins the list, so a first launch sends Splash_Open and then UC.
  if (eng::PlayerPrefs::GetInt("UserConsent") != 0) {
    if (auto* p = Panel.get()) p->SetActive(false);
    StartLoading();
  } else {
    if (auto* p = Panel.get()) p->SetActive(true);
    if (auto* l = Loading.get()) l->SetActive(false);
    events.push_back("UC");
    eng::PlayerPrefs::SetInt("PDL", 1);
  }
  StartRoutine(SendWhenAnalyticsReady(std::move(events)));
  Invoke("ProgressionStarted", 1.0f,
         [] { Progression(platform::ProgressionStatus::Started, "UserConsent"); });
}

// Takes the list by value because the coroutine keeps its own copy across the wait; a reference to
// the caller's list would dangle by then.
eng::Routine UserConsent::SendWhenAnalyticsReady(std::vector<std::string> events) {
  // Unscaled time keeps the limit at 3 real seconds even when game time is slowed: opened at 12.5,
  // the wait ends by 15.5.
  const double until = eng::Time::unscaledTimeAsDouble() + kAnalyticsWait;
  co_await eng::WaitUntil([until] {
    FbAnalytics* a = FbAnalytics::Instance.get();
    return !a || a->dependencyCheckAnswered() || eng::Time::unscaledTimeAsDouble() >= until;
  });
  for (const std::string& e : events) FbAnalytics::Send(e);
}

void UserConsent::Ok() {
  // The button's sound first; the answer itself plays it once more.
  PlayButtonSound();
  Answer(true);
}

void UserConsent::No() {
  Answer(true);
}

void UserConsent::Answer(bool playSound) {
  // A second tap in the frame the panel hides, or on a panel shown again, is the same answer.
  if (answered_ || loadingStarted()) return;
  answered_ = true;
  // Raises only a zero or unset value to 1; another value already stored is kept.
  if (eng::PlayerPrefs::GetInt("RwdPAfterCS") == 0) eng::PlayerPrefs::SetInt("RwdPAfterCS", 1);
  eng::PlayerPrefs::SetInt("FirstTimePlayed", 1);
  eng::PlayerPrefs::SetInt("UserConsent", 1);
  if (playSound) PlayButtonSound();
  if (auto* p = Panel.get()) p->SetActive(false);
  StartLoading();
}

void UserConsent::StartLoading() {
  if (auto* l = Loading.get()) l->SetActive(true);
  // Nothing sets loading_ back to 0, so enabling the screen again shows the view but starts no
  // second routine.
  if (loading_ == 0) loading_ = StartRoutine(LoadingRoutine());
}

// With the default LoadingWaitTime of 10 the data manager wakes at 10 seconds, the banner comes at
// 12, the second banner at 14 and the next scene is requested at 18.
eng::Routine UserConsent::LoadingRoutine() {
  // On a second launch the routine starts with the scene, before the analytics check answers.
  StartRoutine(SendWhenAnalyticsReady({"L1_Open"}));
  co_await eng::WaitForSeconds(LoadingWaitTime);
  if (auto* q = QuillonDataManager_Object.get()) q->SetActive(true);
  co_await eng::WaitForSeconds(2.0);
  VeldrinAdsHelperClass::CreateBanner();
  co_await eng::WaitForSeconds(2.0);
  VeldrinAdsHelperClass::CreateRectBanner();
  co_await eng::WaitForSeconds(4.0);
  FbAnalytics::Send("L1_Close");
  FbAnalytics::Send("Splash_Close");
  Progression(platform::ProgressionStatus::Completed, "UserConsent");
  // MCS_OnOff is read only now, 8 seconds after the data manager was woken, so a value that
  // arrived meanwhile counts. Exactly 1 picks the cutscene.
  frontend::RequestScene(QuillonDataManager::Data().MCS_OnOff == 1 ? "Cutscene" : "MainMenu");
}

void UserConsent::PrivacyPolicy() {
  platform::Browser::OpenSetting(kPrivacyKey);
}

void UserConsent::OpenLinks(int index) {
  if (index < 0 || index >= kPublisherLinks) {
    platform::Browser::Open("");
    return;
  }
  platform::Browser::OpenSetting("links.publisher." + std::to_string(index));
}

// --- UserConsentManager ---

void UserConsentManager::Start() {
  eng::Scene* active = eng::SceneManager::GetActiveScene();
  const bool sceneZero = active && active->buildIndex() == 0;
  if (!sceneZero) {
    if (auto* b = Background.get()) b->SetActive(false);
    if (auto* p = PrivacyButton.get()) p->SetActive(true);
    return;
  }
  // TermsShown decides whether to ask and userConsent only holds the answer, so a stored refusal
  // also moves on without the panel.
  if (eng::PlayerPrefs::GetInt("TermsShown") == 1) {
    userConsent = eng::PlayerPrefs::GetInt("userConsent") == 1;
    LogConsent();
    Invoke("LoadNextScene", 2.0f, [this] { LoadNextScene(); });
    return;
  }
  if (auto* t = TermsPanel.get()) t->SetActive(true);
}

void UserConsentManager::OnClickYes() {
  Answer(true);
}

void UserConsentManager::OnClickNo() {
  Answer(false);
}

// The answer is stored in every scene, but only scene 0 moves on afterwards; elsewhere the panel
// just closes and the player stays.
void UserConsentManager::Answer(bool yes) {
  eng::PlayerPrefs::SetInt("userConsent", yes ? 1 : 0);
  eng::PlayerPrefs::SetInt("TermsShown", 1);
  userConsent = yes;
  LogConsent();
  if (auto* t = TermsPanel.get()) t->SetActive(false);
  eng::Scene* active = eng::SceneManager::GetActiveScene();
  if (active && active->buildIndex() == 0)
    Invoke("LoadNextScene", 0.5f, [this] { LoadNextScene(); });
}

void UserConsentManager::LogConsent() const {
  eng::Log::Info("***** Setting User Consent For Revoroz: {} *****", userConsent);
}

void UserConsentManager::LoadNextScene() {
  eng::Scene* active = eng::SceneManager::GetActiveScene();
  frontend::RequestScene(active ? active->buildIndex() + 1 : 1);
}

// --- LinkText ---

// The front end's font averages this much of the font size a glyph over running text.
constexpr float kGlyphWidth = 0.44f;

void LinkText::Awake() {
  Parse();
}

// Builds the shown text piece by piece and notes where each label lands in it. With four plain
// characters before a link named terms and labelled Terms, open is 4, nameEnd 16 and close 23, and
// the link gets first 4 and last 9. The marks are gone afterwards, so a second call on unchanged
// text would leave no links.
void LinkText::Parse() {
  links_.clear();
  auto* text = GetComponent<eng::Text>();
  if (!text) return;
  const std::string& in = text->text;
  std::string shown;
  size_t i = 0;
  while (i < in.size()) {
    size_t open = in.find("<link=\"", i);
    if (open == std::string::npos) break;
    size_t nameEnd = in.find("\">", open + 7);
    // A missing name end is passed on as npos, so the one test below covers both kinds of unclosed
    // mark.
    size_t close = nameEnd == std::string::npos ? nameEnd : in.find("</link>", nameEnd + 2);
    if (close == std::string::npos) {
      eng::Log::Warn("[LinkText] {}: an unclosed link mark at character {}; shown as written",
                     gameObject()->Path(), open);
      break;
    }
    shown += in.substr(i, open - i);
    Link l;
    l.name = in.substr(open + 7, nameEnd - open - 7);
    l.first = shown.size();
    shown += in.substr(nameEnd + 2, close - nameEnd - 2);
    l.last = shown.size();
    links_.push_back(std::move(l));
    i = close + 7;
  }
  // Copies what follows the last link, or everything from an unclosed mark on. The min keeps the
  // start within the text, since substr throws beyond its end.
  shown += in.substr(std::min(i, in.size()));
  text->text = shown;
  // The links take the taps; the rest of the text lets them through to what lies below.
  text->raycastTarget = !links_.empty();
}

float LinkText::GlyphWidth() const {
  auto* text = GetComponent<eng::Text>();
  return (text ? text->fontSize : 40.0f) * kGlyphWidth;
}

// For a box from 100 to 500 and 10 glyphs of 17.6 (font size 40) the line is 176 wide: it starts
// at 100 when left aligned, 324 when right aligned and 212 when centred.
float LinkText::LineStart() const {
  auto* text = GetComponent<eng::Text>();
  auto* rt = GetComponent<eng::RectTransform>();
  if (!text || !rt) return 0.0f;
  eng::Rect r = rt->WorldRect();
  float width = static_cast<float>(text->text.size()) * GlyphWidth();
  switch (text->alignment) {
    case eng::Text::Align::Left:
      return r.min.x;
    case eng::Text::Align::Right:
      return r.max.x - width;
    case eng::Text::Align::Center:
      break;
  }
  return r.min.x + (r.size().x - width) * 0.5f;
}

// With several links of the same name the first one counts. The out value is written only when
// true is returned.
bool LinkText::LinkCentre(const std::string& name, glm::vec2* out) const {
  auto* rt = GetComponent<eng::RectTransform>();
  if (!rt) return false;
  for (const Link& l : links_) {
    if (l.name != name) continue;
    eng::Rect r = rt->WorldRect();
    float mid = static_cast<float>(l.first + l.last) * 0.5f;
    *out = {LineStart() + mid * GlyphWidth(), r.center().y};
    return true;
  }
  return false;
}

// The ranges are half open, so adjoining labels never share a point. With the line starting at 212
// and glyphs of 17.6, a link over 4 to 9 takes x from 282.4 up to, not including, 370.4.
std::string LinkText::LinkAt(glm::vec2 p) const {
  auto* rt = GetComponent<eng::RectTransform>();
  if (!rt) return {};
  eng::Rect r = rt->WorldRect();
  if (!r.Contains(p)) return {};
  float x0 = LineStart(), w = GlyphWidth();
  for (const Link& l : links_)
    if (p.x >= x0 + static_cast<float>(l.first) * w && p.x < x0 + static_cast<float>(l.last) * w)
      return l.name;
  return {};
}

void LinkText::OnPointerClick(const eng::PointerEventData& e) {
  std::string name = LinkAt(e.position);
  if (!name.empty()) onLinkClick.Invoke(name);
}

// --- HrefManager ---

void HrefManager::OnEnable() {
  if (listening_) return;
  auto* links = GetComponent<LinkText>();
  if (!links) {
    eng::Log::Warn("[HrefManager] {} has no rich text links to listen to", gameObject()->Path());
    return;
  }
  listening_ = true;
  // The listener stays in the event after this component is disabled, so it holds a Ref that is
  // tested at each click instead of a bare pointer.
  eng::Ref<HrefManager> self(this);
  links->onLinkClick.Add(
      [self](const std::string& name) {
        HrefManager* me = self.get();
        if (me && me->isActiveAndEnabled()) me->OnHrefClick(name);
      },
      "OnHrefClick");
}

void HrefManager::OnHrefClick(const std::string& linkName) {
  eng::Log::Info("Click on the {}", linkName);
  // The first entry with the name wins; later duplicates are not reached.
  for (const HyperLinkDetails& d : hyperLinkDetails) {
    if (d.hyperlinkName != linkName) continue;
    // An entry's address is a settings key when it names one ("links.privacy"), else the address.
    if (d.hyperlinkURL.rfind("links.", 0) == 0)
      platform::Browser::OpenSetting(d.hyperlinkURL);
    else
      platform::Browser::Open(d.hyperlinkURL);
    return;
  }
}
