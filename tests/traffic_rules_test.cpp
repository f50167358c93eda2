// The pure pieces of the test drive and the traffic: the drive's clock, the sensor's bars, the
// autopilot's yielding to traffic, the spline path, and the traffic records of the level files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "driving/model/traffic_rules.h"
#include "platform/spline_path.h"
#include "util/json_read.h"
#include "support/test_files.h"

namespace {

using driving::TestDriveClock;
using driving::TestDriveCTimer;
using nlohmann::json;

// ---------------------------------------------------------------- the test drive's clock

struct ClockRun {
  int ticks = 0;  // ticks until the end (the end tick included)
  int soundAt = -1;
  int timeUpAt = -1;
  std::vector<std::string> counts;  // texts shown, in order
};

ClockRun RunClock(float driveTime) {
  TestDriveClock c;
  c.timer = driving::TestDriveSeconds(driveTime);
  ClockRun r;
  for (int tick = 0; tick < 100000; ++tick) {
    const driving::TestDriveTick t = TestDriveCTimer(c);
    if (t.end) {
      r.ticks = tick + 1;
      EXPECT_EQ(c.timer, 0.0f);
      return r;
    }
    if (t.countDownSound) {
      EXPECT_EQ(r.soundAt, -1) << "the countdown sound plays once";
      r.soundAt = tick;
    }
    if (t.timeUpText == "TIME UP") r.timeUpAt = tick;
    if (!t.timeUpText.empty()) r.counts.push_back(t.timeUpText);
  }
  ADD_FAILURE() << "the clock never ended";
  return r;
}

TEST(TestDriveClock, SixtySecondsCountDownAndEndOnTheSixtiethTick) {
  // Ticks come once a second from the start, the first at once: tick k at k seconds.
  const ClockRun r = RunClock(60.0f);
  EXPECT_EQ(r.soundAt, 56);    // 3 left
  EXPECT_EQ(r.timeUpAt, 59);   // 0 left
  EXPECT_EQ(r.ticks - 1, 60);  // the end routine starts on the tick at 60 s
  EXPECT_EQ(r.counts, (std::vector<std::string>{"3", "2", "1", "TIME UP"}));
}

TEST(TestDriveClock, FirstTickShowsOneSecondLess) {
  TestDriveClock c;
  c.timer = 60.0f;
  const driving::TestDriveTick t = TestDriveCTimer(c);
  EXPECT_TRUE(t.showTimer);
  EXPECT_FALSE(t.end);
  EXPECT_EQ(c.timer, 59.0f);
}

TEST(TestDriveClock, OddDriveTimes) {
  struct Case {
    const char* what;
    float driveTime;
    int ticks;  // until the end, end tick included
    bool countsDown;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"no time left ends at the first tick", 0.0f, 1, false},
      {"a negative time is none", -5.0f, 1, false},
      {"not a number is none", nan, 1, false},
      {"minus infinity is none", -inf, 1, false},
      // 2.5, 1.5, 0.5, -0.5: never exactly 3 or 0.
      {"a fraction never meets 3 or 0, and still ends", 3.5f, 5, false},
      {"one second", 1.0f, 2, true},
      {"three seconds", 3.0f, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ClockRun r = RunClock(c.driveTime);
    EXPECT_EQ(r.ticks, c.ticks);
    if (!c.countsDown) {
      EXPECT_EQ(r.soundAt, -1);
      EXPECT_EQ(r.timeUpAt, -1);
    } else {
      EXPECT_EQ(r.timeUpAt, r.ticks - 2);
    }
  }
  // A huge remote value is kept to a day, so the clock still ends.
  EXPECT_EQ(driving::TestDriveSeconds(inf), 86400.0f);
  EXPECT_EQ(driving::TestDriveSeconds(1e30f), 86400.0f);
}

TEST(TestDriveClock, ThreeSecondsShowsTheWholeCount) {
  const ClockRun r = RunClock(3.0f);
  // 2, 1, 0: the sound needs exactly 3 left after a tick, which 3 s never has.
  EXPECT_EQ(r.soundAt, -1);
  EXPECT_EQ(r.counts, (std::vector<std::string>{"3", "2", "TIME UP"}));
}

// ---------------------------------------------------------------- the sensor's bars

TEST(SensorBar, FillFollowsTheNearestObstacle) {
  struct Case {
    bool endHit;
    float distance;
    bool middleHit;
    float rayLength;
    float fill;
    bool beep;
  };
  const Case cases[] = {
      {true, 2.5f, false, 10.0f, 0.75f, true},   // 2.5 m in front of the front ray
      {true, 0.0f, false, 10.0f, 1.0f, true},    // touching
      {true, 9.9f, false, 10.0f, 0.01f, true},   // at the end of the ray
      {false, 0.0f, true, 10.0f, 1.0f, true},    // only the middle ray sees it: full bar
      {true, 3.0f, true, 10.0f, 0.7f, true},     // the end ray wins over the middle one
      {false, 0.0f, false, 10.0f, 0.0f, false},  // nothing in range
      // A longer ray keeps the bar within 0..1: 1 touching, 0 at its end.
      {true, 15.0f, false, 20.0f, 0.25f, true},
      {true, 19.0f, false, 20.0f, 0.05f, true},
      // A broken length falls back to the default 10 m.
      {true, 5.0f, false, 0.0f, 0.5f, true},
      {true, 5.0f, false, std::numeric_limits<float>::quiet_NaN(), 0.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "end " << c.endHit << " d " << c.distance << " middle "
                                    << c.middleHit << " len " << c.rayLength);
    const driving::SensorBar b =
        driving::SensorBarFor(c.endHit, c.distance, c.middleHit, c.rayLength);
    EXPECT_NEAR(b.fill, c.fill, 1e-5f);
    EXPECT_EQ(b.beep, c.beep);
  }
}

// ---------------------------------------------------------------- yielding to traffic

TEST(YieldToTraffic, WaitsForACarInItsWayOrAboutToBe) {
  using driving::GroundPose;
  const GroundPose car{0, 0, 0};  // facing +Z
  struct Case {
    const char* what;
    GroundPose traffic;
    float speed;
    bool reversing;
    bool yield;
  };
  const Case cases[] = {
      {"straight ahead, coming", {0, 6, 180}, 5, false, true},
      {"ahead, driving away", {0, 6, 0}, 5, false, true},
      {"crossing just ahead", {2, 4, 270}, 5, false, true},
      {"far ahead", {0, 30, 180}, 5, false, false},
      {"behind, going forwards", {0, -8, 0}, 0, false, false},
      {"behind, backing up", {0, -6, 0}, 5, true, true},
      // From the side, 14 m off: at 5 m/s it crosses the corridor within 3 s.
      {"coming in from the side", {14, 5, 270}, 5, false, true},
      {"the same, standing", {14, 5, 270}, 0, false, false},
      {"the same, too slow to arrive in time", {14, 5, 270}, 2, false, false},
      {"beside and going away", {6, 3, 90}, 5, false, false},
      {"crossing behind the car", {14, -6, 270}, 5, false, false},
      {"a broken speed counts as standing",
       {14, 5, 270},
       std::numeric_limits<float>::quiet_NaN(),
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(driving::YieldToTraffic(car, c.reversing, c.traffic, c.speed), c.yield);
  }
  // The rule turns with the car: a car facing +X sees the same traffic on its own axes.
  EXPECT_TRUE(driving::YieldToTraffic({0, 0, 90}, false, {6, 0, 270}, 5));
  EXPECT_FALSE(driving::YieldToTraffic({0, 0, 90}, false, {0, 6, 0}, 5));
}

// ---------------------------------------------------------------- the spline path

TEST(CatmullRomPath, PassesThroughItsWaypointsAndMeasuresEvenly) {
  const std::vector<glm::vec3> pts = {{0, 0, 0}, {0, 0, 10}, {10, 0, 20}, {20, 0, 20}};
  const platform::CatmullRomPath path(pts, 32);
  ASSERT_FALSE(path.empty());
  // Each waypoint is on the curve: span i at t 0 is waypoint i, the last span ends at the end.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(glm::length(path.Evaluate(i, 0.0f) - pts[static_cast<size_t>(i)]), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(path.Evaluate(i, 1.0f) - pts[static_cast<size_t>(i + 1)]), 0.0f, 1e-4f);
  }
  // No shorter than the chords, and not much longer for this gentle bend.
  const float chords = 10.0f + std::sqrt(200.0f) + 10.0f;
  EXPECT_GE(path.length(), chords - 1e-3f);
  EXPECT_LT(path.length(), chords * 1.1f);
  EXPECT_NEAR(glm::length(path.PointAt(0) - pts.front()), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(path.PointAt(path.length()) - pts.back()), 0.0f, 1e-3f);
  // Distances past the ends stay at the ends.
  EXPECT_NEAR(glm::length(path.PointAt(-5) - pts.front()), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(path.PointAt(path.length() + 5) - pts.back()), 0.0f, 1e-3f);
  // Equal steps of distance are equal steps along the curve (within the table's error).
  const int n = 40;
  const float step = path.length() / n;
  for (int i = 0; i < n; ++i) {
    const float chord = glm::length(path.PointAt(step * (i + 1)) - path.PointAt(step * i));
    EXPECT_NEAR(chord, step, step * 0.05f) << "step " << i;
  }
  // It leaves along the first leg and arrives along the last.
  EXPECT_NEAR(glm::dot(path.TangentAt(0), glm::vec3(0, 0, 1)), 1.0f, 1e-3f);
  EXPECT_NEAR(glm::dot(path.TangentAt(path.length()), glm::vec3(1, 0, 0)), 1.0f, 1e-3f);
}

TEST(CatmullRomPath, TwoPointsAreAStraightLine) {
  const platform::CatmullRomPath path({{0, 0, 0}, {0, 0, 8}});
  EXPECT_NEAR(path.length(), 8.0f, 1e-4f);
  for (float d : {0.0f, 2.0f, 4.0f, 7.5f})
    EXPECT_NEAR(glm::length(path.PointAt(d) - glm::vec3(0, 0, d)), 0.0f, 1e-4f);
}

TEST(CatmullRomPath, DegeneratePathsAreEmptyAndSafe) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<glm::vec3>> cases = {
      {},
      {{1, 0, 1}},
      {{1, 0, 1}, {1, 0, 1}, {1, 0, 1.0005f}},  // repeated points count once
      {{nan, 0, 0}, {2, 0, 2}},                 // a broken point is left out
  };
  for (const auto& pts : cases) {
    const platform::CatmullRomPath path(pts);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(path.length(), 0.0f);
    const glm::vec3 p = path.PointAt(3.0f);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(path.TangentAt(1.0f), glm::vec3(0, 0, 1));
  }
}

