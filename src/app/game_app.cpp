#include "app/game_app.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "app/wiring.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "platform/settings.h"

namespace app {
namespace {

// Puts the game's scenes into the engine's registry. Tests may clear that registry, so each
// launch makes sure the game's scenes are there again (a test's own scene on an index that the
// list also uses is left alone).
void RegisterGameScenes() {
  for (const scenes::SceneInfo& e : scenes::List())
    if (!eng::SceneManager::IsRegistered(e.index))
      eng::SceneManager::Register(e.index, e.name, e.build);
}

bool ParseIndex(std::string_view s, int* out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::vector<std::pair<int, std::string>> GameApp::Scenes() {
  std::vector<std::pair<int, std::string>> out;
  for (const scenes::SceneInfo& e : scenes::List()) out.emplace_back(e.index, e.name);
  return out;
}

std::string GameApp::SceneList() {
  RegisterGameScenes();
  std::string out;
  for (auto& [index, name] : eng::SceneManager::Registered()) {
    if (!out.empty()) out += ", ";
    out += std::to_string(index) + " " + name;
  }
  return out.empty() ? std::string("none") : out;
}

int GameApp::ResolveScene(std::string_view scene, std::string* error) {
  RegisterGameScenes();
  int index = -1;
  if (ParseIndex(scene, &index)) {
    if (eng::SceneManager::IsRegistered(index)) return index;
  } else {
    index = eng::SceneManager::IndexOf(scene);
    if (index >= 0) return index;
    for (const scenes::SceneInfo& e : scenes::List())
      if (e.alias && scene == e.alias && eng::SceneManager::IsRegistered(e.index)) return e.index;
  }
  if (error) *error = "unknown scene '" + std::string(scene) + "'; known scenes: " + SceneList();
  return -1;
}

GameApp::GameApp(GameOptions options) : options_(std::move(options)) {}

GameApp::~GameApp() {
  Quit();
  if (!tempDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempDir_, ec);
  }
}

std::string GameApp::Launch(const std::function<void(eng::Engine&)>& beforeScene) {
  Quit();

  std::string error;
  int index = ResolveScene(options_.startScene.empty() ? "0" : options_.startScene, &error);
  if (index < 0) return error;

  std::string dir;
  if (options_.memoryStore && options_.dataDir.empty()) {
    if (tempDir_.empty()) tempDir_ = eng::MakeTempDataDir(&error);
    if (tempDir_.empty()) return error;
    dir = tempDir_;
  } else {
    dir = eng::ResolveDataDir(options_.dataDir, &error);
    if (dir.empty() || !eng::MakeDirs(dir, &error)) return error;
  }
  dataDir_ = dir;
  eng::SetDataDir(dir);

  // Settings live for the process; the file is read once for this app, so what a script
  // changed later survives a relaunch. A bad file is reported and the game goes on.
  if (!settingsLoaded_ && !options_.settingsFile.empty()) {
    std::string bad = platform::Settings::LoadFile(options_.settingsFile);
    if (!bad.empty()) eng::Log::Error("[App] {}; going on without it", bad);
  }
  settingsLoaded_ = true;
  if (options_.packsFile.empty()) {
    platform::Settings::Erase(kPacksSetting);
  } else {
    std::error_code ec;
    auto abs = std::filesystem::absolute(options_.packsFile, ec);
    platform::Settings::Set(kPacksSetting, ec ? options_.packsFile : abs.string());
  }

  eng::EngineOptions eo;
  eo.headless = options_.headless;
  eo.dataDir = dir;
  eo.systems = GameSystems();
  if (options_.memoryStore) {
    eo.prefsBackend = eng::MakeMemoryPrefsBackend();
  } else {
    std::string file = eng::DataFile(dir, kPrefsFile);
    if (file.empty()) return "no place for the preference store in " + dir;
    eo.prefsBackend = eng::MakeSqlitePrefsBackend(file);
  }
  engine_ = std::make_unique<eng::Engine>(std::move(eo));
  startIndex_ = index;
  eng::Log::Info("[App] launching at scene {} '{}' on data dir {}", index,
                 eng::SceneManager::NameOf(index), dir);

  BeforeStart(index != 0);
  if (beforeScene) beforeScene(*engine_);
  if (!eng::SceneManager::LoadScene(index)) {
    engine_.reset();
    return "scene " + std::to_string(index) + " cannot be loaded";
  }
  // The loading frame: no time passes, the start scene becomes the active scene.
  engine_->Step(0.0f);
  return {};
}

void GameApp::Step(float realDelta) {
  if (engine_) engine_->Step(realDelta);
}

void GameApp::Quit() {
  engine_.reset();  // the engine's destructor unloads the scenes and flushes the store
}

void GameApp::Kill() {
  if (!engine_) return;
  engine_->Abandon();
  engine_.reset();
}

}  // namespace app
