// The level and car files: the shipped ones load, and every kind of bad field or reference is
// refused with the file, the JSON path and the reason.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "util/json_read.h"
#include "support/test_files.h"

namespace {

using driving::CarCatalog;
using driving::LevelFile;
using nlohmann::json;

using test_support::ReadFile;

using test_support::Cars;

// Parses the fixture afresh on each call, so a test can damage its copy without touching the next
// one's.
json Small() {
  std::string err;
  json j =
      util::ParseJson(ReadFile(std::string(TIGHTSPOT_TEST_DIR) + "/data/levels/small.json"), &err);
  EXPECT_TRUE(err.empty()) << err;
  return j;
}

// Loads the text under the source name "t.json", which is why the expected lines start with it.
// Pass out to look at the loaded file; with null the result goes to a local one and is dropped.
std::vector<std::string> Errors(const std::string& text, LevelFile* out = nullptr) {
  LevelFile file;
  std::vector<std::string> errors;
  bool ok = driving::LoadLevelText(text, "t.json", Cars(), out ? out : &file, &errors);
  // Holds for every text the tests pass through here: a load succeeds exactly when it reports no
  // problem.
  EXPECT_EQ(ok, errors.empty());
  return errors;
}

// Ends each line with a newline, so an empty list gives an empty string. Comparing the joined text
// checks the number, order and wording of the problems at once and prints them all on a mismatch.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST(LevelFile, ShippedFilesLoad) {
  for (int scene : {7, 8, 9}) {
    const std::string path = driving::DefaultLevelFilePath(scene);
    LevelFile file;
    std::vector<std::string> errors;
    ASSERT_TRUE(driving::LoadLevelFile(path, Cars(), &file, &errors)) << Joined(errors);
    EXPECT_EQ(file.scene, scene);
    EXPECT_EQ(file.source, path);
    EXPECT_FALSE(file.world.empty());
    // DeclaredScene gets only the file's text and must agree with the scene the full load found.
    EXPECT_EQ(driving::DeclaredScene(ReadFile(path)), scene);
  }
  LevelFile gameplay;
  std::vector<std::string> errors;
  ASSERT_TRUE(driving::LoadLevelFile(driving::DefaultLevelFilePath(7), Cars(), &gameplay, &errors));
  // The crane table plays groups 0, 2, 5 and 8; group 0 from task 3 to 4.
  const driving::ModeLevels* crane = gameplay.Mode(driving::ModeRoot::CraneMode);
  ASSERT_NE(crane, nullptr);
  // Group 8 is the highest the crane table plays, so 9 groups are needed; in the same way task 4
  // of group 0 needs 5 tasks. Both are ASSERTs because the lines below index into these lists.
  ASSERT_GE(crane->levels.size(), 9u);
  ASSERT_GE(crane->levels[0].details.tasks.size(), 5u);
  EXPECT_TRUE(crane->levels[0].details.tasks[0].isVendingObject);
  EXPECT_LT(crane->currentSelectedCar, static_cast<int>(crane->AllVehicle.size()));
  for (auto root : {driving::ModeRoot::ProPlazaMode, driving::ModeRoot::PlazaMode,
                    driving::ModeRoot::TestDriveMode, driving::ModeRoot::BossMode})
    EXPECT_NE(gameplay.Mode(root), nullptr) << driving::ModeRootName(root);
  // Scene 10 has no level file, and the answer for such a scene is an empty path.
  EXPECT_EQ(driving::DefaultLevelFilePath(10), "");
}

