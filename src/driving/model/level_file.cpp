/*
 * Turns a JSON level file into a LevelFile and collects what is wrong with it as a list of problem
 * lines instead of stopping at the first. Load reads the world props first, then for a mode root
 * its player cars, then its level groups, because names read earlier are looked up later through
 * registries. Inside a group the objects are registered before CheckTasks resolves the names its
 * tasks use, and names held by the mode itself are resolved after its last group. The strict entry
 * points accept a file only without problems. The play entry points retry with the damaged groups
 * left as placeholders. The material and prop model tables at the end serve both the checks and
 * later lookups.
 */
#include "driving/model/level_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <set>

#include "driving/model/json_check.h"
#include "util/json_read.h"

namespace driving {

using check::Fields;
using check::Index;
using check::Quote;
using nlohmann::json;

namespace {

// World coordinates stay within this many metres of the origin.
constexpr double kWorld = 10000.0;
// Ten full turns of 360 either way. Headings are compared modulo 360 in CheckTasks, so a heading
// of 725 counts the same as 5.
constexpr double kAngle = 3600.0;
constexpr double kBig = 1000.0;  // largest size of one object, metres

// Ties a mode root to its key under "modes" and to the one scene whose file may hold it.
struct RootInfo {
  ModeRoot root;
  const char* name;
  int scene;
};
// Load looks keys up here and refuses a root whose scene differs from the file's, so ClassicMode
// in a file of scene 7 is an error. ModeRootName reads the same table, which keeps the spelling in
// messages and lookups equal.
constexpr RootInfo kRoots[] = {
    {ModeRoot::CraneMode, "CraneMode", 7},   {ModeRoot::ProPlazaMode, "ProPlazaMode", 7},
    {ModeRoot::PlazaMode, "PlazaMode", 7},   {ModeRoot::TestDriveMode, "TestDriveMode", 7},
    {ModeRoot::BossMode, "BossMode", 7},     {ModeRoot::ClassicMode, "ClassicMode", 8},
    {ModeRoot::TrickyMode, "TrickyMode", 9},
};

// What a registered name stands for. Resolve compares it with the kinds a reference accepts, so a
// task cannot use a bay's name where a start point is due.
enum class Kind {
  WorldProp,
  Prop,
  Vehicle,
  PlayerCar,
  StartPoint,
  Chain,
  Bay,
  Machine,
  VendingObject,
  Segment,
  DistObject,
  FixedCam,
  TrafficCar
};

// The labels carry their article because they are pasted into the middle of sentences such as "X
// is a bay, not a start point".
const char* KindLabel(Kind k) {
  switch (k) {
    case Kind::WorldProp:
      return "a world prop";
    case Kind::Prop:
      return "a prop";
    case Kind::Vehicle:
      return "a vehicle";
    case Kind::PlayerCar:
      return "a vehicle of AllVehicle";
    case Kind::StartPoint:
      return "a start point";
    case Kind::Chain:
      return "a check point chain";
    case Kind::Bay:
      return "a bay";
    case Kind::Machine:
      return "a crane machine";
    case Kind::VendingObject:
      return "a machine's vendingObject";
    case Kind::Segment:
      return "a machine's segment";
    case Kind::DistObject:
      return "a machine's distObject";
    case Kind::FixedCam:
      return "a machine's fixedCam";
    case Kind::TrafficCar:
      return "a traffic car";
  }
  // Reached only by a value without a case above. A new Kind needs its own label, or its messages
  // will just say "an object".
  return "an object";
}

// One registry entry. It holds a position and no pointer, so it does not depend on where the
// object itself is stored while the lists still grow.
struct Named {
  Kind kind;
  // For a PlayerCar this is the car's number in the catalogue, since Load registers those cars
  // under it.
  int index;  // in its list (the machine for machine parts)
};
using Registry = std::map<std::string, Named, std::less<>>;

// The reward cars of a lending mode root: exactly six catalogue cars, or no key at all.
void ReadSelectedCar(const check::Fields& f, const CarCatalog& cars, ModeLevels* m) {
  // The key is optional, and without it the list in the mode stays as it was.
  if (!f.Has("Selected_Car")) return;
  // Needs m->root, so Load sets the root before it calls this.
  const bool lends = m->root == ModeRoot::PlazaMode || m->root == ModeRoot::ProPlazaMode ||
                     m->root == ModeRoot::ClassicMode || m->root == ModeRoot::TrickyMode;
  if (!lends) {
    f.Fail("Selected_Car",
           "only the PlazaMode, ProPlazaMode, ClassicMode and TrickyMode roots lend reward cars");
    return;
  }
  const nlohmann::json& sc = f.Array("Selected_Car");
  if (!f.Get("Selected_Car")->is_array()) return;  // reported by Array
  // The position in the list gives a car its role, so a shorter or longer list is refused as a
  // whole and its entries are not looked at.
  if (sc.size() != 6) {
    f.Fail("Selected_Car", "lists " + std::to_string(sc.size()) +
                               " cars; it takes six (reward cars 1 and 2, their showcase models, "
                               "the after-consent car, the home-offer car)");
    return;
  }
  std::vector<int> out;
  for (std::size_t i = 0; i < sc.size(); ++i) {
    const std::string at = check::Index(f.PathOf("Selected_Car"), i);
    double v = 0;
    if (!check::ReadNumber(sc[i], at, f.problems(), 0, 1 << 20, &v)) continue;
    const int car = static_cast<int>(v);
    // The cast drops a fraction, so 3.5 would pass as car 3 if only the catalogue were asked.
    // Comparing with floor catches it.
    if (std::floor(v) != v || !cars.Has(car)) {
      f.problems().Add(at, "car " + util::Clip(sc[i].dump(), 24) + " is not in the car catalogue");
      continue;
    }
    out.push_back(car);
  }
  // Stored only when all six entries passed. With one bad entry, out holds five cars and the roles
  // after the gap would shift, so the mode keeps its list unset.
  if (out.size() == sc.size()) m->Selected_Car = std::move(out);
}

// Adds `name` to `reg` (and refuses a name the world or the group already has).
void Register(Registry& reg, const Registry* world, const std::string& name, Named what,
              const Fields& f, std::string_view key) {
  // Unnamed objects stay out of the registry, so two props without a name do not clash.
  if (name.empty()) return;
  // Null while the world's own props are being registered, since they are then the ones filling
  // that registry.
  if (world) {
    auto w = world->find(name);
    if (w != world->end()) {
      f.Fail(key, Quote(name) + " already names " + KindLabel(w->second.kind) + " of the world");
      return;
    }
  }
  // emplace leaves an existing entry alone, so the first owner keeps the name. `it` then points at
  // that owner: a bay called A after a start point A gives "already names a start point", and
  // lookups of A still find the start point.
  auto [it, fresh] = reg.emplace(name, what);
  if (!fresh) f.Fail(key, Quote(name) + " already names " + KindLabel(it->second.kind));
}

// The registries a name may be looked up in. A null member is skipped, which is how tasks and
// mode-level fields get different reach from the same search.
struct Scope {
  const Registry* group = nullptr;  // null at mode level
  const Registry* world = nullptr;
  const Registry* cars = nullptr;              // the mode's player cars
  const std::vector<Registry>* all = nullptr;  // every group of the mode (mode-level names)

