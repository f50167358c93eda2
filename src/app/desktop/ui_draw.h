#pragma once
// The UI pass: eng::UI::DrawList() painted through Dear ImGui's draw lists (ImGui only draws;
// the game's widgets take input through the engine's hit path). Also the minimap, the title
// sequence of a playing video and the frame-time overlay.

#include <glm/glm.hpp>

#include <string>
#include <vector>

struct ImDrawList;
struct ImFont;

namespace eng {
class PointerHandler;
class Selectable;
class VideoPlayer;
}  // namespace eng

namespace desktop {

class SpriteTextures;

struct FrameStats {
  double logicMs = 0.0, renderMs = 0.0, frameMs = 0.0, fps = 0.0;
  int shapes = 0, widgets = 0, objects = 0, components = 0;
};

class UiPainter {
 public:
  // Loads the game's fonts for a window `pixelHeight` high (call again after a resize; it only
  // reloads when the size changed enough to matter). Returns true when the atlas changed.
  bool LoadFonts(int pixelHeight);
  float fontScale() const { return fontScale_; }

  // What the input side knows, for the pressed and hover looks.
  void SetPointerState(std::vector<const eng::PointerHandler*> pressed, glm::vec2 hoverCanvas,
                       bool hoverValid) {
    pressed_ = std::move(pressed);
    hover_ = hoverCanvas;
    hoverValid_ = hoverValid;
  }

  // The widget with the keyboard focus (drawn with a ring), or null.
  void SetFocus(const eng::Selectable* focus) { focus_ = focus; }

  // The pictures of sprite names (null: every sprite draws as its styled shape).
  void SetSprites(SpriteTextures* sprites) { sprites_ = sprites; }

  // Paints one frame's 2D layers onto `dl` for a `width` x `height` window.
  // Returns the widgets drawn.
  int Paint(ImDrawList* dl, int width, int height, bool sceneHasCamera);
  void PaintOverlay(ImDrawList* dl, const FrameStats& stats);

 private:
  void PaintBackdrop(ImDrawList* dl);
  void PaintVideo(ImDrawList* dl, const eng::VideoPlayer& v);
  void PaintMinimap(ImDrawList* dl);
  ImFont* Font(float pixelSize, bool bold) const;

  struct Sized {
    float px;
    ImFont* font;
  };
  std::vector<Sized> regular_, bold_;
  float fontScale_ = 0.0f;
  float scale_ = 1.0f;  // pixels per canvas unit
  int width_ = 0, height_ = 0;
  std::vector<const eng::PointerHandler*> pressed_;
  glm::vec2 hover_{0.0f};
  bool hoverValid_ = false;
  const eng::Selectable* focus_ = nullptr;
  SpriteTextures* sprites_ = nullptr;
};

}  // namespace desktop
