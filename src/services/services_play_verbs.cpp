// Play-script verbs of the services:
//   remote {JSON} | remote fail       what the next launch's remote fetch delivers (kept for
//                                     every later launch of the script, like any setting)
//   ads FORMAT ready|none             ad availability per format (rewarded, interstitial,
//                                     banner, rect, appopen)
//   expect event NAME                 NAME was sent since the current launch (read back from
//   expect no-event NAME              the event file); progression events are named
//   expect count NAME N               "Started:GameFlow:UserConsent"
//   expect remote FIELD VALUE         the live remote record's FIELD is VALUE

#include "services/services_play_verbs.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/play_verbs.h"
#include "platform/ad_network.h"
#include "platform/analytics_sdk.h"
#include "platform/settings.h"
#include "state/quillon_data_manager.h"

namespace {

std::string Quoted(std::string_view s) {
  return fmt::format("'{}'", s);
}

// Like the other handlers here, returns an empty string for success and otherwise the text to
// report. The JSON is stored as written and is not parsed at this point.
std::string RemoteVerb(play::Context&, const play::Line& l) {
  if (l.rest.empty()) return "usage: remote {JSON} | remote fail";
  if (l.rest == "fail") {
    platform::Settings::Set("remote.fail", "1");
    return {};
  }
  // Clears the flag of an earlier `remote fail`, so the failure does not stay set beside the new
  // text.
  platform::Settings::Erase("remote.fail");
  platform::Settings::Set("remote.text", l.rest);
  return {};
}

// Both words are checked before anything changes, so a mistyped format or state has no effect
// beyond the usage text.
std::string AdsVerb(play::Context&, const play::Line& l) {
  const char* usage = "usage: ads rewarded|interstitial|banner|rect|appopen ready|none";
  if (l.args.size() != 2) return usage;
  auto format = platform::AdFormatFromKey(l.args[0]);
  if (!format || (l.args[1] != "ready" && l.args[1] != "none")) return usage;
  bool ready = l.args[1] == "ready";
  if (platform::AdNetwork* net = platform::AdNetwork::Current()) {
    net->SetAvailability(*format, ready);
  } else {
    // Without a network object the choice is kept as a setting: `ads rewarded none` writes 0 to
    // "ads.rewarded.fill".
    platform::Settings::SetNumber(fmt::format("ads.{}.fill", l.args[0]), ready ? 1 : 0);
  }
  return {};
}

// Lists the distinct event names in sorted order for a failure message; the set folds repeated
// events into one name.
std::string SentSummary() {
  std::set<std::string> names;
  for (const auto& e : platform::AnalyticsSdk::EventsSinceLaunch()) names.insert(e.name);
  if (names.empty()) return "no events";
  std::string out;
  int shown = 0;
  for (const auto& n : names) {
    // The counter is compared before it is raised, so twelve names are printed and a thirteenth
    // turns into ", ...".
    if (shown++ == 12) {
      out += ", ...";
      break;
    }
    out += (out.empty() ? "" : ", ") + n;
  }
  return "sent: " + out;
}

std::string ExpectEvent(play::Context&, const play::Line& l) {
  if (l.args.size() != 1) return "usage: expect event NAME";
  if (platform::AnalyticsSdk::CountSinceLaunch(l.args[0]) > 0) return {};
  return fmt::format("expected event {} since launch, found none ({})", Quoted(l.args[0]),
                     SentSummary());
}

std::string ExpectNoEvent(play::Context&, const play::Line& l) {
  if (l.args.size() != 1) return "usage: expect no-event NAME";
  int n = platform::AnalyticsSdk::CountSinceLaunch(l.args[0]);
  if (n == 0) return {};
  return fmt::format("expected no event {} since launch, found {}", Quoted(l.args[0]), n);
}

std::string ExpectCount(play::Context&, const play::Line& l) {
  int want = 0;
  if (l.args.size() != 2) return "usage: expect count NAME N";
  // Rejects a negative N as a usage error, since no count could match it. Zero is accepted and
  // then asks the same as `expect no-event`.
  if (!play::ParseInt(l.args[1], &want) || want < 0) return "usage: expect count NAME N";
  int n = platform::AnalyticsSdk::CountSinceLaunch(l.args[0]);
  if (n == want) return {};
  return fmt::format("expected {} x {} since launch, found {}", want, Quoted(l.args[0]), n);
}

// Looks the field up by name, then compares VALUE according to the field's kind. An unknown field
// and a missing manager get their own messages, so neither is mistaken for a wrong value.
std::string ExpectRemote(play::Context&, const play::Line& l) {
  if (l.args.size() < 2) return "usage: expect remote FIELD VALUE";
  const std::string& field = l.args[0];
  const RemoteField* f = ServerGameData::FindField(field);
  if (!f) return fmt::format("expected a remote field {}, found no such field", Quoted(field));
  if (!QuillonDataManager::Instance)
    return fmt::format("expected remote {} {}, found no remote-data manager", field, l.args[1]);
  const ServerGameData& d = QuillonDataManager::Instance->_ServerGameData;
  std::string have = d.ValueText(field);
  // The value is everything after the field name, as written ("" for the empty text).
  std::string want = l.rest.substr(std::min(l.rest.size(), l.rest.find(field) + field.size()));
  want.erase(0, want.find_first_not_of(" \t"));
  // A pair of quotes stands for the empty text, because a bare missing value is already refused by
  // the argument count.
  if (want == "\"\"") want.clear();
  bool same = false;
  switch (f->kind) {
    case RemoteFieldKind::Int: {
      int v = 0;
      if (!play::ParseInt(want, &v)) return fmt::format("usage: expect remote {} INTEGER", field);
      same = v == d.*(f->i);
      break;
    }
    case RemoteFieldKind::Float: {
      double v = 0.0;
      if (!play::ParseNumber(want, &v)) return fmt::format("usage: expect remote {} NUMBER", field);
      // Narrowed to float before the exact comparison: 0.1 as a double differs from 0.1f, so
      // comparing in double would fail for a field that holds 0.1f.
      same = static_cast<float>(v) == d.*(f->f);
      break;
    }
    case RemoteFieldKind::Text:
      same = want == d.*(f->s);
      break;
  }
  if (same) return {};
  return fmt::format("expected remote {} {}, found {}", field, want, have);
}

}  // namespace

namespace services {

// The two-word names are registered whole, and their handlers find NAME or FIELD at args[0]. A
// handler's own usage text repeats the hint given here, so change both together.
void AddPlayVerbs(play::VerbTable& t) {
  t.Add("remote", &RemoteVerb, "{JSON} | fail");
  t.Add("ads", &AdsVerb, "rewarded|interstitial|banner|rect|appopen ready|none");
  t.Add("expect event", &ExpectEvent, "NAME");
  t.Add("expect no-event", &ExpectNoEvent, "NAME");
  t.Add("expect count", &ExpectCount, "NAME N");
  t.Add("expect remote", &ExpectRemote, "FIELD VALUE");
}

}  // namespace services