  // The level's own registry comes before the player cars. A level vehicle may share a player
  // car's name, and this order makes the name mean the placed vehicle. The result points into a
  // registry and lives only as long as that registry does.
  const Named* Find(std::string_view name) const {
    for (const Registry* r : {group, world, cars}) {
      if (!r) continue;
      auto it = r->find(name);
      if (it != r->end()) return &it->second;
    }
    // Names are unique inside one group but may repeat between groups. The groups are searched in
    // file order, so the lowest level that has the name answers.
    if (all)
      for (const Registry& r : *all) {
        auto it = r.find(name);
        if (it != r.end()) return &it->second;
      }
    return nullptr;
  }
};

// Checks that `name` at `path` names an object of one of the `want` kinds (any kind when
// empty). Returns what it names, or null.
const Named* Resolve(const Scope& s, const std::string& name, const std::string& path,
                     check::Problems& p, std::initializer_list<Kind> want) {
  // An empty name means the reference was left out, which is no problem here. Whether it was
  // required is decided by `need` in CheckTasks.
  if (name.empty()) return nullptr;
  const Named* n = s.Find(name);
  if (!n) {
    p.Add(path, "no object named " + Quote(name));
    return nullptr;
  }
  // An empty kind list accepts whatever the name stands for, as smartCrane and the mode-level
  // names do.
  if (want.size() == 0) return n;
  for (Kind k : want)
    if (k == n->kind) return n;
  // Joins the accepted kinds into one phrase. Two kinds give "a or b", three would give "a, b or
  // c", because " or " goes before the last one only.
  std::string wanted;
  std::size_t i = 0;
  for (Kind k : want) {
    wanted += i == 0 ? "" : (i + 1 == want.size() ? " or " : ", ");
    wanted += KindLabel(k);
    ++i;
  }
  p.Add(path, Quote(name) + " is " + KindLabel(n->kind) + ", not " + wanted);
  return nullptr;
}

float Length(Vec3 v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec3 Sub(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

std::string Metres(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  return buf;
}

// Companion to size ranges that begin at 0: the range lets a zero side through, and this test
// refuses it.
bool Positive(Vec3 v) {
  return v.x > 0 && v.y > 0 && v.z > 0;
}

// Reads one prop of the world or of a level. Problems are recorded and reading goes on, so one run
// reports several faults of the same prop, and the result is returned even when some of its fields
// were bad.
Prop ReadProp(const Fields& f, bool inGroup) {
  Prop o;
  f.Known({"name", "shape", "size", "position", "rotation", "color", "material", "collider", "tag",
           "model", "vertices", "indices"});
  o.name = f.Name("name", false);
  // The result of Choice is cast straight to the enum, so the words must stay in the order of
  // Shape's enumerators. The same holds for the other casts of Choice in this code.
  o.shape =
      static_cast<Shape>(f.Choice("shape", {"box", "cylinder", "plane", "ramp", "mesh"}, 0, true));
  o.position = f.Vector("position", {}, -kWorld, kWorld, true);
  o.rotation = f.Vector("rotation", {}, -kAngle, kAngle, false);
  o.collider =
      static_cast<ColliderKind>(f.Choice("collider", {"box", "mesh", "none", "trigger"}, 0, false));
  o.material = f.Text("material", "");
  if (!o.material.empty()) {
    bool known = false;
    std::string list;
    // The loop does not stop at a match because it also builds the list of valid names for the
    // message.
    for (const Material& m : Materials()) {
      known = known || o.material == m.name;
      list += (list.empty() ? "" : ", ") + std::string(m.name);
    }
    if (!known) f.Fail("material", Quote(o.material) + " is not a material (" + list + ")");
  }
  // A prop needs a colour only when it has no material. One given beside a material is still read
  // and checked, but PropColor prefers the material's colour.
  if (f.Has("color") || o.material.empty()) o.color = f.Colour("color", {}, o.material.empty());
  o.tag = f.Text("tag", "");
  if (!o.tag.empty()) {
    // The only rule that depends on inGroup: tags mark obstacles of one level, so a world prop
    // with a tag is refused whatever the tag says.
    if (!inGroup)
      f.Fail("tag", "world props carry no tag; put tagged obstacles in a level's objects");
    else if (o.tag != "TrafficCar" && o.tag != "human" && o.tag != "safePoint")
      f.Fail("tag", Quote(o.tag) + " is not an obstacle tag (TrafficCar, human, safePoint)");
  }
  o.model = f.Text("model", "");
  if (!o.model.empty()) {
    // An unknown model is reported first, and the plane rule is tested only for a model that
    // exists, so a prop gets one of the two messages at most.
    if (!FindPropModel(o.model)) {
      std::string list;
      for (const PropModel& m : PropModels())
        list += (list.empty() ? "" : ", ") + std::string(m.name);
      f.Fail("model", Quote(o.model) + " is not a prop model (" + list + ")");
    } else if (o.shape == Shape::Plane) {
      f.Fail("model", "a plane is ground and wears no model");
    }
  }
  // A mesh describes its own extent by vertices and triangles, while the other shapes take a size.
  // Each branch refuses the keys of the other, so a key that would have no effect is reported.
  if (o.shape == Shape::Mesh) {
    if (f.Has("size")) f.Fail("size", "a mesh takes vertices and indices, not a size");
    // Bounds of a vertex are those of a single object, kBig to either side, not those of the
    // world.
    const json& vs = f.Array("vertices", true);
    for (std::size_t i = 0; i < vs.size(); ++i) {
      Vec3 v;
      if (check::ReadVector(vs[i], Index(f.PathOf("vertices"), i), f.problems(), -kBig, kBig, &v))
        o.vertices.push_back(v);
    }
    if (f.Has("vertices") && vs.size() < 3) f.Fail("vertices", "a mesh needs at least 3 vertices");
    const json& is = f.Array("indices", true);
    // An index is checked against the number of vertices written in the file, not the number
    // accepted. With 4 vertices the range is 0..3, and one bad vertex does not also make the
    // indices that follow look wrong.
    for (std::size_t i = 0; i < is.size(); ++i) {
      double v = 0;
      const std::string at = Index(f.PathOf("indices"), i);
      if (!check::ReadNumber(is[i], at, f.problems(), 0,
                             vs.empty() ? 0.0 : static_cast<double>(vs.size() - 1), &v))
        continue;
      if (std::floor(v) != v)
        f.problems().Add(at, "must be a whole number (a vertex index)");
      else
        o.indices.push_back(static_cast<int>(v));
    }
    // Three indices make a triangle, so 6 pass as two triangles and 7 are refused because one is
    // left over.
    if (f.Has("indices") && (is.empty() || is.size() % 3 != 0))
      f.Fail("indices", "must hold whole triangles (a multiple of 3 indices, at least 3)");
  } else {
    if (f.Has("vertices")) f.Fail("vertices", "only a mesh has vertices");
    if (f.Has("indices")) f.Fail("indices", "only a mesh has indices");
    o.size = f.Vector("size", {1, 1, 1}, 0, kBig, true);
    const bool flatOk = o.shape == Shape::Plane;
    // The range already allows 0, so zero sides are caught here. A plane has no thickness: 10, 0,
    // 10 is fine for it but not for a box.
    if (f.Has("size") && (o.size.x <= 0 || o.size.z <= 0 || (!flatOk && o.size.y <= 0)))
      f.Fail("size", flatOk ? "a plane needs x and z above 0" : "every side must be above 0");
  }
  // Boxes, cylinders and planes are turned down for a mesh collider, and only the ramp among the
  // sized shapes may have one.
  if (o.collider == ColliderKind::Mesh && o.shape != Shape::Mesh && o.shape != Shape::Ramp)
    f.Fail("collider", "a mesh collider needs a mesh or ramp shape");
  return o;
}

// One level group with its record.
struct GroupReader {
  // The reader holds references only, so it must not outlive the locals of Load that it is built
  // from.
  check::Problems& p;
  const CarCatalog& cars;
  const Registry& world;
  // Must be filled before Read runs, because Read asks it whether a vehicle's name is that of a
  // player car.
  const Registry& carNames;
  // Still being filled while the levels are read. Only root and useCheckpoints are used here, and
  // Load sets both before the first level.
  const ModeLevels& mode;

  // Fills g and enters the group's named objects into reg. The names inside tasks stay plain
  // strings at this stage, so a task may refer to an object wherever it stands in the group, and
  // CheckTasks looks them up once reg is complete.
  void Read(const Fields& f, LevelGroup* g, Registry* reg) {
    f.Known({"name", "timer", "totalTask", "tasks", "vehicles", "startPoints", "checkPoints",
             "bays", "machines", "objects", "traffic", "timeOfDay"});
    // The level's own name is not registered, so it may equal the name of an object in it.
    g->name = f.Name("name", false);
    g->details.timer = f.Float("timer", 60, 1, 36000, true);
    g->timeOfDay =
        static_cast<TimeOfDay>(f.Choice("timeOfDay", {"day", "dusk", "night"}, 0, false));

    const json& vs = f.Array("vehicles");
    for (std::size_t i = 0; i < vs.size(); ++i) {
      Fields v(vs[i], Index(f.PathOf("vehicles"), i), p, "a vehicle");
      if (!v.ok()) continue;
      v.Known({"name", "car", "position", "heading"});
      PlacedVehicle pv;
      pv.car = v.Int("car", 0, 0, 1 << 20, true);
      // A missing car is left to the Int call, which was told the key is required. This test
      // speaks up only about a number that was given.
      if (v.Has("car") && !cars.Has(pv.car))
        v.Fail("car", "car " + std::to_string(pv.car) + " is not in the car catalogue (0.." +
                          std::to_string(static_cast<int>(cars.cars.size()) - 1) + ")");
      pv.name = v.Name("name", false);
      // An unnamed vehicle takes its car's catalogue name. Two unnamed vehicles of the same car
      // then clash in Register, unless that car is listed in AllVehicle, where the name is shared
      // on purpose and the first entry simply stays.
      if (pv.name.empty() && cars.Has(pv.car)) pv.name = cars.cars[pv.car].name;
      pv.position = v.Vector("position", {}, -kWorld, kWorld, true);
      pv.heading = v.Float("heading", 0, -kAngle, kAngle);
      // A level's vehicle may take a player car's name: it is that car's object.
      if (!pv.name.empty() && !carNames.count(pv.name))
        Register(*reg, &world, pv.name, {Kind::Vehicle, static_cast<int>(i)}, v, "name");
      else if (!pv.name.empty())
        reg->emplace(pv.name, Named{Kind::Vehicle, static_cast<int>(i)});
      g->vehicles.push_back(std::move(pv));
    }

    const json& ss = f.Array("startPoints");
    for (std::size_t i = 0; i < ss.size(); ++i) {
      Fields s(ss[i], Index(f.PathOf("startPoints"), i), p, "a start point");
      if (!s.ok()) continue;
      s.Known({"name", "position", "heading"});
      StartPoint sp;
      sp.name = s.Name("name", true);
      sp.position = s.Vector("position", {}, -kWorld, kWorld, true);
      sp.heading = s.Float("heading", 0, -kAngle, kAngle);
      Register(*reg, &world, sp.name, {Kind::StartPoint, static_cast<int>(i)}, s, "name");
      g->startPoints.push_back(std::move(sp));
    }

    const json& cs = f.Array("checkPoints");
    for (std::size_t i = 0; i < cs.size(); ++i) {
      Fields c(cs[i], Index(f.PathOf("checkPoints"), i), p, "a check point chain");
      if (!c.ok()) continue;
      c.Known({"name", "points"});
      CheckPointChain chain;
      chain.name = c.Name("name", true);
      Register(*reg, &world, chain.name, {Kind::Chain, static_cast<int>(i)}, c, "name");
      const json& pts = c.Array("points", true);
      for (std::size_t k = 0; k < pts.size(); ++k) {
        Fields q(pts[k], Index(c.PathOf("points"), k), p, "a check point");
        if (!q.ok()) continue;
        q.Known({"position", "heading", "size"});
        CheckPoint cp;
        cp.position = q.Vector("position", {}, -kWorld, kWorld, true);
        cp.heading = q.Float("heading", 0, -kAngle, kAngle);
        // The default comes from the CheckPoint just constructed, so a size left out keeps the one
        // the type starts with.
        cp.size = q.Vector("size", cp.size, 0, kBig, false);
        if (!Positive(cp.size)) q.Fail("size", "every side must be above 0");
        chain.points.push_back(cp);
      }
      g->checkPoints.push_back(std::move(chain));
    }

    const json& bs = f.Array("bays");
    for (std::size_t i = 0; i < bs.size(); ++i) {
      Fields b(bs[i], Index(f.PathOf("bays"), i), p, "a bay");
      if (!b.ok()) continue;
      b.Known({"name", "kind", "position", "heading", "size", "minDist", "checkRotation"});
      Bay bay;
      bay.name = b.Name("name", true);
      bay.kind = static_cast<BayKind>(
          b.Choice("kind", {"forward", "reverse", "pickUp", "segment"}, 0, true));
      // Position and heading are also what CheckTasks compares with a task's start point, and the
      // size is compared with the vehicle's body.
      bay.position = b.Vector("position", {}, -kWorld, kWorld, true);
      bay.heading = b.Float("heading", 0, -kAngle, kAngle);
      bay.size = b.Vector("size", bay.size, 0, kBig, false);
      if (!Positive(bay.size)) b.Fail("size", "every side must be above 0");
      bay.minDist = b.Float("minDist", 1.3f, 0.01, 100);
      bay.checkRotation = b.Bool("checkRotation", true);
      // The key itself is refused on the other kinds, even when its value is true, since for them
      // the heading test is not a choice.
      if (b.Has("checkRotation") && bay.kind != BayKind::Forward)
        b.Fail("checkRotation", "only a forward bay may skip the heading test");
      Register(*reg, &world, bay.name, {Kind::Bay, static_cast<int>(i)}, b, "name");
      g->bays.push_back(std::move(bay));
    }

    const json& ms = f.Array("machines");
    for (std::size_t i = 0; i < ms.size(); ++i) {
      Fields m(ms[i], Index(f.PathOf("machines"), i), p, "a crane machine");
      if (!m.ok()) continue;
      ReadMachine(m, static_cast<int>(i), g, reg);
    }

    const json& os = f.Array("objects");
    for (std::size_t i = 0; i < os.size(); ++i) {
      Fields o(os[i], Index(f.PathOf("objects"), i), p, "a prop");
      if (!o.ok()) continue;
      // The true argument allows the obstacle tags, the one difference from a prop of the world.
      Prop prop = ReadProp(o, true);
      Register(*reg, &world, prop.name, {Kind::Prop, static_cast<int>(i)}, o, "name");
      g->objects.push_back(std::move(prop));
    }

    const json& tr = f.Array("traffic");
    for (std::size_t i = 0; i < tr.size(); ++i) {
      Fields t(tr[i], Index(f.PathOf("traffic"), i), p, "a traffic car");
      if (!t.ok()) continue;
      g->traffic.push_back(ReadTraffic(t, static_cast<int>(i), reg));
    }

    const json& ts = f.Array("tasks", true);
    for (std::size_t i = 0; i < ts.size(); ++i) {
      Fields t(ts[i], Index(f.PathOf("tasks"), i), p, "a task");
      // A broken entry still takes its place as a default task. That keeps task numbers equal to
      // those in the file, and CheckTasks prints these numbers in its messages.
      GMTask task;
      if (t.ok()) task = ReadTask(t);
      g->details.tasks.push_back(std::move(task));
    }
    g->details.totalTask = f.Int("totalTask", 0, 0, 1 << 20, true);
    // The level may list more tasks than it plays: a totalTask of 3 with 5 tasks is accepted,
    // while 6 with 5 is refused. The count compared is that of the file's list.
    if (g->details.totalTask > static_cast<int>(ts.size()))
      f.Fail("totalTask", std::to_string(g->details.totalTask) + " is more than the " +
                              std::to_string(ts.size()) + " tasks of the level");
  }

  TrafficCar ReadTraffic(const Fields& t, int i, Registry* reg) {
    t.Known({"name", "car", "path", "speed", "tyreSpeed", "zone"});
    TrafficCar c;
    c.name = t.Name("name", true);
    Register(*reg, &world, c.name, {Kind::TrafficCar, i}, t, "name");
    c.car = t.Int("car", 15, 0, 1 << 20, false);
    // There is no test for the key here, because a traffic car may leave out its car. The default
    // 15 is then checked against the catalogue like a written number.
    if (!cars.Has(c.car))
      t.Fail("car", "car " + std::to_string(c.car) + " is not in the car catalogue (0.." +
                        std::to_string(static_cast<int>(cars.cars.size()) - 1) + ")");
    c.speed = t.Float("speed", 5, 0.1, 60);
    c.tyreSpeed = t.Float("tyreSpeed", 720, 0, 36000);
    const json& pts = t.Array("path", true);
    for (std::size_t k = 0; k < pts.size(); ++k) {
      Vec3 v;
      const std::string at = Index(t.PathOf("path"), k);
      if (!check::ReadVector(pts[k], at, p, -kWorld, kWorld, &v)) continue;
      // The distance is taken to the last point kept, not the last one read. For points at x = 0,
      // 0.3 and 0.6 the second is refused, and the third is measured from 0 and kept. A gap of
      // exactly 0.5 is refused too.
      if (!c.path.empty() && Length(Sub(v, c.path.back())) <= 0.5f) {
        p.Add(at, "is within 0.5 m of the point before; a path's points must be apart");
        continue;
      }
      c.path.push_back(v);
    }
    // Counts the points written in the file. Two points that lie too close therefore bring the
    // message above and not this one as well.
    if (t.Has("path") && pts.is_array() && pts.size() < 2)
      t.Fail("path", "needs at least 2 points (the car's start and its end)");
    // The zone has no usable default place, so leaving it out is an error, while its size may be
    // left out.
    if (const json* z = t.Get("zone")) {
      Fields zf(*z, t.PathOf("zone"), p, "a traffic zone");
      if (zf.ok()) {
        zf.Known({"position", "heading", "size"});
        c.zone.position = zf.Vector("position", {}, -kWorld, kWorld, true);
        c.zone.heading = zf.Float("heading", 0, -kAngle, kAngle);
        c.zone.size = zf.Vector("size", c.zone.size, 0, kBig, false);
        if (!Positive(c.zone.size)) zf.Fail("size", "every side must be above 0");
      }
    } else {
      t.Fail("zone", "is missing (where the player's vehicle starts the car)");
    }
    return c;
  }

  // Reads a machine with its parts and its motion, then tests by geometry whether the segment can
  // do its job. The parts are registered under the machine's number i, which lets CheckTasks tell
  // whether two names belong to the same machine.
  void ReadMachine(const Fields& m, int i, LevelGroup* g, Registry* reg) {
    m.Known({"name", "position", "heading", "size", "color", "vendingObject", "segment",
             "distObject", "fixedCam", "motion"});
    CraneMachine c;
    c.name = m.Name("name", true);
    c.position = m.Vector("position", {}, -kWorld, kWorld, true);
    c.heading = m.Float("heading", 0, -kAngle, kAngle);
    c.size = m.Vector("size", c.size, 0, kBig, false);
    if (!Positive(c.size)) m.Fail("size", "every side must be above 0");
    if (m.Has("color")) c.color = m.Colour("color", c.color, false);
    c.vendingObject = m.Name("vendingObject", true);
    Register(*reg, &world, c.name, {Kind::Machine, i}, m, "name");
    // The vending object has no place of its own in the file. It is a second name for the machine,
    // with its own kind so that tasks can ask for it.
    Register(*reg, &world, c.vendingObject, {Kind::VendingObject, i}, m, "vendingObject");
    // Shared by the three parts. `look` chooses between a camera, which has a point to look at,
    // and a body, which has a size. After a missing key it returns a part with an empty name, and
    // the reach test below is then skipped.
    auto part = [&](std::string_view key, Kind kind, bool look) {
      MachinePart out;
      const json* j = m.Get(key);
      if (!j) {
        m.Fail(key, "is missing");
        return out;
      }
      Fields f(*j, m.PathOf(key), p, "a machine part");
      if (!f.ok()) return out;
      if (look)
        f.Known({"name", "position", "lookAt"});
      else
        f.Known({"name", "position", "size"});
      out.name = f.Name("name", true);
      out.position = f.Vector("position", {}, -kWorld, kWorld, true);
      if (look) {
        // Without a lookAt the camera faces the machine, so the machine's position has to be read
        // before the parts.
        out.lookAt = f.Vector("lookAt", c.position, -kWorld, kWorld, false);
      } else {
        out.size = f.Vector("size", out.size, 0, kBig, false);
        if (!Positive(out.size)) f.Fail("size", "every side must be above 0");
      }
      Register(*reg, &world, out.name, {kind, i}, f, "name");
      return out;
    };
    c.segment = part("segment", Kind::Segment, false);
    c.distObject = part("distObject", Kind::DistObject, false);
    c.fixedCam = part("fixedCam", Kind::FixedCam, true);
    if (const json* j = m.Get("motion")) {
      Fields f(*j, m.PathOf("motion"), p, "a segment motion");
      if (f.ok()) {
        f.Known({"axis", "min", "max", "speed"});
        // Any length is accepted in the file because only the direction counts.
        Vec3 axis = f.Vector("axis", c.motion.axis, -1e3, 1e3, true);
        float len = Length(axis);
        // The division below needs a length above zero. With an axis of zero the motion keeps its
        // default direction and the error is recorded.
        if (len < 1e-6f) {
          f.Fail("axis", "must not be zero");
        } else {
          // Scaled to length 1, so 0, 0, 2 becomes 0, 0, 1. Only then are min and max distances in
          // metres along the axis, and only then does the dot product below give such a distance.
          c.motion.axis = {axis.x / len, axis.y / len, axis.z / len};
        }
        c.motion.min = f.Float("min", 0, -kBig, kBig, true);
        c.motion.max = f.Float("max", 1, -kBig, kBig, true);
        c.motion.speed = f.Float("speed", 1, 0.01, 100, true);
        // The segment rests at 0, so -2..4 is accepted and 1..3 is not. Once 0 lies in the range,
        // the next test can fail only when both ends are 0, which would leave nothing to move.
        if (c.motion.min > 0 || c.motion.max < 0)
          f.Fail("", "min..max must hold 0 (the segment starts at its rest position)");
        else if (c.motion.max <= c.motion.min)
          f.Fail("max", "must be above min");
        else if (!c.segment.name.empty() && !c.distObject.name.empty()) {
          // The task ends when the segment comes within 0.5 m of distObject.
          Vec3 a = c.segment.position;
          Vec3 d = c.motion.axis;
          Vec3 rel = Sub(c.distObject.position, a);
          // How far along the axis the point nearest to distObject lies, counted from the
          // segment's rest position. It may still be outside the travel.
          float t = rel.x * d.x + rel.y * d.y + rel.z * d.z;
          // Clamped to the travel. With the segment at the origin, axis x, travel -1..2 and
          // distObject at 3, 0.3, 0, the value 3 becomes 2.
          t = std::fmax(c.motion.min, std::fmin(c.motion.max, t));
          Vec3 closest{a.x + d.x * t, a.y + d.y * t, a.z + d.z * t};
          // In that example the closest point is 2, 0, 0 and the gap is about 1.04 m, so the
          // machine is refused. With a travel up to 4 the gap would be 0.3 m and the reach is
          // enough.
          float gap = Length(Sub(c.distObject.position, closest));
          // Two opposite faults are tested: never getting within 0.5 m, and already being that
          // near at rest. The second uses the full offset `rel` and not the gap, since it concerns
          // the start of the motion.
          if (gap > 0.5f)
            m.Fail("distObject", "is " + std::to_string(gap).substr(0, 5) +
                                     " m from the segment's path at its closest; the segment "
                                     "must come within 0.5 m of it");
          else if (Length(rel) <= 0.5f)
            m.Fail("distObject",
                   "is within 0.5 m of the segment at rest: the task would end "
                   "at once");
        }
      }
    } else {
      m.Fail("motion", "is missing");
    }
    g->machines.push_back(std::move(c));
  }

  // Checks the form of a task only. Whether its names exist, fit together or are required is left
  // to CheckTasks, which runs when the group's registry is complete.
  GMTask ReadTask(const Fields& t) {
    t.Known({"isVendingObject", "vendingObject", "segment", "fixedCam", "isAttach", "isActive",
             "smartCrane", "vehicleType", "isVehicle", "vehicle", "vehiclePos",
             "checkPointContainer", "isParking", "ParkingObject", "objective", "ReSpawnPos"});
    GMTask k;
    k.isVendingObject = t.Bool("isVendingObject", false);
    k.vendingObject = t.Name("vendingObject", false);
    k.segment = t.Name("segment", false);
    k.fixedCam = t.Name("fixedCam", false);
    k.isAttach = t.Bool("isAttach", false);
    k.isActive = t.Bool("isActive", false);
    k.smartCrane = t.Name("smartCrane", false);
    // Accepts a word or a number, so "truck" and 1 give the same type. A missing key takes the
    // number path and becomes 0.
    if (const json* v = t.Get("vehicleType"); v && v->is_string())
      k.vehicleType = static_cast<VehicleType>(
          t.Choice("vehicleType", {"cars", "truck", "parkingTruck"}, 0, false));
    else
      k.vehicleType = static_cast<VehicleType>(t.Int("vehicleType", 0, 0, 2));
    k.isVehicle = t.Bool("isVehicle", false);
    k.vehicle = t.Name("vehicle", false);
    k.vehiclePos = t.Name("vehiclePos", false);
    k.checkPointContainer = t.Name("checkPointContainer", false);
    k.isParking = t.Bool("isParking", false);
    k.ParkingObject = t.Name("ParkingObject", false);
    k.objective = t.Text("objective", "");
    // The limit counts bytes, so text with accented or non-Latin letters in UTF-8 reaches it with
    // fewer than 500 characters.
    if (k.objective.size() > 500) t.Fail("objective", "is longer than 500 bytes");
    k.ReSpawnPos = t.Name("ReSpawnPos", false);
    // Refused by presence of the key. CheckTasks covers the other side and demands the respawn
    // point for driven boss tasks.
    if (t.Has("ReSpawnPos") && mode.root != ModeRoot::BossMode)
      t.Fail("ReSpawnPos", "only a boss level's task (BossMode) has a respawn point");
    return k;
  }

  // References of the tasks, once every name of the group is known. `playable`: the tasks
  // that can become the current task.
  void CheckTasks(const std::string& path, const LevelGroup& g, const Registry& reg,
                  std::size_t playable) {
    // The last member is null, so a task reaches its own level, the world and the player cars but
    // no object of another level.
    Scope s{&reg, &world, &carNames, nullptr};
    for (std::size_t i = 0; i < g.details.tasks.size(); ++i) {
      const GMTask& t = g.details.tasks[i];
      const std::string at = Index(path + ".tasks", i);
      auto key = [&](const char* k) { return at + "." + k; };
      // Applies to playable tasks only. A task beyond them may lack names, yet a name it does give
      // must still resolve, because the Resolve calls below run for all tasks.
      auto need = [&](const std::string& v, const char* k, const char* why) {
        if (i < playable && v.empty()) p.Add(key(k), std::string("is missing: ") + why);
      };
      // The results are null for an empty or wrong name. The tests that combine two objects check
      // for null first, so one wrong name does not bring follow-up messages.
      const Named* vend =
          Resolve(s, t.vendingObject, key("vendingObject"), p, {Kind::VendingObject});
      const Named* seg = Resolve(s, t.segment, key("segment"), p, {Kind::Segment});
      const Named* cam = Resolve(s, t.fixedCam, key("fixedCam"), p, {Kind::FixedCam});
      Resolve(s, t.smartCrane, key("smartCrane"), p, {});
      const Named* car = Resolve(s, t.vehicle, key("vehicle"), p, {Kind::Vehicle, Kind::PlayerCar});
      const Named* start = Resolve(s, t.vehiclePos, key("vehiclePos"), p, {Kind::StartPoint});
      Resolve(s, t.ReSpawnPos, key("ReSpawnPos"), p, {Kind::StartPoint});
      Resolve(s, t.checkPointContainer, key("checkPointContainer"), p, {Kind::Chain});
      const Named* bay = Resolve(s, t.ParkingObject, key("ParkingObject"), p, {Kind::Bay});
      if (t.isVendingObject) {
        need(t.vendingObject, "vendingObject", "a crane-slider task drives that machine");
        need(t.segment, "segment", "a crane-slider task measures the reach from it");
        need(t.fixedCam, "fixedCam", "a crane-slider task places the fixed camera there");
        // Both names can be valid on their own and still not work together, such as the
        // vendingObject of machine 0 with the segment of machine 1. The stored machine numbers
        // reveal it.
        if (vend && seg && vend->index != seg->index)
          p.Add(key("segment"),
                Quote(t.segment) + " belongs to another machine than " + Quote(t.vendingObject));
        if (vend && cam && vend->index != cam->index)
          p.Add(key("fixedCam"),
                Quote(t.fixedCam) + " belongs to another machine than " + Quote(t.vendingObject));
        // Only an attached vehicle makes the vehicle name necessary in a crane-slider task, and
        // attaching outside such a task is an error.
        if (t.isAttach) need(t.vehicle, "vehicle", "an attached vehicle rides on the segment");
      } else if (t.isAttach) {
        p.Add(key("isAttach"), "only a crane-slider task (isVendingObject) attaches a vehicle");
      }
      if (t.isVehicle) {
        need(t.vehicle, "vehicle", "a driven task needs its vehicle");
        need(t.vehiclePos, "vehiclePos", "a driven task needs its start point");
        if (mode.root == ModeRoot::BossMode)
          need(t.ReSpawnPos, "ReSpawnPos", "the respawn button of a boss level puts it there");
        if (mode.useCheckpoints)
          need(t.checkPointContainer, "checkPointContainer",
               "the mode uses check points (useCheckpoints)");
      }
      // Independent of isVehicle and isParking: without check points even a task that does not end
      // in a bay has to name one.
      if (!mode.useCheckpoints)
        need(t.ParkingObject, "ParkingObject",
             "every task shows its bay when the mode uses no check points");
      if (t.isParking) need(t.ParkingObject, "ParkingObject", "a parking task ends in its bay");
      if (bay && car && t.isVehicle) {
        // The authored vehicle must fit the bay it parks in (the player's car, which may
        // replace it, is never bigger than a player car).
        const Bay& b = g.bays[static_cast<std::size_t>(bay->index)];
        // Both kinds end in a catalogue number. A PlayerCar entry already holds it, while a placed
        // vehicle names its car in its own record.
        const int index = car->kind == Kind::Vehicle
                              ? g.vehicles[static_cast<std::size_t>(car->index)].car
                              : car->index;
        if (cars.Has(index)) {
          const CarEntry& c = cars.cars[static_cast<std::size_t>(index)];
          const Vec3 body = c.handling.bodySize;
          // Width is compared with width and length with length, without turning the body, and the
          // height is ignored. A bay of 2.4 x 4.0 m is refused for a body of 1.9 x 4.5 m because
          // of its length.
          if (b.size.x < body.x || b.size.z < body.z)
            p.Add(key("ParkingObject"), Quote(b.name) + " (" + Metres(b.size.x) + " x " +
                                            Metres(b.size.z) + " m) is smaller than the body of " +
                                            Quote(c.name) + " (" + Metres(body.x) + " x " +
                                            Metres(body.z) + " m)");
        }
      }
      if (bay && start && t.isVehicle) {
        // A forward bay accepts the first step it finds the vehicle inside and aligned.
        const Bay& b = g.bays[static_cast<std::size_t>(bay->index)];
        const StartPoint& sp = g.startPoints[static_cast<std::size_t>(start->index)];
        // The remainder brings the difference into -180..180, so the shorter turn is measured.
        // Headings 355 and 2 differ by 353 when subtracted, but give 7 here and count as aligned.
        const float turn = std::fabs(std::remainder(sp.heading - b.heading, 360.0f));
        // Measures from the start point to the bay's centre and compares with minDist, so the
        // bay's size plays no part. A bay that skips the heading test fails on distance alone, and
        // reverse bays are exempt.
        if (b.kind != BayKind::Reverse && Length(Sub(sp.position, b.position)) < b.minDist &&
            (!b.checkRotation || turn < 10.0f))
          p.Add(key("vehiclePos"), Quote(sp.name) + " lies inside " + Quote(b.name) +
                                       ": the vehicle would park as the task starts");
      }
      if (bay) {
        BayKind kind = g.bays[static_cast<std::size_t>(bay->index)].kind;
        // These two kinds work on an object the task must name as well. Only absence is tested
        // here, since a wrong name was already reported by Resolve.
        if (kind == BayKind::PickUp && t.vendingObject.empty())
          p.Add(key("ParkingObject"),
                "a pick-up bay loads the task's vendingObject machine; the task has none");
        if (kind == BayKind::Segment && t.segment.empty())
          p.Add(key("ParkingObject"),
                "a segment bay parents the vehicle to the task's segment; the task has none");
      }
    }
  }
};

// `skip`: the level groups ("modes.ClassicMode.levels[3]") read as empty placeholders, for the
// game's load that refuses a damaged level on its own.
bool Load(const json& doc, check::Problems& p, const CarCatalog& cars, LevelFile* out,
          const std::set<std::string>* skip = nullptr) {
  // The root path is empty, so problems of the top level are listed under the plain key.
  Fields top(doc, "", p, "the level file");
  if (!top.ok()) return false;
  top.Known({"scene", "world", "modes"});
  // Read before the modes, because the scene decides which mode roots the file may hold.
  out->scene = top.Int("scene", 7, 7, 9, true);

  // Complete before any mode is read: the objects of a level are refused when they take a name
  // already used in the world.
  Registry world;
  const json& ws = top.Array("world", true);
  for (std::size_t i = 0; i < ws.size(); ++i) {
    Fields f(ws[i], Index("world", i), p, "a world prop");
    if (!f.ok()) continue;
    Prop prop = ReadProp(f, false);
    Register(world, nullptr, prop.name, {Kind::WorldProp, static_cast<int>(i)}, f, "name");
    out->world.push_back(std::move(prop));
  }

  const json* modes = top.Get("modes");
  // Nothing further can be read without modes, so this is one of the few problems that end the
  // load at once.
  if (!modes) {
    top.Fail("modes", "is missing");
    return false;
  }
  if (!modes->is_object()) {
    top.Fail("modes", "must be an object of mode roots, not " + check::KindOf(*modes));
    return false;
  }
  for (auto it = modes->begin(); it != modes->end(); ++it) {
    const std::string& rootName = it.key();
    // Keys that begin with an underscore are passed over without a check, which leaves room for
    // notes in the file.
    if (!rootName.empty() && rootName[0] == '_') continue;
    const std::string path = check::Join("modes", util::Clip(rootName, 48));
    const RootInfo* info = nullptr;
    for (const RootInfo& r : kRoots)
      if (rootName == r.name) info = &r;
    if (!info) {
      std::string list;
      for (const RootInfo& r : kRoots) list += (list.empty() ? "" : ", ") + std::string(r.name);
      p.Add(path, "not a mode root (" + list + ")");
      continue;
    }
    // A root in the wrong file is reported once and skipped, so its content brings no further
    // messages.
    if (info->scene != out->scene) {
      p.Add(path, std::string(info->name) + " belongs to scene " + std::to_string(info->scene) +
                      ", not to scene " + std::to_string(out->scene));
      continue;
    }
    Fields f(it.value(), path, p, "a mode root");
    if (!f.ok()) continue;
    f.Known({"useCheckpoints", "parkingObjectForRef", "vendingMachineDiablePoints", "AllVehicle",
             "currentSelectedCar", "gameCamera", "FollowCameraTruck", "Minimap", "levels",
             "Selected_Car", "fillDuration", "SpawnVehicle"});
    // Collected in a local and moved into the result at the end. The group reader refers to this
    // object while the levels are read.
    ModeLevels m;
    m.root = info->root;
    m.useCheckpoints = f.Bool("useCheckpoints", false);
    m.parkingObjectForRef = f.Name("parkingObjectForRef", false);

    // The player cars: entry i is what "CarID" i drives.
    Registry carNames;
    const json& av = f.Array("AllVehicle", true);
    for (std::size_t i = 0; i < av.size(); ++i) {
      double v = 0;
      const std::string at = Index(f.PathOf("AllVehicle"), i);
      if (!check::ReadNumber(av[i], at, p, 0, 1 << 20, &v)) continue;
      int car = static_cast<int>(v);
      // Entries 0..11 are what "CarID" picks; a mode may list its own vehicles after them
      // (crane mode picks its crane truck there with currentSelectedCar).
      if (std::floor(v) != v || !cars.Has(car)) {
        p.Add(at, "car " + util::Clip(av[i].dump(), 24) + " is not in the car catalogue");
        continue;
      }
      // The first kPlayerCars entries must be the identity, so entry 3 has to be car 3, because
      // CarID indexes both lists. Entries after them may be whichever catalogue car the mode
      // needs.
      if (i < static_cast<std::size_t>(CarCatalog::kPlayerCars) && car != static_cast<int>(i)) {
        p.Add(at, "entry " + std::to_string(i) + " must be car " + std::to_string(i) +
                      " (CarID and the car catalogue share the index)");
        continue;
      }
      // Keyed by the catalogue name so that tasks can refer to the car by it. A car listed a
      // second time shows up as a refused emplace.
      if (!carNames.emplace(cars.cars[car].name, Named{Kind::PlayerCar, car}).second)
        p.Add(at, "car " + std::to_string(car) + " is listed twice");
      m.AllVehicle.push_back(car);
    }
    if (f.Has("AllVehicle") && av.size() < static_cast<std::size_t>(CarCatalog::kPlayerCars))
      f.Fail("AllVehicle", "lists " + std::to_string(av.size()) +
                               " vehicles; CarID 0..11 must each find its car");
    // Required for CraneMode and optional elsewhere, where it defaults to 0.
    m.currentSelectedCar =
        f.Int("currentSelectedCar", 0, 0, 1 << 20, m.root == ModeRoot::CraneMode);
    // An index into AllVehicle and not a car number, so with 13 entries it may be 0..12. The test
    // for an empty list also keeps size() - 1 in the message from wrapping around.
    if (m.root == ModeRoot::CraneMode && !m.AllVehicle.empty() &&
        m.currentSelectedCar >= static_cast<int>(m.AllVehicle.size()))
      f.Fail("currentSelectedCar",
             "must index AllVehicle (0.." + std::to_string(m.AllVehicle.size() - 1) + ")");
    ReadSelectedCar(f, cars, &m);
    m.fillDuration = f.Float("fillDuration", 1.5f, 0.05, 30);
    if (f.Has("fillDuration") && m.root != ModeRoot::BossMode)
      f.Fail("fillDuration", "only the BossMode root has a boss panel");
    if (const json* j = f.Get("gameCamera")) {
      Fields c(*j, f.PathOf("gameCamera"), p, "a camera");
      if (c.ok()) {
        c.Known({"position", "lookAt"});
        // Tells a camera that was given from one that was left out, since a position of 0, 0, 0 is
        // valid by itself.
        m.gameCamera.set = true;
        m.gameCamera.position = c.Vector("position", {}, -kWorld, kWorld, true);
        m.gameCamera.lookAt = c.Vector("lookAt", {}, -kWorld, kWorld, true);
      }
    }
    if (const json* j = f.Get("FollowCameraTruck")) {
      Fields c(*j, f.PathOf("FollowCameraTruck"), p, "the crane-truck camera");
      if (c.ok()) {
        c.Known({"distance", "height"});
        m.hasFollowCameraTruck = true;
        m.followCameraTruckDistance = c.Float("distance", 12, 0.5, 200, true);
        m.followCameraTruckHeight = c.Float("height", 5, -50, 200, true);
      }
    }
    if (const json* j = f.Get("SpawnVehicle")) {
      if (m.root != ModeRoot::TestDriveMode) {
        f.Fail("SpawnVehicle", "only the TestDriveMode root has a spawn point");
      } else {
        Fields c(*j, f.PathOf("SpawnVehicle"), p, "the spawn point");
        if (c.ok()) {
          c.Known({"position", "heading"});
          m.hasSpawnVehicle = true;
          // The name is fixed here and not entered in a registry, so tasks cannot refer to this
          // point.
          m.SpawnVehicle.name = "SpawnVehicle";
          m.SpawnVehicle.position = c.Vector("position", {}, -kWorld, kWorld, true);
          m.SpawnVehicle.heading = c.Float("heading", 0, -kAngle, kAngle);
        }
      }
    }
    if (const json* j = f.Get("Minimap")) {
      Fields c(*j, f.PathOf("Minimap"), p, "the minimap");
      if (c.ok()) {
        c.Known({"height"});
        m.hasMinimap = true;
        m.minimapHeight = c.Float("height", 60, 5, 2000, true);
      }
    }

    const json& ls = f.Array("levels", true);
    // Sized once, so the references handed to the readers stay valid, and entry i is the registry
    // of level i even when a level is skipped or broken.
    std::vector<Registry> regs(ls.size());
    const bool crane = m.root == ModeRoot::CraneMode;
    for (std::size_t i = 0; i < ls.size(); ++i) {
      const std::string at = Index(f.PathOf("levels"), i);
      if (skip && skip->count(at)) {
        // The placeholder holds the position, so the levels after it keep their numbers.
        m.levels.emplace_back();
        continue;
      }
      Fields g(ls[i], at, p, "a level");
      LevelGroup group;
      if (g.ok()) {
        // Read has to finish before CheckTasks, which looks the names up in the registry that Read
        // fills.
        GroupReader r{p, cars, world, carNames, m};
        r.Read(g, &group, &regs[i]);
        // Crane levels 2 and 6 play record 0 from task 3 to 4 whatever its totalTask.
        std::size_t playable = static_cast<std::size_t>(group.details.totalTask);
        // Tasks count from 0, so tasks 3 and 4 need the first five. With a totalTask of 3, tasks 3
        // and 4 of record 0 must still name what they need.
        if (crane && i == 0 && ls.size() > 2) playable = std::max<std::size_t>(playable, 5);
        r.CheckTasks(at, group, regs[i], std::min(playable, group.details.tasks.size()));
      }
      m.levels.push_back(std::move(group));
    }
    // An empty list passes this count. The problem is placed on the list and not on one level, so
    // the play load cannot drop a single group to get rid of it and refuses the file.
    if (crane && !ls.empty() && ls.size() < 9)
      f.Fail("levels", "holds " + std::to_string(ls.size()) +
                           " levels; the crane table plays groups 0, 2, 5 and 8 for levels 0..9, "
                           "so crane mode needs at least 9");
    // Reported under level 0, so the play load can refuse just that group. A placeholder has no
    // tasks, hence the exception for a skipped level 0, which would otherwise be reported again in
    // the next pass.
    if (crane && ls.size() > 2 && !m.levels.empty() && m.levels[0].details.tasks.size() < 5 &&
        !(skip && skip->count(Index(f.PathOf("levels"), 0))))
      p.Add(Index(f.PathOf("levels"), 0) + ".tasks",
            "crane levels 2 and 6 play tasks 3 and 4 of group 0, which holds only " +
                std::to_string(m.levels[0].details.tasks.size()));
    if (m.root == ModeRoot::BossMode && !ls.empty() &&
        ls.size() != static_cast<std::size_t>(kBossLevels))
      f.Fail("levels", "holds " + std::to_string(ls.size()) +
                           " boss levels; the boss table plays boss levels 0..4 (after pro-plaza "
                           "levels 1, 3, 5, 7 and 9), so BossMode holds none or 5");
    // One level alone is accepted because the need for group 6 starts with level 1. So 0, 1 or at
    // least 7 levels pass, and 2 to 6 do not.
    if (m.root == ModeRoot::PlazaMode && ls.size() >= 2 && ls.size() < 7)
      f.Fail("levels", "holds " + std::to_string(ls.size()) +
                           " levels; plaza level 1 plays group 6, so plaza mode needs at least 7");

    // Resolved after the loop over the levels, since a mode-level name may stand for an object in
    // any of its groups.
    Scope s{nullptr, &world, &carNames, &regs};
    Resolve(s, m.parkingObjectForRef, f.PathOf("parkingObjectForRef"), p, {});
    const json& dp = f.Array("vendingMachineDiablePoints");
    for (std::size_t i = 0; i < dp.size(); ++i) {
      const std::string at = Index(f.PathOf("vendingMachineDiablePoints"), i);
      // Unlike an optional field, a list entry has no reason to be empty, so an empty string
      // counts as an error here.
      if (!dp[i].is_string() || dp[i].get<std::string>().empty()) {
        p.Add(at, "must be an object name, not " + check::KindOf(dp[i]));
        continue;
      }
      std::string name = dp[i].get<std::string>();
      Resolve(s, name, at, p, {});
      m.vendingMachineDiablePoints.push_back(std::move(name));
    }
    out->modes.push_back(std::move(m));
  }
  // Both loaders look at the problem count themselves, so what counts as success is an empty
  // problem list.
  return p.count() == 0;
}

// One strict attempt. `parse` returns the document and reports failure through its string
// argument. `out` must not be null: it is cleared before the load and again after a failure, so
// the caller does not see a half-filled level file. `errors` may be null.
template <typename Parse>
bool LoadWith(Parse parse, std::string_view source, const CarCatalog& cars, LevelFile* out,
              std::vector<std::string>* errors) {
  *out = LevelFile{};
  check::Problems p{std::string(source)};
  try {
    std::string err;
    json doc = parse(&err);
    if (!err.empty()) {
      // Added raw because the text parser in LoadLevelText has already put the source in front of
      // its message.
      p.AddRaw(err);
    } else {
      Load(doc, p, cars, out);
    }
  } catch (const std::exception& e) {
    // Turns an exception into a problem line, so a document that throws midway ends in the normal
    // failure path below.
    p.Add("", std::string("cannot be read: ") + util::Clip(e.what()));
  } catch (...) {
    p.Add("", "cannot be read");
  }
  if (errors) *errors = p.Lines();
  if (p.count() == 0) {
    out->source = std::string(source);
    return true;
  }
  *out = LevelFile{};
  return false;
}

// The level group a problem line lies in ("modes.ClassicMode.levels[3]"), or empty when the
// problem is outside every level group (the world, a mode field, a root's level count, a file
// that does not parse).
struct LevelAt {
  // Spelled exactly as Load builds the path of a group, because it is looked up in the skip set.
  std::string path;
  std::string root;
  std::size_t index = 0;
};
// Takes the group from the text of a problem line. From "a.json:
// modes.ClassicMode.levels[3].tasks[0]: ..." with source "a.json" it gets root ClassicMode, index
// 3 and path "modes.ClassicMode.levels[3]". A line of another shape gives an empty path, which the
// play load treats as a problem it cannot isolate.
LevelAt LevelOf(std::string_view line, std::string_view source) {
  const std::string head = std::string(source) + ": modes.";
  if (line.substr(0, head.size()) != head) return {};
  std::string_view rest = line.substr(head.size());
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view root = rest.substr(0, dot);
  // A colon or bracket before the first dot means the dot lies in the message text or further down
  // the path, so the part before it is no root name.
  if (root.find(':') != std::string_view::npos || root.find('[') != std::string_view::npos)
    return {};
  constexpr std::string_view kLevels = ".levels[";
  // The bracket is part of the comparison, so a problem of the list itself, "levels: holds 3
  // levels", is not taken for one of a level.
  if (rest.substr(dot, kLevels.size()) != kLevels) return {};
  std::size_t at = dot + kLevels.size(), end = at;
  while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
  // At least one digit and at most six, which keeps stoul below from overflowing or throwing.
  if (end == at || end - at > 6 || end >= rest.size() || rest[end] != ']') return {};
  // The path must go on or end right after the bracket, otherwise the line is not about this
  // group.
  if (end + 1 >= rest.size() || (rest[end + 1] != '.' && rest[end + 1] != ':')) return {};
  LevelAt out;
  out.root = std::string(root);
  out.index = static_cast<std::size_t>(std::stoul(std::string(rest.substr(at, end - at))));
  out.path = std::string(rest.substr(0, end + 1)).insert(0, "modes.");
  return out;
}

// The strict load, then again with every level group that failed read as an empty placeholder,
// until the file loads or a problem lies outside the level groups. Each pass drops at least one
// more group, so it ends; a pass shows the problems the kept lines hid in the one before.
template <typename Parse>
bool LoadForPlayWith(Parse parse, std::string_view source, const CarCatalog& cars, LevelFile* out,
                     std::vector<std::string>* errors) {
  *out = LevelFile{};
  // The lines of the strict attempt are kept apart so that a success can clear the caller's list.
  std::vector<std::string> strict;
  if (LoadWith(parse, source, cars, out, &strict)) {
    if (errors) errors->clear();
    return true;
  }
  // Handed over before the retries, so the early exits below return false with the strict list in
  // place.
  if (errors) *errors = strict;
  json doc;
  // Parsed once more, and the same document then serves all passes, since `skip` and not the
  // document changes between them.
  try {
    std::string err;
    doc = parse(&err);
    if (!err.empty()) return false;
  } catch (...) {
    return false;
  }
  std::set<std::string> skip;
  // A vector and not a map, so the levels are reported in the order they were found.
  std::vector<std::pair<LevelAt, std::vector<std::string>>> refused;
  // Start of the line that sums up problems beyond the kept ones. It belongs to no level and must
  // not be mistaken for a problem outside the groups.
  const std::string more = std::string(source) + ": ... and ";
  for (;;) {
    // A new file and a new problem list for each pass, so nothing from a failed pass remains in
    // the result.
    LevelFile f;
    check::Problems p{std::string(source)};
    try {
      Load(doc, p, cars, &f, &skip);
    } catch (...) {
      return false;
    }
    if (p.count() == 0) {
      std::vector<std::string> lines;
      for (auto& [level, problems] : refused) {
        // The lines of one level in full: the earlier passes may have kept only some of them.
        std::set<std::string> others = skip;
        // All refused groups but this one are skipped, so the load below reports this group's
        // problems without those of the others.
        others.erase(level.path);
        LevelFile alone;
        check::Problems own{std::string(source)};
        try {
          Load(doc, own, cars, &alone, &others);
          // When this load finds nothing to report, the lines gathered during the passes stay.
          if (own.count() > 0) problems = own.Lines();
        } catch (...) {
        }
        // Puts the reasons into the placeholder itself. The index still fits because a skipped
        // group keeps its place in the list.
        for (ModeLevels& m : f.modes)
          if (level.root == ModeRootName(m.root) && level.index < m.levels.size())
            m.levels[level.index].refused = problems;
        lines.insert(lines.end(), problems.begin(), problems.end());
      }
      f.source = std::string(source);
      *out = std::move(f);
      // Success with a list that is not empty: the lines name the groups left out. Callers must go
      // by the return value and not by whether there are lines.
      if (errors) *errors = std::move(lines);
      return true;
    }
    bool found = false;
    for (const std::string& line : p.Lines()) {
      if (line.compare(0, more.size(), more) == 0) continue;
      LevelAt level = LevelOf(line, source);
      // One problem outside the groups ends the attempt, as leaving out levels cannot cure it. A
      // group that is already skipped and still has a problem also ends it, since skipping it
      // again would change nothing.
      if (level.path.empty() || skip.count(level.path)) return false;
      // Gathers the lines of one group under a single entry, so a group with five problems is
      // refused once.
      auto it = std::find_if(refused.begin(), refused.end(),
                             [&](const auto& r) { return r.first.path == level.path; });
      if (it == refused.end()) {
        refused.push_back({level, {}});
        it = refused.end() - 1;
      }
      it->second.push_back(line);
      found = true;
    }
    // Only a summary line was left, so there is no group to drop and another pass would give the
    // same result.
    if (!found) return false;
    // Grows the skip set, which is what makes the next pass differ from this one.
    for (const auto& r : refused) skip.insert(r.first.path);
  }
}

}  // namespace

// Gives the key used in level files, or an empty string for a value that is not in the table.
const char* ModeRootName(ModeRoot root) {
  for (const RootInfo& r : kRoots)
    if (r.root == root) return r.name;
  return "";
}

// Returns null when the file has no such root, which is normal as a file holds the roots of one
// scene. The pointer leads into `modes` and is lost when that vector changes.
const ModeLevels* LevelFile::Mode(ModeRoot root) const {
  for (const ModeLevels& m : modes)
    if (m.root == root) return &m;
  return nullptr;
}

// Built on the first call and kept for the life of the program, so pointers into it stay valid.
// ReadProp accepts exactly these names, so removing one makes level files that use it fail to
// load.
const std::vector<Material>& Materials() {
  static const std::vector<Material> list = {
      {"asphalt", {0.22f, 0.23f, 0.25f, 1}, 0.9f}, {"road_paint", {0.95f, 0.95f, 0.9f, 1}, 0.6f},
      {"grass", {0.30f, 0.55f, 0.25f, 1}, 1.0f},   {"concrete", {0.62f, 0.62f, 0.60f, 1}, 0.85f},
      {"kerb", {0.80f, 0.78f, 0.72f, 1}, 0.8f},    {"brick", {0.62f, 0.30f, 0.22f, 1}, 0.9f},
      {"glass", {0.55f, 0.75f, 0.85f, 1}, 0.08f},  {"metal", {0.55f, 0.58f, 0.62f, 1}, 0.35f},
      {"wood", {0.55f, 0.40f, 0.25f, 1}, 0.75f},   {"sand", {0.85f, 0.78f, 0.55f, 1}, 1.0f},
      {"water", {0.20f, 0.40f, 0.70f, 1}, 0.05f},  {"lamp", {1.0f, 0.9f, 0.65f, 1}, 0.3f, true},
  };
  return list;
}

// Kept for the life of the program like the materials. The name is what a level file writes, and
// the path need not match it: parked_car uses a model outside the props folder.
const std::vector<PropModel>& PropModels() {
  static const std::vector<PropModel> list = {
      {"barrier", "props/barrier.gltf", PropFit::Stretch},
      {"bollard", "props/bollard.gltf", PropFit::Uniform},
      {"brick_wall", "props/brick_wall.gltf", PropFit::Stretch},
      {"building_depot", "props/building_depot.gltf", PropFit::Stretch},
      {"building_office", "props/building_office.gltf", PropFit::Stretch},
      {"building_shop", "props/building_shop.gltf", PropFit::Stretch},
      {"cone", "props/cone.gltf", PropFit::Uniform},
      {"container", "props/container.gltf", PropFit::Stretch},
      {"fence", "props/fence.gltf", PropFit::Stretch},
      {"garage", "props/garage.gltf", PropFit::Stretch},
      {"hedge", "props/hedge.gltf", PropFit::Stretch},
      {"parked_car", "city_sedan.gltf", PropFit::Stretch},
      {"pedestrian", "props/pedestrian.gltf", PropFit::Uniform},
      {"post", "props/post.gltf", PropFit::Stretch},
      {"street_lamp", "props/street_lamp.gltf", PropFit::Uniform},
      {"tree", "props/tree.gltf", PropFit::Uniform},
      {"wall", "props/wall.gltf", PropFit::Stretch},
      {"water_tower", "props/water_tower.gltf", PropFit::Stretch},
  };
  return list;
}

// Null for an unknown name. ReadProp relies on that to refuse a model.
const PropModel* FindPropModel(std::string_view name) {
  for (const PropModel& m : PropModels())
    if (name == m.name) return &m;
  return nullptr;
}

// Null when the prop has no material or one that is not in the table, so callers need a fallback.
// The pointer leads into the permanent table.
const Material* PropMaterial(const Prop& prop) {
  for (const Material& m : Materials())
    if (prop.material == m.name) return &m;
  return nullptr;
}

// The material's colour wins over the prop's own. The own colour is used only when no material
// matches, the case in which ReadProp requires it.
Color PropColor(const Prop& prop) {
  for (const Material& m : Materials())
    if (prop.material == m.name) return m.color;
  return prop.color;
}

// Gives an empty path for a scene other than 7, 8 and 9, so callers must test for that before
// opening it.
std::string DefaultLevelFilePath(int scene) {
  const std::string dir = std::string(TIGHTSPOT_CONTENT_DIR) + "/levels/";
  switch (scene) {
    case 7:
      return dir + "gameplay.json";
    case 8:
      return dir + "classic.json";
    case 9:
      return dir + "tricky.json";
    default:
      return {};
  }
}

// A quick look at the scene without checking the rest of the file. Text that does not parse, a
// missing or non-integer scene and a number outside 7..9 all give -1, and no exception gets out.
int DeclaredScene(std::string_view text) {
  try {
    json doc = util::ParseJson(text);
    if (!doc.is_object()) return -1;
    auto it = doc.find("scene");
    if (it == doc.end() || !it->is_number_integer()) return -1;
    // Read in 64 bits and narrowed only after the range test. As a 32-bit number, 4294967303 could
    // turn into 7.
    long long v = it->get<long long>();
    return v >= 7 && v <= 9 ? static_cast<int>(v) : -1;
  } catch (...) {
    return -1;
  }
}

bool LoadLevelText(std::string_view text, std::string_view source, const CarCatalog& cars,
                   LevelFile* out, std::vector<std::string>* errors) {
  // Puts the source in front of a parse error, as the loader adds that message without a prefix of
  // its own. The text is captured by reference and needs to live only until the call returns.
  auto parse = [&](std::string* err) {
    json doc = util::ParseJson(text, err);
    if (!err->empty()) *err = std::string(source) + ": " + *err;
    return doc;
  };
  return LoadWith(parse, source, cars, out, errors);
}

bool LoadLevelFile(const std::string& path, const CarCatalog& cars, LevelFile* out,
                   std::vector<std::string>* errors) {
  // The path doubles as the source shown in problem lines and stored in the result.
  return LoadWith([&](std::string* err) { return util::ParseJsonFile(path, err); }, path, cars, out,
                  errors);
}

}  // namespace driving

namespace driving {

// Returns true also when some levels were refused. `problems` then holds their lines, and the
// placeholders carry them too.
bool LoadLevelTextForPlay(std::string_view text, std::string_view source, const CarCatalog& cars,
                          LevelFile* out, std::vector<std::string>* problems) {
  auto parse = [&](std::string* err) {
    json doc = util::ParseJson(text, err);
    if (!err->empty()) *err = std::string(source) + ": " + *err;
    return doc;
  };
  return LoadForPlayWith(parse, source, cars, out, problems);
}

// When the strict load fails, the path is parsed a second time, so the retries work on what the
// file holds at that moment.
bool LoadLevelFileForPlay(const std::string& path, const CarCatalog& cars, LevelFile* out,
                          std::vector<std::string>* problems) {
  return LoadForPlayWith([&](std::string* err) { return util::ParseJsonFile(path, err); }, path,
                         cars, out, problems);
}

}  // namespace driving
