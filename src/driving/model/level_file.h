#pragma once
// The level files of the driving scenes (content/levels/*.json): the static world, and per mode
// root (the object that carries that mode's GameManager) the controller's authored fields and
// its level groups, each group with its objects and its LevelDetails record.
//
//   {"scene": 7,
//    "world": [PROP, ...],
//    "modes": {"CraneMode": {"useCheckpoints": true, "parkingObjectForRef": "ParkingRef",
//                            "vendingMachineDiablePoints": [...], "AllVehicle": [0, ..., 11],
//                            "currentSelectedCar": 0, "levels": [GROUP, ...]}, ...}}
//
// A group is one child of the GameManager object, in index order, and carries its own
// LevelDetails record (timer, totalTask, tasks), so group N and record N always go together.
// Objects are referenced by name; a name resolves inside its group, then among the world's
// props and the scene's player cars. Positions are metres in the world frame (+Y up, +Z north),
// headings degrees about +Y (0 faces +Z, 90 faces +X). README.md ("Level files") lists every key.
//
// The loader checks every field and every reference and refuses a bad file whole, naming the
// file, the JSON path and what is wrong:
//   content/levels/gameplay.json: modes.PlazaMode.levels[3].tasks[1].vehiclePos: no object
//   named "Start_7"
// Unknown keys are refused (a misspelt key would otherwise do nothing); keys that start with
// '_' are comments. It never throws and never stops at the first problem.

#include <string>
#include <string_view>
#include <vector>

#include "driving/model/car_catalog.h"
#include "driving/model/model_types.h"

