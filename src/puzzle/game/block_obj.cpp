/*
 * Builds the puzzle's blocks from layout items and moves them over a six-by-six board. A block
 * keeps its position in cells, and SetPosition turns that into UI units. Pointer events go on to
 * the manager, which also gives access to the board model and the grid slots UpdateBoxGrid fills.
 * Update drives two motions, a timed glide and a damped run to the win target; SetUp stops both.
 * BlockLevelShow is the plainer small block.
 */
#include "puzzle/game/block_obj.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/ui_layout.h"
#include "puzzle/game/playing_manager.h"
#include "puzzle/game/ui_animation.h"
#include "puzzle/model/board.h"

namespace puzzle {

// Moves like a critically damped spring. The caller must keep `velocity` between calls, and zero
// it for a start from rest.
glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float dt) {
  if (dt <= 0.0f) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  // Approximates exp(-x): smoothTime 0.2 and dt 0.02 give omega 10, x 0.2 and decay 0.819.
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  glm::vec3 change = current - target;
  glm::vec3 temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  glm::vec3 out = target + (change + temp) * decay;
  // Never overshoot the target.
  if (glm::dot(target - current, out - target) > 0.0f) {
    // The dot product is positive once the step lands beyond the target; leftover velocity would
    // carry the next call past it.
    out = target;
    velocity = glm::vec3(0.0f);
  }
  return out;
}

int RoundHalfEven(float v) {
  // Explicit, so that no caller depends on (or changes) the thread's rounding mode. The
  // fraction v - floor(v) of a float is exact, so the halves are seen exactly.
  const float whole = std::floor(v);
  const float fraction = v - whole;
  int n = static_cast<int>(whole);
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. For -0.5, n is -1 and n % 2 is -1,
  // hence the test against 0; the result is 0.
  if (fraction > 0.5f || (fraction == 0.5f && n % 2 != 0)) ++n;
  return n;
}

glm::vec4 KindColor(int kind) {
  switch (kind) {
    case 0:
      return {0.22f, 0.52f, 0.86f, 1.0f};
    case 1:
      return {0.18f, 0.68f, 0.46f, 1.0f};
    case 2:
      return {0.96f, 0.70f, 0.20f, 1.0f};
    case 3:
      return {0.58f, 0.36f, 0.80f, 1.0f};
    default:
      return {0.88f, 0.20f, 0.20f, 1.0f};
  }
}

}  // namespace puzzle

namespace {

int KindLength(int kind) {
  return puzzle::KindLength(static_cast<puzzle::BlockKind>(kind));
}
bool KindHorizontal(int kind) {
  return puzzle::KindIsHorizontal(static_cast<puzzle::BlockKind>(kind));
}

// "Grid_{row}_{column}", the name a cell box takes in the cell it covers.
const std::string& CellName(int row, int col) {
  // Built once, on the first call. Row and column must be 0 to 5, since the lookup does not check
  // them.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c)
        n.push_back("Grid_" + std::to_string(r) + "_" + std::to_string(c));
    return n;
  }();
  return names[static_cast<size_t>(row * 6 + col)];
}

}  // namespace

// ---------------------------------------------------------------- BlockObj

BlockObj* BlockObj::CreateTemplate(int kind, eng::GameObject* parent, float cell,
                                   PlayingManager* manager, const eng::UiLayout& layout) {
  const int len = KindLength(kind);
  const bool hor = KindHorizontal(kind);
  auto* go = layout.Instantiate("Block", parent);
  if (!go) return nullptr;
  if (auto* rt = go->GetComponent<eng::RectTransform>())
    rt->sizeDelta = hor ? glm::vec2(len * cell, cell) : glm::vec2(cell, len * cell);

  auto* b = go->AddComponent<BlockObj>();
  b->blockRange = len;
  b->horizontal = hor;
  b->blockSpecial = kind == 4;
  b->cellSize = cell;
  b->manager = manager;

  b->image = eng::FindWidget<eng::Image>(go, "Image");
  if (b->image) {
    b->image->color = puzzle::KindColor(kind);
    // Drawn as a car seen from above (a truck for the three-cell blocks).
    b->image->sprite = len == 3 ? "truck" : "car";
  }
  b->boxsObj = eng::FindWidget(go, "Boxs");
  for (int i = 0; i < len && b->boxsObj; ++i) {
    auto* box = layout.Instantiate("BlockBox", b->boxsObj);
    if (!box) break;
    if (auto* rt = box->GetComponent<eng::RectTransform>()) {
      rt->sizeDelta = {cell, cell};
      // Added to the layout's own offset: with cell 100 the third box lies 200 further on.
      // UpdateBoxGrid relies on this order.
      rt->anchoredPosition += hor ? glm::vec2(i * cell, 0.0f) : glm::vec2(0.0f, i * cell);
    }
    b->boxs.push_back(box);
  }
  b->fadeObj = eng::FindWidget(go, "Fade");
  b->hintObj = eng::FindWidget(go, "Hint");
  return b;
}

void BlockObj::SetPosition(glm::vec3 p) {
  position_ = p;
  if (auto* rt = gameObject()->GetComponent<eng::RectTransform>())
    rt->anchoredPosition = {p.x * cellSize, p.y * cellSize};
}

