/*
 * Chooses the level file of a scene by reading the candidates themselves. LevelFilePathFor tries
 * the script's setting, then the path kept by SetLevelsFile, and falls back to the shipped file. A
 * scene without a shipped file gets no path, whatever was chosen.
 */
#include "driving/level_source.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driving/model/level_file.h"
#include "platform/settings.h"

namespace driving {

namespace {

std::string& RunFile() {
  static std::string file;
  return file;
}

// -1 when the file cannot be read or does not say.
int SceneOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  std::stringstream ss;
  ss << in.rdbuf();
  return DeclaredScene(ss.str());
}

}  // namespace

void SetLevelsFile(const std::string& path) {
  if (path.empty()) {
    RunFile().clear();
    return;
  }
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  // Made absolute now, so a later change of working directory cannot redirect it.
  RunFile() = ec ? path : abs.lexically_normal().string();
}

const std::string& LevelsFile() {
  return RunFile();
}

std::string LevelFilePathFor(int scene) {
  const std::string shipped = DefaultLevelFilePath(scene);
  if (shipped.empty()) return {};
  for (const std::string& chosen : {platform::Settings::GetString(kLevelsSetting), RunFile()}) {
    if (chosen.empty()) continue;
    const int declared = SceneOf(chosen);
    if (declared == scene || declared < 0) return chosen;
  }
  return shipped;
}

}  // namespace driving
