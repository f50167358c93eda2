// The animation controller: parameters and keyframe clips on game time.

#include "engine/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/time.h"

namespace eng {

// A length that is zero, negative or not finite leaves both keys at time 0, and Pose then shows
// the second pose at once.
Animator::Clip Animator::Between(std::string name, const Key& from, const Key& to, float seconds) {
  Clip c;
  c.name = std::move(name);
  Key a = from, b = to;
  a.time = 0.0f;
  b.time = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
  c.keys = {a, b};
  return c;
}

Animator::Clip* Animator::AddClip(Clip clip) {
  // Stable, so keys with equal times keep their given order and the later one wins from that time
  // on. Pose and length() rely on the sorting.
  std::stable_sort(clip.keys.begin(), clip.keys.end(),
                   [](const Key& a, const Key& b) { return a.time < b.time; });
  if (!std::isfinite(clip.speed)) clip.speed = 0.0f;
  clip.playhead =
      std::clamp(std::isfinite(clip.playhead) ? clip.playhead : 0.0f, 0.0f, clip.length());
  clips_.push_back(std::move(clip));
  return &clips_.back();
}

Animator::Clip* Animator::FindClip(std::string_view name) {
  for (auto& c : clips_)
    if (c.name == name) return &c;
  return nullptr;
}

void Animator::SetFloat(std::string_view name, float value) {
  // A NaN kept here would pass through the clamp in Update and stay in the playhead for good.
  floats_[std::string(name)] = std::isfinite(value) ? value : 0.0f;
}
float Animator::GetFloat(std::string_view name) const {
  auto it = floats_.find(std::string(name));
  return it == floats_.end() ? 0.0f : it->second;
}
void Animator::SetBool(std::string_view name, bool value) {
  bools_[std::string(name)] = value;
}
bool Animator::GetBool(std::string_view name) const {
  auto it = bools_.find(std::string(name));
  return it != bools_.end() && it->second;
}
void Animator::SetTrigger(std::string_view name) {
  triggers_[std::string(name)] = true;
}
void Animator::ResetTrigger(std::string_view name) {
  triggers_[std::string(name)] = false;
}
bool Animator::IsTriggerSet(std::string_view name) const {
  auto it = triggers_.find(std::string(name));
  return it != triggers_.end() && it->second;
}

// Blends the two keys around the playhead, which counts from the first key's time. With keys at 1,
// 3 and 7 and a playhead of 3, t is 4, so the second and third keys blend at u = 0.25. From the
// last key on, a and b are the same key and its pose holds.
void Animator::Pose(Clip& c) {
  if (c.keys.empty()) return;
  GameObject* target = c.target.get() ? c.target.get() : gameObject();
  if (!target) return;
  const float t = c.keys.front().time + c.playhead;
  // The last key at or before t, and the one after it.
  size_t i = 0;
  while (i + 1 < c.keys.size() && c.keys[i + 1].time <= t) ++i;
  const Key& a = c.keys[i];
  const Key& b = c.keys[std::min(i + 1, c.keys.size() - 1)];
  float span = b.time - a.time;
  float u = span > 0.0f ? std::clamp((t - a.time) / span, 0.0f, 1.0f) : 0.0f;
  target->transform.localPosition = a.position + (b.position - a.position) * u;
  glm::quat qa = Transform::FromEuler(a.euler), qb = Transform::FromEuler(b.euler);
  target->transform.localRotation = glm::slerp(qa, qb, u);
}

void Animator::Apply() {
  for (auto& c : clips_)
    if (c.trigger.empty() || c.playing || c.played) Pose(c);
}

void Animator::Update() {
  const float dt = Time::deltaTime();
  for (auto& c : clips_) {
    const float len = c.length();
    if (!c.trigger.empty()) {
      if (IsTriggerSet(c.trigger)) {
        ResetTrigger(c.trigger);
        if (!c.playing) {
          c.playing = true;
          c.playhead = 0.0f;
        }
      }
      if (!c.playing) continue;
      c.playhead = std::min(len, c.playhead + dt * std::max(c.speed, 0.0f));
      if (c.playhead >= len) {
        // The clip still goes on to Pose below in this frame, so its target ends exactly on the
        // last key; from the next frame it is skipped.
        c.playing = false;
        c.played = true;
      }
    } else {
      // With speed 2, a parameter of -0.5 and a frame of 0.02 s the playhead goes back 0.02 s, and
      // no further than 0. A named parameter that was not set reads as 0 and holds the clip still.
      float rate = c.speed * (c.parameter.empty() ? 1.0f : GetFloat(c.parameter));
      c.playhead = std::clamp(c.playhead + dt * rate, 0.0f, len);
    }
    Pose(c);
  }
}

}  // namespace eng
