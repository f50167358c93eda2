#include "driving/model/car_path_planner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>

namespace driving {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDeg = kPi / 180.0f;

float Mod2Pi(float a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}
// -pi..pi
float AngleDiff(float a, float b) {
  float d = Mod2Pi(a - b);
  return d > kPi ? d - kTwoPi : d;
}

// A pose in radians; the motions below move the rear axle, the pose is the root.
struct State {
  float x, z, h;
};

// Moves a point with heading h along a signed arc length s at curvature k (per metre; + turns
// towards +heading, the vehicle's right).
State Advance(State p, float k, float s) {
  if (std::abs(k) < 1e-6f) return {p.x + s * std::sin(p.h), p.z + s * std::cos(p.h), p.h};
  const float h1 = p.h + k * s;
  return {p.x + (std::cos(p.h) - std::cos(h1)) / k, p.z + (std::sin(h1) - std::sin(p.h)) / k, h1};
}

// The vehicle's root moved by a motion of its rear axle.
State MoveRoot(State root, float half, float k, float s) {
  State rear{root.x - half * std::sin(root.h), root.z - half * std::cos(root.h), root.h};
  State r = Advance(rear, k, s);
  return {r.x + half * std::sin(r.h), r.z + half * std::cos(r.h), r.h};
}

int FloorToInt(float v) {
  // A wild value (a NaN too) stays a number of cells off the grid.
  v = v > -1e9f ? (v < 1e9f ? v : 1e9f) : -1e9f;
  const int i = static_cast<int>(v);
  return v < static_cast<float>(i) ? i - 1 : i;
}

// The search area: start and goal with a margin round them.
struct Area {
  float x0, z0, x1, z1;
  bool operator==(const Area&) const = default;
};

// The obstacles rasterised, grown by the vehicle's circle radius: 0 free, bit 1 a low
// obstacle, bit 2 a solid one. The cells lie on one grid for the whole world (cell i spans
// i * cell to (i + 1) * cell) and a raster is a window of it, so a cell reads the same in any
// window that holds it, and one raster serves every search area inside its window.
struct Raster {
  float cell = 0.2f, inv = 5.0f;
  int kx0 = 0, kz0 = 0;  // the window's first cell
  int nx = 0, nz = 0;
  std::vector<uint8_t> v;
  // A window holding `a`.
  void Cover(float cellSize, const Area& a) {
    cell = cellSize, inv = 1.0f / cellSize;
    kx0 = FloorToInt(a.x0 * inv), kz0 = FloorToInt(a.z0 * inv);
    nx = std::max(1, FloorToInt(a.x1 * inv) - kx0 + 1);
    nz = std::max(1, FloorToInt(a.z1 * inv) - kz0 + 1);
  }
  bool Covers(const Area& a) const {
    return FloorToInt(a.x0 * inv) >= kx0 && FloorToInt(a.z0 * inv) >= kz0 &&
           FloorToInt(a.x1 * inv) < kx0 + nx && FloorToInt(a.z1 * inv) < kz0 + nz;
  }
  uint8_t Cell(int gx, int gz) const {
    const int ix = gx - kx0, iz = gz - kz0;
    if (ix < 0 || iz < 0 || ix >= nx || iz >= nz) return 2;
    return v[static_cast<size_t>(iz) * static_cast<size_t>(nx) + static_cast<size_t>(ix)];
  }
};

// A raster seen from a search: outside its area counts as solid.
struct Field {
  const Raster* raster = nullptr;
  Area area{};
  uint8_t At(float x, float z) const {
    // The compares in floats also turn a NaN away.
    if (!(x >= area.x0 && x < area.x1 && z >= area.z0 && z < area.z1)) return 2;
    return raster->Cell(FloorToInt(x * raster->inv), FloorToInt(z * raster->inv));
  }
};

// The squared distance from a point to a rectangle whose heading has sine `sh`, cosine `ch`.
float Dist2ToRect(float px, float pz, const Footprint& f, float sh, float ch) {
  const float dx = px - f.x, dz = pz - f.z;
  // The rectangle's right is (cos h, -sin h), its forward (sin h, cos h).
  const float lx = dx * ch - dz * sh;
  const float lz = dx * sh + dz * ch;
  const float ex = std::max(std::abs(lx) - f.halfWidth, 0.0f);
  const float ez = std::max(std::abs(lz) - f.halfLength, 0.0f);
  return ex * ex + ez * ez;
}

void Rasterise(Raster& r, const std::vector<Footprint>& obstacles, float grow) {
  r.v.assign(static_cast<size_t>(r.nx) * static_cast<size_t>(r.nz), 0);
  for (const Footprint& f : obstacles) {
    // Only the cells in the box round the grown rectangle can be within `grow` of it.
    const float sh = std::sin(f.heading * kDeg), ch = std::cos(f.heading * kDeg);
    const float ex = std::abs(f.halfWidth * ch) + std::abs(f.halfLength * sh) + grow;
    const float ez = std::abs(f.halfWidth * sh) + std::abs(f.halfLength * ch) + grow;
    const int gx0 = std::max(r.kx0, FloorToInt((f.x - ex) * r.inv));
    const int gx1 = std::min(r.kx0 + r.nx - 1, FloorToInt((f.x + ex) * r.inv));
    const int gz0 = std::max(r.kz0, FloorToInt((f.z - ez) * r.inv));
    const int gz1 = std::min(r.kz0 + r.nz - 1, FloorToInt((f.z + ez) * r.inv));
    const uint8_t bit = f.low ? 1 : 2;
    const float grow2 = grow * grow;
    for (int gz = gz0; gz <= gz1; ++gz)
      for (int gx = gx0; gx <= gx1; ++gx) {
        const float cx = (static_cast<float>(gx) + 0.5f) * r.cell;
        const float cz = (static_cast<float>(gz) + 0.5f) * r.cell;
        if (Dist2ToRect(cx, cz, f, sh, ch) <= grow2)
          r.v[static_cast<size_t>(gz - r.kz0) * static_cast<size_t>(r.nx) +
              static_cast<size_t>(gx - r.kx0)] |= bit;
      }
  }
}

// The body as a row of circles along its length.
struct Circles {
  std::vector<float> along;  // ahead of the root
  float radius = 1.0f;
};

Circles CoverBody(const VehicleGeometry& v) {
  Circles c;
  const float w = std::max(v.width, 0.1f), l = std::max(v.length, 0.1f);
  int n = std::max(1, static_cast<int>(std::ceil(2.0f * l / w)));
  if (n % 2 == 0) ++n;  // one circle on the body's centre
  const float seg = l / static_cast<float>(n);
  for (int i = 0; i < n; ++i)
    c.along.push_back(v.bodyOffset + (static_cast<float>(i) + 0.5f) * seg - l / 2);
  c.radius = std::sqrt(w * w / 4 + seg * seg / 4) + std::max(v.clearance, 0.0f);
  return c;
}

struct Checker {
  Field field;
  const Circles* circles;
  uint8_t mask;  // the bits that block
  bool Free(const State& s) const { return FreeAt(s.x, s.z, std::sin(s.h), std::cos(s.h)); }
  // The same with the heading's sine and cosine at hand.
  bool FreeAt(float x, float z, float sh, float ch) const {
    for (float a : circles->along)
      if (field.At(x + a * sh, z + a * ch) & mask) return false;
    return true;
  }
};

// One of the six motions worked out once for a vehicle at the origin facing +Z: where its root
// ends up and the body's circles at every collision sample along the way, across (its right)
// and along. A motion from any pose is then a turn and a shift of these, with no sine in the
// search's inner loop.
struct Motion {
  int dir = 1, steer = 0;
  float k = 0, s = 0;           // curvature and signed length
  float across = 0, along = 0;  // the end of the root
  float turn = 0;               // the change of heading
  std::vector<float> circles;   // per sample, per circle: across, along
  size_t perSample = 0;         // floats per sample
};

std::vector<Motion> MakeMotions(const Circles& c, float half, float k, float step, float sample) {
  std::vector<Motion> out;
  for (int dir : {1, -1})
    for (int steer : {-1, 0, 1}) {
      Motion m;
      m.dir = dir, m.steer = steer;
      m.s = static_cast<float>(dir) * step;
      m.k = static_cast<float>(steer) * k;
      const State end = MoveRoot({0, 0, 0}, half, m.k, m.s);
      m.across = end.x, m.along = end.z, m.turn = end.h;
      const int n = std::max(1, static_cast<int>(std::ceil(std::abs(m.s) / sample)));
      m.perSample = 2 * c.along.size();
      for (int i = 1; i <= n; ++i) {
        const State p =
            MoveRoot({0, 0, 0}, half, m.k, m.s * static_cast<float>(i) / static_cast<float>(n));
        const float sh = std::sin(p.h), ch = std::cos(p.h);
        for (float a : c.along) {
          m.circles.push_back(p.x + a * sh);
          m.circles.push_back(p.z + a * ch);
        }
      }
      out.push_back(std::move(m));
    }
  return out;
}

// Whether a motion from `from` (its heading's sine `sh` and cosine `ch`) stays free.
// The end, the likeliest to be blocked, is looked at first.
bool FreeMotion(const Checker& check, const State& from, float sh, float ch, const Motion& m) {
  auto freeOver = [&](const float* c, const float* e) {
    for (; c != e; c += 2) {
      // Right is (cos h, -sin h), forward (sin h, cos h).
      const float x = from.x + c[0] * ch + c[1] * sh, z = from.z - c[0] * sh + c[1] * ch;
      if (check.field.At(x, z) & check.mask) return false;
    }
    return true;
  };
  const float* begin = m.circles.data();
  const float* last = begin + m.circles.size() - m.perSample;
  return freeOver(last, last + m.perSample) && freeOver(begin, last);
}

// The end of a motion from `from`, its heading kept in 0..2 pi.
State MotionEnd(const State& from, float sh, float ch, const Motion& m) {
  float h = from.h + m.turn;
  if (h >= kTwoPi) h -= kTwoPi;
  if (h < 0.0f) h += kTwoPi;
  return {from.x + m.across * ch + m.along * sh, from.z - m.across * sh + m.along * ch, h};
}

// The search's bins to their best node and whether they are closed, by open addressing: a plan
// looks bins up millions of times.
class BinTable {
 public:
  struct Slot {
    int64_t key;
    int node;  // the node with the lowest cost seen, or -1
    bool closed;
  };
  BinTable() { slots_.assign(size_t{1} << 14, Slot{kEmpty, -1, false}); }
  Slot& operator[](int64_t key) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    return Find(key);
  }

