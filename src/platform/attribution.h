#pragma once
// Stand-in for the ad-revenue attribution service. Each report is appended as one JSON line to
// "attribution.jsonl" in the data dir:
//   {"network":"StandInNetwork","mediation":"ApplovinMax","revenue":0.012,
//    "currency":"USD","parameters":{"country":"US","ad_unit":"...", ...}}

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct AttributionReport {
  std::string network;
  std::string mediation;
  double revenue = 0.0;
  std::string currency;
  std::map<std::string, std::string> parameters;
};

class Attribution {
 public:
  // The mediation kind of the game's ad SDK.
  static constexpr std::string_view kMediationApplovinMax = "ApplovinMax";

  static void LogAdRevenue(const AttributionReport& report);
  // The file of the running engine (empty without a data dir), and its reports since the
  // engine started.
  static std::string FilePath();
  static std::vector<AttributionReport> ReportsSinceLaunch();
};

}  // namespace platform
