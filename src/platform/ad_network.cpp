/*
 * Simulates an ad SDK as a queue of timed events. Calls from the game change unit or view state
 * under one mutex and push an event with a due time. Pump moves the network's time forward and
 * waits while the worker thread runs the events now due. An event changes state under the lock and
 * puts listener calls in out_; the worker makes those calls after unlocking. Loads, shows and
 * initialisation carry a generation number, so an event whose number has been overtaken does
 * nothing. LoadAd and CreateAdView are ignored until initialisation has completed.
 */
#include "platform/ad_network.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"
#include "platform/settings.h"

namespace platform {
namespace {

// Built-in values of one format, used where the settings give none: latency and duration in
// seconds, revenue in USD per impression.
struct FormatDefaults {
  const char* name;
  const char* key;
  double latency;
  double duration;
  double revenue;
};
// Indexed by the enum value, so the rows must keep the order of AdFormat. The two view formats
// have duration 0 because ShowAd never runs for them.
constexpr FormatDefaults kDefaults[kAdFormatCount] = {
    {"BANNER", "banner", 0.5, 0.0, 0.0004},     {"MREC", "rect", 0.5, 0.0, 0.0008},
    {"INTER", "interstitial", 1.0, 3.0, 0.006}, {"REWARDED", "rewarded", 1.0, 5.0, 0.012},
    {"APPOPEN", "appopen", 1.0, 2.0, 0.004},
};

int Ix(AdFormat f) {
  return static_cast<int>(f);
}
bool IsFullScreen(AdFormat f) {
  return f == AdFormat::Interstitial || f == AdFormat::Rewarded || f == AdFormat::AppOpen;
}

// Makes the network on first request, so a run that never asks for ads has no network to pump. The
// network's clock and Pump read the same unscaled time, which keeps due times and deliveries on
// one scale.
class AdNetworkSystem : public eng::EngineSystem {
 public:
  explicit AdNetworkSystem(eng::Engine&) {}
  AdNetwork& Get() {
    if (!net_) net_ = std::make_unique<AdNetwork>([] { return eng::Time::unscaledTimeAsDouble(); });
    return *net_;
  }
  void EndFrame() override {
    if (net_) net_->Pump(eng::Time::unscaledTimeAsDouble());
  }