 private:
  static constexpr int64_t kEmpty = std::numeric_limits<int64_t>::min();
  static size_t Hash(int64_t key) {
    uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
  Slot& Find(int64_t key) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.key == key) return s;
      if (s.key == kEmpty) {
        s.key = key;
        ++used_;
        return s;
      }
    }
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{kEmpty, -1, false});
    used_ = 0;
    for (const Slot& s : old)
      if (s.key != kEmpty) Find(s.key) = s;
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// The cost to go: the shortest 8-way route on a grid from every cell to the goal's cell, over
// cells where the body's centre may stand. Unreached cells stay infinite.
//
// The grid is worked out as the search asks: the route search from the goal runs only until
// the cell asked for is settled, and a cell is looked up in the raster when first met. A
// search near the goal needs a small part of the grid. Pausing the route search does not change
// its course, so every cell gets the same cost as a search run to the end would give it.
class CostToGo {
 public:
  float x0 = 0, z0 = 0, cell = 0.5f;
  int nx = 0, nz = 0;

  int Index(float x, float z) const {
    const int ix = FloorToInt((x - x0) / cell), iz = FloorToInt((z - z0) / cell);
    if (ix < 0 || iz < 0 || ix >= nx || iz >= nz) return -1;
    return iz * nx + ix;
  }
  // Starts the route search from the goal's cell over `field`'s cells free of `mask`.
  void Start(const Field& field, uint8_t mask, float gx, float gz) {
    field_ = field, mask_ = mask;
    const size_t n = static_cast<size_t>(nx) * static_cast<size_t>(nz);
    d_.assign(n, std::numeric_limits<float>::infinity());
    state_.assign(n, 0);
    heap_.clear();
    const int g = Index(gx, gz);
    if (g < 0) return;
    d_[static_cast<size_t>(g)] = 0;
    Push(0.0f, g);
  }
  // Whether the body's centre may stand in cell `i`.
  bool Open(int i) {
    uint8_t& s = state_[static_cast<size_t>(i)];
    if (!(s & kKnown)) {
      const float x = x0 + (static_cast<float>(i % nx) + 0.5f) * cell;
      const float z = z0 + (static_cast<float>(i / nx) + 0.5f) * cell;
      s |= (field_.At(x, z) & mask_) ? kKnown : kKnown | kOpen;
    }
    return s & kOpen;
  }
  // The route's length from cell `i` to the goal.
  float Dist(int i) {
    while (!(state_[static_cast<size_t>(i)] & kSettled) && !heap_.empty()) Step();
    return d_[static_cast<size_t>(i)];
  }