TEST(LevelFile, SmallFixtureLoadsWithItsValues) {
  LevelFile file;
  ASSERT_EQ(Joined(Errors(Small().dump(), &file)), "");
  // Stops the test here if the mode is absent, since modes[0] below has no bounds check; at(0) on
  // the levels does its own.
  ASSERT_EQ(file.modes.size(), 1u);
  const auto& g = file.modes[0].levels.at(0);
  EXPECT_EQ(g.details.totalTask, 2);
  EXPECT_FLOAT_EQ(g.details.timer, 60.0f);
  EXPECT_EQ(g.details.tasks[0].vehiclePos, "Start_0");
  EXPECT_EQ(g.checkPoints[0].points.size(), 2u);
  EXPECT_EQ(g.bays[0].kind, driving::BayKind::Forward);
  EXPECT_FLOAT_EQ(g.bays[0].minDist, 1.3f);
  EXPECT_FLOAT_EQ(g.machines[0].motion.max, 10.0f);
  // Compares two channels instead of exact values: the first world prop must come out with more
  // green than red.
  EXPECT_EQ(driving::PropColor(file.world[0]).g > driving::PropColor(file.world[0]).r, true);
}

// One way to damage the small fixture and the exact text it must produce. Where one change causes
// a second problem, expected holds both lines, the second with its own "t.json: " in front.
struct BadCase {
  const char* what;
  std::function<void(json&)> change;
  std::string expected;  // the one problem, after "t.json: "
};

// Returns a reference into j, so an edit through it changes the caller's document. The non-const
// operator[] adds a missing key as null, so a mistyped key here would quietly create a new field.
json& Level(json& j) {
  return j["modes"]["ClassicMode"]["levels"][0];
}
json& Task(json& j, int i) {
  return Level(j)["tasks"][i];
}

