// Models: the shipped vehicle models have the parts the game drives, a damaged model file is
// refused with its name and the reason, and a vehicle wears its model (or, without one, the
// stand-in boxes) without any change to how it drives.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "driving/game_manager.h"
#include "driving/model/level_file.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/model.h"
#include "engine/paths.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/vehicle_kit.h"
#include "scenes/scene_list.h"
#include "state/selection.h"
#include "support/scene_engine.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const eng::ModelNode* Node(const eng::ModelAsset& m, const std::string& name) {
  for (const auto& n : m.nodes)
    if (n.name == name) return &n;
  return nullptr;
}

bool Glows(const eng::ModelAsset& m, const eng::ModelNode& n) {
  if (n.mesh < 0) return false;
  for (const auto& p : m.meshes[static_cast<size_t>(n.mesh)].primitives)
    if (p.emissive == glm::vec3(0.0f)) return false;
  return true;
}

TEST(ShippedModels, EveryCarHasItsModelWithWheelsLampsAndItsOwnParts) {
  std::ifstream in(std::string(TIGHTSPOT_CONTENT_DIR) + "/cars.json");
  const json cars = json::parse(in)["cars"];
  ASSERT_GE(cars.size(), 16u);
  for (const json& car : cars) {
    const std::string name = car["name"];
    std::string err;
    auto m = eng::ReadModelFile(eng::ModelFileFor(name), &err);
    ASSERT_NE(m, nullptr) << err;
    const json& h = car["handling"];
    const float track = h.value("track", 1.6f), base = h.value("wheelbase", 2.6f);
    const float wheelY = h.value("wheelY", h.value("wheelRadius", 0.35f));
    // Front left is on the car's left (-X) ahead of the middle: the file's +X-left frame is
    // mirrored into the game's.
    const std::pair<const char*, glm::vec3> wheels[] = {
        {"Wheel_FL", {-track / 2, wheelY, base / 2}},
        {"Wheel_FR", {track / 2, wheelY, base / 2}},
        {"Wheel_RL", {-track / 2, wheelY, -base / 2}},
        {"Wheel_RR", {track / 2, wheelY, -base / 2}}};
    for (const auto& [wheel, at] : wheels) {
      const eng::ModelNode* n = Node(*m, wheel);
      ASSERT_NE(n, nullptr) << name << " has no " << wheel;
      EXPECT_LT(glm::length(n->translation - at), 1e-4f) << name << " " << wheel;
      EXPECT_GE(n->mesh, 0) << name << " " << wheel;
    }
    const eng::ModelNode* body = Node(*m, "Body");
    ASSERT_NE(body, nullptr) << name;
    EXPECT_FALSE(Glows(*m, *body)) << name;
    for (const char* lamp : {"HeadLights", "BrakeLights"}) {
      const eng::ModelNode* n = Node(*m, lamp);
      ASSERT_NE(n, nullptr) << name << " has no " << lamp;
      EXPECT_TRUE(Glows(*m, *n)) << name << " " << lamp;
    }
    const bool police = name.find("police") != std::string::npos;
    EXPECT_EQ(Node(*m, "PoliceLights") != nullptr, police) << name;
    EXPECT_EQ(Node(*m, "PoliceA") != nullptr, police) << name;
    EXPECT_EQ(Node(*m, "CraneArm") != nullptr, car["type"] == "craneTruck") << name;
  }
}