 private:
  using Item = std::pair<float, int>;
  static constexpr uint8_t kKnown = 1, kOpen = 2, kSettled = 4;
  void Push(float dist, int i) {
    heap_.push_back({dist, i});
    std::push_heap(heap_.begin(), heap_.end(), std::greater<Item>());
  }
  void Step() {
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<Item>());
    const auto [dist, i] = heap_.back();
    heap_.pop_back();
    if (dist > d_[static_cast<size_t>(i)]) return;
    state_[static_cast<size_t>(i)] |= kSettled;
    static const int dx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static const int dz[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    const float diag = std::sqrt(2.0f) * cell;
    const int ix = i % nx, iz = i / nx;
    for (int k = 0; k < 8; ++k) {
      const int jx = ix + dx[k], jz = iz + dz[k];
      if (jx < 0 || jz < 0 || jx >= nx || jz >= nz) continue;
      const int j = jz * nx + jx;
      if (!Open(j)) continue;
      const float nd = dist + (k < 4 ? cell : diag);
      if (nd < d_[static_cast<size_t>(j)]) {
        d_[static_cast<size_t>(j)] = nd;
        Push(nd, j);
      }
    }
  }
  Field field_;
  uint8_t mask_ = 3;
  std::vector<float> d_;
  std::vector<uint8_t> state_;
  std::vector<Item> heap_;
};

// Dubins paths of the rear axle: three pieces, each a left arc (+1, towards +heading), a
// straight (0) or a right arc (-1), with lengths in units of the radius. A word is kept only
// when driving it really ends on the goal, so a slip in a formula can never give a wrong path.
struct Dubins {
  int kind[3];
  float len[3];
  float total;
};

