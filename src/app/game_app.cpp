#include "app/game_app.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <system_error>

#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "platform/settings.h"

namespace app {
namespace {

struct SceneEntry {
  std::string name;
  void (*build)(eng::Scene&) = nullptr;
};

// Filled during static initialisation, so only plain containers here (no logging).
struct SceneTable {
  std::map<int, SceneEntry> entries;
  std::vector<std::string> clashes;  // reported at the first launch
};
SceneTable& Table() {
  static SceneTable t;
  return t;
}

std::vector<GameApp::Hooks::BeforeStart>& BeforeStartHooks() {
  static std::vector<GameApp::Hooks::BeforeStart> hooks;
  return hooks;
}

// Puts every scene of the table into the engine's registry. Tests may clear that registry, so
// each launch makes sure the game's scenes are there again (a test's own scene on an index
// that the table also uses is left alone).
void RegisterTable() {
  for (auto& [index, e] : Table().entries)
    if (!eng::SceneManager::IsRegistered(index))
      eng::SceneManager::Register(index, e.name, e.build);
}

bool ParseIndex(std::string_view s, int* out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

SceneRegistrar::SceneRegistrar(int index, const char* name, void (*build)(eng::Scene&)) {
  SceneTable& t = Table();
  auto it = t.entries.find(index);
  if (it != t.entries.end())
    t.clashes.push_back("scene index " + std::to_string(index) + " is registered twice ('" +
                        it->second.name + "' and '" + name + "'); '" + name + "' wins");
  t.entries[index] = SceneEntry{name, build};
  eng::SceneManager::Register(index, name, build);
}

void GameApp::Hooks::AddBeforeStart(BeforeStart fn) {
  if (fn) BeforeStartHooks().push_back(fn);
}

void GameApp::Hooks::RunBeforeStart(bool directLaunch) {
  for (BeforeStart fn : BeforeStartHooks()) fn(directLaunch);
}

std::vector<std::pair<int, std::string>> GameApp::Scenes() {
  std::vector<std::pair<int, std::string>> out;
  for (auto& [index, e] : Table().entries) out.emplace_back(index, e.name);
  return out;
}

std::string GameApp::SceneList() {
  RegisterTable();
  std::string out;
  for (auto& [index, name] : eng::SceneManager::Registered()) {
    if (!out.empty()) out += ", ";
    out += std::to_string(index) + " " + name;
  }
  return out.empty() ? std::string("none") : out;
}

int GameApp::ResolveScene(std::string_view scene, std::string* error) {
  RegisterTable();
  int index = -1;
  if (ParseIndex(scene, &index)) {
    if (eng::SceneManager::IsRegistered(index)) return index;
  } else {
    index = eng::SceneManager::IndexOf(scene);
    if (index >= 0) return index;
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
  for (auto& clash : Table().clashes) eng::Log::Error("[App] {}", clash);
  Table().clashes.clear();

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

  Hooks::RunBeforeStart(index != 0);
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
