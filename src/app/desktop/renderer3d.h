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
#include "app/desktop/particles_draw.h"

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
  // The lit program in four builds: with or without the markings and spot lights, with or
  // without the highlight (a branch costs its whole body in a software renderer, so each surface
  // draws with the least it needs).
  struct MainProgram {
    GLuint id = 0;
    GLint uModel = -1, uViewProj = -1, uNormalMat = -1, uColor = -1, uLightDir = -1,
          uLightColor = -1, uAmbient = -1, uEmissive = -1, uEye = -1, uFogColor = -1, uFog = -1,
          uAmbientColor = -1, uSkyTop = -1, uEmission = -1, uRoughness = -1, uShadowMat = -1,
          uShadowMap = -1, uShadowParams = -1, uPaint = -1, uPaintColor = -1, uSpotCount = -1,
          uSpotPos = -1, uSpotDir = -1, uSpotColor = -1, uSpotCone = -1, uShadowOffset = -1;
  };
  bool InitMain(MainProgram& p, const std::string& header);
  MainProgram programs_[4];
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
  ParticleRenderer particles_;
};

}  // namespace desktop