std::vector<Dubins> DubinsWords(State a, State b, float rho) {
  // The standard frame has x along heading 0 and angles turning towards +heading.
  const float dx = b.z - a.z, dy = b.x - a.x;
  const float D = std::hypot(dx, dy);
  const float d = D / rho;
  const float phi = D > 1e-6f ? std::atan2(dy, dx) : 0.0f;
  const float al = Mod2Pi(a.h - phi), be = Mod2Pi(b.h - phi);
  const float sa = std::sin(al), sb = std::sin(be), ca = std::cos(al), cb = std::cos(be);
  const float cab = std::cos(al - be);
  std::vector<Dubins> out;
  auto add = [&](int k0, int k1, int k2, float t, float p, float q) {
    if (!std::isfinite(t) || !std::isfinite(p) || !std::isfinite(q) || p < 0) return;
    out.push_back({{k0, k1, k2}, {t, p, q}, t + p + q});
  };
  {  // LSL
    float p2 = 2 + d * d - 2 * cab + 2 * d * (sa - sb);
    if (p2 >= 0) {
      float tmp = std::atan2(cb - ca, d + sa - sb);
      add(1, 0, 1, Mod2Pi(-al + tmp), std::sqrt(p2), Mod2Pi(be - tmp));
    }
  }
  {  // RSR
    float p2 = 2 + d * d - 2 * cab + 2 * d * (sb - sa);
    if (p2 >= 0) {
      float tmp = std::atan2(ca - cb, d - sa + sb);
      add(-1, 0, -1, Mod2Pi(al - tmp), std::sqrt(p2), Mod2Pi(-be + tmp));
    }
  }
  {  // LSR
    float p2 = -2 + d * d + 2 * cab + 2 * d * (sa + sb);
    if (p2 >= 0) {
      float p = std::sqrt(p2);
      float tmp = std::atan2(-ca - cb, d + sa + sb) - std::atan2(-2.0f, p);
      add(1, 0, -1, Mod2Pi(-al + tmp), p, Mod2Pi(-be + tmp));
    }
  }
  {  // RSL
    float p2 = d * d - 2 + 2 * cab - 2 * d * (sa + sb);
    if (p2 >= 0) {
      float p = std::sqrt(p2);
      float tmp = std::atan2(ca + cb, d - sa - sb) - std::atan2(2.0f, p);
      add(-1, 0, 1, Mod2Pi(al - tmp), p, Mod2Pi(be - tmp));
    }
  }
  {  // RLR
    float tmp = (6 - d * d + 2 * cab + 2 * d * (sa - sb)) / 8;
    if (std::abs(tmp) <= 1) {
      float p = Mod2Pi(kTwoPi - std::acos(tmp));
      float t = Mod2Pi(al - std::atan2(ca - cb, d - sa + sb) + p / 2);
      add(-1, 1, -1, t, p, Mod2Pi(al - be - t + p));
    }
  }
  {  // LRL
    float tmp = (6 - d * d + 2 * cab + 2 * d * (sb - sa)) / 8;
    if (std::abs(tmp) <= 1) {
      float p = Mod2Pi(kTwoPi - std::acos(tmp));
      float t = Mod2Pi(-al - std::atan2(ca - cb, d + sa - sb) + p / 2);
      add(1, -1, 1, t, p, Mod2Pi(be - al - t + p));
    }
  }
  // Keep the words that land on b.
  std::vector<Dubins> good;
  for (const Dubins& w : out) {
    State s = a;
    for (int i = 0; i < 3; ++i) s = Advance(s, static_cast<float>(w.kind[i]) / rho, w.len[i] * rho);
    if (std::hypot(s.x - b.x, s.z - b.z) < 0.02f && std::abs(AngleDiff(s.h, b.h)) < 0.01f)
      good.push_back(w);
  }
  std::sort(good.begin(), good.end(),
            [](const Dubins& x, const Dubins& y) { return x.total < y.total; });
  return good;
}

struct Node {
  State s;
  float g;
  int parent;
  int dir;    // +1 forward, -1 reverse, 0 the start
  int steer;  // -1, 0, +1
};

State ToState(const Pose2& p) {
  return {p.x, p.z, p.heading * kDeg};
}

float ToDegrees(float rad) {
  float d = std::fmod(rad / kDeg, 360.0f);
  return d < 0 ? d + 360.0f : d;
}

struct Search {
  const PlanGoal* goal;
  const VehicleGeometry* vehicle;
  const PlanOptions* opt;
  Checker check;
  CostToGo* ctg;
  float half;
  float rho;
};

bool HeadingOk(float h, const PlanGoal& goal) {
  const float g = goal.pose.heading * kDeg;
  const float tol = goal.headingDegrees * kDeg;
  if (std::abs(AngleDiff(h, g)) <= tol) return true;
  return goal.eitherEnd && std::abs(AngleDiff(h, g + kPi)) <= tol;
}

bool ArrivalOk(int dir, Arrival a) {
  if (a == Arrival::Either) return true;
  return a == Arrival::Forward ? dir >= 0 : dir < 0;
}

// The dense points of a motion from `from` (the end included).
void Sample(std::vector<PathPoint>& out, State from, float half, float k, float s, float sample,
            bool reverse) {
  const int n = std::max(1, static_cast<int>(std::ceil(std::abs(s) / sample)));
  for (int i = 1; i <= n; ++i) {
    State p = MoveRoot(from, half, k, s * static_cast<float>(i) / static_cast<float>(n));
    out.push_back({p.x, p.z, ToDegrees(p.h), reverse});
  }
}

