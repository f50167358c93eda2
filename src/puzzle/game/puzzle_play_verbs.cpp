// Play-script verbs of the puzzle: drag a block by name, play another pack file, check where a
// block stands. A drag goes through the same pointer events the desktop's mouse makes.
#include "puzzle/game/puzzle_play_verbs.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/play_verbs.h"
#include "engine/ui.h"
#include "puzzle/game/block_obj.h"

namespace {
std::string FindBlock(const std::string& name, BlockObj** out);
}  // namespace

namespace puzzle {

// The checks before the press return a reason without sending events, so a refused drag leaves the
// input untouched. A negative cell count drags the other way along the axis.
std::string DragBlock(eng::Engine& engine, const std::string& name, float cells, float seconds) {
  BlockObj* block = nullptr;
  if (auto err = FindBlock(name, &block); !err.empty()) return err;
  if (block->boxs.empty() || !block->boxs[0]->activeInHierarchy())
    return fmt::format("'{}' cannot be touched now (its cells are hidden)", name);
  auto* box = block->boxs[0]->GetComponent<eng::RectTransform>();
  if (!box) return fmt::format("'{}' has no cell on screen", name);
  // Layout is brought up to date first, as the press point is computed from the cell's rectangle.
  eng::UI::LayoutNow();
  const eng::Rect r = box->WorldRect();
  const glm::vec2 start = r.center();
  // Whatever lies on top would take the press, so the hit at the start point has to be this very
  // cell.
  eng::Graphic* hit = eng::UI::Raycast(start);
  if (!hit || hit->gameObject() != block->boxs[0])
    return fmt::format("'{}' is covered by '{}'", name,
                       hit ? hit->gameObject()->name : std::string("nothing"));
  // The cell's side along the axis turns cells into distance: 2 cells of 64 give an end point 128
  // away.
  const glm::vec2 axis = block->horizontal ? glm::vec2(1, 0) : glm::vec2(0, 1);
  const float cell = block->horizontal ? r.size().x : r.size().y;
  const glm::vec2 end = start + axis * (cells * cell);
  // Steps are 1/60 second, so 0.5 seconds make 30 moves; 0 seconds still make one move that covers
  // the whole way.
  const int frames = std::max(1, static_cast<int>(std::lround(seconds * 60.0f)));
  using T = eng::PointerEvent::Type;
  // The press gets a frame to itself, before the first move.
  engine.input().pointerEvents.push_back({T::Down, 0, start});
  engine.Step(1.0f / 60.0f);
  for (int i = 1; i <= frames; ++i) {
    if (engine.quitRequested()) return "the game quit during the drag";
    const float f = static_cast<float>(i) / static_cast<float>(frames);
    auto& events = engine.input().pointerEvents;
    events.push_back({T::Move, 0, start + (end - start) * f});
    // The release shares the last move's frame and follows it in the queue, at the same point.
    if (i == frames) events.push_back({T::Up, 0, end});
    engine.Step(1.0f / 60.0f);
  }
  return {};
}

}  // namespace puzzle

namespace {

// The one active puzzle block of that name, or why there is none.
std::string FindBlock(const std::string& name, BlockObj** out) {
  // Inactive objects and objects without a BlockObj are passed over; two matches are an error,
  // since the drag could pick the wrong one.
  std::vector<BlockObj*> found;
  for (eng::GameObject* go : play::FindObjects(name))
    if (go->activeInHierarchy())
      if (auto* b = go->GetComponent<BlockObj>()) found.push_back(b);
  if (found.empty()) return fmt::format("no active puzzle block '{}'", name);
  if (found.size() > 1)
    return fmt::format("{} active puzzle blocks named '{}'", found.size(), name);
  *out = found.front();
  return {};
}

std::string Drag(play::Context& c, const play::Line& l) {
  if (l.args.size() < 2 || l.args.size() > 3) return play::Usage(l);
  // Half a second when SECONDS is left out.
  float cells = 0.0f, seconds = 0.5f;
  if (!play::ParseFloat(l.args[1], &cells)) return play::Usage(l) + " (CELLS: a number)";
  if (l.args.size() == 3 && (!play::ParseFloat(l.args[2], &seconds) || seconds < 0.0f))
    return play::Usage(l) + " (SECONDS: a number >= 0)";
  if (!c.engine) return "no game is running (launch first)";
  return puzzle::DragBlock(*c.engine, l.args[0], cells, seconds);
}

std::string Packs(play::Context& c, const play::Line& l) {
  if (l.args.size() != 1) return play::Usage(l);
  std::filesystem::path p(l.args[0]);
  // Relative names start at the script's folder. The path is tidied as text only, so a missing
  // file is not noticed here.
  if (p.is_relative() && !c.scriptDir.empty()) p = std::filesystem::path(c.scriptDir) / p;
  if (!c.nextPacksFile) return "no launch options";
  *c.nextPacksFile = p.lexically_normal().string();
  return {};
}

std::string ExpectBlock(play::Context& c, const play::Line& l) {
  if (l.args.size() != 3) return play::Usage(l);
  int x = 0, y = 0;
  if (!play::ParseInt(l.args[1], &x) || !play::ParseInt(l.args[2], &y))
    return play::Usage(l) + " (X and Y: whole numbers)";
  if (!c.engine) return "expected a block, found no running game";
  BlockObj* block = nullptr;
  if (auto err = FindBlock(l.args[0], &block); !err.empty())
    return "expected a block, found " + err;
  glm::vec3 p = block->position();
  // The block is looked at once, without waiting. The margin absorbs float error: 2.995 passes for
  // column 3, 2.98 does not.
  if (std::fabs(p.x - x) < 0.01f && std::fabs(p.y - y) < 0.01f) return {};
  return fmt::format("expected {} at column {}, row {}; found it at {:.2f}, {:.2f}", l.args[0], x,
                     y, p.x, p.y);
}

}  // namespace

namespace puzzle {

void AddPlayVerbs(play::VerbTable& t) {
  t.Add("drag", &Drag, "NAME CELLS [SECONDS]");
  t.Add("packs", &Packs, "FILE");
  t.Add("expect block", &ExpectBlock, "NAME X Y");
}

}  // namespace puzzle