// ---------------------------------------------------------------- traffic in the level files

using test_support::ReadFile;

using test_support::Cars;

json WithTraffic() {
  std::string err;
  json j =
      util::ParseJson(ReadFile(std::string(TIGHTSPOT_TEST_DIR) + "/data/levels/small.json"), &err);
  EXPECT_TRUE(err.empty()) << err;
  j["modes"]["ClassicMode"]["levels"][0]["traffic"] = json::parse(R"([
    {"name": "Sedan_0", "car": 15, "path": [[10, 0, -20], [10, 0, 0], [0, 0, 10]],
     "speed": 6, "tyreSpeed": 500,
     "zone": {"position": [-3, 0, -25], "heading": 90, "size": [6, 3, 6]}}])");
  return j;
}

TEST(TrafficInLevelFiles, ATrafficCarLoadsWithItsPathAndZone) {
  driving::LevelFile file;
  std::vector<std::string> errors;
  ASSERT_TRUE(driving::LoadLevelText(WithTraffic().dump(), "t.json", Cars(), &file, &errors))
      << (errors.empty() ? "" : errors[0]);
  const auto& traffic = file.modes.at(0).levels.at(0).traffic;
  ASSERT_EQ(traffic.size(), 1u);
  const driving::TrafficCar& t = traffic[0];
  EXPECT_EQ(t.name, "Sedan_0");
  EXPECT_EQ(t.car, 15);
  ASSERT_EQ(t.path.size(), 3u);
  EXPECT_EQ(t.path[2].x, 0.0f);
  EXPECT_EQ(t.speed, 6.0f);
  EXPECT_EQ(t.tyreSpeed, 500.0f);
  EXPECT_EQ(t.zone.position.z, -25.0f);
  EXPECT_EQ(t.zone.heading, 90.0f);
  EXPECT_EQ(t.zone.size.x, 6.0f);
}