TEST(LevelFile, BadFilesAreRefusedWithPathAndReason) {
  // The JSON path that most expected lines share; problems outside the level, such as those in the
  // world or the mode, spell out their own path.
  const std::string L = "modes.ClassicMode.levels[0]";
  const std::vector<BadCase> cases = {
      {"wrong kind", [](json& j) { Level(j)["timer"] = "sixty"; },
       L + ".timer: must be a number, not a text"},
      {"missing reference", [](json& j) { Task(j, 0).erase("vehiclePos"); },
       L + ".tasks[0].vehiclePos: is missing: a driven task needs its start point"},
      {"unknown name", [](json& j) { Task(j, 0)["vehiclePos"] = "Start_7"; },
       L + ".tasks[0].vehiclePos: no object named \"Start_7\""},
      {"name of another kind", [](json& j) { Task(j, 0)["vehiclePos"] = "Bay_0"; },
       L + ".tasks[0].vehiclePos: \"Bay_0\" is a bay, not a start point"},
      {"totalTask above the tasks", [](json& j) { Level(j)["totalTask"] = 3; },
       L + ".totalTask: 3 is more than the 2 tasks of the level"},
      {"car index outside the catalogue", [](json& j) { Level(j)["vehicles"][0]["car"] = 99; },
       L + ".vehicles[0].car: car 99 is not in the car catalogue (0..15)"},
      {"duplicate name", [](json& j) { Level(j)["bays"][0]["name"] = "Start_0"; },
       L + ".bays[0].name: \"Start_0\" already names a start point\nt.json: " + L +
           ".tasks[0].ParkingObject: no object named \"Bay_0\""},
      {"name shared with the world", [](json& j) { Level(j)["startPoints"][0]["name"] = "Wall"; },
       L + ".startPoints[0].name: \"Wall\" already names a world prop of the world\nt.json: " + L +
           ".tasks[0].vehiclePos: no object named \"Start_0\""},
      {"unknown key", [](json& j) { Task(j, 0)["vehicelPos"] = "Start_0"; },
       L + ".tasks[0].vehicelPos: unknown key in a task"},
      {"crane-slider task without its camera", [](json& j) { Task(j, 1).erase("fixedCam"); },
       L + ".tasks[1].fixedCam: is missing: a crane-slider task places the fixed camera there"},
      {"bays are required without check points",
       [](json& j) { j["modes"]["ClassicMode"]["useCheckpoints"] = false; },
       L + ".tasks[1].ParkingObject: is missing: every task shows its bay when the mode uses no "
           "check points"},
      {"driven task without its check points",
       [](json& j) { Task(j, 0).erase("checkPointContainer"); },
       L + ".tasks[0].checkPointContainer: is missing: the mode uses check points "
           "(useCheckpoints)"},
      {"unreachable target",
       [](json& j) {
         // Moves the target so that the segment's nearest approach is 3 m, well over the 0.5 m
         // limit. The line is reported at distObject, though the fault lies between the target and
         // the motion.
         Level(j)["machines"][0]["distObject"]["position"] = {23, 6, 10};
       },
       L + ".machines[0].distObject: is 3.000 m from the segment's path at its closest; the "
           "segment must come within 0.5 m of it"},
      {"zero size",
       [](json& j) {
         // Only the middle side is 0, and that alone refuses the bay. The footprint of 3 by 6
         // stays as it was, so the check against the vehicle's body adds no second line.
         Level(j)["bays"][0]["size"] = {3, 0, 6};
       },
       L + ".bays[0].size: every side must be above 0"},
      {"unknown time of day", [](json& j) { Level(j)["timeOfDay"] = "noon"; },
       L + ".timeOfDay: \"noon\" is not one of day, dusk, night"},
      {"time of day not a text", [](json& j) { Level(j)["timeOfDay"] = 2; },
       L + ".timeOfDay: must be one of day, dusk, night, not a number"},
      {"bad bay kind", [](json& j) { Level(j)["bays"][0]["kind"] = "sideways"; },
       L + ".bays[0].kind: \"sideways\" is not one of forward, reverse, pickUp, segment"},
      {"pick-up bay on a task without a load",
       [](json& j) { Level(j)["bays"][0]["kind"] = "pickUp"; },
       L + ".tasks[0].ParkingObject: a pick-up bay loads the task's vendingObject machine; the "
           "task has none"},
      {"bay too small for its vehicle", [](json& j) { Task(j, 0)["vehicle"] = "Truck"; },
       L + ".tasks[0].ParkingObject: \"Bay_0\" (3.0 x 6.0 m) is smaller than the body of "
           "\"Delivery truck\" (2.4 x 8.2 m)"},
      {"start inside its bay",
       [](json& j) {
         // The position is valid in itself and clashes only with the bay of the same task, so the
         // problem is reported at the task's vehiclePos, which joins the two, and not at the start
         // point.
         Level(j)["startPoints"][0]["position"] = {0.5, 0, 30};
       },
       L + ".tasks[0].vehiclePos: \"Start_0\" lies inside \"Bay_0\": the vehicle would park as "
           "the task starts"},
      {"obstacle tag misspelt",
       [](json& j) {
         // Replaces the whole list, which makes the new prop objects[0]. The tag differs from the
         // valid "human" only in its capital, so tags are matched by case. json::array says
         // outright that this is a list; with bare braces the library decides between list and
         // object from the contents.
         Level(j)["objects"] = json::array({{{"shape", "box"},
                                             {"size", {1, 1, 1}},
                                             {"position", {0, 0, 0}},
                                             {"color", "#ffffff"},
                                             {"tag", "Human"}}});
       },
       L + ".objects[0].tag: \"Human\" is not an obstacle tag (TrafficCar, human, safePoint)"},
      {"prop model misspelt",
       [](json& j) {
         // The tag case's pattern with two letters swapped in the model. The expected line spells
         // out the known models, so a change to that list must be made here too.
         Level(j)["objects"] = json::array({{{"shape", "cylinder"},
                                             {"size", {0.45, 0.75, 0.45}},
                                             {"position", {0, 0, 0}},
                                             {"color", "#F97316"},
                                             {"model", "cnoe"}}});
       },
       L + ".objects[0].model: \"cnoe\" is not a prop model (barrier, bollard, brick_wall, "
           "building_depot, building_office, building_shop, cone, container, fence, garage, "
           "hedge, parked_car, pedestrian, post, street_lamp, tree, wall, water_tower)"},
      {"model on the ground", [](json& j) { j["world"][0]["model"] = "wall"; },
       "world[0].model: a plane is ground and wears no model"},
      {"model that is not a name", [](json& j) { j["world"][2]["model"] = 3; },
       "world[2].model: must be a text, not a number"},
      {"mode root of another scene",
       [](json& j) { j["modes"]["CraneMode"] = j["modes"]["ClassicMode"]; },
       "modes.CraneMode: CraneMode belongs to scene 7, not to scene 8"},
      {"AllVehicle short",
       [](json& j) {
         // Three cars remain where CarID 0..11 needs twelve. The car "cmero" that task 0 drives is
         // not among them, so its reference fails as well and a second line follows.
         j["modes"]["ClassicMode"]["AllVehicle"] = {0, 1, 2};
       },
       "modes.ClassicMode.AllVehicle: lists 3 vehicles; CarID 0..11 must each find its car\n"
       "t.json: modes.ClassicMode.levels[0].tasks[0].vehicle: no object named \"cmero\""},
      {"AllVehicle out of order", [](json& j) { j["modes"]["ClassicMode"]["AllVehicle"][3] = 4; },
       "modes.ClassicMode.AllVehicle[3]: entry 3 must be car 3 (CarID and the car catalogue "
       "share the index)"},
      {"mesh index past its vertices",
       [](json& j) {
         // The fixture's world holds three props, so the pushed mesh becomes world[3]. Its three
         // vertices allow indices 0..2, and the third index, 3, is one too many.
         j["world"].push_back({{"shape", "mesh"},
                               {"position", {0, 0, 0}},
                               {"color", "#ffffff"},
                               {"vertices", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}},
                               {"indices", {0, 1, 3}}});
       },
       "world[3].indices[2]: 3 is out of range (0..2)"},
      {"disabled point that does not exist",
       [](json& j) { j["modes"]["ClassicMode"]["vendingMachineDiablePoints"] = {"Gate"}; },
       "modes.ClassicMode.vendingMachineDiablePoints[0]: no object named \"Gate\""},
  };
  for (const BadCase& c : cases) {
    // Each case starts from an undamaged document, so no case sees the change of another.
    json j = Small();
    c.change(j);
    std::vector<std::string> errors = Errors(j.dump());
    EXPECT_EQ(Joined(errors), "t.json: " + c.expected + "\n") << c.what;
  }
}

