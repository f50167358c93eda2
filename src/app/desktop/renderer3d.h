#pragma once
// The 3D pass: every active, visible eng::Shape in its colour, lit by the scene's light (or a
// default sun), seen from eng::Camera::Main(), with planar shadows on the ground
// and distance fog into the sky colour.

#include <glm/glm.hpp>

#include <memory>
#include <unordered_map>
#include <vector>

#include "app/desktop/gl.h"
#include "app/desktop/particles_draw.h"

namespace eng {
class Camera;
struct ModelPrimitive;
struct ModelAsset;
}  // namespace eng

namespace desktop {

class Renderer3D {
 public:
  Renderer3D() = default;
  ~Renderer3D();
  Renderer3D(const Renderer3D&) = delete;
  Renderer3D& operator=(const Renderer3D&) = delete;

  // Compiles the shaders and builds the unit meshes. Returns false (and logs) on failure.
  bool Init(GlFlavor flavor);
  // Clears and draws the scene into the current framebuffer of `width` x `height` pixels.
  // Without a camera it only clears to `fallbackClear`. Returns the shapes drawn.
  // Into the viewport at (x, y) (GL's bottom-left origin) of that size.
  int Draw(int width, int height, const glm::vec4& fallbackClear, int x = 0, int y = 0);
  bool hasCamera() const { return hadCamera_; }

 private:
  struct Mesh {
    GLuint vbo = 0;
    GLuint vao = 0;
    GLsizei count = 0;
  };
  void Upload(Mesh& m, const std::vector<float>& posNormal);
  void Bind(const Mesh& m);
  void Unbind(const Mesh& m);

  GlFlavor flavor_ = GlFlavor::Core33;
  bool useVao_ = true;
  GLuint program_ = 0;
  GLint aPos_ = 0, aNormal_ = 1;
  GLint uModel_ = -1, uViewProj_ = -1, uNormalMat_ = -1, uColor_ = -1, uLightDir_ = -1,
        uLightColor_ = -1, uAmbient_ = -1, uEmissive_ = -1, uEye_ = -1, uFogColor_ = -1, uFog_ = -1;
  Mesh box_, cylinder_, plane_, ring_;
  // Model meshes, uploaded the first time they are drawn. Each keeps its model alive, so that
  // no other model's primitive can come to the same address while the upload is cached.
  struct ModelGpu {
    Mesh mesh;
    std::shared_ptr<const eng::ModelAsset> keep;
  };
  std::unordered_map<const eng::ModelPrimitive*, ModelGpu> models_;
  const Mesh& ModelMesh(const eng::ModelPrimitive& p,
                        const std::shared_ptr<const eng::ModelAsset>& owner);
  bool hadCamera_ = false;
  ParticleRenderer particles_;
};

}  // namespace desktop