// Every model a level prop may name is shipped and draws something; every generated prop model
// is one a prop may name or a part of the crane machines; the crane's hook has the parts the
// game places, the street lamp its glowing head; together they stay small.
TEST(ShippedModels, EveryPropModelIsShippedAndEveryShippedOneIsUsed) {
  const std::string dir = std::string(TIGHTSPOT_CONTENT_DIR) + "/models/";
  for (const driving::PropModel& p : driving::PropModels()) {
    std::string err;
    auto m = eng::ReadModelFile(dir + p.file, &err);
    ASSERT_NE(m, nullptr) << err;
    glm::vec3 lo, hi;
    ASSERT_TRUE(eng::ModelBounds(*m, &lo, &hi)) << p.name;
    EXPECT_NEAR(lo.y, 0.0f, 0.3f) << p.name << " stands on its base";
    EXPECT_GT(glm::min(hi.x - lo.x, glm::min(hi.y - lo.y, hi.z - lo.z)), 0.05f) << p.name;
  }
  std::uintmax_t bytes = 0;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir + "props")) {
    if (entry.path().extension() != ".gltf") continue;
    ++files;
    bytes += entry.file_size();
    const std::string stem = entry.path().stem().string();
    const bool named = driving::FindPropModel(stem) != nullptr;
    EXPECT_TRUE(named || stem.rfind("crane_", 0) == 0) << stem << " is shipped but not named";
    EXPECT_TRUE(fs::exists(entry.path().parent_path() / (stem + ".json"))) << stem;
  }
  EXPECT_GE(files, 20);
  EXPECT_LT(bytes, 1'000'000u) << "the prop models together";
  std::string err;
  auto hook = eng::ReadModelFile(dir + "props/crane_hook.gltf", &err);
  ASSERT_NE(hook, nullptr) << err;
  for (const char* part : {"Trolley", "Cable", "Block"})
    EXPECT_NE(Node(*hook, part), nullptr) << part;
  auto lamp = eng::ReadModelFile(dir + "props/street_lamp.gltf", &err);
  ASSERT_NE(lamp, nullptr) << err;
  ASSERT_NE(Node(*lamp, "Lamp"), nullptr);
  EXPECT_TRUE(Glows(*lamp, *Node(*lamp, "Lamp")));
  EXPECT_FALSE(Glows(*lamp, *Node(*lamp, "Body")));
}

// A tint is one shared copy per model, material and colour, with only that material's colour
// changed; a model without the material is handed back as it is.
TEST(ShippedModels, ATintIsSharedPerColourAndChangesOnlyItsMaterial) {
  eng::ClearModelCache();
  auto cone = eng::LoadModel(std::string(TIGHTSPOT_CONTENT_DIR) + "/models/props/cone.gltf");
  ASSERT_NE(cone, nullptr);
  const glm::vec4 blue(0.1f, 0.2f, 0.9f, 1.0f);
  auto a = eng::TintedModel(cone, "Paint", blue);
  EXPECT_EQ(eng::TintedModel(cone, "Paint", blue), a);
  EXPECT_NE(eng::TintedModel(cone, "Paint", glm::vec4(1, 0, 0, 1)), a);
  EXPECT_EQ(eng::TintedModel(cone, "Chrome", blue), cone);
  ASSERT_NE(a, cone);
  int paint = 0, other = 0;
  for (size_t m = 0; m < a->meshes.size(); ++m)
    for (size_t i = 0; i < a->meshes[m].primitives.size(); ++i) {
      const auto& tinted = a->meshes[m].primitives[i];
      const auto& was = cone->meshes[m].primitives[i];
      if (tinted.material == "Paint") {
        ++paint;
        EXPECT_EQ(tinted.baseColor, blue);
      } else {
        ++other;
        EXPECT_EQ(tinted.baseColor, was.baseColor) << tinted.material;
      }
    }
  EXPECT_EQ(paint, 1);
  EXPECT_GE(other, 2);
  eng::ClearModelCache();
}

TEST(ModelFileFor, NamesTheFileAfterTheCarInLowerCaseWithUnderscores) {
  const std::string dir = eng::ModelDir() + "/";
  EXPECT_EQ(eng::ModelFileFor("Lykan hyper police"), dir + "lykan_hyper_police.gltf");
  EXPECT_EQ(eng::ModelFileFor("  LA--Ferrari 2!"), dir + "la_ferrari_2.gltf");
  EXPECT_EQ(eng::ModelFileFor("../../etc/passwd"), dir + "etc_passwd.gltf");
}