TEST(LevelFile, TimeOfDayIsDayUnlessTheLevelSaysOtherwise) {
  // The first pair is written out to fix the element type; the braced ones after it take the same
  // type.
  for (auto [text, want] : {std::pair{"", driving::TimeOfDay::Day},
                            {"day", driving::TimeOfDay::Day},
                            {"dusk", driving::TimeOfDay::Dusk},
                            {"night", driving::TimeOfDay::Night}}) {
    json j = Small();
    // An empty text leaves the key out of the level, which puts the loader's default to the test.
    if (*text) Level(j)["timeOfDay"] = text;
    LevelFile file;
    ASSERT_EQ(Joined(Errors(j.dump(), &file)), "") << text;
    EXPECT_EQ(file.modes[0].levels.at(0).timeOfDay, want) << text;
  }
}

TEST(LevelFile, NonFiniteNumbersAndBrokenTextAreRefused) {
  std::string text = Small().dump();
  const std::string from = "[-3,0,-30]";
  // Without this check a changed fixture would hand npos to replace, which throws.
  ASSERT_NE(text.find(from), std::string::npos);
  std::string inf = text;
  inf.replace(inf.find(from), from.size(), "[-3,1e999,-30]");
  // The reader refuses a number too big for a double before the checks see it.
  auto huge = Errors(inf);
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_NE(huge[0].find("t.json: line 1, column "), std::string::npos) << huge[0];
  EXPECT_NE(huge[0].find("number overflow"), std::string::npos) << huge[0];
  // Half the document is bound to be cut inside an open object. The column depends on the
  // fixture's length, so only the start of the message is compared.
  auto broken = Errors(text.substr(0, text.size() / 2));
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].rfind("t.json: line 1, column ", 0), 0u) << broken[0];
  EXPECT_EQ(Joined(Errors("[1, 2]")), "t.json: must be an object (the level file), not an array\n");
  // Only modes is reported, so an empty world is accepted by itself.
  EXPECT_EQ(Joined(Errors("{\"scene\": 8, \"world\": []}")), "t.json: modes: is missing\n");
}

