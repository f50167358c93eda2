#include "driving/driving_play_verbs.h"

#include <filesystem>

#include "driving/level_source.h"
#include "engine/play_verbs.h"
#include "platform/settings.h"

namespace driving {

namespace {

std::string Levels(play::Context& c, const play::Line& l) {
  if (l.args.size() != 1) return play::Usage(l);
  std::filesystem::path p(l.args[0]);
  if (p.is_relative() && !c.scriptDir.empty()) p = std::filesystem::path(c.scriptDir) / p;
  std::error_code ec;
  p = std::filesystem::absolute(p, ec).lexically_normal();
  if (!std::filesystem::is_regular_file(p, ec)) return "no level file " + p.string();
  // The next scene build reads it; the scene already built keeps what it read.
  platform::Settings::Set(kLevelsSetting, p.string());
  return {};
}

}  // namespace

void AddPlayVerbs(play::VerbTable& t) {
  t.Add("levels", &Levels, "FILE");
}

}  // namespace driving
