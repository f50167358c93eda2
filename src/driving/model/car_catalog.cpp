/*
 * Reads the car catalogue from JSON and checks it as a whole before handing it over. Both loaders
 * give LoadWith a parse step; it empties the output, parses, and passes the document to Load,
 * which reads the entries and has ReadHandling fill in their handling. Problems are gathered in
 * one shared list instead of stopping at the first, so an author sees many at once. If the list is
 * not empty the catalogue is cleared again: the caller gets a complete one or none. Position
 * matters, since the first twelve entries are the player cars.
 */
#include "driving/model/car_catalog.h"

#include <exception>
#include <set>

#include "driving/model/json_check.h"
#include "util/json_read.h"

namespace driving {

using check::Fields;
using nlohmann::json;

// Compares exactly, including case, and returns the first match or -1. Load refuses repeated
// names, so in a loaded catalogue the match is the only one.
int CarCatalog::Find(std::string_view name) const {
  for (std::size_t i = 0; i < cars.size(); ++i)
    if (cars[i].name == name) return static_cast<int>(i);
  return -1;
}

// These strings are keys and must equal the names in the car file letter for letter, odd spellings
// included. Correcting one here alone makes Load refuse the file.
const std::vector<std::string>& SpeedTableNames() {
  static const std::vector<std::string> names = {"Lykan hyper police",
                                                 "Lykan hyper sport",
                                                 "lamborghini aventador",
                                                 "lamborghini aventador sport",
                                                 "LAMBORGHINI",
                                                 "LAMBORGHINI sport",
                                                 "pugani huayra",
                                                 "pugani huayra sport",
                                                 "la ferrari",
                                                 "la ferrari sport",
                                                 "cmero",
                                                 "cmero sport"};
  return names;
}

const char* CarTypeName(CarType type) {
  switch (type) {
    case CarType::Car:
      return "car";
    case CarType::Truck:
      return "truck";
    case CarType::CraneTruck:
      return "craneTruck";
    case CarType::ParkingTruck:
      return "parkingTruck";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "car";
}

std::string DefaultCarCatalogPath() {
  return std::string(TIGHTSPOT_CONTENT_DIR) + "/cars.json";
}

namespace {

// The kit's own ranges: a value the kit would replace is refused here instead.
CarHandling ReadHandling(const Fields& f) {
  CarHandling h;
  // The struct's own defaults serve as the fallback for absent fields, so they are kept in one
  // place.
  const CarHandling d;
  // Every key read below stands in this list too; a new field belongs in both.
  f.Known({"mass",
           "motorForce",
           "brakeForce",
           "handbrakeForce",
           "idleBrakeForce",
           "maxReverseSpeed",
           "steerAngle",
           "steerSpeed",
           "highSpeedSteer",
           "drive",
           "wheelbase",
           "track",
           "wheelRadius",
           "wheelY",
           "suspensionRestLength",
           "suspensionStiffness",
           "suspensionCompression",
           "suspensionRelaxation",
           "suspensionTravel",
           "tyreGrip",
           "rollInfluence",
           "centerOfMass",
           "bodySize",
           "bodyCenter",
           "truckMassScale",
           "truckMaxSpeed"});
  h.mass = f.Float("mass", d.mass, 1, 100000);
  h.motorForce = f.Float("motorForce", d.motorForce, 0, 1e6);
  h.brakeForce = f.Float("brakeForce", d.brakeForce, 0, 1e6);
  h.handbrakeForce = f.Float("handbrakeForce", d.handbrakeForce, 0, 1e6);
  h.idleBrakeForce = f.Float("idleBrakeForce", d.idleBrakeForce, 0, 1e6);
  h.maxReverseSpeed = f.Float("maxReverseSpeed", d.maxReverseSpeed, 0, 400);
  h.steerAngle = f.Float("steerAngle", d.steerAngle, 0, 80);
  h.steerSpeed = f.Float("steerSpeed", d.steerSpeed, 1, 5000);
  h.highSpeedSteer = f.Float("highSpeedSteer", d.highSpeedSteer, 0, 1);
  // The index of the word is cast to the enum, so the words must stay in the order of
  // DriveLayout's values.
  h.drive = static_cast<DriveLayout>(f.Choice("drive", {"rear", "front", "all"}, 0, false));
  h.wheelbase = f.Float("wheelbase", d.wheelbase, 0.2, 50);
  h.track = f.Float("track", d.track, 0.2, 20);
  h.wheelRadius = f.Float("wheelRadius", d.wheelRadius, 0.05, 5);
  h.wheelY = f.Float("wheelY", d.wheelY, -10, 10);
  h.suspensionRestLength = f.Float("suspensionRestLength", d.suspensionRestLength, 0.01, 5);
  h.suspensionStiffness = f.Float("suspensionStiffness", d.suspensionStiffness, 1, 1000);
  h.suspensionCompression = f.Float("suspensionCompression", d.suspensionCompression, 0, 100);
  h.suspensionRelaxation = f.Float("suspensionRelaxation", d.suspensionRelaxation, 0, 100);
  h.suspensionTravel = f.Float("suspensionTravel", d.suspensionTravel, 0.01, 5);
  h.tyreGrip = f.Float("tyreGrip", d.tyreGrip, 0.01, 1000);
  h.rollInfluence = f.Float("rollInfluence", d.rollInfluence, 0, 1);
  h.centerOfMass = f.Vector("centerOfMass", d.centerOfMass, -50, 50, false);
  h.bodySize = f.Vector("bodySize", d.bodySize, 0.05, 100, false);
  h.bodyCenter = f.Vector("bodyCenter", d.bodyCenter, -50, 50, false);
  h.truckMassScale = f.Float("truckMassScale", d.truckMassScale, 0.1, 100);
  h.truckMaxSpeed = f.Float("truckMaxSpeed", d.truckMaxSpeed, 1, 400);
  // Wheels outside the body would hang in the air beside it.
  if (h.wheelbase >= h.bodySize.z)
    f.Fail("wheelbase", "the wheelbase must be shorter than the body (bodySize z)");
  // Checked last because it needs both track and bodySize. A body 2.0 wide accepts a track of 2.5
  // and refuses 2.6, while a wheelbase equal to the body's length is refused already.
  if (h.track > h.bodySize.x + 0.5f)
    f.Fail("track", "the track must not be wider than the body (bodySize x) by more than 0.5");
  return h;
}

bool Load(const json& doc, check::Problems& p, CarCatalog* out) {
  Fields top(doc, "", p, "the car file");
  if (!top.ok()) return false;
  top.Known({"cars"});
  const json& list = top.Array("cars", true);
  std::set<std::string> names;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Fields f(list[i], check::Index("cars", i), p, "a car");
    // Skips only this entry, so the ones after it are still checked.
    if (!f.ok()) continue;
    f.Known({"name", "type", "topSpeed", "color", "handling"});
    CarEntry c;
    c.name = f.Name("name", true);
    // The set's insert fails for a name seen before. An empty name is left out, so two nameless
    // cars are not also reported as duplicates.
    if (!c.name.empty() && !names.insert(c.name).second)
      f.Fail("name", check::Quote(c.name) + " names another car already");
    // As with the drive layout, the word order must match the enum, here CarType.
    c.type = static_cast<CarType>(
        f.Choice("type", {"car", "truck", "craneTruck", "parkingTruck"}, 0, true));
    c.topSpeed = f.Float("topSpeed", 120, 1, 400, true);
    c.color = f.Colour("color", {}, true);
    if (const json* h = f.Get("handling")) {
      Fields hf(*h, f.PathOf("handling"), p, "a car's handling");
      if (hf.ok()) c.handling = ReadHandling(hf);
    }
    if (static_cast<int>(i) < CarCatalog::kPlayerCars && c.type != CarType::Car)
      f.Fail("type", "entries 0..11 are the player cars and must be of type car");
    // An entry with problems is added all the same, so the name check below does not report it as
    // missing too.
    out->cars.push_back(std::move(c));
  }
  if (list.size() < static_cast<std::size_t>(CarCatalog::kPlayerCars))
    p.Add("cars", "holds " + std::to_string(list.size()) +
                      " entries; the first 12 are the player cars (CarID 0..11)");
  // The remote speed table reaches a car only by its object name.
  for (const std::string& n : SpeedTableNames()) {
    // A missing name is reported against the whole list, a misplaced one against its own entry: a
    // listed car at index 12 is the first position refused.
    int at = out->Find(n);
    if (at < 0)
      p.Add("cars", "no car named " + check::Quote(n) + " (the remote speed table keys on it)");
    else if (!out->IsPlayerCar(at))
      p.Add(check::Index("cars", static_cast<std::size_t>(at)) + ".name",
            check::Quote(n) + " must be one of the player cars (0..11)");
  }
  // Counts everything in `p`. LoadWith ignores this result and tests the count itself, since parse
  // errors and exceptions land there as well.
  return p.count() == 0;
}

// `parse` gives the document or a parse error; the rest never throws out of here.
template <typename Parse>
bool LoadWith(Parse parse, std::string_view source, CarCatalog* out,
              std::vector<std::string>* errors) {
  // Emptied first, so a catalogue that is loaded again loses its old cars even when the new load
  // fails.
  out->cars.clear();
  check::Problems p{std::string(source)};
  try {
    std::string err;
    json doc = parse(&err);
    if (!err.empty()) {
      // Added unchanged, because the message already names its source.
      p.AddRaw(err);
    } else {
      Load(doc, p, out);
    }
  } catch (const std::exception& e) {
    // An exception becomes one more problem, which makes the count below refuse the load.
    p.Add("", std::string("cannot be read: ") + util::Clip(e.what()));
  } catch (...) {
    p.Add("", "cannot be read");
  }
  // Assigned on success as well, so lines from an earlier load do not linger.
  if (errors) *errors = p.Lines();
  if (p.count() == 0) return true;
  // Drops the entries read before or despite the problems.
  out->cars.clear();
  return false;
}

}  // namespace

bool LoadCarCatalogText(std::string_view text, std::string_view source, CarCatalog* out,
                        std::vector<std::string>* errors) {
  auto parse = [&](std::string* err) {
    json doc = util::ParseJson(text, err);
    // Text has no path of its own, so the source is put in front here to match the file reader's
    // messages.
    if (!err->empty()) *err = std::string(source) + ": " + *err;
    return doc;
  };
  return LoadWith(parse, source, out, errors);
}

bool LoadCarCatalog(const std::string& path, CarCatalog* out, std::vector<std::string>* errors) {
  // The reader's own errors already start with the path.
  return LoadWith([&](std::string* err) { return util::ParseJsonFile(path, err); }, path, out,
                  errors);
}

}  // namespace driving
