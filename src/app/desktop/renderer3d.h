#pragma once
// The 3D pass: every active, visible eng::Shape and model part in its material, lit by the
// scene's light (or a default sun) and its spot lights, seen from eng::Camera::Main() under a
// gradient sky, with the sun's shadows from a shadow map fitted around the view near the
// camera, and distance fog into the horizon colour.

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/desktop/gl.h"

namespace eng {
class Camera;
struct ModelPrimitive;
struct ModelAsset;
}  // namespace eng

namespace desktop {

class Renderer3D {
 public:
  Renderer3D();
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
  // Whether the sun casts shadow maps (false where a depth texture cannot be made).
  bool hasShadowMap() const { return shadowFbo_ != 0; }

 private:
  struct Mesh {
    GLuint vbo = 0;
    GLuint vao = 0;
    GLsizei count = 0;
  };
  void Upload(Mesh& m, const std::vector<float>& posNormal);
  void Bind(const Mesh& m);
  void Unbind(const Mesh& m);

  bool InitShadowMap();
  bool InitSky(const std::string& header);

  GlFlavor flavor_ = GlFlavor::Core33;
  bool useVao_ = true;
  GLuint program_ = 0;
  GLint aPos_ = 0, aNormal_ = 1;
  GLint uModel_ = -1, uViewProj_ = -1, uNormalMat_ = -1, uColor_ = -1, uLightDir_ = -1,
        uLightColor_ = -1, uAmbient_ = -1, uEmissive_ = -1, uEye_ = -1, uFogColor_ = -1, uFog_ = -1;
  GLint uAmbientColor_ = -1, uSkyTop_ = -1, uEmission_ = -1, uRoughness_ = -1, uShadowMat_ = -1,
        uShadowMap_ = -1, uShadowParams_ = -1, uPaint_ = -1, uPaintColor_ = -1, uSpotCount_ = -1,
        uSpotPos_ = -1, uSpotDir_ = -1, uSpotColor_ = -1, uSpotCone_ = -1;
  // The sun's depth pass: a depth texture drawn from the light, and its small program.
  GLuint depthProgram_ = 0, shadowTex_ = 0, shadowFbo_ = 0;
  GLint uDepthMvp_ = -1;
  // The sky: one triangle over the screen, coloured by the direction it looks.
  GLuint skyProgram_ = 0;
  GLint uSkyInvViewProj_ = -1, uSkyEye_ = -1, uSkyHorizon_ = -1, uSkyZenith_ = -1, uSkySun_ = -1,
        uSkySunColor_ = -1;
  Mesh box_, cylinder_, plane_, ring_, sky_;
  // Model meshes, uploaded the first time they are drawn. Each keeps its model alive, so that
  // no other model's primitive can come to the same address while the upload is cached.
  struct ModelGpu {
    Mesh mesh;
    std::shared_ptr<const eng::ModelAsset> keep;
    glm::vec3 centre{0.0f};  // the part's bounding sphere in its object's frame
    float radius = 0.0f;
  };
  std::unordered_map<const eng::ModelPrimitive*, ModelGpu> models_;
  const Mesh& ModelMesh(const eng::ModelPrimitive& p,
                        const std::shared_ptr<const eng::ModelAsset>& owner);
  bool hadCamera_ = false;
  // What a frame draws, gathered again each frame into storage kept between frames.
  struct Frame;
  std::unique_ptr<Frame> frame_;
};

}  // namespace desktop
