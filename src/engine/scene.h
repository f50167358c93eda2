#pragma once
// Scenes: registered builders by index and name, loaded single (everything not marked to live
// across loads is destroyed) or additively, at once or in the background with progress and
// held activation. A load asked for during a frame takes effect at the end of that frame.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/game_object.h"
#include "engine/routine.h"

namespace eng {

class Scene;
using SceneBuilder = std::function<void(Scene&)>;
enum class LoadSceneMode { Single, Additive };

// Per-scene state that a subsystem keeps (the physics world, the UI canvas list ...).
class SceneExtension {
 public:
  virtual ~SceneExtension() = default;
};

class Scene {
 public:
  Scene(int buildIndex, std::string name) : buildIndex_(buildIndex), name_(std::move(name)) {}
  ~Scene();

  int buildIndex() const { return buildIndex_; }
  const std::string& name() const { return name_; }
  bool isLoaded() const { return loaded_; }
  const std::vector<GameObject*>& roots() const { return roots_; }
  size_t objectCount() const { return objects_.size(); }
  // Creates a root object of this scene (or a child of `parent`, which must be in it).
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // First object with that name, depth first over the roots; includes inactive ones.
  GameObject* FindDeep(std::string_view name) const;

  // A builder may leave part of its work to later frames. A background load runs one step a
  // frame and counts the steps done in its progress (the builder itself is the first, of
  // weight 1), so a loading bar moves with the work; a load at once runs every step before the
  // scene activates. A step may add further steps; a step that throws is logged and skipped.
  void AddBuildStep(std::function<void(Scene&)> step, float weight = 1.0f);
  // Build steps not run yet.
  size_t pendingBuildSteps() const { return steps_.size(); }
  // The share of the build done so far, 0..1 (1 once every step has run).
  float buildProgress() const;

  template <class T>
  T& Extension() {
    auto& slot = extensions_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<T>(*this);
    return static_cast<T&>(*slot);
  }
  template <class T>
  T* FindExtension() const {
    auto it = extensions_.find(std::type_index(typeid(T)));
    return it == extensions_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  friend class SceneManager;
  friend class GameObject;
  friend class Engine;
  friend class Lifecycle;
  int buildIndex_;
  std::string name_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::map<std::type_index, std::unique_ptr<SceneExtension>> extensions_;
  struct BuildStep {
    std::function<void(Scene&)> run;
    float weight = 1.0f;
  };
  std::deque<BuildStep> steps_;
  float stepsDone_ = 0.0f, stepsTotal_ = 0.0f;
};

// A background load. progress runs to 0.9 while loading (in step with the scene's build steps,
// see Scene::AddBuildStep) and stays there while activation is held (allowSceneActivation
// false); isDone once the scene is active.
class AsyncOperation {
 public:
  float progress = 0.0f;
  bool isDone = false;
  bool allowSceneActivation = true;
  std::function<void()> completed;
};

class SceneManager {
 public:
  static void Register(int buildIndex, std::string name, SceneBuilder builder);
  static bool IsRegistered(int buildIndex);
  static bool IsRegistered(std::string_view name);
  // Build index of a scene name, or -1.
  static int IndexOf(std::string_view name);
  static std::string NameOf(int buildIndex);
  static std::vector<std::pair<int, std::string>> Registered();
  static void ClearRegistry();

  // Unknown scenes are refused with a log line and return false / null.
  static bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex,
                                                        LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                        LoadSceneMode mode = LoadSceneMode::Single);
  // Takes effect at the end of the frame (the caller may be one of the scene's behaviours).
  static void UnloadScene(Scene* scene);

  static Scene* GetActiveScene();
  static void SetActiveScene(Scene* scene);  // a loaded scene; anything else is ignored
  static int sceneCount();
  static Scene* GetSceneAt(int i);
  // The scene that holds objects living across loads.
  static Scene* Persistent();
  // The scene whose builder is running, if any.
  static Scene* Building();
};

// co_await on a background load waits until it is done.
inline auto operator co_await(const std::shared_ptr<AsyncOperation>& op) {
  return detail::WaitAwaiter{[op](RoutineWait& w) {
    w.kind = RoutineWait::Kind::Async;
    w.async = op;
  }};
}

}  // namespace eng
