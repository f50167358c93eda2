// What the run-long services cost: a frame of an idle engine with and without the analytics,
// ad, remote-data and sound services up (their difference is the services' per-frame cost; the
// goal is next to nothing), and parsing a full remote record (done once per run), also a
// hostile one where every member has the wrong kind (the cost must stay linear in its size).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "services/services_bring_up.h"
#include "state/server_game_data.h"

namespace {

std::unique_ptr<eng::Engine> MakeEngine(const std::string& dir) {
  eng::EngineOptions o;
  o.dataDir = dir;
  return std::make_unique<eng::Engine>(std::move(o));
}

void BM_IdleFrameWithoutServices(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Error);
  std::string dir = eng::MakeTempDataDir();
  {
    auto engine = MakeEngine(dir);
    for (auto _ : state) engine->Step(1.0f / 60.0f);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_IdleFrameWithoutServices);

void BM_IdleFrameWithServices(benchmark::State& state) {
  eng::Log::SetConsoleLevel(eng::Log::Level::Error);
  std::string dir = eng::MakeTempDataDir();
  {
    auto engine = MakeEngine(dir);
    services::BringUpForDirectLaunch();
    engine->Advance(2.0f);  // every unit loaded, nothing left to do
    for (auto _ : state) engine->Step(1.0f / 60.0f);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_IdleFrameWithServices);

std::string FullRecordText() {
  ServerGameData d;
  for (const RemoteField& f : ServerGameData::Fields()) {
    if (f.kind == RemoteFieldKind::Int) d.*(f.i) += 3;
    if (f.kind == RemoteFieldKind::Float) d.*(f.f) += 0.25f;
  }
  return d.ToJson();
}

void BM_ParseFullRemoteRecord(benchmark::State& state) {
  const std::string text = FullRecordText();
  const ServerGameData current;
  ServerGameData out;
  for (auto _ : state) {
    auto r = ServerGameData::Parse(text, current, out);
    benchmark::DoNotOptimize(r.ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseFullRemoteRecord);

// 23,830 repeats of one member: about 256 KB, as a remote text may be. With `wrongKind` each
// member is a text where an integer belongs, so each one is a reported problem.
std::string RepeatedMemberText(bool wrongKind) {
  std::string text = "{";
  for (int i = 0; i < 23830; ++i) {
    if (i) text += ",\n";
    text += wrongKind ? "\"NOH\":\"a\"" : "\"NOH\":100";
  }
  return text + "}";
}

void BM_ParseRemoteManyWrongKindMembers(benchmark::State& state) {
  const std::string text = RepeatedMemberText(state.range(0) != 0);
  const ServerGameData current;
  ServerGameData out;
  for (auto _ : state) {
    auto r = ServerGameData::Parse(text, current, out);
    benchmark::DoNotOptimize(r.ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Arg 1: every member of the wrong kind; arg 0: the valid text of the same size.
BENCHMARK(BM_ParseRemoteManyWrongKindMembers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RecordToJson(benchmark::State& state) {
  const ServerGameData d;
  for (auto _ : state) benchmark::DoNotOptimize(d.ToJson());
}
BENCHMARK(BM_RecordToJson);

}  // namespace