TEST(LevelFile, CraneAndPlazaTablesNeedTheirGroups) {
  json j = Small();
  // CraneMode belongs to scene 7; under the fixture's scene 8 the loader would refuse the mode
  // root instead of checking its groups.
  j["scene"] = 7;
  // This is a copy, so it stays valid after ClassicMode is erased on the next line and can supply
  // more groups further down.
  json mode = j["modes"]["ClassicMode"];
  j["modes"].erase("ClassicMode");
  // AllVehicle has twelve entries, 0..11, so 12 is the first index past the end.
  mode["currentSelectedCar"] = 12;
  j["modes"]["CraneMode"] = mode;
  EXPECT_EQ(Joined(Errors(j.dump())),
            "t.json: modes.CraneMode.currentSelectedCar: must index AllVehicle (0..11)\n"
            "t.json: modes.CraneMode.levels: holds 1 levels; the crane table plays groups 0, 2, "
            "5 and 8 for levels 0..9, so crane mode needs at least 9\n");
  // Nine groups: group 0 must hold tasks 3 and 4 for crane levels 2 and 6.
  j["modes"]["CraneMode"]["currentSelectedCar"] = 0;
  // Eight copies join the first group to make nine. They repeat its object names, and the single
  // expected line shows that names may recur from one group to another.
  for (int i = 1; i < 9; ++i) j["modes"]["CraneMode"]["levels"].push_back(mode["levels"][0]);
  // Task 4 needs a list of five, and the fixture's group holds two.
  EXPECT_EQ(Joined(Errors(j.dump())),
            "t.json: modes.CraneMode.levels[0].tasks: crane levels 2 and 6 play tasks 3 and 4 "
            "of group 0, which holds only 2\n");
  json plaza = Small();
  plaza["scene"] = 7;
  plaza["modes"]["PlazaMode"] = plaza["modes"]["ClassicMode"];
  plaza["modes"].erase("ClassicMode");
  // Two groups are enough for level 1 by plain counting, but that level plays group 6, so the list
  // must reach at least seven.
  plaza["modes"]["PlazaMode"]["levels"].push_back(plaza["modes"]["PlazaMode"]["levels"][0]);
  EXPECT_EQ(Joined(Errors(plaza.dump())),
            "t.json: modes.PlazaMode.levels: holds 2 levels; plaza level 1 plays group 6, so "
            "plaza mode needs at least 7\n");
}

TEST(LevelFile, ProblemsAreCollectedAndBounded) {
  json j = Small();
  // Counting from 100 keeps the names equally long, so the library's sorted keys run junk100,
  // junk101 and so on, and junk100 is the first reported.
  for (int i = 0; i < 30; ++i) Task(j, 0)["junk" + std::to_string(100 + i)] = 1;
  Level(j)["timer"] = -1;
  std::vector<std::string> errors = Errors(j.dump());
  // 30 unknown keys and the timer make 31 problems: 20 are kept, and one last line counts the
  // other 11.
  ASSERT_EQ(errors.size(), 21u);
  EXPECT_EQ(errors.back(), "t.json: ... and 11 more problems");
  // Problems come in file order, every one named by its path.
  EXPECT_EQ(errors[0], "t.json: modes.ClassicMode.levels[0].timer: -1 is out of range (1..36000)");
  EXPECT_EQ(errors[1],
            "t.json: modes.ClassicMode.levels[0].tasks[0].junk100: unknown key in a task");
}