// A one-triangle model in a folder of its own, to damage one way at a time.
class ModelFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fs::path(eng::MakeTempDataDir()); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static std::string Base64(const std::string& bytes) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
      const size_t n = std::min<size_t>(3, bytes.size() - i);
      uint32_t v = 0;
      for (size_t j = 0; j < 3; ++j) v = v << 8 | (j < n ? uint8_t(bytes[i + j]) : 0u);
      for (size_t j = 0; j < 4; ++j) out += j <= n ? k[(v >> (18 - 6 * j)) & 63] : '=';
    }
    return out;
  }
  // Three corners (1,0,0), (0,1,0), (0,0,1) and the indices `indices`, as uint16.
  static json Triangle(std::vector<uint16_t> indices = {0, 1, 2}) {
    std::string bytes;
    const float pos[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bytes.append(reinterpret_cast<const char*>(pos), sizeof pos);
    bytes.append(reinterpret_cast<const char*>(indices.data()), indices.size() * 2);
    return {{"asset", {{"version", "2.0"}}},
            {"scene", 0},
            {"scenes", {{{"nodes", {0}}}}},
            {"nodes", {{{"name", "Root"}, {"children", {1}}}, {{"name", "Part"}, {"mesh", 0}}}},
            {"meshes",
             {{{"primitives",
                {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}, {"material", 0}}}}}}},
            {"materials",
             {{{"pbrMetallicRoughness",
                {{"baseColorFactor", {0.5, 0.25, 1.0, 1.0}}, {"roughnessFactor", 0.25}}},
               {"emissiveFactor", {0.0, 1.0, 0.0}}}}},
            {"accessors",
             {{{"bufferView", 0},
               {"componentType", 5126},
               {"count", 3},
               {"type", "VEC3"},
               {"min", {0, 0, 0}},
               {"max", {1, 1, 1}}},
              {{"bufferView", 1},
               {"componentType", 5123},
               {"count", indices.size()},
               {"type", "SCALAR"}}}},
            {"bufferViews",
             {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
              {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", indices.size() * 2}}}},
            {"buffers",
             {{{"byteLength", bytes.size()},
               {"uri", "data:application/octet-stream;base64," + Base64(bytes)}}}}};
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path dir_;
};

TEST_F(ModelFile, AGoodFileGivesItsNodesTrianglesAndColoursInTheGamesFrame) {
  std::string err;
  auto m = eng::ReadModelFile(Write("good.gltf", Triangle().dump()), &err);
  ASSERT_NE(m, nullptr) << err;
  ASSERT_EQ(m->roots, std::vector<int>{0});
  ASSERT_EQ(m->nodes.size(), 2u);
  EXPECT_EQ(m->nodes[1].name, "Part");
  ASSERT_EQ(m->meshes.size(), 1u);
  ASSERT_EQ(m->meshes[0].primitives.size(), 1u);
  const eng::ModelPrimitive& p = m->meshes[0].primitives[0];
  ASSERT_EQ(p.posNormal.size(), 18u);
  EXPECT_EQ(p.posNormal[0], -1.0f);  // x mirrored
  EXPECT_EQ(p.baseColor, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_EQ(p.emissive, glm::vec3(0.0f, 1.0f, 0.0f));
  EXPECT_FLOAT_EQ(p.roughness, 0.25f);
  // Without normals in the file, each triangle gets its flat one, of unit length.
  EXPECT_NEAR(glm::length(glm::vec3(p.posNormal[3], p.posNormal[4], p.posNormal[5])), 1.0f, 1e-5f);
}

TEST_F(ModelFile, ANodeMatrixAndItsTranslationRotationScaleGiveTheSamePose) {
  // Turned 90 degrees about Y, scaled 2, moved (1, 2, 3), both ways.
  const double c = 0.0, s = 1.0;
  json m = Triangle();
  m["nodes"][0]["translation"] = {1.0, 2.0, 3.0};
  m["nodes"][0]["rotation"] = {0.0, std::sqrt(0.5), 0.0, std::sqrt(0.5)};
  m["nodes"][0]["scale"] = {2.0, 2.0, 2.0};
  m["nodes"][1]["matrix"] = {2 * c, 0, -2 * s, 0, 0, 2, 0, 0, 2 * s, 0, 2 * c, 0, 1, 2, 3, 1};
  std::string err;
  auto a = eng::ReadModelFile(Write("pose.gltf", m.dump()), &err);
  ASSERT_NE(a, nullptr) << err;
  const eng::ModelNode &trs = a->nodes[0], &mat = a->nodes[1];
  EXPECT_EQ(trs.translation, glm::vec3(-1, 2, 3));  // x mirrored
  EXPECT_LT(glm::length(mat.translation - trs.translation), 1e-5f);
  EXPECT_LT(glm::length(mat.scale - trs.scale), 1e-5f);
  EXPECT_GT(std::abs(glm::dot(mat.rotation, trs.rotation)), 0.99999f);
  // In the game's frame the turn is the other way: the node's +Z points to -X.
  EXPECT_LT(glm::length(trs.rotation * glm::vec3(0, 0, 1) - glm::vec3(-1, 0, 0)), 1e-5f);
}

TEST_F(ModelFile, ADamagedFileIsRefusedWithItsNameAndTheReason) {
  std::string bytes(40, '\0');
  json outside = Triangle();
  outside["buffers"][0]["uri"] = "../outside.bin";
  std::ofstream((dir_.parent_path() / "outside.bin").string(), std::ios::binary) << bytes;
  json cycle = Triangle();
  cycle["nodes"][1]["children"] = {0};
  json shortView = Triangle();
  shortView["accessors"][0]["count"] = 30;
  json noMesh = Triangle();
  noMesh["nodes"][1]["mesh"] = 4;
  const std::string good = Triangle().dump();
  struct Case {
    const char* file;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"truncated.gltf", good.substr(0, good.size() / 2), "parse error"},
      {"empty.gltf", "", ""},
      {"index.gltf", Triangle({0, 1, 7}).dump(), "index 7 is past the 3 positions"},
      {"cycle.gltf", cycle.dump(), "reached twice"},
      {"short.gltf", shortView.dump(), "run past its buffer view"},
      {"nomesh.gltf", noMesh.dump(), "names mesh 4"},
      // A buffer file beside the model loads (below); one outside its folder is not found.
      {"outside.gltf", outside.dump(), "not found : ../outside.bin"},
      {"binary.glb", "glTF\x02\x00\x00\x00garbage", ""},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.file, c.text);
    std::string err;
    EXPECT_EQ(eng::ReadModelFile(path, &err), nullptr) << c.file;
    EXPECT_EQ(err.rfind(path + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.file << ": " << err;
  }
  // The triangle's bytes in a file beside the model.
  json inside = Triangle();
  {
    const float pos[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const uint16_t idx[3] = {0, 1, 2};
    std::ofstream f((dir_ / "inside.bin").string(), std::ios::binary);
    f.write(reinterpret_cast<const char*>(pos), sizeof pos);
    f.write(reinterpret_cast<const char*>(idx), sizeof idx);
  }
  inside["buffers"][0]["uri"] = "inside.bin";
  std::string insideErr;
  EXPECT_NE(eng::ReadModelFile(Write("inside.gltf", inside.dump()), &insideErr), nullptr)
      << insideErr;
  std::error_code ec;
  fs::remove(dir_.parent_path() / "outside.bin", ec);
  std::string err;
  EXPECT_EQ(eng::ReadModelFile((dir_ / "none.gltf").string(), &err), nullptr);
  EXPECT_NE(err.find("no such model file"), std::string::npos) << err;
}

TEST_F(ModelFile, ALoadIsRememberedFailureAndAllUntilTheCacheIsCleared) {
  eng::ClearModelCache();
  const std::string path = Write("m.gltf", "not json");
  std::string first, second;
  EXPECT_EQ(eng::LoadModel(path, &first), nullptr);
  Write("m.gltf", Triangle().dump());
  EXPECT_EQ(eng::LoadModel(path, &second), nullptr);  // the failure stands for the run
  EXPECT_EQ(first, second);
  eng::ClearModelCache();
  auto a = eng::LoadModel(path);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(eng::LoadModel(path), a);  // read once
  eng::ClearModelCache();
}

// A gameplay level's car, once with its model and once with a broken model file.
class VehicleLook : public ::testing::Test {
 protected:
  platform::CarController* Open() {
    engine = test_support::MakeSceneEngine();
    ModeSelection::ChooseMainMode(GameMode::PlazaMode);
    LevelSelection::levelNumber = 0;
    eng::SceneManager::LoadScene(7);
    engine->Advance(1.0f);
    auto* gm = driving::GameManager::Instance.get();
    return gm ? gm->vehicleController.get() : nullptr;
  }
  // Drives forward and to the right for two seconds; where the car ends up.
  glm::vec3 Drive(platform::CarController& car) {
    car.HoldInput({1.0f, 0.0f, 0.0f, 1.0f});
    engine->Advance(2.0f);
    return car.transform().position();
  }
  void TearDown() override {
    engine.reset();
    eng::SetModelDir(std::string(TIGHTSPOT_CONTENT_DIR) + "/models");
    eng::ClearModelCache();
  }
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(VehicleLook, TheCarWearsItsModelWhoseWheelsAndLampsTheKitWorks) {
  eng::ClearModelCache();
  platform::CarController* car = Open();
  ASSERT_NE(car, nullptr);
  eng::GameObject* g = car->gameObject();
  eng::GameObject* body = g->FindDeep("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->GetComponent<eng::Shape>()->visible);  // the stand-in is hidden
  ASSERT_NE(g->FindDeep("Model"), nullptr);
  eng::GameObject* fl = g->FindDeep("Wheel_FL");
  eng::GameObject* rl = g->FindDeep("Wheel_RL");
  ASSERT_NE(fl, nullptr);
  ASSERT_NE(rl, nullptr);
  ASSERT_NE(fl->GetComponent<eng::MeshRenderer>(), nullptr);
  Drive(*car);
  // The front wheel is steered right about the car's up axis; the rear one only rolls.
  auto yaw = [&](eng::GameObject* w) {
    glm::vec3 axle = glm::inverse(car->transform().rotation()) * w->transform.right();
    return glm::degrees(std::atan2(-axle.z, axle.x));
  };
  EXPECT_GT(yaw(fl), 10.0f);
  EXPECT_NEAR(yaw(rl), 0.0f, 0.5f);
  // The wheel sits where the kit's physics wheel is: beside the car, near the ground.
  glm::vec3 local = car->transform().InverseTransformPoint(fl->transform.position());
  EXPECT_LT(local.x, -0.5f);
  EXPECT_GT(local.z, 0.5f);
  // Head lamps glow only while the lights are on.
  eng::GameObject* head = g->FindDeep("HeadLights");
  ASSERT_NE(head, nullptr);
  EXPECT_FALSE(head->activeSelf());
  car->SetLights(true);
  EXPECT_TRUE(head->activeSelf());
  car->SetLights(false);
  EXPECT_FALSE(head->activeSelf());
}

TEST_F(VehicleLook, ABrokenModelLeavesTheBoxesAndTheCarDrivesTheSame) {
  eng::ClearModelCache();
  platform::CarController* car = Open();
  ASSERT_NE(car, nullptr);
  const std::string name = car->gameObject()->name;
  const glm::vec3 withModel = Drive(*car);
  engine.reset();

  const fs::path dir = fs::path(eng::MakeTempDataDir());
  std::ofstream(dir / "lykan_hyper_police.gltf") << "{\"asset\":";
  eng::SetModelDir(dir.string());
  eng::ClearModelCache();
  car = Open();
  ASSERT_NE(car, nullptr);
  eng::GameObject* g = car->gameObject();
  EXPECT_EQ(g->name, name);
  EXPECT_TRUE(g->FindDeep("Body")->GetComponent<eng::Shape>()->visible);
  EXPECT_TRUE(g->FindDeep("Cab")->GetComponent<eng::Shape>()->visible);
  EXPECT_EQ(g->FindDeep("Model"), nullptr);
  EXPECT_EQ(g->FindDeep("Wheel_FL"), nullptr);
  // The model never took part in the physics: the same drive ends at the same place.
  EXPECT_LT(glm::length(Drive(*car) - withModel), 1e-3f);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
