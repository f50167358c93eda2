#pragma once
// Drawing the live eng::ParticleSystem effects. World and Local systems go into the 3D pass as
// camera-facing quads, all of them in one vertex buffer drawn in two calls (the alpha-blended
// ones, then the additive ones) over the scene's depth, without writing it. Ui systems are
// painted over the UI through its draw list.

#include <glm/glm.hpp>

#include <vector>

#include "app/desktop/gl.h"

struct ImDrawList;

namespace desktop {

class ParticleRenderer {
 public:
  // Particles drawn in one frame at most (the rest wait for room); each system has its own cap.
  static constexpr int kMaxDrawn = 8192;

  ParticleRenderer() = default;
  ~ParticleRenderer();
  ParticleRenderer(const ParticleRenderer&) = delete;
  ParticleRenderer& operator=(const ParticleRenderer&) = delete;

  // Draws the World and Local systems for a camera turned by `right`, `up` and `forward`, into
  // the current framebuffer (the scene's depth in place). Makes its GPU objects on first use.
  // Returns the particles drawn.
  int Draw(const glm::mat4& viewProj, const glm::vec3& right, const glm::vec3& up,
           const glm::vec3& forward, GlFlavor flavor);

 private:
  bool Init(GlFlavor flavor);

  bool tried_ = false, ok_ = false, useVao_ = true;
  GLuint program_ = 0, vbo_ = 0, vao_ = 0;
  GLint uViewProj_ = -1;
  size_t gpuFloats_ = 0;      // the buffer's size on the GPU
  size_t alphaFloats_ = 0;    // this frame's alpha-blended part, at the front of the buffer
  std::vector<float> verts_;  // reused every frame
};

// Paints the Ui systems onto `dl` for a window `height` pixels high at `scale` pixels per canvas
// unit. Returns the particles painted.
int PaintUiParticles(ImDrawList* dl, float scale, float height);

}  // namespace desktop
