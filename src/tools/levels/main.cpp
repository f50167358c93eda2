// tightspot-levels: the designers' tool for the driving levels.
//
//   tightspot-levels check [FILE...] [--prove]       check level files, their layout, the car file
//   tightspot-levels map FILE GROUP --out FILE.png   draw one level group from above
//   tightspot-levels prove [SCENE [GROUP]]           let the autopilot play every level
//   tightspot-levels stats [FILE...] [--plot X.png]  each mode's difficulty curve

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/play/play_api.h"
#include "app/wiring.h"
#include "driving/autopilot.h"
#include "driving/model/boss_rules.h"
#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "driving/model/level_lint.h"
#include "engine/log.h"
#include "tools/common/picture.h"

namespace {

using namespace driving;

// Parses the command line, loads the car catalogue, then loads level files against it and hands
// both to one of four commands that check, draw, play or measure levels. The catalogue comes first
// because the level loader takes it as an argument, and the map later looks up vehicle sizes in it
// by indices held in the level. Playing goes through PlayLevel, which writes a play script, runs
// it and picks up the autopilot's last report, so a report must be read before the next run. The
// command's return value becomes the exit code: 0 for success, 1 or 2 for failure.
std::string ContentDir() {
  return TIGHTSPOT_CONTENT_DIR;
}

// Reads in binary mode, so line ends reach the caller unchanged. A file that cannot be opened
// gives an empty string and sets ok to false.
std::string ReadText(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  *ok = static_cast<bool>(in) || in.eof();
  return ss.str();
}

// A car file has a top-level "cars"; everything else is taken for a level file.
bool LooksLikeCarFile(const std::string& path) {
  bool ok = false;
  // A file that cannot be read leaves the text empty, so the answer is false and the file goes on
  // to the level loader.
  std::string text = ReadText(path, &ok);
  // Both tests count: a text that holds "cars" somewhere but also declares a scene is still
  // handled as a level file.
  return text.find("\"cars\"") != std::string::npos && DeclaredScene(text) < 0;
}

// For the commands that cannot go on without the catalogue: errors go to stderr and the caller
// returns. Check calls the loader directly instead, because it keeps the errors and still goes
// through its other files.
bool LoadCars(const std::string& path, CarCatalog* cars) {
  std::vector<std::string> errors;
  if (LoadCarCatalog(path, cars, &errors)) return true;
  for (const auto& e : errors) std::cerr << e << "\n";
  return false;
}

// A shipped file as the designer would type it from where the tool runs (content/levels/...),
// else as it is.
std::string Shown(const std::filesystem::path& p) {
  std::error_code ec;
  auto rel = std::filesystem::proximate(p, ec);
  // A relative path that starts with ".." lies outside the working directory, and an empty one or
  // an error gives nothing to show. In these cases the path stays as it was given.
  if (ec || rel.empty() || *rel.begin() == "..") return p.string();
  return rel.string();
}

// The loader names a field by its JSON path; inside a level group the tool names the level as
// MODE/INDEX first, as the layout faults and the other commands do:
//   "F: modes.PlazaMode.levels[3].tasks[1].vehiclePos: ..." -> "F: PlazaMode/3: tasks[1]..."
std::string LevelNamed(const std::string& error) {
  // Static, so the expression is compiled once and not for each error. It ends with the dot after
  // the level's index, so the suffix starts at the field's own name.
  static const std::regex kLevel(R"(^(.*?): modes\.([A-Za-z]+)\.levels\[(\d+)\]\.)");
  std::smatch m;
  // Errors outside a level group, such as those of a car file or of the static world, do not match
  // and pass through unchanged.
  if (!std::regex_search(error, m, kLevel)) return error;
  return m[1].str() + ": " + m[2].str() + "/" + m[3].str() + ": " + m.suffix().str();
}

// With --prove, check also plays each level and names a timer without the margin.
struct CheckProve {
  bool on = false;
  float margin = 20.0f;  // per cent over the autopilot's time
  // Seconds the autopilot may drive past the level's timer, so that a late finish can still be
  // measured. The command line of check sets the margin but not this value.
  float extra = 30.0f;
};
// Declared here because Check calls it, while its body needs PlayLevel and the other play helpers
// further down.
std::vector<LintFault> TimerFaults(const LevelFile& level, const CarCatalog& cars,
                                   const CheckProve& prove);

int Check(std::vector<std::string> files, const std::string& carsPath, const CheckProve& prove) {
  if (files.empty()) {
    // The car file goes first and the levels follow in sorted order, because a directory is listed
    // in no fixed order. With the car file first, its errors are printed before a level is turned
    // down on its account.
    files.push_back(Shown(carsPath));
    std::vector<std::string> levels;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ContentDir() + "/levels", ec))
      if (entry.path().extension() == ".json") levels.push_back(Shown(entry.path()));
    std::sort(levels.begin(), levels.end());
    files.insert(files.end(), levels.begin(), levels.end());
  }
  CarCatalog cars;
  std::vector<std::string> carErrors;
  // Loaded once for all level files. A refusal does not end the run: level files are then marked
  // as not checked, while car files named on the command line still get their own check.
  const bool carsOk = LoadCarCatalog(carsPath, &cars, &carErrors);
  int bad = 0;
  // Keeps the shared car file's errors from being printed twice: it is set when that file is
  // itself in the list, or when the first level file prints them.
  bool carsReported = false;
  std::error_code ec;
  for (const std::string& file : files) {
    std::vector<std::string> errors;
    bool ok = false;
    if (LooksLikeCarFile(file)) {
      CarCatalog c;
      ok = LoadCarCatalog(file, &c, &errors);
      if (ok) std::cout << file << ": ok, " << c.cars.size() << " cars\n";
      // Compares the files and not the spelling of their paths, so a relative and an absolute path
      // to the same file match. With the error code passed, a missing file gives false and throws
      // nothing.
      if (std::filesystem::equivalent(file, carsPath, ec)) carsReported = true;
    } else if (!carsOk) {
      if (!carsReported) {
        for (const auto& e : carErrors) std::cout << e << "\n";
        carsReported = true;
      }
      errors.push_back(file + ": not checked: the car file " + carsPath + " is refused");
    } else {
      LevelFile level;
      ok = LoadLevelFile(file, cars, &level, &errors);
      if (ok) {
        std::size_t groups = 0, tasks = 0;
        for (const auto& m : level.modes)
          for (const auto& g : m.levels) {
            ++groups;
            tasks += g.details.tasks.size();
          }
        // The layout rules, then (with --prove) the clocks.
        std::vector<LintFault> faults = LintLevels(level, cars);
        // Playing runs only on a file that has loaded. Its faults join the layout faults, so both
        // kinds are printed together and either one refuses the file.
        if (prove.on) {
          std::vector<LintFault> late = TimerFaults(level, cars, prove);
          faults.insert(faults.end(), late.begin(), late.end());
        }
        for (const LintFault& f : faults) errors.push_back(f.Text(file));
        if (faults.empty())
          std::cout << file << ": ok, scene " << level.scene << ", " << level.modes.size()
                    << " mode roots, " << groups << " levels, " << tasks << " tasks\n";
        else
          ok = false;
      }
    }
    if (!ok) {
      ++bad;
      // The errors of the loader and the lint faults leave through this one place, so both name a
      // level as MODE/INDEX.
      for (const auto& e : errors) std::cout << LevelNamed(e) << "\n";
    }
  }
  if (bad) std::cout << bad << " of " << files.size() << " files refused\n";
  return bad ? 1 : 0;
}

