// Preference store costs: a read from memory (called every frame by a few controllers; goal
// under 100 ns) and the end-of-frame commit of a batch of writes to the SQLite file.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/paths.h"
#include "engine/prefs.h"

namespace {

void FillTypical(eng::PrefsStore& store) {
  // About as many keys as a player's store holds after a while.
  for (int i = 0; i < 12; ++i) store.SetInt("Car" + std::to_string(i), i % 2 ? 3 : 0);
  for (int i = 1; i <= 5; ++i) store.SetInt("Mission_" + std::to_string(i) + "_Levels", i);
  for (int i = 0; i < 150; ++i) store.SetInt("Stars_" + std::to_string(i), i % 4);
  store.SetInt("Coins", 1250);
  store.SetFloat("MusicVolume", 0.5f);
  store.SetString("Current_Mode_Name", "ProPlazaMode");
}

void BM_GetIntPresent(benchmark::State& state) {
  eng::PrefsStore store(eng::MakeMemoryPrefsBackend());
  FillTypical(store);
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("Coins"));
}
BENCHMARK(BM_GetIntPresent);

void BM_GetStringPresent(benchmark::State& state) {
  eng::PrefsStore store(eng::MakeMemoryPrefsBackend());
  FillTypical(store);
  for (auto _ : state) benchmark::DoNotOptimize(store.GetString("Current_Mode_Name"));
}
BENCHMARK(BM_GetStringPresent);

void BM_CommitFrameNothingChanged(benchmark::State& state) {
  eng::PrefsStore store(eng::MakeMemoryPrefsBackend());
  FillTypical(store);
  store.CommitFrame();
  for (auto _ : state) store.CommitFrame();
}
BENCHMARK(BM_CommitFrameNothingChanged);

// One frame: `range(0)` writes, then the end-of-frame commit to the SQLite file.
void BM_CommitFrameSqlite(benchmark::State& state) {
  std::string dir = eng::MakeTempDataDir();
  {
    eng::PrefsStore store(eng::MakeSqlitePrefsBackend(dir + "/prefs.db"));
    FillTypical(store);
    store.CommitFrame();
    std::vector<std::string> keys;
    for (int i = 0; i < state.range(0); ++i) keys.push_back("Stars_" + std::to_string(i));
    int32_t v = 0;
    for (auto _ : state) {
      ++v;
      for (const auto& k : keys) store.SetInt(k, v);
      store.CommitFrame();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CommitFrameSqlite)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
