#include "platform/attribution.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/engine.h"
#include "engine/fresh_run.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "util/json_read.h"

namespace platform {
namespace {

constexpr const char* kFile = "attribution.jsonl";

uintmax_t g_launchOffset = 0;

eng::FreshRun reset_([] {
  g_launchOffset = 0;
  std::string path = Attribution::FilePath();
  if (path.empty()) return;
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec) g_launchOffset = size;
});

}  // namespace

std::string Attribution::FilePath() {
  eng::Engine* e = eng::Engine::Current();
  if (!e || e->dataDir().empty()) return {};
  return eng::DataFile(e->dataDir(), kFile);
}

void Attribution::LogAdRevenue(const AttributionReport& r) {
  std::string path = FilePath();
  if (path.empty()) return;
  nlohmann::json line = {{"network", r.network},
                         {"mediation", r.mediation},
                         {"revenue", r.revenue},
                         {"currency", r.currency},
                         {"parameters", r.parameters}};
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    eng::Log::Error("[Attribution] cannot append to '{}': a revenue report is lost", path);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::vector<AttributionReport> Attribution::ReportsSinceLaunch() {
  std::vector<AttributionReport> out;
  std::string path = FilePath();
  if (path.empty()) return out;
  std::ifstream f(path, std::ios::binary);
  if (!f) return out;
  f.seekg(static_cast<std::streamoff>(g_launchOffset));
  std::string line;
  while (std::getline(f, line)) {
    // The game wrote these lines, but the file is outside input when read back: a line cut by
    // a kill or edited by hand is skipped, and a member of another kind reads as absent.
    nlohmann::json j = util::ParseJson(line);
    if (j.is_discarded() || !j.is_object()) continue;
    AttributionReport r;
    r.network = util::TextMember(j, "network");
    r.mediation = util::TextMember(j, "mediation");
    r.revenue = util::NumberMember(j, "revenue");
    r.currency = util::TextMember(j, "currency");
    if (auto it = j.find("parameters"); it != j.end() && it->is_object())
      for (auto& [k, v] : it->items())
        if (v.is_string()) r.parameters[k] = v.get<std::string>();
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace platform