// Whether the real vehicle stays free along a Dubins word from `a` (see Shot), looked at every
// `stride` samples of each piece and at each piece's end (every sample is `sample` metres).
// Along a piece the heading turns by the same angle from one look to the next, so one sine and
// cosine per piece do for all of them.
bool WordFree(const Search& sr, State a, const Dubins& w, bool reverse, int stride) {
  State s = a;
  for (int i = 0; i < 3; ++i) {
    const float k = static_cast<float>(w.kind[i]) / sr.rho, len = w.len[i] * sr.rho;
    if (len < 1e-4f) continue;
    const int n = std::max(1, static_cast<int>(std::ceil(len / sr.opt->sample)));
    const float ds = len / static_cast<float>(n);
    const float s0 = std::sin(s.h), c0 = std::cos(s.h);
    const float r = static_cast<float>(w.kind[i]) * sr.rho;  // the signed radius, 1 / k
    const bool arc = w.kind[i] != 0;
    const float turn = k * ds * static_cast<float>(stride);
    const float sd = arc ? std::sin(turn) : 0.0f, cd = arc ? std::cos(turn) : 1.0f;
    float sj = s0, cj = c0;
    for (int j = stride; j < n + stride; j += stride) {
      float px, pz;
      if (j > n) {  // the piece's end, off the stride
        j = n;
        const float h = s.h + k * len;
        sj = arc ? std::sin(h) : s0, cj = arc ? std::cos(h) : c0;
      } else if (arc) {
        const float sn = sj * cd + cj * sd, cn = cj * cd - sj * sd;
        sj = sn, cj = cn;
      }
      if (arc) {
        px = s.x + (c0 - cj) * r, pz = s.z + (sj - s0) * r;
      } else {
        const float d = ds * static_cast<float>(j);
        px = s.x + d * s0, pz = s.z + d * c0;
      }
      // Back to the real vehicle, turned round for a shot in reverse, and on to its root.
      const float rs = reverse ? -sj : sj, rc = reverse ? -cj : cj;
      if (!sr.check.FreeAt(px + sr.half * rs, pz + sr.half * rc, rs, rc)) return false;
    }
    s = Advance(s, k, len);
  }
  return true;
}

// A Dubins shot from `from` to the goal: forwards, or in reverse (the vehicle turned round,
// driven forwards), free of obstacles. Fills `out` with its points. A word is looked at every
// 64th sample and its pieces' ends first, then every eighth, then (when all that was free) at
// every one: a blocked word is usually found out after a few look-ups.
bool Shot(const Search& sr, State from, bool reverse, State goalRoot, std::vector<PathPoint>* out,
          float* length) {
  auto rear = [&](State r) {
    return State{r.x - sr.half * std::sin(r.h), r.z - sr.half * std::cos(r.h), r.h};
  };
  State a = rear(from), b = rear(goalRoot);
  if (reverse) a.h += kPi, b.h += kPi;
  for (const Dubins& w : DubinsWords(a, b, sr.rho)) {
    if (!WordFree(sr, a, w, reverse, 64) || !WordFree(sr, a, w, reverse, 8) ||
        !WordFree(sr, a, w, reverse, 1))
      continue;
    // The points of the word that is free, driven piece by piece.
    out->clear();
    State s = a;
    for (int i = 0; i < 3; ++i) {
      const float k = static_cast<float>(w.kind[i]) / sr.rho, len = w.len[i] * sr.rho;
      if (len < 1e-4f) continue;
      const int n = std::max(1, static_cast<int>(std::ceil(len / sr.opt->sample)));
      for (int j = 1; j <= n; ++j) {
        const State p = Advance(s, k, len * static_cast<float>(j) / static_cast<float>(n));
        const State real{p.x, p.z, reverse ? p.h - kPi : p.h};
        out->push_back({real.x + sr.half * std::sin(real.h), real.z + sr.half * std::cos(real.h),
                        ToDegrees(real.h), reverse});
      }
      s = Advance(s, k, len);
    }
    *length = w.total * sr.rho;
    return true;
  }
  return false;
}

bool SameFootprint(const Footprint& a, const Footprint& b) {
  return a.x == b.x && a.z == b.z && a.heading == b.heading && a.halfWidth == b.halfWidth &&
         a.halfLength == b.halfLength && a.low == b.low;
}

bool SameObstacles(const std::vector<Footprint>& a, const std::vector<Footprint>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameFootprint);
}

}  // namespace

// The rasters and cost-to-go grids of the last plans, each with what it was built from. Few
// are kept: a level's plans share a raster, and a task's plans need a grid per goal and area.
struct PathPlanner::Cache {
  struct RasterEntry {
    std::vector<Footprint> obstacles;
    float grow = 0;
    Raster raster;
    int id = 0;
    uint64_t used = 0;
  };
  struct CostEntry {
    int rasterId = 0;
    Area area{};
    uint8_t mask = 0;
    float cell = 0;
    int goalCell = 0;
    CostToGo grid;
    uint64_t used = 0;
  };
  static constexpr size_t kRasters = 3, kGrids = 6;
  std::vector<std::unique_ptr<RasterEntry>> rasters;
  std::vector<std::unique_ptr<CostEntry>> grids;
  uint64_t tick = 0;
  int nextId = 0;
  int rastersBuilt = 0, gridsBuilt = 0;

