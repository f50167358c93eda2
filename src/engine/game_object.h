#pragma once
// Objects of a scene: a name, a tag, an active flag, a parent with ordered children, a
// transform and components. Objects are owned by their scene; Destroy takes effect at the end
// of the frame.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace eng {

class Scene;

class GameObject : public Object {
 public:
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  Transform transform{this};

  // Creates an object under `parent` (in the parent's scene), or at the root of the scene being
  // built, or else of the active scene.
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  // Destroys the object and its subtree at the end of the frame; a null pointer is ignored.
  static void Destroy(GameObject* go);
  static void Destroy(Component* c);
  // Moves a root object into the scene that lives across loads.
  static void DontDestroyOnLoad(GameObject* go);
  // First active object of that name in any loaded scene (tree order), or null.
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  // Every object of the loaded scenes named by `path`: "Ok", or "Popup/Ok" for an Ok somewhere
  // under a Popup (the earlier names are ancestors in that order, not necessarily direct
  // parents). Tree order, the persistent scene first. Without `includeInactive`, inactive
  // subtrees are skipped.
  static std::vector<GameObject*> FindAllByPath(std::string_view path, bool includeInactive);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool on);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  size_t childCount() const { return children_.size(); }
  void SetParent(GameObject* newParent, bool worldPositionStays = true);
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  // A descendant by path ("Panel/Ok"), direct children first at each step; includes inactive.
  GameObject* FindChild(std::string_view path) const;
  // The first descendant with that name, depth first; includes inactive.
  GameObject* FindDeep(std::string_view name) const;
  bool IsChildOf(const GameObject* ancestor) const;
  // Slash-joined names from the root, for messages.
  std::string Path() const;
  Scene* scene() const { return scene_; }

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyed()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyed()) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent_)
      if (auto* t = g->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class SceneManager;
  friend class Engine;
  friend class Lifecycle;
  GameObject() = default;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyed()) out.push_back(t);
    for (auto* ch : children_) ch->CollectInChildren<T>(out, includeInactive);
  }
  void Attach(std::unique_ptr<Component> c);

  bool activeSelf_ = true;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Scene* scene_ = nullptr;
  int sceneSlot_ = -1;  // index in the scene's object list
};

template <class T>
T* Component::GetComponent() const {
  return go_->GetComponent<T>();
}

}  // namespace eng
