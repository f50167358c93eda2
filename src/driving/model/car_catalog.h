#pragma once
// The cars as data (content/cars.json). Entries 0..11 are the twelve player cars, indexed like
// the "CarID" preference and the scenes' AllVehicle lists; the vehicles that only tasks drive
// (trucks, the crane truck, the parking truck) follow them. A level file names a vehicle by
// its index here.
//
//   {"cars": [{"name": "Lykan hyper police", "type": "car", "topSpeed": 190,
//              "color": "#1E3A8A", "handling": {"mass": 1380, "motorForce": 5200, ...}}, ...]}
//
// Every field is checked when the file loads; a bad file is refused whole with the file, the
// JSON path of each bad field and what is wrong.

#include <string>
#include <string_view>
#include <vector>

#include "driving/model/model_types.h"

namespace driving {

enum class CarType { Car, Truck, CraneTruck, ParkingTruck };
enum class DriveLayout { Rear, Front, All };

// The handling of one vehicle: the same fields, units and defaults as the vehicle kit's car
// configuration, which the scene copies them into (kg, N, degrees, metres, km/h).
struct CarHandling {
  float mass = 1200.0f;
  float motorForce = 4000.0f;
  float brakeForce = 9000.0f;
  float handbrakeForce = 7000.0f;
  float idleBrakeForce = 400.0f;
  float maxReverseSpeed = 25.0f;
  float steerAngle = 32.0f;
  float steerSpeed = 150.0f;
  float highSpeedSteer = 0.45f;
  DriveLayout drive = DriveLayout::Rear;
  float wheelbase = 2.6f;
  float track = 1.6f;
  float wheelRadius = 0.35f;
  float wheelY = 0.35f;
  float suspensionRestLength = 0.3f;
  float suspensionStiffness = 30.0f;
  float suspensionCompression = 3.3f;
  float suspensionRelaxation = 5.5f;
  float suspensionTravel = 0.2f;
  float tyreGrip = 2.5f;
  float rollInfluence = 0.05f;
  Vec3 centerOfMass{0.0f, 0.45f, 0.0f};
  Vec3 bodySize{1.8f, 0.9f, 4.2f};
  Vec3 bodyCenter{0.0f, 0.85f, 0.0f};
  float truckMassScale = 2.5f;
  float truckMaxSpeed = 70.0f;
};

struct CarEntry {
  std::string name;  // the vehicle's object name (the remote speed table keys on it)
  CarType type = CarType::Car;
  float topSpeed = 120.0f;  // km/h, the controller's maximum speed before any remote value
  Color color;
  CarHandling handling;
};

struct CarCatalog {
  static constexpr int kPlayerCars = 12;
  std::vector<CarEntry> cars;

  bool Has(int index) const { return index >= 0 && index < static_cast<int>(cars.size()); }
  bool IsPlayerCar(int index) const { return index >= 0 && index < kPlayerCars && Has(index); }
  // The index of the car with that object name, or -1.
  int Find(std::string_view name) const;
};

// The object names the remote car-speed table keys on; each must name a player car.
const std::vector<std::string>& SpeedTableNames();
const char* CarTypeName(CarType type);

std::string DefaultCarCatalogPath();

// Reads and checks a car file. On failure returns false, leaves `out` empty and fills `errors`
// ("content/cars.json: cars[3].handling.mass: -5 is out of range (1..100000)"). Never throws.
bool LoadCarCatalogText(std::string_view text, std::string_view source, CarCatalog* out,
                        std::vector<std::string>* errors);
bool LoadCarCatalog(const std::string& path, CarCatalog* out, std::vector<std::string>* errors);

}  // namespace driving