  template <class T>
  static std::unique_ptr<T>& Slot(std::vector<std::unique_ptr<T>>& kept, size_t most) {
    if (kept.size() < most) return kept.emplace_back();
    return *std::min_element(kept.begin(), kept.end(),
                             [](const auto& a, const auto& b) { return a->used < b->used; });
  }

  const RasterEntry& RasterFor(const std::vector<Footprint>& obstacles, float grow, float cell,
                               const Area& area) {
    ++tick;
    for (auto& e : rasters)
      if (e->grow == grow && e->raster.cell == cell && e->raster.Covers(area) &&
          SameObstacles(e->obstacles, obstacles)) {
        e->used = tick;
        return *e;
      }
    auto e = std::make_unique<RasterEntry>();
    e->obstacles = obstacles;
    e->grow = grow;
    // Room round the area for the wider areas the plan may try, and the next plans.
    constexpr float kRoom = 52.0f;
    e->raster.Cover(cell, {area.x0 - kRoom, area.z0 - kRoom, area.x1 + kRoom, area.z1 + kRoom});
    Rasterise(e->raster, obstacles, grow);
    e->id = ++nextId;
    e->used = tick;
    ++rastersBuilt;
    std::unique_ptr<RasterEntry>& slot = Slot(rasters, kRasters);
    slot = std::move(e);
    return *slot;
  }

  // The cost to go over the search's area (`check`'s field, on raster `r`).
  CostToGo& GridFor(const RasterEntry& r, const Checker& check, float cell, const State& goal) {
    ++tick;
    const Area& area = check.field.area;
    CostToGo shape;
    shape.cell = cell;
    shape.x0 = area.x0, shape.z0 = area.z0;
    shape.nx = std::max(1, static_cast<int>(std::ceil((area.x1 - area.x0) / cell)));
    shape.nz = std::max(1, static_cast<int>(std::ceil((area.z1 - area.z0) / cell)));
    const int goalCell = shape.Index(goal.x, goal.z);
    for (auto& e : grids)
      if (e->rasterId == r.id && e->area == area && e->mask == check.mask && e->cell == cell &&
          e->goalCell == goalCell) {
        e->used = tick;
        return e->grid;
      }
    auto e = std::make_unique<CostEntry>();
    e->rasterId = r.id;
    e->area = area;
    e->mask = check.mask;
    e->cell = cell;
    e->goalCell = goalCell;
    e->grid = std::move(shape);
    e->grid.Start(check.field, check.mask, goal.x, goal.z);
    e->used = tick;
    ++gridsBuilt;
    std::unique_ptr<CostEntry>& slot = Slot(grids, kGrids);
    slot = std::move(e);
    return slot->grid;
  }
};