TEST(LevelFile, MissingFileIsNamed) {
  LevelFile file;
  std::vector<std::string> errors;
  EXPECT_FALSE(driving::LoadLevelFile("/nonexistent/levels.json", Cars(), &file, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("/nonexistent/levels.json: ", 0), 0u) << errors[0];
  // A failed load leaves no modes behind in the caller's file.
  EXPECT_TRUE(file.modes.empty());
}

// ---------------------------------------------------------------- cars

json ShippedCars() {
  std::string err;
  // Starts from the shipped catalogue and not from a fixture, so the cases that edit it by index
  // rely on the order of its cars.
  json j = util::ParseJson(ReadFile(driving::DefaultCarCatalogPath()), &err);
  EXPECT_TRUE(err.empty()) << err;
  return j;
}

TEST(CarCatalog, ShippedCatalogHoldsThePlayerCarsFirst) {
  const CarCatalog& cars = Cars();
  // The loop below indexes the player cars without a bounds check, so a short catalogue must stop
  // the test here.
  ASSERT_GE(cars.cars.size(), 12u);
  for (int i = 0; i < CarCatalog::kPlayerCars; ++i) {
    EXPECT_TRUE(cars.IsPlayerCar(i));
    EXPECT_EQ(cars.cars[i].type, driving::CarType::Car) << i;
  }
  for (const std::string& name : driving::SpeedTableNames()) {
    // Find gives -1 for an unknown name, which is why the lower bound is tested too. The names in
    // the speed table must all be player cars.
    int at = cars.Find(name);
    EXPECT_TRUE(at >= 0 && at < CarCatalog::kPlayerCars) << name;
  }
  bool truck = false, crane = false, parking = false;
  for (const auto& c : cars.cars) {
    truck = truck || c.type == driving::CarType::Truck;
    crane = crane || c.type == driving::CarType::CraneTruck;
    parking = parking || c.type == driving::CarType::ParkingTruck;
    // The same rule the loader enforces: the wheelbase stays below the body's length, its z side.
    EXPECT_LT(c.handling.wheelbase, c.handling.bodySize.z) << c.name;
  }
  EXPECT_TRUE(truck && crane && parking);
  EXPECT_FALSE(cars.IsPlayerCar(12));
  EXPECT_EQ(cars.Find("no such car"), -1);
}

TEST(CarCatalog, BadCarsAreRefusedWithPathAndReason) {
  struct Case {
    std::function<void(json&)> change;
    std::string expected;
  };
  // Entry 2 must be the "lamborghini aventador": renaming it leaves the speed table without its
  // car, and the problem is reported on the list as a whole. Entry 13 lies past the player cars,
  // so its case tests only the repeated name.
  const std::vector<Case> cases = {
      {[](json& j) { j["cars"][3]["handling"]["mass"] = -5; },
       "cars[3].handling.mass: -5 is out of range (1..100000)"},
      {[](json& j) { j["cars"][0]["type"] = "truck"; },
       "cars[0].type: entries 0..11 are the player cars and must be of type car"},
      {[](json& j) { j["cars"][2]["name"] = "lambo"; },
       "cars: no car named \"lamborghini aventador\" (the remote speed table keys on it)"},
      {[](json& j) { j["cars"][13]["name"] = "cmero"; },
       "cars[13].name: \"cmero\" names another car already"},
      {[](json& j) { j["cars"][1]["handling"]["grip"] = 2; },
       "cars[1].handling.grip: unknown key in a car's handling"},
      {[](json& j) { j["cars"][1]["handling"]["wheelbase"] = 6; },
       "cars[1].handling.wheelbase: the wheelbase must be shorter than the body (bodySize z)"},
      {[](json& j) { j["cars"][5]["color"] = "red"; },
       "cars[5].color: \"red\" is not a colour (#RRGGBB or #RRGGBBAA)"},
      {[](json& j) { j["cars"][5]["handling"]["drive"] = "left"; },
       "cars[5].handling.drive: \"left\" is not one of rear, front, all"},
  };
  for (const Case& c : cases) {
    json j = ShippedCars();
    c.change(j);
    CarCatalog cars;
    std::vector<std::string> errors;
    EXPECT_FALSE(driving::LoadCarCatalogText(j.dump(), "cars.json", &cars, &errors));
    EXPECT_EQ(Joined(errors), "cars.json: " + c.expected + "\n");
    // One bad car refuses the whole catalogue: none of the valid entries is left in cars.
    EXPECT_TRUE(cars.cars.empty());
  }
}

}  // namespace