 private:
  std::unique_ptr<AdNetwork> net_;
};

}  // namespace

std::string_view AdFormatName(AdFormat f) {
  return kDefaults[Ix(f)].name;
}
std::string_view AdFormatKey(AdFormat f) {
  return kDefaults[Ix(f)].key;
}
// The match is exact: "rect" gives Rect, while the SDK's own text "MREC" gives nullopt.
std::optional<AdFormat> AdFormatFromKey(std::string_view key) {
  for (int i = 0; i < kAdFormatCount; ++i)
    if (key == kDefaults[i].key) return static_cast<AdFormat>(i);
  return std::nullopt;
}

// Null both without a running engine and when the engine has no ad system, so callers must test
// the result.
AdNetwork* AdNetwork::Current() {
  eng::Engine* e = eng::Engine::Current();
  if (!e) return nullptr;
  auto* sys = e->System<AdNetworkSystem>();
  return sys ? &sys->Get() : nullptr;
}

std::optional<ShowingAd> AdNetwork::ShowingNow() {
  AdNetwork* n = Current();
  return n ? n->Showing() : std::nullopt;
}

AdViewState AdNetwork::AdViewNow(AdFormat format) {
  AdNetwork* n = Current();
  return n ? n->AdView(format) : AdViewState{};
}

void AdNetwork::CloseShowingNow() {
  if (AdNetwork* n = Current()) n->CloseShowing();
}

// The seed is read only here, so "ads.seed" has to be set before the network is first used. The
// same seed and the same order of loads repeat the same fill draws.
AdNetwork::AdNetwork(std::function<double()> clock)
    : clock_(std::move(clock)), rng_(static_cast<uint32_t>(Settings::GetNumber("ads.seed", 1.0))) {}

// Sets stop_ under the lock so that the worker cannot miss it between testing its condition and
// going to sleep. An event already being run finishes, callbacks included; those still queued are
// dropped. Must not run on the worker itself, which cannot join itself.
AdNetwork::~AdNetwork() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// Reads "ads.<format key>.<what>", for example "ads.rect.latency". An infinite or NaN setting
// falls back to the default, since a due time made from it could not be ordered in the queue.
double AdNetwork::Number(AdFormat f, const char* what, double def) {
  std::string key = std::string("ads.") + kDefaults[Ix(f)].key + "." + what;
  double v = Settings::GetNumber(key, def);
  return std::isfinite(v) ? v : def;
}

// ---------------------------------------------------------------- clock and worker

double AdNetwork::NowLocked() const {
  // On the worker, time stands at the last pumped moment, so what a callback schedules does not
  // depend on how long the worker took. A zero delay asked for there is due at once and runs
  // within the same Pump.
  if (std::this_thread::get_id() == workerId_ || !clock_) return pumpedUntil_;
  // Never earlier than the last Pump, even if the clock lags behind it.
  return std::max(pumpedUntil_, clock_());
}

// Needs mu_ held. The sequence number makes events with equal due times run in the order they were
// scheduled, which ShowAd relies on. The thread starts with the first event; since the new thread
// needs mu_ to proceed, workerId_ is set before any event can run.
void AdNetwork::ScheduleLocked(double due, std::function<void()> run) {
  events_.push(Event{due, seq_++, std::move(run)});
  if (!worker_.joinable()) {
    worker_ = std::thread([this] { WorkerLoop(); });
    workerId_ = worker_.get_id();
  }
}

// Time only moves forward here: a smaller `now` leaves pumpedUntil_ as it was. Must not be called
// from a callback, because busy_ stays true until that callback returns and the wait would never
// end.
void AdNetwork::Pump(double now) {
  std::unique_lock lock(mu_);
  pumpedUntil_ = std::max(pumpedUntil_, now);
  // Tested again after each event, so events that callbacks add with a due time already reached
  // are also run before Pump returns.
  auto settled = [this] { return !busy_ && (events_.empty() || events_.top().due > pumpedUntil_); };
  if (settled()) return;
  // Scheduling does not wake the worker; this does, once the new time is in place.
  wake_.notify_one();
  done_.wait(lock, settled);
}

// Handles one event per turn. busy_ covers the event and its callbacks, which lets Pump wait for
// both even though the lock is free while the callbacks run.
void AdNetwork::WorkerLoop() {
  std::unique_lock lock(mu_);
  while (true) {
    wake_.wait(lock,
               [this] { return stop_ || (!events_.empty() && events_.top().due <= pumpedUntil_); });
    if (stop_) break;
    busy_ = true;
    // Taken off the queue before it runs, because running it may push new events.
    Event ev = events_.top();
    events_.pop();
    ev.run();
    auto callbacks = std::move(out_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly for the next
    // event.
    out_.clear();
    // Callbacks may call back into the network, whose methods lock the non-recursive mu_; holding
    // it here would deadlock them.
    lock.unlock();
    for (auto& cb : callbacks) cb();
    lock.lock();
    busy_ = false;
    done_.notify_all();
  }
  busy_ = false;
  done_.notify_all();
}

bool AdNetwork::workerStarted() const {
  std::lock_guard lock(mu_);
  return worker_.joinable();
}

// ---------------------------------------------------------------- SDK set-up

void AdNetwork::SetHasUserConsent(bool consent) {
  std::lock_guard lock(mu_);
  consent_ = consent;
}

bool AdNetwork::consent() const {
  std::lock_guard lock(mu_);
  return consent_;
}

void AdNetwork::SetSdkKey(std::string_view key) {
  std::lock_guard lock(mu_);
  sdkKey_ = std::string(key);
}

void AdNetwork::SetTestDeviceAdvertisingIdentifiers(std::vector<std::string> ids) {
  std::lock_guard lock(mu_);
  testDevices_ = std::move(ids);
}

// Only the first call counts. With the default latency, a call at 10.0 s completes in the first
// Pump that reaches 10.2 s.
void AdNetwork::InitializeSdk() {
  std::lock_guard lock(mu_);
  if (initStarted_) return;
  initStarted_ = true;
  if (sdkKey_.empty()) eng::Log::Warn("[AdNetwork] initialising without an SDK key");
  double latency = std::max(0.0, Settings::GetNumber("ads.init.latency", 0.2));
  ScheduleInitLocked(NowLocked() + latency);
}

// Each call voids the completion scheduled before it, so listeners are told once even when
// CompleteInitializationNow overtakes the normal one. The listener list is read when the event
// runs: a listener added after that is not called.
void AdNetwork::ScheduleInitLocked(double due) {
  uint64_t gen = ++initGeneration_;
  ScheduleLocked(due, [this, gen] {
    if (gen != initGeneration_ || initialized_) return;
    initialized_ = true;
    SdkConfiguration config{Settings::GetString("ads.country", "US")};
    for (auto& fn : onInitialized_) out_.push_back([fn, config] { fn(config); });
  });
}

// Does nothing before InitializeSdk or after completion. Otherwise the completion is due now, but
// it still goes through the worker and so needs a Pump.
void AdNetwork::CompleteInitializationNow() {
  std::lock_guard lock(mu_);
  if (!initStarted_ || initialized_) return;
  ScheduleInitLocked(NowLocked());
}

bool AdNetwork::IsInitialized() const {
  std::lock_guard lock(mu_);
  return initialized_;
}

SdkConfiguration AdNetwork::GetSdkConfiguration() const {
  return SdkConfiguration{Settings::GetString("ads.country", "US")};
}

void AdNetwork::ShowMediationDebugger() {
  std::lock_guard lock(mu_);
  eng::Log::Info("[AdNetwork] mediation debugger: {} test device(s), consent {}",
                 testDevices_.size(), consent_ ? "given" : "not given");
}

// ---------------------------------------------------------------- full-screen units

bool AdNetwork::FillsLocked(AdFormat format) {
  // The chance is limited to 0 to 1. At either end no random number is drawn, so only formats with
  // a partial fill use up the seeded sequence.
  double fill = std::clamp(Number(format, "fill", 1.0), 0.0, 1.0);
  if (fill >= 1.0) return true;
  if (fill <= 0.0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < fill;
}

// Fill is decided when the load ends, not when it starts, so a setting changed meanwhile applies.
// A load that does not fill returns the unit to Idle without any callback; the caller finds out
// through IsAdReady and has to call LoadAd again.
void AdNetwork::StartLoadLocked(AdFormat format, const std::string& adUnit, Unit& u) {
  u.state = UnitState::Loading;
  uint64_t gen = ++u.generation;
  double latency = std::max(0.0, Number(format, "latency", kDefaults[Ix(format)].latency));
  ScheduleLocked(NowLocked() + latency, [this, format, adUnit, gen] {
    Unit& unit = units_[{Ix(format), adUnit}];
    // SetAvailability may have settled this unit while the load was under way; the changed
    // generation shows that.
    if (unit.generation != gen || unit.state != UnitState::Loading) return;
    unit.state = FillsLocked(format) ? UnitState::Ready : UnitState::Idle;
  });
}

void AdNetwork::LoadAd(AdFormat format, const std::string& adUnit) {
  if (!IsFullScreen(format)) return;
  std::lock_guard lock(mu_);
  if (!initialized_) {
    eng::Log::Debug("[AdNetwork] load of {} '{}' ignored: not initialised", AdFormatName(format),
                    adUnit);
    return;
  }
  Unit& u = units_[{Ix(format), adUnit}];
  // Counts each request made after initialisation, including those that find the unit already
  // loading, ready or showing.
  ++u.loadRequests;
  switch (u.state) {
    case UnitState::Idle:
      StartLoadLocked(format, adUnit, u);
      break;
    case UnitState::Showing:
      // The unit is still in use, so the request is remembered and EndShowLocked starts the load.
      u.reloadAfterShow = true;
      break;
    case UnitState::Loading:
    case UnitState::Ready:
      break;
  }
}

bool AdNetwork::IsAdReady(AdFormat format, const std::string& adUnit) const {
  std::lock_guard lock(mu_);
  auto it = units_.find({Ix(format), adUnit});
  return it != units_.end() && it->second.state == UnitState::Ready;
}

int AdNetwork::loadRequests(AdFormat format, const std::string& adUnit) const {
  std::lock_guard lock(mu_);
  auto it = units_.find({Ix(format), adUnit});
  return it == units_.end() ? 0 : it->second.loadRequests;
}

AdInfo AdNetwork::InfoLocked(AdFormat format, const std::string& adUnit,
                             const std::string& placement) const {
  AdInfo info;
  info.adUnitIdentifier = adUnit;
  info.adFormat = std::string(AdFormatName(format));
  info.networkName = Settings::GetString("ads.network", "StandInNetwork");
  info.placement = placement;
  info.revenue = std::max(0.0, Number(format, "revenue", kDefaults[Ix(format)].revenue));
  return info;
}

// Queues the paid-revenue callbacks as an event due now. It has no generation check, so closing
// the ad early does not take the impression back.
void AdNetwork::RevenueLocked(AdFormat format, const std::string& adUnit,
                              const std::string& placement) {
  ScheduleLocked(NowLocked(), [this, format, adUnit, placement] {
    AdInfo info = InfoLocked(format, adUnit, placement);
    for (auto& fn : onRevenue_[Ix(format)])
      out_.push_back([fn, adUnit, info] { fn(adUnit, info); });
  });
}

void AdNetwork::ShowAd(AdFormat format, const std::string& adUnit, const std::string& placement) {
  if (!IsFullScreen(format)) return;
  std::lock_guard lock(mu_);
  auto it = units_.find({Ix(format), adUnit});
  // Only a loaded ad can be shown. A refused show calls no listener, so a caller waiting for the
  // hidden callback should test IsAdReady first.
  if (!initialized_ || it == units_.end() || it->second.state != UnitState::Ready) {
    eng::Log::Info("[AdNetwork] show of {} '{}' refused: no ad loaded", AdFormatName(format),
                   adUnit);
    return;
  }
  // One full-screen ad at a time across all formats. The refused unit stays Ready and can be shown
  // later.
  if (showing_) {
    eng::Log::Info("[AdNetwork] show of {} '{}' refused: another ad is on screen",
                   AdFormatName(format), adUnit);
    return;
  }
  it->second.state = UnitState::Showing;
  double now = NowLocked();
  double duration = std::max(0.0, Number(format, "duration", kDefaults[Ix(format)].duration));
  uint64_t gen = ++showGeneration_;
  showing_ = Showing_{format, adUnit, now, now + duration, gen};
  eng::Log::Info("[AdNetwork] showing {} '{}' for {:.1f} s", AdFormatName(format), adUnit,
                 duration);
  RevenueLocked(format, adUnit, placement);
  if (format == AdFormat::Rewarded) {
    double payout = Settings::GetNumber("ads.rewarded.payout", duration);
    // The payout time defaults to the full duration. With duration 5 and payout 2, a show begun at
    // 20 s pays at 22 s and closes at 25 s; with payout 6 no reward is scheduled.
    if (std::isfinite(payout) && payout <= duration) {
      ScheduleLocked(now + std::max(0.0, payout), [this, gen, adUnit, placement] {
        if (!showing_ || showing_->generation != gen) return;  // closed before the payout
        AdInfo info = InfoLocked(AdFormat::Rewarded, adUnit, placement);
        AdReward reward;
        for (auto& fn : onReward_)
          out_.push_back([fn, adUnit, reward, info] { fn(adUnit, reward, info); });
      });
    }
  }
  // Must be scheduled after the payout. When both fall due together, as they do by default, the
  // lower sequence number lets the reward run while the show still exists.
  ScheduleLocked(now + duration, [this, gen] { EndShowLocked(gen); });
}

// Ends the show only if `gen` is still the current one, then frees the unit, starts a load
// requested during the show, and queues the hidden callbacks of its format.
void AdNetwork::EndShowLocked(uint64_t gen) {
  if (!showing_ || showing_->generation != gen) return;
  // Copied before the reset, since the unit name and format are needed afterwards.
  Showing_ s = *showing_;
  showing_.reset();
  Unit& u = units_[{Ix(s.format), s.adUnit}];
  u.state = UnitState::Idle;
  if (u.reloadAfterShow) {
    u.reloadAfterShow = false;
    StartLoadLocked(s.format, s.adUnit, u);
  }
  AdInfo info = InfoLocked(s.format, s.adUnit, {});
  const std::vector<AdFn>& list = s.format == AdFormat::Interstitial ? onInterHidden_
                                  : s.format == AdFormat::Rewarded   ? onRewardedHidden_
                                                                     : onAppOpenHidden_;
  for (auto& fn : list) out_.push_back([fn, unit = s.adUnit, info] { fn(unit, info); });
}

void AdNetwork::CloseShowing() {
  std::lock_guard lock(mu_);
  if (!showing_) return;
  // Closing a 5 s rewarded ad after 3 s therefore pays nothing by default, while a reward already
  // delivered stands. The ad remains in showing_ until the new end event runs. A second close
  // before then voids the first end event, so the hidden callbacks still come once.
  uint64_t gen = ++showGeneration_;  // the pending payout and end of the old show are void
  showing_->generation = gen;
  ScheduleLocked(NowLocked(), [this, gen] { EndShowLocked(gen); });
}

std::optional<ShowingAd> AdNetwork::Showing() const {
  std::lock_guard lock(mu_);
  if (!showing_) return std::nullopt;
  return ShowingAd{showing_->format, showing_->adUnit, std::max(0.0, showing_->end - NowLocked())};
}

// ---------------------------------------------------------------- banner and rectangle views

void AdNetwork::CreateAdView(AdFormat format, const std::string& adUnit, AdViewPosition position) {
  if (format != AdFormat::Banner && format != AdFormat::Rect) return;
  std::lock_guard lock(mu_);
  if (!initialized_) return;
  // There is one view per format, so creating another replaces the current one, whatever its ad
  // unit.
  View& v = views_[Ix(format)];
  v.state = AdViewState{true, false, false, position, adUnit};
  v.extras.clear();
  uint64_t gen = ++v.generation;
  double latency = std::max(0.0, Number(format, "latency", kDefaults[Ix(format)].latency));
  ScheduleLocked(NowLocked() + latency, [this, format, gen] {
    View& view = views_[Ix(format)];
    if (view.generation != gen || !view.state.created) return;
    view.state.loaded = FillsLocked(format);
    // An impression needs the view both loaded and visible. If it was shown before the load ended
    // it is paid here; if it is shown later, ShowAdView pays. The callbacks go straight to out_
    // because this code is already inside an event.
    if (view.state.loaded && view.state.visible) {
      AdInfo info = InfoLocked(format, view.state.adUnit, {});
      for (auto& fn : onRevenue_[Ix(format)])
        out_.push_back([fn, unit = view.state.adUnit, info] { fn(unit, info); });
    }
  });
}

void AdNetwork::SetAdViewExtraParameter(AdFormat format, const std::string& adUnit,
                                        const std::string& key, const std::string& value) {
  if (format != AdFormat::Banner && format != AdFormat::Rect) return;
  std::lock_guard lock(mu_);
  View& v = views_[Ix(format)];
  if (v.state.created && v.state.adUnit == adUnit) v.extras[key] = value;
}

std::string AdNetwork::adViewExtraParameter(AdFormat format, const std::string& key) const {
  std::lock_guard lock(mu_);
  const View& v = views_[Ix(format)];
  auto it = v.extras.find(key);
  return it == v.extras.end() ? std::string() : it->second;
}

void AdNetwork::ShowAdView(AdFormat format, const std::string& adUnit) {
  if (format != AdFormat::Banner && format != AdFormat::Rect) return;
  std::lock_guard lock(mu_);
  View& v = views_[Ix(format)];
  // A view already visible is left alone, so repeated calls pay nothing extra; hiding and showing
  // it again counts as a new impression.
  if (!v.state.created || v.state.adUnit != adUnit || v.state.visible) return;
  v.state.visible = true;
  if (v.state.loaded) RevenueLocked(format, adUnit, {});
}

void AdNetwork::HideAdView(AdFormat format, const std::string& adUnit) {
  if (format != AdFormat::Banner && format != AdFormat::Rect) return;
  std::lock_guard lock(mu_);
  View& v = views_[Ix(format)];
  if (v.state.created && v.state.adUnit == adUnit) v.state.visible = false;
}

void AdNetwork::UpdateAdViewPosition(AdFormat format, const std::string& adUnit,
                                     AdViewPosition position) {
  if (format != AdFormat::Banner && format != AdFormat::Rect) return;
  std::lock_guard lock(mu_);
  View& v = views_[Ix(format)];
  if (v.state.created && v.state.adUnit == adUnit) v.state.position = position;
}

void AdNetwork::DestroyAdView(AdFormat format, const std::string& adUnit) {
  if (format != AdFormat::Banner && format != AdFormat::Rect) return;
  std::lock_guard lock(mu_);
  View& v = views_[Ix(format)];
  if (!v.state.created || v.state.adUnit != adUnit) return;
  v.state = AdViewState{};
  v.extras.clear();
  // Voids a load still under way, so it cannot mark a view created later as loaded.
  ++v.generation;
}

AdViewState AdNetwork::AdView(AdFormat format) const {
  std::lock_guard lock(mu_);
  return views_[Ix(format)].state;
}

// ---------------------------------------------------------------- availability

void AdNetwork::SetAvailability(AdFormat format, bool ready) {
  // Stored as the fill setting, so later loads follow it as well as the units changed below.
  Settings::SetNumber(std::string("ads.") + kDefaults[Ix(format)].key + ".fill", ready ? 1 : 0);
  std::lock_guard lock(mu_);
  if (format == AdFormat::Banner || format == AdFormat::Rect) {
    View& v = views_[Ix(format)];
    if (!v.state.created) return;
    ++v.generation;  // a load in flight no longer decides
    bool was = v.state.loaded;
    v.state.loaded = ready;
    if (ready && !was && v.state.visible) RevenueLocked(format, v.state.adUnit, {});
    return;
  }
  // Only units that LoadAd has registered are in the map. A unit on screen matches neither branch
  // and finishes its show; a reload after it uses the new fill.
  for (auto& [key, u] : units_) {
    if (key.first != Ix(format)) continue;
    if (ready && (u.state == UnitState::Idle || u.state == UnitState::Loading)) {
      // Without the new generation, a load in flight could be mistaken for a later one.
      ++u.generation;
      u.state = UnitState::Ready;
    } else if (!ready && (u.state == UnitState::Ready || u.state == UnitState::Loading)) {
      ++u.generation;
      u.state = UnitState::Idle;
    }
  }
}

// ---------------------------------------------------------------- callbacks

void AdNetwork::OnSdkInitialized(InitializedFn fn) {
  std::lock_guard lock(mu_);
  // Listeners add up and an empty function is ignored. Events copy them into out_ under the lock,
  // so registering during a callback does not disturb the calls being made.
  if (fn) onInitialized_.push_back(std::move(fn));
}
void AdNetwork::OnInterstitialHidden(AdFn fn) {
  std::lock_guard lock(mu_);
  if (fn) onInterHidden_.push_back(std::move(fn));
}
void AdNetwork::OnRewardedAdHidden(AdFn fn) {
  std::lock_guard lock(mu_);
  if (fn) onRewardedHidden_.push_back(std::move(fn));
}
void AdNetwork::OnAppOpenHidden(AdFn fn) {
  std::lock_guard lock(mu_);
  if (fn) onAppOpenHidden_.push_back(std::move(fn));
}
void AdNetwork::OnRewardedAdReceivedReward(RewardFn fn) {
  std::lock_guard lock(mu_);
  if (fn) onReward_.push_back(std::move(fn));
}
void AdNetwork::OnAdRevenuePaid(AdFormat format, AdFn fn) {
  std::lock_guard lock(mu_);
  if (fn) onRevenue_[Ix(format)].push_back(std::move(fn));
}

std::unique_ptr<eng::EngineSystem> MakeAdNetworkSystem(eng::Engine& engine) {
  return eng::MakeSystem<AdNetworkSystem>(engine);
}

}  // namespace platform