namespace {

PlanResult Run(PathPlanner::Cache& cache, const Pose2& start, const PlanGoal& goal,
               const std::vector<Footprint>& obstacles, const VehicleGeometry& vehicle,
               const PlanOptions& opt, const Area& area, bool allowLow) {
  PlanResult res;
  const Circles circles = CoverBody(vehicle);
  const auto& rasterEntry =
      cache.RasterFor(obstacles, circles.radius, std::max(opt.gridCell, 0.05f), area);
  const Raster& raster = rasterEntry.raster;
  Search sr;
  sr.goal = &goal;
  sr.vehicle = &vehicle;
  sr.opt = &opt;
  sr.check = {{&raster, area}, &circles, static_cast<uint8_t>(allowLow ? 2 : 3)};
  sr.half = vehicle.wheelbase * 0.5f;
  sr.rho = std::max(vehicle.turnRadius, 0.5f);
  State s0 = ToState(start);
  s0.h = Mod2Pi(s0.h);
  const State gs = ToState(goal.pose);
  if (!sr.check.Free(s0)) {
    res.why = "the start is blocked";
    return res;
  }
  const bool goalFree =
      sr.check.Free(gs) || (goal.eitherEnd && sr.check.Free({gs.x, gs.z, gs.h + kPi}));
  if (!goalFree) {
    res.why = "the goal is blocked";
    return res;
  }
  CostToGo& ctg = cache.GridFor(rasterEntry, sr.check, std::max(opt.cell, 0.1f), gs);
  sr.ctg = &ctg;
  const int goalCell = ctg.Index(gs.x, gs.z);
  const bool useGrid = goalCell >= 0 && ctg.Open(goalCell);
  auto costToGo = [&](const State& s) -> float {
    const float e = std::sqrt((s.x - gs.x) * (s.x - gs.x) + (s.z - gs.z) * (s.z - gs.z));
    if (!useGrid) return e;
    const int i = ctg.Index(s.x, s.z);
    if (i < 0 || !ctg.Open(i)) return e;  // a cell cut by the raster
    return std::max(e, ctg.Dist(i));
  };
  if (useGrid) {
    const int si = ctg.Index(s0.x, s0.z);
    if (si >= 0 && ctg.Open(si) && !std::isfinite(ctg.Dist(si))) {
      res.why = "no way round the obstacles to the goal";
      return res;
    }
  }

  const int bins = std::max(8, opt.headingBins);
  const float binSize = kTwoPi / static_cast<float>(bins);
  const float perCell = 1.0f / ctg.cell, perBin = 1.0f / binSize;
  // Every state's heading is kept in 0..2 pi.
  auto key = [&](const State& s) -> int64_t {
    const int64_t ix = FloorToInt((s.x - area.x0) * perCell);
    const int64_t iz = FloorToInt((s.z - area.z0) * perCell);
    const int64_t ih = static_cast<int64_t>(s.h * perBin + 0.5f) % bins;
    return (iz * 100000 + ix) * 1000 + ih;
  };

  std::vector<Node> nodes;
  nodes.reserve(4096);
  nodes.push_back({s0, 0.0f, -1, 0, 0});
  struct Open {
    float f;
    int64_t seq;
    int idx;
    bool operator>(const Open& o) const { return f != o.f ? f > o.f : seq > o.seq; }
  };
  std::vector<Open> openStore;
  openStore.reserve(4096);
  std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open(std::greater<Open>{},
                                                                        std::move(openStore));
  BinTable table;
  int64_t seq = 0;
  open.push({opt.heuristicWeight * costToGo(s0), seq++, 0});
  table[key(s0)].node = 0;

  int found = -1;
  std::vector<PathPoint> tail;
  float tailLength = 0.0f;
  const float k = 1.0f / sr.rho;
  const float step = std::max(opt.step, 0.1f);
  const std::vector<Motion> motions = MakeMotions(circles, sr.half, k, step, opt.sample);
  while (!open.empty() && res.expansions < opt.maxExpansions) {
    const Open top = open.top();
    open.pop();
    const Node cur = nodes[static_cast<size_t>(top.idx)];
    {
      BinTable::Slot& slot = table[key(cur.s)];
      if (slot.closed) continue;
      slot.closed = true;
    }
    ++res.expansions;
    // At the goal?
    const float dist =
        std::sqrt((cur.s.x - gs.x) * (cur.s.x - gs.x) + (cur.s.z - gs.z) * (cur.s.z - gs.z));
    if (dist <= goal.distance && HeadingOk(cur.s.h, goal) && ArrivalOk(cur.dir, goal.arrival) &&
        cur.dir != 0) {
      found = top.idx;
      break;
    }
    // A shot at the goal from close by: every state near it, every fifth further out.
    if (dist <= opt.shotRange && (dist < 8.0f || res.expansions % 5 == 1)) {
      const State goals[2] = {gs, {gs.x, gs.z, gs.h + kPi}};
      bool hit = false;
      for (int e = 0; e < (goal.eitherEnd ? 2 : 1); ++e) {
        const State& g = goals[e];
        for (bool reverse : {false, true}) {
          if (goal.arrival == Arrival::Forward && reverse) continue;
          if (goal.arrival == Arrival::Reverse && !reverse) continue;
          if (Shot(sr, cur.s, reverse, g, &tail, &tailLength)) {
            hit = true;
            break;
          }
        }
        if (hit) break;
      }
      if (hit) {
        found = top.idx;
        break;
      }
    }
    const float sh = std::sin(cur.s.h), ch = std::cos(cur.s.h);
    for (const Motion& m : motions) {
      const int dir = m.dir, steer = m.steer;
      const State ns = MotionEnd(cur.s, sh, ch, m);
      float g = cur.g + step * (dir < 0 ? opt.reverseCost : 1.0f);
      if (steer != 0) g += opt.steerCost * step;
      if (cur.dir != 0 && steer != cur.steer) g += opt.steerChangeCost;
      if (cur.dir != 0 && dir != cur.dir) g += opt.switchCost;
      // The cheap tests first: any one turns the motion down, the sweep of the body last.
      BinTable::Slot& slot = table[key(ns)];
      if (slot.closed) continue;
      if (slot.node >= 0 && nodes[static_cast<size_t>(slot.node)].g <= g) continue;
      const float h = costToGo(ns);
      if (!std::isfinite(h)) continue;  // cut off from the goal
      if (!FreeMotion(sr.check, cur.s, sh, ch, m)) continue;
      nodes.push_back({ns, g, top.idx, dir, steer});
      slot.node = static_cast<int>(nodes.size()) - 1;
      open.push({g + opt.heuristicWeight * h, seq++, slot.node});
    }
  }
  if (found < 0) {
    res.why = open.empty() ? "no path: every reachable pose was tried"
                           : "no path within the search limit";
    return res;
  }
  // The chain from the start, re-driven densely, then the shot.
  std::vector<int> chain;
  for (int i = found; i >= 0; i = nodes[static_cast<size_t>(i)].parent) chain.push_back(i);
  std::reverse(chain.begin(), chain.end());
  res.points.push_back({s0.x, s0.z, ToDegrees(s0.h), false});
  for (size_t c = 1; c < chain.size(); ++c) {
    const Node& n = nodes[static_cast<size_t>(chain[c])];
    const Node& p = nodes[static_cast<size_t>(chain[c - 1])];
    Sample(res.points, p.s, sr.half, static_cast<float>(n.steer) * k,
           static_cast<float>(n.dir) * step, opt.sample, n.dir < 0);
    res.length += step;
  }
  res.points.insert(res.points.end(), tail.begin(), tail.end());
  res.length += tailLength;
  if (res.points.size() > 1) res.points[0].reverse = res.points[1].reverse;
  for (size_t i = 1; i < res.points.size(); ++i)
    if (res.points[i].reverse != res.points[i - 1].reverse) ++res.switches;
  res.overLow = allowLow;
  res.found = true;
  return res;
}

}  // namespace