TEST(TrafficInLevelFiles, BadTrafficIsRefusedByPath) {
  const std::string T = "t.json: modes.ClassicMode.levels[0].traffic[0]";
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    std::string error;
  };
  auto car = [](json& j) -> json& { return j["modes"]["ClassicMode"]["levels"][0]["traffic"][0]; };
  const std::vector<Case> cases = {
      {"one point", [&](json& j) { car(j)["path"] = json::parse("[[0, 0, 0]]"); },
       T + ".path: needs at least 2 points (the car's start and its end)"},
      {"points too close",
       [&](json& j) { car(j)["path"] = json::parse("[[0, 0, 0], [0, 0, 0.2], [0, 0, 9]]"); },
       T + ".path[1]: is within 0.5 m of the point before; a path's points must be apart"},
      {"no path", [&](json& j) { car(j).erase("path"); }, T + ".path: is missing"},
      {"no zone", [&](json& j) { car(j).erase("zone"); },
       T + ".zone: is missing (where the player's vehicle starts the car)"},
      {"flat zone",
       [&](json& j) {
         car(j)["zone"]["size"] = {6, 0, 6};
       },
       T + ".zone.size: every side must be above 0"},
      {"car outside the catalogue", [&](json& j) { car(j)["car"] = 40; },
       T + ".car: car 40 is not in the car catalogue (0..15)"},
      {"standing still", [&](json& j) { car(j)["speed"] = 0; },
       T + ".speed: 0 is out of range (0.1..60)"},
      {"misspelt key", [&](json& j) { car(j)["sped"] = 3; },
       T + ".sped: unknown key in a traffic car"},
      {"name taken", [&](json& j) { car(j)["name"] = "Bay_0"; },
       T + ".name: \"Bay_0\" already names a bay"},
      {"spawn point outside the test drive",
       [&](json& j) {
         j["modes"]["ClassicMode"]["SpawnVehicle"] = {{"position", {0, 0, 0}}};
       },
       "t.json: modes.ClassicMode.SpawnVehicle: only the TestDriveMode root has a spawn point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json j = WithTraffic();
    c.edit(j);
    driving::LevelFile file;
    std::vector<std::string> errors;
    EXPECT_FALSE(driving::LoadLevelText(j.dump(), "t.json", Cars(), &file, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], c.error);
    EXPECT_TRUE(file.modes.empty());
  }
}

TEST(TrafficInLevelFiles, TheShippedTestDriveHasItsSpawnPoint) {
  driving::LevelFile file;
  std::vector<std::string> errors;
  ASSERT_TRUE(driving::LoadLevelFile(driving::DefaultLevelFilePath(7), Cars(), &file, &errors));
  const driving::ModeLevels* td = file.Mode(driving::ModeRoot::TestDriveMode);
  ASSERT_NE(td, nullptr);
  EXPECT_TRUE(td->hasSpawnVehicle);
  EXPECT_GE(td->AllVehicle.size(), 12u);
}

}  // namespace
