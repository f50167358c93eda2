/*
 * Turns JSON into named eng::ParticleSettings, keeping whatever looks are sound. Both loaders
 * parse their input and hand the document to Load, which reads the palettes before the looks,
 * since a look may refer to a palette by name. Problems gather in one Problems object, and its
 * count decides whether a look is kept and what the loaders return. ParticleLook answers from a
 * process-wide copy of the default file, guarded by a mutex and reread when the file's write time
 * changes.
 */
#include "scenes/particle_looks.h"

#include <filesystem>
#include <mutex>
#include <set>

#include "driving/model/json_check.h"
#include "engine/log.h"
#include "util/json_read.h"

namespace scenes {

using driving::check::Fields;
using driving::check::Problems;
using nlohmann::json;

namespace {

// Reads [a, b] at `key` of `f` (each in lo..hi) into *a and *b, leaving them when absent.
void Pair(const Fields& f, std::string_view key, double lo, double hi, float* a, float* b) {
  const json* v = f.Get(key);
  if (!v) return;
  const std::string path = f.PathOf(key);
  if (!v->is_array() || v->size() != 2) {
    f.problems().Add(path, "must be [first, second], not " +
                               (v->is_array() ? std::to_string(v->size()) + " numbers"
                                              : driving::check::KindOf(*v)));
    return;
  }
  double x = 0, y = 0;
  bool good =
      driving::check::ReadNumber((*v)[0], driving::check::Index(path, 0), f.problems(), lo, hi, &x);
  // The read stands left of && so that the second number is checked even when the first failed,
  // and one pass reports both.
  good = driving::check::ReadNumber((*v)[1], driving::check::Index(path, 1), f.problems(), lo, hi,
                                    &y) &&
         good;
  if (!good) return;
  *a = static_cast<float>(x);
  *b = static_cast<float>(y);
}

glm::vec3 ToVec(driving::Vec3 v) {
  return {v.x, v.y, v.z};
}

glm::vec4 ToVec(driving::Color c) {
  return {c.r, c.g, c.b, c.a};
}

// Appends the readable colours to *out and returns false if the list is empty, is no list, or has
// a bad entry. The good entries stay in *out even then, so the caller has to drop them.
bool ReadColours(const json& list, const std::string& path, Problems& p,
                 std::vector<glm::vec4>* out) {
  if (!list.is_array() || list.empty()) {
    p.Add(path, "must be a list of colours, not " + driving::check::KindOf(list));
    return false;
  }
  bool good = true;
  for (std::size_t i = 0; i < list.size(); ++i) {
    driving::Color c;
    if (driving::check::ReadColour(list[i], driving::check::Index(path, i), p, &c))
      out->push_back(ToVec(c));
    else
      good = false;
  }
  return good;
}

// Starts from the struct's own defaults and overwrites what the look gives. The result comes back
// even when a field was bad; Load compares the problem count to tell.
eng::ParticleSettings ReadLook(const Fields& f,
                               const std::map<std::string, std::vector<glm::vec4>>& palettes) {
  f.Known({"maxParticles", "rate",       "burst",    "duration",    "lifetime",     "speed",
           "direction",    "spread",     "radius",   "regionScale", "gravity",      "drag",
           "size",         "colorStart", "colorEnd", "fadeOut",     "tints",        "spinMax",
           "stretch",      "shape",      "blend",    "space",       "unscaledTime", "playOnEnable",
           "hideWhenDone", "seed"});
  eng::ParticleSettings s;
  s.maxParticles = f.Int("maxParticles", s.maxParticles, 0, 100000);
  s.rate = f.Float("rate", s.rate, 0, 100000);
  s.burst = f.Int("burst", s.burst, 0, 100000);
  s.duration = f.Float("duration", s.duration, 0, 3600);
  Pair(f, "lifetime", 0.001, 3600, &s.lifetimeMin, &s.lifetimeMax);
  Pair(f, "speed", 0, 1e6, &s.speedMin, &s.speedMax);
  // Compared after both pairs are read, so an absent pair is tested with its defaults. The size
  // pair has no such test because it runs from start to end and may shrink, as in [2.4, 0.6].
  if (s.lifetimeMin > s.lifetimeMax) f.Fail("lifetime", "the first must not be above the second");
  if (s.speedMin > s.speedMax) f.Fail("speed", "the first must not be above the second");
  s.direction = ToVec(f.Vector("direction", {0, 1, 0}, -1e3, 1e3, false));
  // A zero vector points nowhere. Other lengths are kept as given: [0, 0, 5] is stored with length
  // 5, not normalised.
  if (glm::length(s.direction) < 1e-6f) f.Fail("direction", "must not be [0, 0, 0]");
  s.spread = f.Float("spread", s.spread, 0, 180);
  s.radius = f.Float("radius", s.radius, 0, 1e5);
  s.regionScale = ToVec(f.Vector("regionScale", {1, 1, 1}, 0, 100, false));
  s.gravity = ToVec(f.Vector("gravity", {0, 0, 0}, -1e5, 1e5, false));
  s.drag = f.Float("drag", s.drag, 0, 100);
  Pair(f, "size", 0, 1e5, &s.sizeStart, &s.sizeEnd);
  s.colorStart = ToVec(f.Colour("colorStart", {1, 1, 1, 1}, false));
  s.colorEnd = ToVec(f.Colour("colorEnd", {1, 1, 1, 0}, false));
  s.fadeOut = f.Float("fadeOut", s.fadeOut, 0, 1);
  if (const json* t = f.Get("tints")) {
    if (t->is_string()) {
      // A palette that Load refused is not in the map, so a look naming it is refused as well.
      const std::string name = t->get<std::string>();
      if (auto it = palettes.find(name); it != palettes.end())
        s.tints = it->second;
      else
        f.Fail("tints", driving::check::Quote(name) + " names no palette of the file");
    } else {
      // The result can be ignored: a bad colour adds a problem, and Load then drops the look with
      // its partly filled tints.
      ReadColours(*t, f.PathOf("tints"), f.problems(), &s.tints);
    }
  }
  s.spinMax = f.Float("spinMax", s.spinMax, 0, 1e5);
  s.stretch = f.Float("stretch", s.stretch, 0, 10);
  // Choice gives the position of the word, which is cast straight to the enum, so the lists here
  // must keep the enums' order: "square" becomes 2, and an absent field 0, "soft".
  s.shape = static_cast<eng::ParticleShape>(
      f.Choice("shape", {"soft", "spark", "square", "star", "coin"}, 0, false));
  s.blend = static_cast<eng::ParticleBlend>(f.Choice("blend", {"alpha", "additive"}, 0, false));
  s.space = static_cast<eng::ParticleSpace>(f.Choice("space", {"world", "local", "ui"}, 0, false));
  s.unscaledTime = f.Bool("unscaledTime", false);
  s.playOnEnable = f.Bool("playOnEnable", false);
  s.hideWhenDone = f.Bool("hideWhenDone", false);
  s.seed = static_cast<uint32_t>(f.Int("seed", 1, 0, 2147483647));
  return s;
}

bool Load(const json& doc, Problems& p, ParticleLooks* out) {
  Fields top(doc, "", p, "the particle looks file");
  if (!top.ok()) return false;
  top.Known({"looks", "palettes"});
  std::map<std::string, std::vector<glm::vec4>> palettes;
  if (const json* list = top.Get("palettes")) {
    if (!list->is_object()) {
      p.Add("palettes",
            "must be an object of named colour lists, not " + driving::check::KindOf(*list));
    } else {
      for (const auto& [name, colours] : list->items()) {
        std::vector<glm::vec4> c;
        // A palette is stored whole or not at all, though c may hold the good colours of a bad
        // list.
        if (ReadColours(colours, driving::check::Join("palettes", name), p, &c))
          palettes[name] = std::move(c);
      }
    }
  }
  const json* looks = top.Get("looks");
  if (!looks) {
    p.Add("looks", "is missing");
    return false;
  }
  if (!looks->is_object()) {
    p.Add("looks", "must be an object of named looks, not " + driving::check::KindOf(*looks));
    return false;
  }
  for (const auto& [name, look] : looks->items()) {
    if (!name.empty() && name[0] == '_') continue;  // a comment
    // Problems are counted per look by difference: if 2 are known before and a bad spread makes 3,
    // this look is dropped, and the next one starts from 3 and can still be kept.
    const std::size_t before = p.count();
    Fields f(look, driving::check::Join("looks", name), p, "a particle look");
    if (!f.ok()) continue;
    eng::ParticleSettings s = ReadLook(f, palettes);
    if (p.count() == before) out->looks[name] = std::move(s);
  }
  return p.count() == 0;
}

}  // namespace

std::string DefaultParticleLooksPath() {
  return std::string(TIGHTSPOT_CONTENT_DIR) + "/effects/particles.json";
}

const std::vector<std::string>& ParticleLookNames() {
  static const std::vector<std::string> names = {
      "TyreSmoke",        "Sparks",    "CelebrationConfettiLeft", "CelebrationConfettiRight",
      "CelebrationStars", "CoinBurst", "UnlockConfetti"};
  return names;
}

bool LoadParticleLooksText(std::string_view text, std::string_view source, ParticleLooks* out,
                           std::vector<std::string>* errors) {
  // Emptied before parsing, so a failed read leaves no looks of an earlier one.
  out->looks.clear();
  Problems p{std::string(source)};
  std::string parseError;
  const json doc = util::ParseJson(text, &parseError);
  if (!parseError.empty()) {
    p.AddRaw(std::string(source) + ": " + parseError);
  } else {
    Load(doc, p, out);
  }
  if (errors) *errors = p.Lines();
  return p.count() == 0;
}

bool LoadParticleLooks(const std::string& path, ParticleLooks* out,
                       std::vector<std::string>* errors) {
  out->looks.clear();
  std::string error;
  const json doc = util::ParseJsonFile(path, &error);
  Problems p{path};
  if (!error.empty()) {
    p.AddRaw(error);
  } else {
    Load(doc, p, out);
  }
  if (errors) *errors = p.Lines();
  return p.count() == 0;
}

eng::ParticleSettings ParticleLook(std::string_view name) {
  // Read on first use and again whenever the file changes (F5 in the window rebuilds a scene
  // with the edited looks); each problem is logged once per reading.
  struct Shipped {
    ParticleLooks file;
    std::set<std::string, std::less<>> reported;
    std::filesystem::file_time_type stamp{};
    bool read = false;
    std::mutex mutex;
  };
  static Shipped shipped;
  std::lock_guard<std::mutex> lock(shipped.mutex);
  const std::string path = DefaultParticleLooksPath();
  std::error_code ec;
  // Taken before the file is read: an edit made during the reading gives a newer time, and the
  // next call reads again.
  const auto stamp = std::filesystem::last_write_time(path, ec);
  // When the time cannot be had, the file is tried once and not again until a time is available;
  // the default stamp stored below then differs from it and causes a reread.
  if (!shipped.read || (!ec && stamp != shipped.stamp)) {
    shipped.read = true;
    shipped.stamp = ec ? std::filesystem::file_time_type{} : stamp;
    // A name still missing after a reread is warned about once more.
    shipped.reported.clear();
    std::vector<std::string> errors;
    LoadParticleLooks(path, &shipped.file, &errors);
    for (const std::string& e : errors) eng::Log::Error("[Particles] {}", e);
  }
  // Returned as a copy, since a later reread clears the map.
  if (auto it = shipped.file.looks.find(name); it != shipped.file.looks.end()) return it->second;
  if (shipped.reported.emplace(name).second)
    eng::Log::Warn("[Particles] {} has no look {}: that effect shows nothing", path,
                   std::string(name));
  eng::ParticleSettings nothing;
  nothing.maxParticles = 0;
  return nothing;
}

}  // namespace scenes