float TurnRadiusFor(float wheelbase, float steerDegrees) {
  const float a = std::clamp(steerDegrees, 1.0f, 80.0f) * kDeg;
  return wheelbase / std::tan(a);
}

bool PoseCollides(const Pose2& pose, const std::vector<Footprint>& obstacles,
                  const VehicleGeometry& v) {
  // Separating axes of two rectangles.
  const float h = pose.heading * kDeg;
  const float fx = std::sin(h), fz = std::cos(h);
  const float cx = pose.x + v.bodyOffset * fx, cz = pose.z + v.bodyOffset * fz;
  const float hw = v.width / 2 + v.clearance, hl = v.length / 2 + v.clearance;
  for (const Footprint& o : obstacles) {
    const float oh = o.heading * kDeg;
    const float ofx = std::sin(oh), ofz = std::cos(oh);
    const float axes[4][2] = {{fz, -fx}, {fx, fz}, {ofz, -ofx}, {ofx, ofz}};
    bool separated = false;
    for (const auto& ax : axes) {
      auto extent = [&](float rx, float rz, float w, float l) {
        // right (rz, -rx)... the rectangle's right is (cos, -sin) = (fz, -fx) for forward (fx, fz)
        return w * std::abs(rz * ax[0] - rx * ax[1]) + l * std::abs(rx * ax[0] + rz * ax[1]);
      };
      const float d = std::abs((o.x - cx) * ax[0] + (o.z - cz) * ax[1]);
      if (d > extent(fx, fz, hw, hl) + extent(ofx, ofz, o.halfWidth, o.halfLength)) {
        separated = true;
        break;
      }
    }
    if (!separated) return true;
  }
  return false;
}

bool MeetsGoal(const Pose2& pose, const PlanGoal& goal) {
  if (std::hypot(pose.x - goal.pose.x, pose.z - goal.pose.z) > goal.distance) return false;
  return HeadingOk(pose.heading * kDeg, goal);
}

PlanResult PlanPath(const Pose2& start, const PlanGoal& goal,
                    const std::vector<Footprint>& obstacles, const VehicleGeometry& vehicle,
                    const PlanOptions& options) {
  return PathPlanner().Plan(start, goal, obstacles, vehicle, options);
}

PathPlanner::PathPlanner() : cache_(std::make_unique<Cache>()) {}
PathPlanner::~PathPlanner() = default;
PathPlanner::PathPlanner(PathPlanner&&) noexcept = default;
PathPlanner& PathPlanner::operator=(PathPlanner&&) noexcept = default;

int PathPlanner::rastersBuilt() const {
  return cache_ ? cache_->rastersBuilt : 0;
}
int PathPlanner::costToGoBuilt() const {
  return cache_ ? cache_->gridsBuilt : 0;
}

PlanResult PathPlanner::Plan(const Pose2& start, const PlanGoal& goal,
                             const std::vector<Footprint>& obstacles,
                             const VehicleGeometry& vehicle, const PlanOptions& options) {
  if (!cache_) cache_ = std::make_unique<Cache>();  // after a move
  Cache& cache = *cache_;
  auto areaWith = [&](float margin) {
    return Area{std::min(start.x, goal.pose.x) - margin, std::min(start.z, goal.pose.z) - margin,
                std::max(start.x, goal.pose.x) + margin, std::max(start.z, goal.pose.z) + margin};
  };
  const float m = std::max(options.margin, 5.0f);
  // The grids grow with the area: a wild start or goal (a NaN, or kilometres apart) would ask for
  // gigabytes of cells, so it is refused before anything is built.
  const float span = std::max(std::abs(start.x - goal.pose.x), std::abs(start.z - goal.pose.z));
  if (!std::isfinite(start.x) || !std::isfinite(start.z) || !std::isfinite(start.heading) ||
      !std::isfinite(goal.pose.x) || !std::isfinite(goal.pose.z) ||
      !std::isfinite(goal.pose.heading) || !std::isfinite(m) || span + 6.0f * m > kMaxPlanSpan) {
    PlanResult refused;
    refused.why = "the start and goal are not within " +
                  std::to_string(static_cast<int>(kMaxPlanSpan)) + " m of each other";
    return refused;
  }
  // The close area first; a wider one when the way round leaves it; low obstacles crossed only
  // when nothing else works.
  PlanResult r = Run(cache, start, goal, obstacles, vehicle, options, areaWith(m), false);
  if (r.found || r.why == "the start is blocked" || r.why == "the goal is blocked") {
    if (r.found) return r;
  } else {
    PlanResult wide = Run(cache, start, goal, obstacles, vehicle, options, areaWith(m * 3), false);
    if (wide.found) return wide;
    wide.expansions += r.expansions;
    r = wide;
  }
  PlanResult low = Run(cache, start, goal, obstacles, vehicle, options, areaWith(m * 3), true);
  if (low.found) return low;
  low.expansions += r.expansions;
  low.why = r.why;
  return low;
}

}  // namespace driving