// The callback of a glide cut short here is not run.
void BlockObj::SetUp(glm::vec3 p) {
  isUpdate = false;
  gliding_ = false;
  velocity = glm::vec3(0.0f);
  originPosition = p;
  SetPosition(p);
  VisibleImageObj(true);
  VisibleHintObj(false);
  if (fadeObj) fadeObj->SetActive(false);
}

void BlockObj::UpdateBoxGrid(int x, int y) {
  if (!manager) return;
  // Names change only when the block's cell does; the slots are written on every call.
  const bool rename = x != namedX_ || y != namedY_;
  namedX_ = x;
  namedY_ = y;
  for (size_t i = 0; i < boxs.size(); ++i) {
    int row = horizontal ? y : y + static_cast<int>(i);
    int col = horizontal ? x + static_cast<int>(i) : x;
    // Only the cells of the board have a slot in the grid.
    if (row < 0 || row > 5 || col < 0 || col > 5) continue;
    manager->gridInGame[row].grids[col] = boxs[i];
    if (rename) boxs[i]->name = CellName(row, col);
  }
}

int BlockObj::PointCanMoveInLine(bool max) const {
  const int k = manager ? manager->BoardIndexOf(this) : -1;
  // Without a manager or a place on the board, both ends of the range are the block's own
  // position.
  if (k < 0) return horizontal ? GetIntPositionX() : GetIntPositionY();
  return manager->board().PointCanMoveInLine(k, max);
}

glm::vec3 BlockObj::GetHintPosition(int move) const {
  return horizontal ? position_ + glm::vec3(move, 0, 0) : position_ + glm::vec3(0, move, 0);
}

// Starts the run from rest towards `winTarget`, which must be set separately; Update goes on with
// it while `isUpdate` stays true.
void BlockObj::WinGame() {
  velocity = glm::vec3(0.0f);
  isUpdate = true;
}

void BlockObj::VisibleImageObj(bool v) {
  VisibleBoxs(v);
  if (image) image->gameObject()->SetActive(v);
}
void BlockObj::VisibleHintObj(bool v) {
  if (hintObj) hintObj->SetActive(v);
}
// Fade and boxes exclude each other here; the image stays as it was.
void BlockObj::VisibleFade(bool v) {
  if (fadeObj) fadeObj->SetActive(v);
  VisibleBoxs(!v);
}
void BlockObj::VisibleBoxs(bool v) {
  if (boxsObj) boxsObj->SetActive(v);
}

// Starts from wherever the block is now. A running glide is replaced and its callback dropped;
// zero seconds lands on the next Update.
void BlockObj::GlideTo(glm::vec3 target, float seconds, std::function<void()> done) {
  gliding_ = true;
  glideFrom_ = position_;
  glideTo_ = target;
  glideTime_ = 0.0f;
  glideDuration_ = seconds;
  glideDone_ = std::move(done);
}

void BlockObj::Update() {
  float dt = eng::Time::deltaTime();
  if (gliding_) {
    glideTime_ += dt;
    float t = glideDuration_ <= 0.0f ? 1.0f : std::min(1.0f, glideTime_ / glideDuration_);
    SetPosition(glideFrom_ + (glideTo_ - glideFrom_) * Utilities::EaseOut(t));
    if (t >= 1.0f) {
      gliding_ = false;
      SetPosition(glideTo_);
      // Moved out before the call because the callback may start another glide, and clearing the
      // member afterwards would wipe the new callback.
      auto done = std::move(glideDone_);
      glideDone_ = nullptr;
      if (done) done();
    }
  }
  // Comes after the glide, so a callback that calls WinGame sees the run begin in the same frame.
  if (isUpdate) SetPosition(puzzle::SmoothDamp(position_, winTarget, velocity, smoothSpeed, dt));
}

void BlockObj::OnPointerDown(const eng::PointerEventData& e) {
  if (manager) manager->PointerDown(this, e.position);
}
void BlockObj::OnDrag(const eng::PointerEventData& e) {
  if (manager) manager->PointerMove(e.position);
}
void BlockObj::OnPointerUp(const eng::PointerEventData& e) {
  if (manager) manager->PointerUp(e.position);
}

// ---------------------------------------------------------------- BlockLevelShow

eng::RectTransform* BlockLevelShow::GetRect() {
  if (!rect_) rect_ = gameObject()->GetComponent<eng::RectTransform>();
  return rect_;
}
eng::Image* BlockLevelShow::GetImage() {
  if (!image_) image_ = gameObject()->GetComponent<eng::Image>();
  return image_;
}

BlockLevelShow* BlockLevelShow::CreateTemplate(int kind, eng::GameObject* parent, float cell,
                                               const eng::UiLayout& layout) {
  const int len = KindLength(kind);
  const bool hor = KindHorizontal(kind);
  auto* go = layout.Instantiate("MiniBlock", parent);
  if (!go) return nullptr;
  if (auto* rt = go->GetComponent<eng::RectTransform>()) {
    // The layout item's position doubles as the margin on both sides: three cells of 20 with inset
    // 2 give 56 by 16.
    glm::vec2 inset = rt->anchoredPosition;
    glm::vec2 size = hor ? glm::vec2(len * cell, cell) : glm::vec2(cell, len * cell);
    rt->sizeDelta = size - 2.0f * inset;
  }
  if (auto* img = go->GetComponent<eng::Image>()) img->color = puzzle::KindColor(kind);
  return go->AddComponent<BlockLevelShow>();
}