// ---------------------------------------------------------------- map

using tools::P2;
using tools::Rgb;

Rgb ToRgb(Color c) {
  auto ch = [](float v) {
    return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

// Scales a colour's brightness: a factor above 1 lightens, below 1 darkens. The clamp keeps a
// bright channel from leaving the byte's range: 240 * 1.15 = 276 becomes 255.
Rgb Shade(Rgb c, float f) {
  auto ch = [&](unsigned char v) {
    return static_cast<unsigned char>(std::clamp(v * f, 0.0f, 255.0f));
  };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

// A picture of a level from above: world x and z map to pixels.
class Canvas : public tools::Picture {
 public:
  Canvas(int size, float minX, float minZ, float span, int margin)
      : Picture(size, size, {40, 44, 52}), minX_(minX), minZ_(minZ), margin_(margin) {
    // Pixels per metre, from the room left between the margins. A size of 1024 with a margin of 51
    // and a span of 100 m gives 922 / 100 = 9.22. The span must be above zero.
    scale_ = (size - 2.0f * margin) / span;
  }
  // A plain picture in pixels (the stats plot).
  Canvas(int w, int h, Rgb background) : Picture(w, h, background) {}
  float scale() const { return scale_; }
  P2 ToPx(float x, float z) const {
    // World z grows up the picture while pixel y grows down, so z is subtracted from the bottom
    // edge.
    return {margin_ + (x - minX_) * scale_, height() - margin_ - (z - minZ_) * scale_};
  }

 private:
  float minX_ = 0, minZ_ = 0, scale_ = 1.0f;
  int margin_ = 0;
};

constexpr float kDeg = 3.14159265f / 180.0f;

// The four corners of a footprint: width along the object's right, length along its forward.
std::vector<P2> Footprint(const Canvas& cv, Vec3 pos, float heading, float w, float l) {
  // Heading 0 faces +z with +x on the right; heading 90 faces +x with -z on the right. The mesh
  // code in DrawProp and the start arrows in Map use the same convention, so a change here must be
  // made there too.
  const float h = heading * kDeg;
  const float fx = std::sin(h), fz = std::cos(h);   // forward
  const float rx = std::cos(h), rz = -std::sin(h);  // right
  std::vector<P2> out;
  // The corners run back left, back right, front right, front left. This order makes a proper
  // convex outline for Poly, and Map relies on entries 2 and 3 being the front edge.
  const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    const float x = pos.x + rx * sx[i] * w / 2 + fx * sz[i] * l / 2;
    const float z = pos.z + rz * sx[i] * w / 2 + fz * sz[i] * l / 2;
    out.push_back(cv.ToPx(x, z));
  }
  return out;
}

// Widens the bounds b, held as min x, min z, max x, max z, to take in a point with radius r around
// it.
void Extend(float* b, float x, float z, float r = 0) {
  b[0] = std::min(b[0], x - r), b[1] = std::min(b[1], z - r);
  b[2] = std::max(b[2], x + r), b[3] = std::max(b[3], z + r);
}

// Draws one prop by its shape: a disc for a cylinder, projected triangles for a mesh, a turned
// rectangle for the rest. It paints over what is already there, so the caller decides what ends up
// on top by the order of its calls.
void DrawProp(Canvas& cv, const Prop& o) {
  Rgb c = ToRgb(PropColor(o));
  // Taller things are drawn a little lighter, so walls and buildings stand off the roads.
  const float top = o.position.y + (o.shape == Shape::Mesh ? 0.0f : o.size.y);
  if (top > 1.0f) c = Shade(c, 1.15f);
  if (o.shape == Shape::Cylinder) {
    P2 centre = cv.ToPx(o.position.x, o.position.z);
    // A cylinder's size.x is its diameter, so half of it, turned into pixels, is the disc's
    // radius.
    cv.Disc(centre, o.size.x / 2 * cv.scale(), c);
    return;
  }
  if (o.shape == Shape::Mesh) {
    const float h = o.rotation.y * kDeg;
    // Three indices make a triangle. The test on t + 2 leaves out an incomplete triple at the end
    // and copes with an empty list, where subtracting from the unsigned size would wrap.
    for (std::size_t t = 0; t + 2 < o.indices.size(); t += 3) {
      std::vector<P2> tri;
      for (int k = 0; k < 3; ++k) {
        const Vec3 v = o.vertices[static_cast<std::size_t>(o.indices[t + k])];
        // Turns the vertex about the vertical axis and then moves it to the prop's position.
        // Height is dropped, as the view is from straight above.
        const float x = o.position.x + v.x * std::cos(h) + v.z * std::sin(h);
        const float z = o.position.z - v.x * std::sin(h) + v.z * std::cos(h);
        tri.push_back(cv.ToPx(x, z));
      }
      cv.Poly(tri, c);
    }
    return;
  }
  auto fp = Footprint(cv, o.position, o.rotation.y, o.size.x, o.size.z);
  cv.Poly(fp, c);
  // The dark edge goes to tall props alone, so flat pieces such as roads join without seams.
  if (top > 1.0f) cv.Outline(fp, Shade(c, 0.55f), 1.5f);
  if (o.shape == Shape::Ramp) cv.Line(cv.ToPx(o.position.x, o.position.z), fp[2], Shade(c, 0.6f));
}

// Indexed by a bay's kind, like the letters below. Both arrays must keep the order of that enum,
// and the legend at the end of Map names the four entries in the same order.
const Rgb kBayColour[4] = {{60, 220, 90}, {70, 150, 255}, {230, 90, 230}, {60, 220, 230}};
const char* kBayLetter[4] = {"F", "R", "P", "S"};
const Rgb kChainColour[3] = {{255, 160, 40}, {255, 220, 60}, {255, 110, 110}};

// Loads the files, picks one group, works out the world rectangle to show, then paints from the
// ground up so that labels and markers land on top. Returns 1 when a file cannot be loaded or
// written and 2 when GROUP names no level.
int Map(const std::string& file, const std::string& group, const std::string& out, int size,
        bool whole, const std::string& carsPath) {
  CarCatalog cars;
  if (!LoadCars(carsPath, &cars)) return 1;
  LevelFile level;
  std::vector<std::string> errors;
  if (!LoadLevelFile(file, cars, &level, &errors)) {
    for (const auto& e : errors) std::cerr << e << "\n";
    return 1;
  }
  // GROUP is MODE/INDEX, or INDEX when one mode root has levels.
  const ModeLevels* mode = nullptr;
  std::string indexText = group;
  if (auto slash = group.find('/'); slash != std::string::npos) {
    const std::string name = group.substr(0, slash);
    indexText = group.substr(slash + 1);
    // mode points into level.modes, so level must stay unchanged for as long as the group is in
    // use.
    for (const auto& m : level.modes)
      if (name == ModeRootName(m.root)) mode = &m;
    if (!mode) {
      std::cerr << "tightspot-levels map: " << file << " has no mode root '" << name << "'\n";
      return 2;
    }
  } else {
    std::string withLevels;
    int count = 0;
    for (const auto& m : level.modes)
      if (!m.levels.empty()) {
        withLevels += std::string(withLevels.empty() ? "" : ", ") + ModeRootName(m.root);
        mode = &m;
        ++count;
      }
    // A bare INDEX is clear when exactly one mode root has levels. With none or several the
    // command stops and lists the candidates.
    if (count != 1) {
      mode = nullptr;
      std::cerr << "tightspot-levels map: name the mode root as MODE/INDEX (" << withLevels
                << ")\n";
      return 2;
    }
  }
  int index = -1;
  try {
    std::size_t used = 0;
    // stoi stops at the first character that is not part of a number, so "3x" would pass as 3.
    // Comparing the used length with the whole text rejects it. Empty, non-numeric or too large
    // input throws and also ends as -1.
    index = std::stoi(indexText, &used);
    if (used != indexText.size()) index = -1;
  } catch (...) {
    index = -1;
  }
  if (index < 0 || index >= static_cast<int>(mode->levels.size())) {
    std::cerr << "tightspot-levels map: " << ModeRootName(mode->root) << " has levels 0.."
              << static_cast<int>(mode->levels.size()) - 1 << ", not '" << indexText << "'\n";
    return 2;
  }
  const LevelGroup& g = mode->levels[static_cast<std::size_t>(index)];

  // The map frames the group's own things (with room around them), or the whole world with
  // --whole or when the group has nothing placed.
  float b[4] = {1e9f, 1e9f, -1e9f, -1e9f};
  auto extendBox = [&](Vec3 pos, float heading, float w, float l) {
    const float h = heading * kDeg;
    // Half the width and depth of the upright box around a turned rectangle. A 2 by 6 m footprint
    // at heading 90 gives ex = 3 and ez = 1, so it counts as 6 m wide in x.
    const float ex = std::fabs(std::cos(h)) * w / 2 + std::fabs(std::sin(h)) * l / 2;
    const float ez = std::fabs(std::sin(h)) * w / 2 + std::fabs(std::cos(h)) * l / 2;
    Extend(b, pos.x - ex, pos.z - ez);
    Extend(b, pos.x + ex, pos.z + ez);
  };
  auto extendProp = [&](const Prop& o) {
    if (o.shape == Shape::Mesh) {
      for (const Vec3& v : o.vertices) Extend(b, o.position.x + v.x, o.position.z + v.z);
    } else {
      extendBox(o.position, o.rotation.y, o.size.x, o.size.z);
    }
  };
  for (const Prop& o : g.objects) extendProp(o);
  // Start points and vehicles count as a point with 3 m around it here; the true vehicle size is
  // looked up later, when it is drawn.
  for (const auto& s : g.startPoints) Extend(b, s.position.x, s.position.z, 3);
  for (const auto& v : g.vehicles) Extend(b, v.position.x, v.position.z, 3);
  for (const auto& c : g.checkPoints)
    for (const auto& p : c.points) extendBox(p.position, p.heading, p.size.x, p.size.z);
  for (const auto& bay : g.bays) extendBox(bay.position, bay.heading, bay.size.x, bay.size.z);
  for (const auto& m : g.machines) {
    extendBox(m.position, m.heading, m.size.x, m.size.z);
    // The camera and the target may stand well away from the machine's body, so they widen the
    // frame on their own.
    Extend(b, m.fixedCam.position.x, m.fixedCam.position.z, 1);
    Extend(b, m.distObject.position.x, m.distObject.position.z, 1);
  }
  if (whole || b[0] > b[2]) {
    // Adds to the bounds already gathered, so with --whole the group's things stay in view even
    // where they lie outside the static world.
    for (const Prop& o : level.world) extendProp(o);
  } else {
    // Room around the group: 12% of the longer side but at least 10 m. A group 200 m across gets
    // 24 m, one 50 m across gets 10 m and not 6.
    const float pad = std::max(10.0f, 0.12f * std::max(b[2] - b[0], b[3] - b[1]));
    b[0] -= pad, b[1] -= pad, b[2] += pad, b[3] += pad;
  }
  // Still inside out means that neither the group nor the world has a thing to show. A 20 m square
  // around the origin then stands in, so the scale stays finite.
  if (b[0] > b[2]) b[0] = b[1] = -10, b[2] = b[3] = 10;
  // The longer side decides, since the picture is square and has one scale for both axes. The
  // floor of 1 m keeps a single point from making the span zero, by which the scale divides.
  const float span = std::max({b[2] - b[0], b[3] - b[1], 1.0f});
  // A twentieth of the picture, but at least 8 px: 1024 gives 51, while 64 would give 3 and gets
  // 8.
  const int margin = std::max(8, size / 20);
  const float legend = 44.0f * std::max(1.0f, size / 1024.0f);
  // Room at the top for the title and at the bottom for the legend.
  Canvas cv(size, b[0] - (span - (b[2] - b[0])) / 2, b[1] - (span - (b[3] - b[1])) / 2,
            span * (1.0f + 2.0f * legend / std::max(1, size)), margin);
  const float ts = size >= 768 ? 2.0f : 1.0f;  // text scale

  // Pointers, so sorting moves no props and leaves the level as loaded. They hold because
  // level.world does not change while they are in use.
  std::vector<const Prop*> props;
  for (const Prop& o : level.world) props.push_back(&o);
  // Low things are painted first, so a building covers the road beneath it. The sort is stable, so
  // props of equal height keep the file's order and the same file gives the same picture.
  std::stable_sort(props.begin(), props.end(), [](const Prop* a, const Prop* c) {
    auto top = [](const Prop* o) {
      return o->position.y + (o->shape == Shape::Mesh ? 0 : o->size.y);
    };
    return top(a) < top(c);
  });
  for (const Prop* o : props) DrawProp(cv, *o);
  // The group's own props come after the whole static world, whatever their height, so the world
  // cannot hide them.
  for (const Prop& o : g.objects) {
    DrawProp(cv, o);
    if (!o.tag.empty()) {
      P2 at = cv.ToPx(o.position.x, o.position.z);
      cv.Label(at.x + 4, at.y - 4, o.tag, {255, 255, 255}, ts * 0.5f + 0.5f);
    }
  }
  // Machines: body, the segment's path, segment, target and camera.
  for (const CraneMachine& m : g.machines) {
    cv.Poly(Footprint(cv, m.position, m.heading, m.size.x, m.size.z), ToRgb(m.color));
    const Vec3 s = m.segment.position, a = m.motion.axis;
    // The two ends of the segment's travel: its position moved along the axis by the least and
    // greatest motion. Only x and z are used, so a purely vertical travel shrinks to a point.
    P2 p0 = cv.ToPx(s.x + a.x * m.motion.min, s.z + a.z * m.motion.min);
    P2 p1 = cv.ToPx(s.x + a.x * m.motion.max, s.z + a.z * m.motion.max);
    cv.Line(p0, p1, {255, 230, 80}, 3);
    // The segment has no heading of its own here; it turns with the machine.
    cv.Poly(Footprint(cv, s, m.heading, m.segment.size.x, m.segment.size.z), {250, 250, 250});
    P2 t = cv.ToPx(m.distObject.position.x, m.distObject.position.z);
    // The cross and the camera box are sized in pixels, not metres, so they stay readable at any
    // zoom.
    cv.Line({t.x - 6, t.y - 6}, {t.x + 6, t.y + 6}, {255, 60, 60}, 3);
    cv.Line({t.x - 6, t.y + 6}, {t.x + 6, t.y - 6}, {255, 60, 60}, 3);
    P2 cam = cv.ToPx(m.fixedCam.position.x, m.fixedCam.position.z);
    P2 look = cv.ToPx(m.fixedCam.lookAt.x, m.fixedCam.lookAt.z);
    cv.Line(cam, look, {200, 200, 200}, 1);
    cv.Poly({{cam.x - 5, cam.y - 5},
             {cam.x + 5, cam.y - 5},
             {cam.x + 5, cam.y + 5},
             {cam.x - 5, cam.y + 5}},
            {20, 20, 20});
    P2 at = cv.ToPx(m.position.x, m.position.z);
    cv.Label(at.x + 8, at.y + 8, m.name, {255, 230, 80}, ts);
  }
  for (const Bay& bay : g.bays) {
    const int k = static_cast<int>(bay.kind);
    auto fp = Footprint(cv, bay.position, bay.heading, bay.size.x, bay.size.z);
    cv.Outline(fp, kBayColour[k], 3);
    P2 c = cv.ToPx(bay.position.x, bay.position.z);
    // The tick shows which way the vehicle must face.
    P2 front{(fp[2].x + fp[3].x) / 2, (fp[2].y + fp[3].y) / 2};
    cv.Line(c, front, kBayColour[k], 2);
    cv.Label(c.x - 3 * ts, c.y - 3 * ts, kBayLetter[k], kBayColour[k], ts);
    cv.Label(c.x + 8, c.y + 6, bay.name, kBayColour[k], ts * 0.5f + 0.5f);
  }
  for (std::size_t ci = 0; ci < g.checkPoints.size(); ++ci) {
    const CheckPointChain& chain = g.checkPoints[ci];
    // Chains take the three colours in turn, so a fourth chain looks like the first and is told
    // apart by its name.
    const Rgb col = kChainColour[ci % 3];
    for (std::size_t i = 0; i < chain.points.size(); ++i) {
      const CheckPoint& p = chain.points[i];
      // A thin check point is drawn at least 0.6 m deep; otherwise it could shrink to less than a
      // pixel on a large map.
      auto fp = Footprint(cv, p.position, p.heading, p.size.x, std::max(p.size.z, 0.6f));
      cv.Poly(fp, col);
      P2 c = cv.ToPx(p.position.x, p.position.z);
      std::string n = std::to_string(i + 1);
      cv.Label(c.x + 6, c.y - 16 * ts, n, col, ts + 0.5f);
      // The chain's name stands once, at its first point, shifted right by the width of the number
      // so that the two do not overlap.
      if (i == 0)
        cv.Label(c.x + 6 + Canvas::TextWidth(n, ts + 0.5f) + 4, c.y - 12 * ts, chain.name, col,
                 ts * 0.5f + 0.5f);
    }
  }
  for (const PlacedVehicle& v : g.vehicles) {
    // The index refers to the catalogue that this level was loaded with, so cars and level must
    // stay a pair.
    const CarEntry& car = cars.cars[static_cast<std::size_t>(v.car)];
    auto fp =
        Footprint(cv, v.position, v.heading, car.handling.bodySize.x, car.handling.bodySize.z);
    cv.Poly(fp, ToRgb(car.color));
    cv.Outline(fp, {15, 15, 15}, 1.5f);
    P2 c = cv.ToPx(v.position.x, v.position.z);
    cv.Label(c.x + 8, c.y + 8, v.name, {235, 235, 235}, ts * 0.5f + 0.5f);
  }
  for (const StartPoint& s : g.startPoints) {
    const float h = s.heading * kDeg;
    const float fx = std::sin(h), fz = std::cos(h), rx = std::cos(h), rz = -std::sin(h);
    // At 2 px a metre 14 px are 7 m, so the arrow grows to 7 m; at 9 px a metre the 5 m floor
    // holds.
    const float len = std::max(5.0f, 14.0f / cv.scale());  // metres, at least 14 px
    // Maps a point given in metres ahead and to the right of the start point into pixels.
    auto at = [&](float f, float r) {
      return cv.ToPx(s.position.x + fx * f + rx * r, s.position.z + fz * f + rz * r);
    };
    std::vector<P2> arrow = {at(len * 0.6f, 0), at(-len * 0.4f, len * 0.35f), at(-len * 0.15f, 0),
                             at(-len * 0.4f, -len * 0.35f)};
    // The arrow has a notch at its tail, so it is not convex and Poly cannot fill it whole. Two
    // triangles that share the line from tip to notch cover it.
    cv.Poly({arrow[0], arrow[1], arrow[2]}, {255, 255, 255});
    cv.Poly({arrow[0], arrow[2], arrow[3]}, {255, 255, 255});
    cv.Outline(arrow, {20, 20, 20}, 1.5f);
    P2 c = cv.ToPx(s.position.x, s.position.z);
    cv.Label(c.x + 10, c.y + 2, s.name, {255, 255, 255}, ts * 0.5f + 0.5f);
  }

  // Title and legend, with a scale bar of 10 m.
  std::string title = std::string(ModeRootName(mode->root)) + " / " + std::to_string(index);
  if (!g.name.empty()) title += "  " + g.name;
  title += "   timer " + std::to_string(static_cast<int>(g.details.timer)) + " s, " +
           std::to_string(g.details.totalTask) + " of " + std::to_string(g.details.tasks.size()) +
           " tasks";
  const float fs = static_cast<float>(size);
  // The strips are painted after the map, so world shapes that reach into them are covered and the
  // title and legend stay readable.
  cv.Poly({{0, 0}, {fs, 0}, {fs, 18 * ts}, {0, 18 * ts}}, {28, 30, 36});
  cv.Poly({{0, fs - 20 * ts}, {fs, fs - 20 * ts}, {fs, fs}, {0, fs}}, {28, 30, 36});
  cv.Label(8, 4, title, {255, 255, 255}, ts);
  // The legend drops to the small font when it would not fit.
  const char* names[] = {"forward",      "reverse", "pick-up",    "segment",
                         "check points", "start",   "crane path", "10 m"};
  float ls = ts;
  // At most two rounds: if the text is too wide at the large scale, ls drops to 1, and the second
  // round ends the loop whether it fits or not.
  for (;;) {
    float w = 8 + 10.0f * cv.scale();
    // The 22 is what key spends on each entry besides its text, 12 for the swatch and 10 for the
    // gap. It has to change along with key, and names has to match the entries drawn below.
    for (const char* n : names) w += 22 * ls + Canvas::TextWidth(n, ls);
    if (w <= fs || ls <= 1.0f) break;
    ls = 1.0f;
  }
  float x = 8, y = size - 14 * ts - 4;
  // Draws one legend entry and moves x on for the next, so the order of the calls is the order on
  // the picture. Inside it, ts is the fitted legend scale ls and not the map's text scale.
  auto key = [&, ts = ls](Rgb c, const std::string& s) {
    cv.Poly({{x, y}, {x + 10 * ts, y}, {x + 10 * ts, y + 8 * ts}, {x, y + 8 * ts}}, c);
    cv.Label(x + 12 * ts, y, s, {230, 230, 230}, ts);
    x += 12 * ts + Canvas::TextWidth(s, ts) + 10 * ts;
  };
  key(kBayColour[0], "forward");
  key(kBayColour[1], "reverse");
  key(kBayColour[2], "pick-up");
  key(kBayColour[3], "segment");
  key(kChainColour[0], "check points");
  key({255, 255, 255}, "start");
  key({255, 230, 80}, "crane path");
  // Ten metres at the map's own scale, so the bar can be used to measure distances on the picture.
  const float bar = 10.0f * cv.scale();
  cv.Line({x, y + 4 * ls}, {x + bar, y + 4 * ls}, {255, 255, 255}, 2);
  cv.Label(x + bar + 4, y, "10 m", {230, 230, 230}, ls);

  if (!cv.Save(out)) {
    std::cerr << "tightspot-levels map: cannot write " << out << "\n";
    return 1;
  }
  std::cout << "wrote " << out << " (" << size << " x " << size << ")\n";
  return 0;
}

// ---------------------------------------------------------------- prove

// The menus' name of a mode root for the play scripts' select, or null for a root that is not
// played by level number (the test drive comes from vehicle selection). A boss level is played
// as the pro-plaza level before it leaves it: "bossMode" 1 and that level's number.
const char* SelectName(ModeRoot root) {
  switch (root) {
    case ModeRoot::CraneMode:
      return "crane";
    case ModeRoot::ProPlazaMode:
      return "pro";
    case ModeRoot::PlazaMode:
      return "plaza";
    case ModeRoot::ClassicMode:
      return "classic";
    case ModeRoot::TrickyMode:
      return "tricky";
    case ModeRoot::BossMode:
      return "pro";
    case ModeRoot::TestDriveMode:
      return nullptr;
  }
  return nullptr;
}

// One level as the menus pick it: the mode and the level number (which the mode's table turns
// into a group).
struct ProveCase {
  std::string file;  // absolute
  int scene = 7;
  ModeRoot root = ModeRoot::CraneMode;
  // Counts from 0; printed messages add 1, so level 0 is shown as level 1.
  int level = 0;
};

std::string AbsolutePath(const std::string& f) {
  std::error_code ec;
  // Makes the path absolute and removes "." and ".." by text alone, without asking the disk for
  // the normal form, so the file need not exist for that.
  return std::filesystem::absolute(f, ec).lexically_normal().string();
}

// Plays one level headless. The level's clock is read from the level as it starts (a first,
// short run); the autopilot then gets that and `extraSeconds` more, so a level finished late
// shows how late. False when the level did not start (`out` holds the play's output).
bool PlayLevel(const ProveCase& c, float extraSeconds, driving::AutopilotReport* report,
               std::string* out) {
  // Leaves just errors on the console, so the engine's messages do not break up the tool's own
  // lines. The setting stays in force after the return.
  eng::Log::SetConsoleLevel(eng::Log::Level::Error);
  const bool boss = c.root == ModeRoot::BossMode;
  // A boss level is not selected by its own number: the preference is set first and then the level
  // number that leads to it is picked. The mode must have a name from SelectName.
  const std::string pick =
      std::string(boss ? "pref bossMode int 1\n" : "") + "select " + SelectName(c.root) + " " +
      std::to_string(boss ? driving::LevelNumberForBossLevel(c.level) : c.level) + "\n";
  std::ostringstream look;
  // The autopilot gets 0 seconds, as this run is there to start the level and let its timer be
  // read.
  look << "fresh\nads interstitial none\nlevels " << c.file << "\n"
       << pick << "launch " << c.scene << "\nwait 0.2\nautopilot 0\n";
  out->clear();
  play::RunScriptText(look.str(), "", "", out, &app::GameVerbs());
  // The report belongs to the latest run, so the timer has to be copied out before the second
  // script replaces it.
  const float timer = driving::LastAutopilotReport().timer;
  if (!driving::LastAutopilotReport().ran) return false;
  std::ostringstream run;
  run << "fresh\nads interstitial none\nlevels " << c.file << "\n"
      << pick << "launch " << c.scene << "\nwait 0.2\nautopilot "
      << std::min(3600.0f, timer + extraSeconds) << "\n";
  // From here on out holds the second run's text; the first run's output is kept just when the
  // level did not start.
  out->clear();
  play::RunScriptText(run.str(), "", "", out, &app::GameVerbs());
  *report = driving::LastAutopilotReport();
  return true;
}

// Finished within the timer, with `margin` per cent of it to spare over the autopilot's time.
bool InTime(const driving::AutopilotReport& r, float margin) {
  // The finished test comes first because the seconds of an unfinished run say when it stopped,
  // not how long the level takes.
  return r.finished && TimerHasMargin(r.timer, r.seconds, margin);
}

std::string Seconds(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// The level group each level number of a mode plays, from the stats.
int GroupOf(const std::vector<LevelStats>& stats, ModeRoot root, int level) {
  for (const LevelStats& s : stats)
    if (s.root == root && s.level == level) return s.group;
  // A level number that the stats do not list falls back to the group of the same index.
  return level;
}

// Plays each level of the file and returns a fault when it does not start, does not finish, or
// finishes without the margin. It takes two script runs per level, which makes it far slower than
// the layout rules.
std::vector<LintFault> TimerFaults(const LevelFile& level, const CarCatalog& cars,
                                   const CheckProve& prove) {
  std::vector<LintFault> faults;
  const std::vector<LevelStats> stats = MeasureLevels(level, cars);
  const std::string abs = AbsolutePath(level.source);
  for (const ModeLevels& m : level.modes) {
    if (!SelectName(m.root)) continue;
    for (int i = 0; i < static_cast<int>(m.levels.size()); ++i) {
      // Levels are played by number, but a fault is filed under the group that the number leads
      // to, since that is what the designer edits. If level number 3 plays group 5, the fault
      // reads PlazaMode/5 and mentions level 4.
      const std::string where =
          std::string(ModeRootName(m.root)) + "/" + std::to_string(GroupOf(stats, m.root, i));
      const std::string number = " (level " + std::to_string(i + 1) + ")";
      driving::AutopilotReport r;
      std::string out;
      if (!PlayLevel({abs, level.scene, m.root, i}, prove.extra, &r, &out)) {
        faults.push_back({where, "timer", "the level did not start" + number});
        continue;
      }
      if (!r.finished) {
        faults.push_back({where, "timer",
                          "the autopilot did not finish in " + Seconds(r.timer) + " s" + number +
                              (r.problem.empty() ? "" : ": " + r.problem)});
      } else if (!TimerHasMargin(r.timer, r.seconds, prove.margin)) {
        // The least timer that would pass: 50 s of driving with a 20% margin needs 50 * 1.2 = 60
        // s.
        const float need = r.seconds * (1.0f + prove.margin / 100.0f);
        faults.push_back({where, "timer",
                          Seconds(r.timer) + " s is short of the autopilot's " +
                              Seconds(r.seconds) + " s plus " + Seconds(prove.margin) + "% (" +
                              Seconds(need) + " s)" + number});
      }
    }
  }
  return faults;
}

// Checks the filters, gathers the levels to play from the files, then plays them one by one.
// Returns 2 when arguments or files are refused, 1 when a level falls short and 0 when all pass.
int Prove(const std::string& sceneArg, const std::string& group, const std::string& levelsFile,
          const std::string& carsPath, float extraSeconds, float margin) {
  int sceneFilter = -1;
  if (!sceneArg.empty()) {
    // The text is compared as it stands, so "07" or "7a" is refused and the stoi below cannot
    // throw.
    if (sceneArg != "7" && sceneArg != "8" && sceneArg != "9") {
      std::cerr << "tightspot-levels prove: SCENE is 7, 8 or 9, not '" << sceneArg << "'\n";
      return 2;
    }
    sceneFilter = std::stoi(sceneArg);
  }
  std::string modeFilter;
  int levelFilter = -1;
  if (!group.empty()) {
    const auto slash = group.find('/');
    std::string idx = slash == std::string::npos ? group : group.substr(slash + 1);
    modeFilter = slash == std::string::npos ? "" : group.substr(0, slash);
    // Without a slash the first character decides: "3" is level 3 of each mode, "CraneMode" is
    // every level of that mode. "CraneMode/" leaves the number empty and also means the whole
    // mode.
    if (slash == std::string::npos && !idx.empty() &&
        !std::isdigit(static_cast<unsigned char>(idx[0]))) {
      modeFilter = idx;
      idx.clear();
    }
    if (!idx.empty()) {
      char* end = nullptr;
      const long v = std::strtol(idx.c_str(), &end, 10);
      // end must stand at the end of the text, so "3x" is refused. The upper limit also keeps the
      // value well within an int.
      if (!end || *end || v < 0 || v > 1000) {
        std::cerr << "tightspot-levels prove: GROUP is MODE, MODE/LEVEL or LEVEL (a level number "
                     "from 0), not '"
                  << group << "'\n";
        return 2;
      }
      levelFilter = static_cast<int>(v);
    }
  }
  CarCatalog cars;
  if (!LoadCars(carsPath, &cars)) return 2;
  std::vector<std::string> files;
  if (!levelsFile.empty()) {
    files.push_back(levelsFile);
  } else {
    for (int scene : {7, 8, 9})
      if (sceneFilter < 0 || sceneFilter == scene) files.push_back(DefaultLevelFilePath(scene));
  }
  // The full list is built before the first play, so a level file that does not load stops the
  // command at once and not after minutes of driving.
  std::vector<ProveCase> cases;
  for (const std::string& f : files) {
    LevelFile lf;
    std::vector<std::string> errors;
    if (!LoadLevelFile(f, cars, &lf, &errors)) {
      for (const auto& e : errors) std::cerr << e << "\n";
      return 2;
    }
    // Needed for a file given with --levels, where the scene is known only after loading. The
    // shipped files were already chosen by scene.
    if (sceneFilter >= 0 && lf.scene != sceneFilter) continue;
    const std::string abs = AbsolutePath(f);
    for (const ModeLevels& m : lf.modes) {
      if (!SelectName(m.root)) continue;
      if (!modeFilter.empty() && modeFilter != ModeRootName(m.root)) continue;
      for (int i = 0; i < static_cast<int>(m.levels.size()); ++i)
        if (levelFilter < 0 || levelFilter == i) cases.push_back({abs, lf.scene, m.root, i});
    }
  }
  if (cases.empty()) {
    std::cerr << "tightspot-levels prove: no level to play"
              << (group.empty() ? "" : " for '" + group + "'") << "\n";
    return 2;
  }
  int failed = 0;
  for (const ProveCase& c : cases) {
    const std::string name = std::string(ModeRootName(c.root)) + " level " +
                             std::to_string(c.level + 1) + " (" + Shown(c.file) + ")";
    driving::AutopilotReport r;
    std::string out;
    if (!PlayLevel(c, extraSeconds, &r, &out)) {
      std::cout << name << ": NOT PLAYED, the level did not start\n" << out;
      ++failed;
      continue;
    }
    // Within the timer, with a thousandth of a second allowed for rounding. This is separate from
    // inTime, so that a finish in time but short of the margin gets its own message.
    const bool inClock = r.finished && r.seconds <= r.timer + 1e-3f;
    const bool inTime = InTime(r, margin);
    if (!inTime) ++failed;
    char health[32] = "-";
    // A negative health means that there is no value to show, and the dash stays.
    if (r.health >= 0.0f) std::snprintf(health, sizeof health, "%.2f", r.health);
    char line[256];
    std::snprintf(line, sizeof line,
                  "%.1f s of its %.0f s, health %s, %d contact%s, %.0f game s a second", r.seconds,
                  r.timer, health, r.contacts, r.contacts == 1 ? "" : "s",
                  r.realSeconds > 0 ? r.seconds / r.realSeconds : 0.0f);
    std::cout << name << ": "
              << (inTime       ? "finished"
                  : inClock    ? "finished WITHOUT MARGIN"
                  : r.finished ? "finished LATE"
                  : r.failed   ? "NOT FINISHED (failed)"
                               : "NOT FINISHED")
              << ", " << line;
    if (inClock && !inTime)
      std::cout << "; the timer needs " << Seconds(r.seconds * (1.0f + margin / 100.0f))
                << " s for a " << Seconds(margin) << "% margin";
    else if (!inTime)
      std::cout << "; " << (r.problem.empty() ? r.status : r.problem);
    std::cout << "\n";
  }
  // failed goes up at most once per case, so it cannot exceed the count and the unsigned
  // subtraction does not wrap.
  std::cout << cases.size() - failed << " of " << cases.size() << " levels finished in time";
  if (margin > 0) std::cout << " with a " << Seconds(margin) << "% margin";
  std::cout << "\n";
  return failed == 0 ? 0 : 1;
}

// ---------------------------------------------------------------- stats

// One row of the stats: the measures of a level and, with --prove, the autopilot's time.
struct StatsRow {
  // Together with the mode root the file name forms the key that groups rows, both for the table's
  // headings and for the plot's panels.
  std::string file;
  LevelStats s;
  bool proved = false;
  bool finished = false;
  float autopilot = 0.0f;
};

std::string Fixed(float v, int digits) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

// The measures a panel draws, each on one of four scales (so that lines of one unit compare).
struct Measure {
  const char* name;
  Rgb colour;
  int scale;  // 0 metres of room, 1 counts, 2 route metres, 3 seconds, 4 metres of bay width
  // Writes the value and returns true, or returns false when the row has none, which leaves a gap
  // in the line. A plain function pointer is enough because the lambdas below capture nothing.
  bool (*get)(const StatsRow&, float*);
};

// The scale number is an index into kScaleNames and into Plot's array of tops, so it must stay
// below kScales. Measures that share a number are drawn against the same top.
const Measure kMeasures[] = {
    {"bay clearance m",
     {60, 220, 90},
     0,
     [](const StatsRow& r, float* v) {
       *v = r.s.bayClearance;
       return r.s.bayClearance >= 0;
     }},
    {"bay width - car m",
     {70, 150, 255},
     4,
     [](const StatsRow& r, float* v) {
       *v = r.s.bayWidthMargin;
       return r.s.hasWidthMargin;
     }},
    {"check points",
     {255, 160, 40},
     1,
     [](const StatsRow& r, float* v) {
       *v = static_cast<float>(r.s.checkPoints);
       return true;
     }},
    {"obstacles",
     {230, 90, 230},
     1,
     [](const StatsRow& r, float* v) {
       *v = static_cast<float>(r.s.obstacles);
       return true;
     }},
    {"traffic cars",
     {255, 110, 110},
     1,
     [](const StatsRow& r, float* v) {
       *v = static_cast<float>(r.s.traffic);
       return true;
     }},
    {"route m",
     {200, 200, 200},
     2,
     [](const StatsRow& r, float* v) {
       *v = r.s.routeLength;
       return true;
     }},
    {"timer s",
     {255, 230, 80},
     3,
     [](const StatsRow& r, float* v) {
       *v = r.s.timer;
       return true;
     }},
    {"autopilot s",
     {60, 220, 230},
     3,
     [](const StatsRow& r, float* v) {
       *v = r.autopilot;
       return r.proved && r.finished;
     }},
};
// A new scale needs a larger count here, a unit in kScaleNames and a starting value in Plot's top.
constexpr int kScales = 5;
const char* kScaleNames[kScales] = {"m", "", "m", "s", "m"};

// Draws one panel for each pair of file and mode, with level numbers along the bottom and one
// coloured line per measure. The rows are read and left unchanged; the result tells whether the
// PNG was written.
bool Plot(const std::vector<StatsRow>& rows, const std::string& out) {
  // The panels in the order the modes first appear.
  std::vector<std::pair<std::string, ModeRoot>> panels;
  for (const StatsRow& r : rows) {
    const std::string key = r.file + "|" + ModeRootName(r.s.root);
    bool seen = false;
    for (const auto& p : panels) seen = seen || p.first == key;
    if (!seen) panels.push_back({key, r.s.root});
  }
  // Each scale's top, over all levels, so that panels compare.
  float top[kScales] = {1, 1, 1, 1, 1};
  for (const StatsRow& r : rows)
    for (const Measure& m : kMeasures) {
      float v = 0;
      if (m.get(r, &v)) top[m.scale] = std::max(top[m.scale], v);
    }
  // Past 10 m the room around a bay no longer makes a level harder: the scale stops there and
  // a roomier bay is drawn at the top.
  top[0] = std::min(top[0], 10.0f);
  const int cols = panels.size() > 1 ? 2 : 1;
  // Rounds up, so an odd panel gets a row of its own: 5 panels in 2 columns give (5 + 1) / 2 = 3
  // rows.
  const int rowsN = static_cast<int>((panels.size() + cols - 1) / cols);
  const int pw = 560, ph = 300, head = 28, legendH = 92;
  // At least one row is reserved, so the picture has a sensible size even without panels. Five
  // panels give 1120 by 3 * 300 + 28 + 92 = 1020 px.
  Canvas cv(cols * pw, std::max(1, rowsN) * ph + head + legendH, {28, 30, 36});
  cv.Label(8, 6, "tightspot-levels stats: each line runs from 0 to its scale's top",
           {255, 255, 255});
  for (std::size_t pi = 0; pi < panels.size(); ++pi) {
    const float ox = static_cast<float>((pi % cols) * pw);
    const float oy = static_cast<float>(head + (pi / cols) * ph);
    // The frame of the plot inside its panel. The space above it holds the title and the space
    // below it the level numbers.
    const float x0 = ox + 40, x1 = ox + pw - 16, y0 = oy + 28, y1 = oy + ph - 30;
    cv.Poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {40, 44, 52});
    std::vector<const StatsRow*> levels;
    for (const StatsRow& r : rows)
      if (r.file + "|" + ModeRootName(r.s.root) == panels[pi].first && r.s.error.empty())
        levels.push_back(&r);
    const std::string title = std::string(ModeRootName(panels[pi].second)) + " (" +
                              std::to_string(levels.size()) + " levels)";
    cv.Label(x0, oy + 6, title, {255, 255, 255});
    // Three grid lines, at a quarter, half and three quarters of each scale's top.
    for (int g = 1; g < 4; ++g) {
      const float y = y1 - (y1 - y0) * g / 4.0f;
      cv.Line({x0, y}, {x1, y}, {60, 64, 72}, 1);
    }
    const std::size_t n = levels.size();
    auto xAt = [&](std::size_t i) {
      // Spreads the levels evenly, 12 px in from both sides: the frame is 504 px wide, so 5 levels
      // stand 480 / 4 = 120 px apart. A single level goes in the middle, which also avoids
      // dividing by n - 1 = 0.
      return n <= 1 ? (x0 + x1) / 2 : x0 + 12 + (x1 - x0 - 24) * i / static_cast<float>(n - 1);
    };
    for (std::size_t i = 0; i < n; ++i)
      cv.Label(xAt(i) - 4, y1 + 6, std::to_string(levels[i]->s.level + 1), {220, 220, 220});
    for (const Measure& m : kMeasures) {
      bool have = false;
      P2 last{0, 0};
      for (std::size_t i = 0; i < n; ++i) {
        float v = 0;
        if (!m.get(*levels[i], &v)) {
          // Forgets the last point, so the line breaks here and does not run across a level that
          // has no value.
          have = false;
          continue;
        }
        // The share of the scale's top, clamped to the frame: a negative bay width margin lies on
        // the bottom line, and a clearance past the capped scale on the top line.
        const P2 p{xAt(i), y1 - (y1 - y0) * std::clamp(v / top[m.scale], 0.0f, 1.0f)};
        if (have) cv.Line(last, p, m.colour, 2.5f);
        // The dot also shows a level whose neighbours have no value, to which no line would lead.
        cv.Disc(p, 3.5f, m.colour);
        last = p, have = true;
      }
    }
  }
  // The legend: each measure with the top of its scale.
  float x = 8, y = static_cast<float>(head + std::max(1, rowsN) * ph + 8);
  for (const Measure& m : kMeasures) {
    const std::string label = std::string(m.name) + " (0-" +
                              Fixed(top[m.scale], m.scale == 0 || m.scale == 4 ? 1 : 0) +
                              kScaleNames[m.scale] + ")";
    const float w = 24 + Canvas::TextWidth(label) + 16;
    // Starts a new legend row when the entry would run past the right edge.
    if (x + w > cv.width()) x = 8, y += 26;
    cv.Poly({{x, y + 2}, {x + 18, y + 2}, {x + 18, y + 14}, {x, y + 14}}, m.colour);
    cv.Label(x + 24, y, label, {230, 230, 230});
    x += w;
  }
  return cv.Save(out);
}

// Measures each file, plays the levels on request, prints the tables and then draws the plot. A
// level file that is refused is reported and skipped, so the others still appear, but the result
// is then 1.
int Stats(std::vector<std::string> files, const std::string& carsPath, const std::string& plot,
          bool prove, float extraSeconds) {
  if (files.empty()) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ContentDir() + "/levels", ec))
      if (entry.path().extension() == ".json") files.push_back(Shown(entry.path()));
    std::sort(files.begin(), files.end());
  }
  CarCatalog cars;
  if (!LoadCars(carsPath, &cars)) return 2;
  std::vector<StatsRow> rows;
  int bad = 0;
  for (const std::string& file : files) {
    LevelFile level;
    std::vector<std::string> errors;
    if (!LoadLevelFile(file, cars, &level, &errors)) {
      for (const auto& e : errors) std::cerr << e << "\n";
      ++bad;
      continue;
    }
    const std::string abs = AbsolutePath(file);
    for (const LevelStats& s : MeasureLevels(level, cars)) {
      StatsRow r{file, s};
      // A level with a measuring error is not played, and neither is a mode without a select name,
      // which PlayLevel could not handle.
      if (prove && s.error.empty() && SelectName(s.root)) {
        driving::AutopilotReport rep;
        std::string out;
        r.proved = PlayLevel({abs, level.scene, s.root, s.level}, extraSeconds, &rep, &out);
        // Counts as finished only if the level was played at all. Plot and the table look at these
        // two flags before they use the time.
        r.finished = r.proved && rep.finished;
        r.autopilot = rep.seconds;
      }
      rows.push_back(r);
    }
  }
  // A table per mode root: one line a level, by level number.
  std::string current;
  for (const StatsRow& r : rows) {
    // A heading is printed whenever the key changes, so rows of one file and mode must stand
    // together, or the heading would appear again.
    const std::string key = r.file + "|" + ModeRootName(r.s.root);
    if (key != current) {
      current = key;
      std::cout << "\n" << ModeRootName(r.s.root) << " (" << r.file << ")\n";
      // The column widths here must match those of the row format below, or the table loses its
      // alignment.
      std::printf("  %-5s %-5s %-6s %-8s %-8s %-7s %-7s %-6s %-6s %-7s%s\n", "level", "group",
                  "timer", "bay gap", "bay-car", "checks", "route", "props", "cars", "tasks",
                  prove ? "  autopilot" : "");
    }
    const LevelStats& s = r.s;
    if (!s.error.empty()) {
      std::printf("  %-5d %s\n", s.level + 1, s.error.c_str());
      continue;
    }
    const std::string gap = s.bayClearance < 0 ? "-" : Fixed(s.bayClearance, 2);
    const std::string fit = s.hasWidthMargin ? Fixed(s.bayWidthMargin, 2) : "-";
    // lastTask is one past the end: tasks 2 to 5 print as "2..4", and an empty range prints as
    // "none".
    const std::string tasks = s.lastTask <= s.firstTask ? "none"
                                                        : std::to_string(s.firstTask) + ".." +
                                                              std::to_string(s.lastTask - 1);
    std::string ap;
    if (prove) {
      if (!SelectName(s.root))
        ap = "  -";
      else if (!r.proved)
        ap = "  not played";
      else if (!r.finished)
        ap = "  NOT FINISHED";
      else
        ap = "  " + Fixed(r.autopilot, 1) + " s (" + Fixed(100.0f * r.autopilot / s.timer, 0) +
             "% of the timer)";
    }
    std::printf("  %-5d %-5d %-6.0f %-8s %-8s %-7d %-7.0f %-6d %-6d %-7s%s\n", s.level + 1, s.group,
                s.timer, gap.c_str(), fit.c_str(), s.checkPoints, s.routeLength, s.obstacles,
                s.traffic, tasks.c_str(), ap.c_str());
  }
  // Pushes the table out before the plot's messages, which go through other streams.
  std::fflush(stdout);
  if (!plot.empty()) {
    if (!Plot(rows, plot)) {
      std::cerr << "tightspot-levels stats: cannot write " << plot << "\n";
      return 1;
    }
    std::cout << "wrote " << plot << "\n";
  }
  // Refused files are counted to the end, so the tables and the plot are still produced before the
  // failure is returned.
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"The designers' tool for the driving levels.", "tightspot-levels"};
  // Exactly one subcommand must be given; the last line of main relies on it.
  cli.require_subcommand(1);
  std::string carsPath = DefaultCarCatalogPath();
  cli.add_option("--cars", carsPath, "The car file the levels are checked against")
      ->type_name("FILE");

  auto* check = cli.add_subcommand(
      "check",
      "Check level files and car files (default: content/cars.json and every file of "
      "content/levels/): every field and reference, a task without the objects it needs, and "
      "the layout (bays, start points and check points clear of solid props and over the "
      "ground, room in front of a reverse bay); prints each problem with the file, the level "
      "as MODE/INDEX and the field, exits 0 only when all are valid");
  std::vector<std::string> files;
  check->add_option("FILE", files, "Level or car files")->type_name("FILE");
  // The options bind to these variables by reference, so they must live until parsing is done.
  // Their starting values are the defaults.
  CheckProve checkProve;
  check->add_flag("--prove", checkProve.on,
                  "Also let the autopilot play every level and refuse a timer shorter than its "
                  "time plus the margin");
  check->add_option("--margin", checkProve.margin, "The margin --prove asks for, per cent")
      ->type_name("PERCENT")
      ->check(CLI::Range(0.0f, 1000.0f));

  auto* map = cli.add_subcommand("map", "Draw one level group from above into a PNG");
  std::string mapFile, group, out;
  int size = 1024;
  map->add_option("FILE", mapFile, "Level file")->required()->type_name("FILE");
  map->add_option("GROUP", group,
                  "The level group: MODE/INDEX (CraneMode/0), or INDEX when one mode root of "
                  "the file has levels")
      ->required();
  map->add_option("--out", out, "The PNG to write")->required()->type_name("FILE.png");
  map->add_option("--size", size, "Width and height in pixels")
      ->type_name("PX")
      ->check(CLI::Range(64, 8192));
  bool whole = false;
  map->add_flag("--whole", whole, "Frame the whole world, not only the group's things");
  auto* prove = cli.add_subcommand(
      "prove",
      "Let the autopilot play levels headless (default: every level of every mode of the "
      "shipped scenes 7, 8 and 9) and print per level whether it was finished, the game time "
      "against the level's timer, the health left, the contacts and the game seconds a real "
      "second; exits 0 only when every level was finished in time (with --margin, with that "
      "much of its time to spare)");
  std::string proveScene, proveGroup, proveLevels;
  // Here the margin defaults to 0, so finishing within the timer is enough, while check asks for
  // 20% unless told otherwise.
  float proveExtra = 30.0f, proveMargin = 0.0f;
  prove->add_option("SCENE", proveScene, "7, 8 or 9: only that scene's levels");
  prove->add_option("GROUP", proveGroup,
                    "MODE (CraneMode), MODE/LEVEL or LEVEL: the level number from 0, as the "
                    "level selection picks it");
  prove->add_option("--levels", proveLevels, "Play this level file instead of the shipped ones")
      ->type_name("FILE");
  prove
      ->add_option("--extra", proveExtra,
                   "Seconds the autopilot may drive past the level's timer (to show how late)")
      ->type_name("SECONDS")
      ->check(CLI::Range(0.0f, 600.0f));
  prove
      ->add_option("--margin", proveMargin,
                   "Per cent of the autopilot's time the timer must have to spare (20: a timer "
                   "of at least 1.2 times the autopilot's time)")
      ->type_name("PERCENT")
      ->check(CLI::Range(0.0f, 1000.0f));

  auto* stats = cli.add_subcommand(
      "stats",
      "Print the difficulty curve of each mode, level by level as the level selection plays "
      "them (default: every file of content/levels/): the timer, the least gap from a bay the "
      "level parks in to a solid prop, the least bay width minus the vehicle's width (where "
      "the vehicle is known; a player car counts as the widest player car), the check points "
      "and the route length (start, check points, bay of each driven task), the group's solid "
      "props and traffic cars, and with --prove the autopilot's time");
  std::vector<std::string> statsFiles;
  std::string statsPlot;
  bool statsProve = false;
  float statsExtra = 30.0f;
  stats->add_option("FILE", statsFiles, "Level files")->type_name("FILE");
  stats->add_option("--plot", statsPlot, "Also draw the curves into a PNG, one panel a mode")
      ->type_name("OUT.png");
  stats->add_flag("--prove", statsProve, "Let the autopilot play each level and show its time");
  cli.footer(
      "Maps show the static world, start points (arrows), check points (numbered in order), "
      "bays (F forward, R reverse, P pick-up, S segment; the tick marks the front) and crane "
      "machines (the segment's path, the target as a red cross, the fixed camera).");

  // Fills the variables bound above. On a wrong argument or a request for help it prints the text
  // and returns from main, so the lines below see complete input.
  CLI11_PARSE(cli, argc, argv);
  if (check->parsed()) return Check(files, carsPath, checkProve);
  if (prove->parsed())
    return Prove(proveScene, proveGroup, proveLevels, carsPath, proveExtra, proveMargin);
  if (stats->parsed()) return Stats(statsFiles, carsPath, statsPlot, statsProve, statsExtra);
  // No test is needed for map: one subcommand is required and the other three have returned by
  // now.
  return Map(mapFile, group, out, size, whole, carsPath);
}
