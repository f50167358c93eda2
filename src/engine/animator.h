#pragma once
// A small animation controller: named float, bool and trigger parameters, and authored clips
// that pose a target object (local position and rotation between keyframes).
//
//   Driven clip   its playhead moves by game time x `speed` x the float parameter it names
//                 ("multiplier"), clamped to the clip's ends: a crane's segment runs along its
//                 path while the slider is held, stops at either end, and goes back with a
//                 negative multiplier. It poses its target from the first update on.
//   Trigger clip  plays once from its start at `speed` when its trigger is set (the trigger is
//                 used up then; one set while the clip plays is dropped), and holds its last
//                 pose ("dead": the pedestrian falls over and stays down). Until it is
//                 triggered, and after its end, it leaves its target alone.
//
// Everything runs in Update on game time, so it stops at time scale 0 and is the same on every
// run, in a window or headless. A disabled animator (or one on an inactive object) poses nothing
// and keeps its playheads; parameters can be set on it all the same.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace eng {

class GameObject;

class Animator : public Behaviour {
 public:
  // A pose of the target in its parent's space at a time of the clip (seconds).
  struct Key {
    float time = 0.0f;
    glm::vec3 position{0.0f};
    glm::vec3 euler{0.0f};  // degrees, as Transform::SetLocalEulerAngles
  };
  struct Clip {
    std::string name;
    Ref<GameObject> target;  // null: the animator's own object
    std::vector<Key> keys;   // in time order; one key is a fixed pose
    float speed = 1.0f;      // clip seconds per game second
    // Driven clips: the float parameter that scales the speed (empty: a speed of `speed`).
    std::string parameter;
    // Trigger clips: the trigger that starts it (empty: a driven clip).
    std::string trigger;
    float playhead = 0.0f;  // clip seconds from the first key
    bool playing = false;   // trigger clips: running now
    bool played = false;    // trigger clips: ran to their end at least once

    float length() const { return keys.empty() ? 0.0f : keys.back().time - keys.front().time; }
  };

  // A clip between two poses, `seconds` long at speed 1.
  static Clip Between(std::string name, const Key& from, const Key& to, float seconds);

  // Adds a clip (keys put in time order) and returns it; the pointer lasts until the next Add.
  Clip* AddClip(Clip clip);
  Clip* FindClip(std::string_view name);

  // Parameters. An unknown float or bool reads as 0 / false; non-number floats are taken as 0.
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;

  // Poses the targets of the driven clips and of the trigger clips that have started, for their
  // playheads now (also while disabled).
  void Apply();

 protected:
  void Update() override;

 private:
  void Pose(Clip& c);
  std::vector<Clip> clips_;
  std::unordered_map<std::string, float> floats_;
  std::unordered_map<std::string, bool> bools_;
  std::unordered_map<std::string, bool> triggers_;
};

}  // namespace eng
