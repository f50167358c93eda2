#pragma once
// One block (car) on the puzzle board. It is a widget: its cell boxes, tagged "Block", are the
// touch targets, and the block takes the pointer events that land on them and hands them to
// the board (PlayingManager), which decides what a touch does. Positions are board units: one
// cell is one unit, the first cell of the block at (x, y).

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui.h"
#include "puzzle/game/screen_fit.h"

class PlayingManager;
namespace eng {
class UiLayout;
}

// One row of the board's occupancy grid: six slots, each the cell box covering it or null.
struct GridContainer {
  std::vector<eng::GameObject*> grids = std::vector<eng::GameObject*>(6, nullptr);
};

class BlockObj : public MonoHandler, public eng::PointerHandler {
 public:
  eng::Image* image = nullptr;
  int blockRange = 1;
  bool horizontal = true;
  bool blockSpecial = false;
  eng::GameObject* fadeObj = nullptr;
  eng::GameObject* hintObj = nullptr;
  eng::GameObject* boxsObj = nullptr;
  std::vector<eng::GameObject*> boxs;
  glm::vec3 winTarget{8.0f, 3.0f, 0.0f};
  glm::vec3 velocity{0.0f};
  float smoothSpeed = 0.75f;
  bool isUpdate = false;
  glm::vec3 originPosition{0.0f};

  // The board this block belongs to, and the size of one cell in the board's local units.
  PlayingManager* manager = nullptr;
  float cellSize = 100.0f;
  // The block's number on the manager's puzzle::Board while it is placed in a level.
  int boardIndex = -1;

  // Builds a block of one of the five kinds under `parent` from the layout's "Block" template,
  // with one "BlockBox" per cell.
  static BlockObj* CreateTemplate(int kind, eng::GameObject* parent, float cellSize,
                                  PlayingManager* manager, const eng::UiLayout& layout);

  int GetIntPositionX() const { return static_cast<int>(position_.x); }
  int GetIntPositionY() const { return static_cast<int>(position_.y); }
  int GetBlockRange() const { return blockRange; }
  bool GetHorizontal() const { return horizontal; }
  bool GetBlockSpecial() const { return blockSpecial; }

  glm::vec3 position() const { return position_; }
  void SetPosition(glm::vec3 p);

  void SetUp(glm::vec3 p);
  // Writes the block's cell boxes into the manager's grid with its first cell at (x, y), the
  // place the board gives it.
  void UpdateBoxGrid(int x, int y);
  // The board's reach of this block's first cell toward higher (max) or lower coordinates.
  int PointCanMoveInLine(bool max) const;
  glm::vec3 GetHintPosition(int move) const;
  void WinGame();
  void DeActiveMoveEffect() { isUpdate = false; }
  void VisibleImageObj(bool v);
  void VisibleHintObj(bool v);
  void VisibleFade(bool v);
  void VisibleBoxs(bool v);

  // The flick glide: a straight slide to `target` over `seconds`, then `done`.
  void GlideTo(glm::vec3 target, float seconds, std::function<void()> done);
  void StopGlide() { gliding_ = false; }
  bool gliding() const { return gliding_; }

  // Pointer events from the UI's hit path (canvas units).
  void OnPointerDown(const eng::PointerEventData& e) override;
  void OnDrag(const eng::PointerEventData& e) override;
  void OnPointerUp(const eng::PointerEventData& e) override;

 protected:
  void Update() override;

 private:
  glm::vec3 position_{0.0f};
  bool gliding_ = false;
  glm::vec3 glideFrom_{0.0f};
  glm::vec3 glideTo_{0.0f};
  float glideTime_ = 0.0f;
  float glideDuration_ = 0.0f;
  std::function<void()> glideDone_;
  // The first cell the boxes were last named for ("Grid_{row}_{column}").
  int namedX_ = -1;
  int namedY_ = -1;
};

// The image-only twin of a block in the level-list previews.
class BlockLevelShow : public eng::Behaviour {
 public:
  eng::RectTransform* GetRect();
  eng::Image* GetImage();
  // Builds a miniature block of one kind under `parent` from the layout's "MiniBlock" template
  // (its size is one cell less its inset on each side, its position the inset), `cell` units per
  // cell.
  static BlockLevelShow* CreateTemplate(int kind, eng::GameObject* parent, float cell,
                                        const eng::UiLayout& layout);

 private:
  eng::RectTransform* rect_ = nullptr;
  eng::Image* image_ = nullptr;
};

namespace puzzle {
// Critically damped smoothing toward a target (no speed limit), one frame of `dt` seconds.
glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float dt);
// Rounds to the nearest integer, halves to the even neighbour.
int RoundHalfEven(float v);
// The colour of a block kind's artwork.
glm::vec4 KindColor(int kind);
}  // namespace puzzle
