#pragma once
// Models: glTF 2.0 files (.gltf with its buffers inside or beside it, or .glb) read into plain
// mesh data, and the objects that show them. A model's node tree becomes game objects with the
// nodes' names and poses, so game code finds parts by name ("Wheel_FL", "HeadLights") and moves
// or hides them like any object; a node with a mesh gets a MeshRenderer. Headless the data is
// read all the same (the parts and their names are there for the game's logic) but nothing goes
// to a GPU: the window's renderer uploads each mesh the first time it draws it.
//
// glTF's frame is right-handed with +X to the model's left; the game's has +X right, so X is
// mirrored on reading. Only triangles with positions are drawn (normals are made flat when a
// primitive has none); colours are the materials' base colour, roughness and emissive factors.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace eng {

class GameObject;
class Scene;

struct ModelPrimitive {
  std::vector<float> posNormal;  // triangles, six floats a corner (position, normal)
  glm::vec4 baseColor{0.8f, 0.8f, 0.8f, 1.0f};
  glm::vec3 emissive{0.0f};  // any channel above zero: the part glows (drawn unlit)
  std::string material;      // the material's name ("Paint"), empty without one
  float roughness = 1.0f;    // glTF's roughnessFactor: 0 glossy, 1 matte
};

struct ModelMesh {
  std::string name;
  std::vector<ModelPrimitive> primitives;
};

struct ModelNode {
  std::string name;
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  int mesh = -1;
  std::vector<int> children;
};

struct ModelAsset {
  std::string path;
  std::vector<ModelNode> nodes;
  std::vector<ModelMesh> meshes;
  std::vector<int> roots;  // the nodes of the file's default scene
};

// Reads a model file. On any fault (missing, not glTF, broken buffers, an index out of range, a
// node cycle) returns null and sets `error` to a message that names the file.
std::shared_ptr<const ModelAsset> ReadModelFile(const std::string& path, std::string* error);

// ReadModelFile, once per path for the process: a file is read the first time it is asked for,
// and a failure is logged once and remembered (the game draws its stand-in).
std::shared_ptr<const ModelAsset> LoadModel(const std::string& path, std::string* error = nullptr);
void ClearModelCache();

// The box that holds every drawn corner of the model's default scene, in the model's frame
// (each node's pose applied). False for a model that draws nothing.
bool ModelBounds(const ModelAsset& model, glm::vec3* lo, glm::vec3* hi);

// The model with the base colour of every primitive of `material` set to `color`: a prop in its
// level's colour. The same model, material and colour give the same shared copy (so a colour is
// uploaded once however many props wear it); a model without that material comes back as it is.
std::shared_ptr<const ModelAsset> TintedModel(const std::shared_ptr<const ModelAsset>& model,
                                              const std::string& material, glm::vec4 color);

// Whether a headless run builds the models that are only looks (props, showroom cars): off for
// the tools and tests that only play, on in a run that takes pictures of its frames (the
// desktop's screenshot verb turns it on). A run in a window always builds them.
void SetLooksWhenHeadless(bool on);
bool LooksWhenHeadless();

// The folder of the shipped models (content/models unless changed, e.g. by tests).
const std::string& ModelDir();
void SetModelDir(std::string dir);
// The model file of a named thing: ModelDir()/NAME.gltf, NAME the name in lower case with every
// run of characters other than ASCII letters and digits made one '_' ("Lykan hyper police" ->
// lykan_hyper_police.gltf).
std::string ModelFileFor(const std::string& name);

// Draws one mesh of a model in its object's frame.
class MeshRenderer : public Component {
 public:
  std::shared_ptr<const ModelAsset> model;
  int mesh = -1;
  bool visible = true;
  const ModelMesh* meshData() const {
    return model && mesh >= 0 && mesh < static_cast<int>(model->meshes.size())
               ? &model->meshes[static_cast<size_t>(mesh)]
               : nullptr;
  }
};

// Builds the model's scene under `parent` (a child object per root node, each node's children
// below it). Returns the root objects made.
std::vector<GameObject*> InstantiateModel(Scene& scene, GameObject* parent,
                                          const std::shared_ptr<const ModelAsset>& model);

}  // namespace eng