namespace driving {

enum class Shape { Box, Cylinder, Plane, Ramp, Mesh };
enum class ColliderKind { Box, Mesh, None, Trigger };

// A static piece of the world or of a group: ground, road, kerb, wall, building, prop or
// obstacle. Box, ramp and plane take `size` (x width, y height, z length; a plane is flat and
// its y is 0); a cylinder's x is its diameter and y its height; a ramp rises along +Z from 0 to
// size.y. A mesh takes vertices and indices (triangles) in its own frame instead of a size.
struct Prop {
  std::string name;  // optional; needed to be referenced
  Shape shape = Shape::Box;
  Vec3 size{1.0f, 1.0f, 1.0f};
  Vec3 position;
  Vec3 rotation;  // degrees about X, Y, Z
  Color color;
  std::string material;  // one of the known materials, or empty (then `color` counts)
  ColliderKind collider = ColliderKind::Box;
  std::string tag;  // "", "TrafficCar", "human", "safePoint"
  // One of PropModels() or empty: what is drawn in place of the shape, fitted to its box. The
  // collider is the shape's either way.
  std::string model;
  std::vector<Vec3> vertices;
  std::vector<int> indices;
};

// A level's own vehicle, hidden until a task drives it.
struct PlacedVehicle {
  std::string name;  // default: the car's object name
  int car = 0;       // index into the car catalogue
  Vec3 position;
  float heading = 0.0f;
};

struct StartPoint {  // a task's vehiclePos
  std::string name;
  Vec3 position;
  float heading = 0.0f;
};

struct CheckPoint {
  Vec3 position;
  float heading = 0.0f;
  Vec3 size{6.0f, 3.0f, 1.0f};  // the trigger volume
};

// A task's checkPointContainer: the points in the order they are taken. Empty is allowed (the
// bay opens when the task starts).
struct CheckPointChain {
  std::string name;
  std::vector<CheckPoint> points;
};

// forward: position (within minDist) and heading test; reverse: only the vehicle's rear
// collider counts; pickUp: parking loads the task's load onto the vehicle; segment: a forward
// bay whose parked vehicle rides on the task's segment.
enum class BayKind { Forward, Reverse, PickUp, Segment };

struct Bay {
  std::string name;
  BayKind kind = BayKind::Forward;
  Vec3 position;
  float heading = 0.0f;
  Vec3 size{3.0f, 1.0f, 6.0f};
  float minDist = 1.3f;
  bool checkRotation = true;  // forward and segment bays
};

struct MachinePart {
  std::string name;
  Vec3 position;
  Vec3 size{1.0f, 1.0f, 1.0f};
  Vec3 lookAt;  // fixedCam only: where the camera looks
};

// How the animator float "multiplier" moves the segment: each second the segment travels
// multiplier × speed metres along `axis` (normalised on load), from its rest position, kept
// within min..max metres of it. The HUD slider sets the multiplier to minus its value.
struct SegmentMotion {
  Vec3 axis{0.0f, 0.0f, 1.0f};
  float min = 0.0f;
  float max = 1.0f;
  float speed = 1.0f;
};

// A crane-slider machine: its body, the object that carries its VendingMachine, the moving
// segment, the target point distObject, the fixed camera and the motion.
struct CraneMachine {
  std::string name;
  Vec3 position;
  float heading = 0.0f;
  Vec3 size{4.0f, 6.0f, 4.0f};
  Color color{0.85f, 0.65f, 0.1f, 1.0f};
  std::string vendingObject;
  MachinePart segment, distObject, fixedCam;
  SegmentMotion motion;
};

enum class VehicleType { cars = 0, truck = 1, parkingTruck = 2 };

struct GMTask {
  bool isVendingObject = false;
  std::string vendingObject;
  std::string segment;
  std::string fixedCam;
  bool isAttach = false;
  bool isActive = false;
  std::string smartCrane;
  VehicleType vehicleType = VehicleType::cars;
  bool isVehicle = false;
  std::string vehicle;
  std::string vehiclePos;
  std::string checkPointContainer;
  bool isParking = false;
  std::string ParkingObject;
  std::string objective;
  // Boss levels only: where the respawn button puts the task's vehicle (a start point).
  std::string ReSpawnPos;
};

// A traffic car: a catalogue car that stands at the first point of its path until the player's
// vehicle enters its zone, then drives the path (a curve through the points) at `speed` metres a
// second and stops at the last point, for good. It is a solid moving obstacle tagged
// "TrafficCar"; its wheels spin at `tyreSpeed` degrees a second while it drives.
struct TrafficZone {
  Vec3 position;
  float heading = 0.0f;
  Vec3 size{8.0f, 3.0f, 8.0f};
};

struct TrafficCar {
  std::string name;
  int car = 15;
  std::vector<Vec3> path;  // at least two points, each more than 0.5 m from the one before
  float speed = 5.0f;
  float tyreSpeed = 720.0f;
  TrafficZone zone;
};

struct LevelDetails {
  float timer = 60.0f;
  int totalTask = 0;
  std::vector<GMTask> tasks;
};

// The light a level is played in: the sun, the sky and whether the lamps are on.
enum class TimeOfDay { Day, Dusk, Night };

struct LevelGroup {
  std::string name;
  LevelDetails details;
  TimeOfDay timeOfDay = TimeOfDay::Day;
  std::vector<PlacedVehicle> vehicles;
  std::vector<StartPoint> startPoints;
  std::vector<CheckPointChain> checkPoints;
  std::vector<Bay> bays;
  std::vector<CraneMachine> machines;
  std::vector<Prop> objects;  // obstacles (tagged) and named props
  std::vector<TrafficCar> traffic;
  // Loaded for play: the level was refused, with these problems (file, level, field); the group
  // is an empty placeholder that keeps the place of the levels after it.
  std::vector<std::string> refused;
};

enum class ModeRoot {
  CraneMode,
  ProPlazaMode,
  PlazaMode,
  TestDriveMode,
  BossMode,
  ClassicMode,
  TrickyMode
};
const char* ModeRootName(ModeRoot root);

// The BossMode root holds no levels or exactly this many boss levels (one after each of the
// pro-plaza levels 1, 3, 5, 7 and 9).
inline constexpr int kBossLevels = 5;

struct CameraPose {
  bool set = false;
  Vec3 position;
  Vec3 lookAt;
};

// One mode root: the GameManager's authored fields and its level groups.
struct ModeLevels {
  ModeRoot root = ModeRoot::CraneMode;
  bool useCheckpoints = false;
  std::string parkingObjectForRef;  // empty: none
  std::vector<std::string> vendingMachineDiablePoints;
  std::vector<int> AllVehicle;  // car indices: entry i is car i for the 12 player cars (CarID),
                                // then the mode's own vehicles
  int currentSelectedCar = 0;   // crane mode's vehicle (index into AllVehicle)
  // The reward cars of a lending mode (plaza, pro-plaza, classic, tricky), six car indices or
  // none: 0, 1 lent after reward cars 1 and 2 are unlocked, 2, 3 their showcase models, 4 the
  // main menu's after-consent car, 5 its home-offer car. Empty: the mode lends no cars.
  std::vector<int> Selected_Car;
  CameraPose gameCamera;  // the crane view camera; unset: none
  bool hasFollowCameraTruck = false;
  float followCameraTruckDistance = 12.0f, followCameraTruckHeight = 5.0f;
  bool hasMinimap = false;
  float minimapHeight = 60.0f;  // the minimap camera above the vehicle
  // BossMode only: the seconds the boss panel's bar takes to fill when a boss level opens.
  float fillDuration = 1.5f;
  std::vector<LevelGroup> levels;
  // The test drive's start: where the tried car stands (TestDriveMode only; without it, the
  // world's origin facing +Z).
  bool hasSpawnVehicle = false;
  StartPoint SpawnVehicle;
};

struct LevelFile {
  std::string source;  // the file it came from
  int scene = 7;       // build index: 7 "GamePlay", 8 classic, 9 "parking levels"
  std::vector<Prop> world;
  std::vector<ModeLevels> modes;  // at most one per root

  const ModeLevels* Mode(ModeRoot root) const;
};

// The known material names, the colour each stands for where no texture is drawn, how rough
// its surface is (0 glossy, 1 matte) and whether it is a lamp's (it glows when lit).
struct Material {
  const char* name;
  Color color;
  float roughness = 0.8f;
  bool lamp = false;
};
const std::vector<Material>& Materials();
// The colour a prop is drawn in: its material's, else its own.
Color PropColor(const Prop& prop);
// A prop's material, or null when it has none (or an unknown one).
const Material* PropMaterial(const Prop& prop);

// The models a prop may wear: its `model` name, the file under the models folder, and how it
// fits the prop's box. Stretch fills the box on every axis (walls, buildings, containers: the
// model's long side follows the box's long side); Uniform keeps the model's proportions, as
// large as fits in the box, standing on its base (people, cones, trees).
enum class PropFit { Stretch, Uniform };
struct PropModel {
  const char* name;
  const char* file;  // relative to the models folder
  PropFit fit;
};
const std::vector<PropModel>& PropModels();
const PropModel* FindPropModel(std::string_view name);

// The shipped level file of a gameplay scene (7, 8, 9), or empty for another scene.
std::string DefaultLevelFilePath(int scene);
// The scene a level file's text declares ("scene"), or -1 when it does not parse that far.
int DeclaredScene(std::string_view text);

// Reads and checks a level file against the car catalogue. On failure returns false, leaves
// `out` empty, and fills `errors` with at most 20 problems, then "... and N more problems".
bool LoadLevelText(std::string_view text, std::string_view source, const CarCatalog& cars,
                   LevelFile* out, std::vector<std::string>* errors);
bool LoadLevelFile(const std::string& path, const CarCatalog& cars, LevelFile* out,
                   std::vector<std::string>* errors);

// The game's load: like LoadLevelText, but a problem inside a level group
// ("modes.ClassicMode.levels[3]...") refuses that level only. Its group becomes an empty
// placeholder with `refused` set to its problem lines, so every other group keeps its index,
// and the load succeeds with `problems` holding the lines of every refused level. A problem
// outside the level groups (the world, a mode field, a root's level count) refuses the whole
// file as LoadLevelText does, with the same lines.
bool LoadLevelTextForPlay(std::string_view text, std::string_view source, const CarCatalog& cars,
                          LevelFile* out, std::vector<std::string>* problems);
bool LoadLevelFileForPlay(const std::string& path, const CarCatalog& cars, LevelFile* out,
                          std::vector<std::string>* problems);

}  // namespace driving
