/*
 * Draws the loaded scenes as the main camera sees them, lit by one sun and a few spot lights. Init
 * builds four variants of the lit program and the unit meshes; the sky and the shadow map are
 * optional and are left out if they fail. Each Draw gathers the scene into the reused lists of
 * Frame, renders depth from the sun, sets the frame's uniforms on all four programs, then draws
 * solids, ground, sky, see-through shapes and particles. That order matters, since each step
 * relies on the depth left by those before it. All of this needs a current GL context, the
 * destructor included.
 */
#include "app/desktop/renderer3d.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/desktop/gl_program.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/model.h"
#include "engine/render.h"
#include "engine/scene.h"

namespace desktop {
namespace {

constexpr float kPi = 3.14159265f;

// 1024 texels over a square of 2 * 30 m make one texel about 5.9 cm.
constexpr int kShadowSize = 1024;           // texels a side of the sun's depth texture
constexpr float kShadowHalfExtent = 30.0f;  // metres from the middle of the shadowed square
// The fragment shader's spot arrays and its loop are written for 4 as well, so a change here has
// to be made there too.
constexpr int kMaxSpots = 4;
// The lit program's builds: bit kFull paints markings and takes spot lights, bit kMatte leaves
// out the highlight (for surfaces at least kMatteRoughness rough: ground, walls).
constexpr int kFull = 1, kMatte = 2;
constexpr float kMatteRoughness = 0.85f;

// Only the shadow lookup uses the point moved along the normal; the drawn position stays where it
// is. uNormalMat is the inverse transpose of the model's 3x3 part, which keeps normals upright on
// shapes scaled unevenly.
const char* kVertexBody = R"(
IN vec3 aPos;
IN vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uShadowMat;
uniform float uShadowOffset;  // metres along the normal: keeps a lit face from shadowing itself
OUT vec3 vNormal;
OUT vec3 vWorld;
OUT vec3 vLocal;
OUT vec4 vShadow;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vLocal = aPos;
  vNormal = uNormalMat * aNormal;
  vShadow = uShadowMat * vec4(w.xyz + normalize(vNormal) * uShadowOffset, 1.0);
  gl_Position = uViewProj * w;
}
)";

// Init puts FULL and MATTE in front of this body. A build without FULL does not use the paint and
// spot uniforms, so their locations come back as -1, which glUniform calls ignore and drawOne
// tests for. Lane dashes repeat every 6 m, 3 m painted and 3 m bare, and a face less than 5 m
// across gets no lanes. Older GLSL reads a shadow sampler with shadow2D, hence the SHADOW macro.
const char* kFragmentBody = R"(
#if __VERSION__ >= 130
#define SHADOW(s, c) texture(s, c)
#else
#define SHADOW(s, c) shadow2D(s, c).r
#endif
IN vec3 vNormal;
IN vec3 vWorld;
IN vec3 vLocal;
IN vec4 vShadow;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uAmbientColor;
uniform float uEmissive;
uniform vec3 uEmission;
uniform float uRoughness;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec3 uSkyTop;
uniform vec2 uFog;
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadowParams;  // texel size, normal offset (m), on, strength
uniform vec4 uPaint;         // kind (1 lanes, 2 bay), open front, size x, size z (m)
uniform vec4 uPaintColor;
uniform int uSpotCount;
uniform vec3 uSpotPos[4];
uniform vec3 uSpotDir[4];
uniform vec3 uSpotColor[4];
uniform vec3 uSpotCone[4];  // cos of the edge, cos of the full beam, range

float Sun() {
  if (uShadowParams.z < 0.5) return 1.0;
  vec3 c = vShadow.xyz;  // an orthographic light: w is 1
  float edge = max(abs(c.x - 0.5), abs(c.y - 0.5));
  if (edge > 0.5 || c.z > 1.0) return 1.0;
  // One filtered lookup: the texture's linear filter blends the 2x2 comparisons around it.
  float s = SHADOW(uShadowMap, c);
  // Fade out towards the square's border, so its end is not a line on the ground.
  s = mix(s, 1.0, smoothstep(0.4, 0.5, edge));
  return mix(1.0, s, uShadowParams.w);
}

// 1 on a painted line, 0 beside it, with a soft edge one pixel wide.
float Line(float d, float halfWidth) {
  float w = max(fwidth(d), 0.001);
  return 1.0 - smoothstep(halfWidth - w, halfWidth + w, abs(d));
}

#ifdef FULL
float PaintMask() {
  vec2 m = vLocal.xz * uPaint.zw;  // metres from the middle of the face
  vec2 h = 0.5 * uPaint.zw;
  if (uPaint.x < 1.5) {
    // Lanes: along the longer side, a dashed centre line and solid edge lines.
    bool alongZ = uPaint.w >= uPaint.z;
    float across = alongZ ? m.x : m.y;
    float along = alongZ ? m.y : m.x;
    float halfW = alongZ ? h.x : h.y;
    if (halfW < 2.5) return 0.0;
    float dash = step(fract(along / 6.0), 0.5);
    float centre = Line(across, 0.08) * dash;
    float edges = Line(abs(across) - (halfW - 0.45), 0.07);
    return max(centre, edges);
  }
  // A bay: both sides and the far end, the entry open.
  float side = Line(abs(m.x) - (h.x - 0.08), 0.08) * step(abs(m.y), h.y);
  float endZ = uPaint.y > 0.5 ? -1.0 : 1.0;
  float far = Line(m.y * endZ - (h.y - 0.08), 0.08) * step(abs(m.x), h.x);
  return max(side, far);
}
#endif

void main() {
  vec3 n = normalize(vNormal);
  vec3 toEye = uEye - vWorld;
  // Two-sided: a face seen from behind (a plane from below) is lit as its visible side.
  if (dot(n, toEye) < 0.0) n = -n;
  vec3 v = normalize(toEye);
  vec4 base = uColor;
  float rough = uRoughness;
#ifdef FULL
  if (uPaint.x > 0.5 && n.y > 0.5) {
    float m = PaintMask();
    base = mix(base, uPaintColor, m);
    rough = mix(rough, 0.5, m);
  }
#endif
  vec3 l = -normalize(uLightDir);
  float diff = max(dot(n, l), 0.0);
  float sun = diff > 0.0 ? Sun() : 1.0;
  // Sky light from above, a warm bounce from the ground below.
  float hemi = 0.5 + 0.5 * n.y;
  vec3 amb = 1.3 * uAmbient * uAmbientColor * mix(vec3(0.62, 0.56, 0.50), vec3(1.0, 1.03, 1.10), hemi);
  vec3 lit = base.rgb * (amb + uLightColor * diff * sun * (1.0 - uAmbient));
#ifndef MATTE
  // A highlight as sharp as the surface is smooth, and the sky's reflection at grazing angles.
  float r = clamp(rough, 0.05, 1.0);
  float shin = clamp(2.0 / (r * r * r * r) - 2.0, 1.0, 2048.0);
  vec3 h = normalize(v + l);
  float ndv = max(dot(n, v), 0.0);
  float vh = 1.0 - max(dot(v, h), 0.0), vh2 = vh * vh;
  float fres = 0.04 + 0.96 * vh2 * vh2 * vh;
  float spec = pow(max(dot(n, h), 0.0), shin) * (shin + 8.0) / 25.0 * fres;
  lit += uLightColor * spec * diff * sun;
  float gloss = (1.0 - r) * (1.0 - r);
  float nv = 1.0 - ndv, nv2 = nv * nv;
  lit += mix(uFogColor, uSkyTop, clamp(n.y, 0.0, 1.0)) * gloss * 0.5 *
         (0.04 + 0.96 * nv2 * nv2 * nv);
#endif
#ifdef FULL
  // Spot lights (headlights) on the surfaces before them.
  {
  for (int i = 0; i < 4; ++i) {
    if (i >= uSpotCount) break;
    vec3 d = uSpotPos[i] - vWorld;
    float dist = length(d);
    vec3 ld = d / max(dist, 0.001);
    float fall = clamp(1.0 - dist / uSpotCone[i].z, 0.0, 1.0);
    float cone = smoothstep(uSpotCone[i].x, uSpotCone[i].y, dot(-ld, uSpotDir[i]));
    // Softened for the low, grazing beam of a lamp on the road.
    lit += base.rgb * uSpotColor[i] * pow(max(dot(n, ld), 0.0), 0.4) * fall * fall * cone;
  }
  }
#endif
  lit += uEmission;
  vec3 c = mix(lit, base.rgb, uEmissive);
  float dd = length(toEye);
  float f = clamp((dd - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  c = mix(c, uFogColor, f * f);
  fragColor = vec4(c, base.a);
}
)";

const char* kDepthVertexBody = R"(
IN vec3 aPos;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPos, 1.0); }
)";

// The shadow pass keeps depth alone: colour writes are masked off and its framebuffer has no
// colour attachment.
const char* kDepthFragmentBody = R"(
void main() { fragColor = vec4(1.0); }
)";

const char* kSkyVertexBody = R"(
IN vec3 aPos;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
OUT vec3 vRay;
void main() {
  // The view ray through each corner (it varies linearly over the screen).
  vec4 far = uInvViewProj * vec4(aPos.xy, 1.0, 1.0);
  vRay = far.xyz / far.w - uEye;
  gl_Position = vec4(aPos.xy, 1.0, 1.0);  // at the far plane: only where nothing was drawn
}
)";

// With s the cosine of the angle to the sun, s4 * s2 is its 6th power, the wide glow, and s64 *
// s16 its 80th, the tight halo. The disc is full within about 1.1 degrees of the centre and fades
// out by about 2.
const char* kSkyFragmentBody = R"(
IN vec3 vRay;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uSunDir;  // towards the sun
uniform vec3 uSunColor;
void main() {
  vec3 d = normalize(vRay);
  float up = clamp(d.y, 0.0, 1.0);
  vec3 c = mix(uHorizon, uZenith, sqrt(up));
  // Below the horizon the haze goes on, a little darker.
  c = mix(c, uHorizon * 0.9, clamp(-d.y * 4.0, 0.0, 1.0));
  float s = max(dot(d, uSunDir), 0.0);
  // The glow, its halo and the disc, by products alone (cheaper than pow per pixel).
  float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s64 = s16 * s16 * s16 * s16;
  c += uSunColor * (0.22 * s4 * s2 + 0.6 * s64 * s16 + 1.5 * smoothstep(0.9994, 0.9998, s));
  fragColor = vec4(c, 1.0);
}
)";

// Six floats a vertex, position then normal. Upload counts by this layout, and Bind and ModelMesh
// step through it.
void Push(std::vector<float>& v, glm::vec3 p, glm::vec3 n) {
  v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}
// The corners go round the face in order, and the two triangles share the diagonal from a to c.
void Quad(std::vector<float>& v, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
  Push(v, a, n), Push(v, b, n), Push(v, c, n);
  Push(v, a, n), Push(v, c, n), Push(v, d, n);
}

std::vector<float> BoxMesh() {
  std::vector<float> v;
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      glm::vec3 n(0.0f);
      n[axis] = static_cast<float>(sign);
      glm::vec3 u(0.0f), w(0.0f);
      u[(axis + 1) % 3] = h;
      w[(axis + 2) % 3] = h;
      glm::vec3 c = n * h;
      // For axis 0 and sign 1 the face lies at x = 0.5, with u along y and w along z. The opposite
      // face swaps u and w, so that both wind the same way seen from outside.
      if (sign < 0) std::swap(u, w);
      Quad(v, c - u - w, c + u - w, c + u + w, c - u + w, n);
    }
  return v;
}

// Axis along Y, radius 0.5, from y -0.5 to 0.5.
std::vector<float> CylinderMesh(int seg) {
  std::vector<float> v;
  for (int i = 0; i < seg; ++i) {
    float a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg;
    glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
    glm::vec3 p0 = d0 * 0.5f, p1 = d1 * 0.5f;
    glm::vec3 up(0, 0.5f, 0);
    // The side uses the radial directions as normals, so neighbouring segments shade as one round
    // surface. The caps repeat the rim points with upright normals, which keeps the edge sharp.
    // That makes 12 vertices a segment, 384 for 32 segments.
    Push(v, p0 - up, d0), Push(v, p1 + up, d1), Push(v, p1 - up, d1);
    Push(v, p0 - up, d0), Push(v, p0 + up, d0), Push(v, p1 + up, d1);
    Push(v, up, {0, 1, 0}), Push(v, p1 + up, {0, 1, 0}), Push(v, p0 + up, {0, 1, 0});
    Push(v, -up, {0, -1, 0}), Push(v, p0 - up, {0, -1, 0}), Push(v, p1 - up, {0, -1, 0});
  }
  return v;
}

// A band: outer radius 0.5, inner 0.42, from y -0.5 to 0.5.
std::vector<float> RingMesh(int seg) {
  std::vector<float> v;
  const float ro = 0.5f, ri = 0.42f;
  glm::vec3 up(0, 0.5f, 0);
  for (int i = 0; i < seg; ++i) {
    float a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg;
    glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
    // One normal for the whole segment, halfway between its ends. It is a little shorter than 1,
    // which is harmless because the shaders normalise it.
    Quad(v, d0 * ro - up, d0 * ro + up, d1 * ro + up, d1 * ro - up, (d0 + d1) * 0.5f);
    Quad(v, d1 * ri - up, d1 * ri + up, d0 * ri + up, d0 * ri - up, -(d0 + d1) * 0.5f);
    Quad(v, d0 * ri + up, d1 * ri + up, d1 * ro + up, d0 * ro + up, {0, 1, 0});
    Quad(v, d0 * ro - up, d1 * ro - up, d1 * ri - up, d0 * ri - up, {0, -1, 0});
  }
  return v;
}

std::vector<float> PlaneMesh() {
  std::vector<float> v;
  // Faces up only; seen from below, the fragment shader turns the normal round.
  Quad(v, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
  return v;
}

// Points into the scene, so a record is good only for the Draw that gathered it.
struct DrawRec {
  const eng::Shape* shape;
  glm::mat4 model;
  float depth;  // distance to the eye, for sorting see-through shapes
};

// `owner` points at the component's shared pointer, which ModelMesh copies when it first uploads
// the part.
struct MeshRec {
  const eng::ModelPrimitive* prim;
  const std::shared_ptr<const eng::ModelAsset>* owner;
  glm::mat4 model;
};

// The shape's unit mesh scaled to its size, in its object's world frame.
glm::mat4 ShapeMatrix(const eng::Shape& s) {
  glm::mat4 world = s.gameObject()->transform.localToWorld();
  const glm::vec3 z = s.size;
  switch (s.kind) {
    case eng::Shape::Kind::Box:
      return glm::scale(world, z);
    case eng::Shape::Kind::Plane:
      // A plane without a z size is square, and its y scale stays 1 since it has no thickness.
      return glm::scale(world, {z.x, 1.0f, z.z > 0 ? z.z : z.x});
    case eng::Shape::Kind::Cylinder:
    case eng::Shape::Kind::Ring:
      // The mesh has radius 0.5, so size.x is the diameter and serves for both x and z, while
      // size.y is the height.
      return glm::scale(world, {z.x, z.y, z.x});
    case eng::Shape::Kind::Wheel: {
      // The wheel's axle runs along the object's x axis.
      glm::mat4 m = glm::rotate(world, kPi / 2, {0, 0, 1});
      // After the turn the mesh's own y lies along the axle, so size.y is the wheel's width here.
      return glm::scale(m, {z.x, z.y, z.x});
    }
  }
  return world;
}

// A unit mesh's bounding sphere (corners at +-0.5) under a model matrix: centre and radius.
float Radius(const glm::mat4& m, float local = 0.5f * 1.7320508f) {
  // A column's length is the scale on that axis, and the largest is taken for all, so the sphere
  // comes out too large rather than too small. A box of 4 x 1 x 2 gets 0.866 * 4 = 3.46 where its
  // half diagonal is 2.29.
  float sx = glm::length(glm::vec3(m[0])), sy = glm::length(glm::vec3(m[1])),
        sz = glm::length(glm::vec3(m[2]));
  return local * std::max({sx, sy, sz});
}

struct SpotRec {
  glm::vec3 pos, dir, color, cone;
  float score;  // distance to the eye: the nearest are taken
};

}  // namespace

// Lives as long as the renderer, so the vectors keep their capacity from frame to frame; Draw
// empties them before use.
struct Renderer3D::Frame {
  std::vector<DrawRec> opaque, clearShapes;
  std::vector<MeshRec> meshes;
  std::vector<SpotRec> spots;
};

Renderer3D::Renderer3D() = default;

// Names still at 0 are skipped: things not created, or given back by InitShadowMap when it failed.
Renderer3D::~Renderer3D() {
  for (Mesh* m : {&box_, &cylinder_, &plane_, &ring_, &sky_}) {
    if (m->vbo) glDeleteBuffers(1, &m->vbo);
    if (m->vao) glDeleteVertexArrays(1, &m->vao);
  }
  for (auto& [prim, gpu] : models_) {
    if (gpu.mesh.vbo) glDeleteBuffers(1, &gpu.mesh.vbo);
    if (gpu.mesh.vao) glDeleteVertexArrays(1, &gpu.mesh.vao);
  }
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  for (MainProgram& p : programs_)
    if (p.id) glDeleteProgram(p.id);
  if (depthProgram_) glDeleteProgram(depthProgram_);
  if (skyProgram_) glDeleteProgram(skyProgram_);
}

// Only a failure of one of the lit programs makes this return false. Without a sky or a shadow map
// the renderer still works, because Draw tests skyProgram_ and shadowFbo_.
bool Renderer3D::Init(GlFlavor flavor) {
  flavor_ = flavor;
  useVao_ = flavor != GlFlavor::Legacy21;
  frame_ = std::make_unique<Frame>();
  std::string header = ShaderHeader(flavor);
  // GLSL ES 3 has no default precision for a shadow sampler, so the shader would not compile
  // without stating one.
  if (flavor == GlFlavor::Gles3)
    header += "precision highp int;\nprecision highp sampler2DShadow;\n";
  // The index is the bit pattern of kFull and kMatte: 0 plain, 1 full, 2 matte, 3 both. `use` in
  // Draw picks programs by the same bits.
  for (int i = 0; i < 4; ++i)
    if (!InitMain(programs_[i], header + (i & kFull ? "#define FULL 1\n" : "") +
                                    (i & kMatte ? "#define MATTE 1\n" : "")))
      return false;
  Upload(box_, BoxMesh());
  Upload(cylinder_, CylinderMesh(32));
  Upload(plane_, PlaneMesh());
  Upload(ring_, RingMesh(48));
  if (!InitSky(header)) eng::Log::Warn("[Desktop] no sky shader: the sky is a flat colour");
  if (!InitShadowMap()) eng::Log::Warn("[Desktop] no shadow map: the sun casts no shadows");
  return true;
}

bool Renderer3D::InitMain(MainProgram& p, const std::string& header) {
  p.id = BuildProgram(header, kVertexBody, kFragmentBody, {"aPos", "aNormal"}, "the 3D");
  if (!p.id) return false;
  // A uniform that this build does not use gives -1, so each variant has its own set of locations,
  // and those of one must not be used with another.
  auto at = [&p](const char* name) { return glGetUniformLocation(p.id, name); };
  p.uModel = at("uModel"), p.uViewProj = at("uViewProj"), p.uNormalMat = at("uNormalMat");
  p.uColor = at("uColor"), p.uLightDir = at("uLightDir"), p.uLightColor = at("uLightColor");
  p.uAmbient = at("uAmbient"), p.uAmbientColor = at("uAmbientColor");
  p.uEmissive = at("uEmissive"), p.uEmission = at("uEmission"), p.uRoughness = at("uRoughness");
  p.uEye = at("uEye"), p.uFogColor = at("uFogColor"), p.uSkyTop = at("uSkyTop");
  p.uFog = at("uFog"), p.uShadowMat = at("uShadowMat"), p.uShadowMap = at("uShadowMap");
  p.uShadowParams = at("uShadowParams"), p.uPaint = at("uPaint");
  p.uShadowOffset = at("uShadowOffset");
  p.uPaintColor = at("uPaintColor"), p.uSpotCount = at("uSpotCount"), p.uSpotPos = at("uSpotPos");
  p.uSpotDir = at("uSpotDir"), p.uSpotColor = at("uSpotColor"), p.uSpotCone = at("uSpotCone");
  // glUniform1i acts on the program in use, so it has to be bound for this. The sampler's unit is
  // kept in the program and needs setting only once.
  glUseProgram(p.id);
  glUniform1i(p.uShadowMap, 1);  // texture unit 1: unit 0 stays the UI's
  glUseProgram(0);
  return true;
}

bool Renderer3D::InitSky(const std::string& header) {
  skyProgram_ =
      BuildProgram(header, kSkyVertexBody, kSkyFragmentBody, {"aPos", "aNormal"}, "the sky");
  if (!skyProgram_) return false;
  uSkyInvViewProj_ = glGetUniformLocation(skyProgram_, "uInvViewProj");
  uSkyEye_ = glGetUniformLocation(skyProgram_, "uEye");
  uSkyHorizon_ = glGetUniformLocation(skyProgram_, "uHorizon");
  uSkyZenith_ = glGetUniformLocation(skyProgram_, "uZenith");
  uSkySun_ = glGetUniformLocation(skyProgram_, "uSunDir");
  uSkySunColor_ = glGetUniformLocation(skyProgram_, "uSunColor");
  // One triangle that covers the screen.
  std::vector<float> tri;
  // The corners (-1, -1), (3, -1) and (-1, 3) enclose the whole clip square from -1 to 1; what
  // lies outside is clipped. The normals only fill up the six-float layout that Upload expects.
  Push(tri, {-1, -1, 0}, {0, 0, 1}), Push(tri, {3, -1, 0}, {0, 0, 1}),
      Push(tri, {-1, 3, 0}, {0, 0, 1});
  Upload(sky_, tri);
  return true;
}

// On failure shadowFbo_ is 0, which is what Draw checks before it renders shadows.
bool Renderer3D::InitShadowMap() {
  const std::string header = ShaderHeader(flavor_);
  depthProgram_ =
      BuildProgram(header, kDepthVertexBody, kDepthFragmentBody, {"aPos", "aNormal"}, "the shadow");
  if (!depthProgram_) return false;
  uDepthMvp_ = glGetUniformLocation(depthProgram_, "uMvp");
  GLint prevFbo = 0;
  // The framebuffer in use may be other than 0, so it is noted here and bound again at the end.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
  // A 24-bit depth texture compared in the lookup (GL 2.1, 3.3 and GLES 3 all take this form),
  // filtered linearly: each lookup is already a 2x2 percentage-closer blend.
  glGenTextures(1, &shadowTex_);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The lookup returns the result of a comparison instead of a depth: 1 where the point is no
  // farther from the sun than what the map holds, 0 where something lies before it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  const GLenum none = GL_NONE;
  // With depth alone attached, some GL contexts call the framebuffer incomplete unless drawing and
  // reading colour are switched off.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  // Empties GL's error queue, so that an error from this optional setup does not turn up in a
  // later check.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!ok) {
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
    // Zeroed so that Draw goes without shadows and the destructor does not delete the names again.
    shadowFbo_ = shadowTex_ = 0;
  }
  return ok;
}

void Renderer3D::Upload(Mesh& m, const std::vector<float>& data) {
  m.count = static_cast<GLsizei>(data.size() / 6);
  if (useVao_) {
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
  }
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  if (useVao_) {
    // The vertex array object is bound at this point, so it records the attribute layout together
    // with this buffer.
    Bind(m);
    glBindVertexArray(0);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Uploads a part when it is first asked for and finds it by its address afterwards. Edits to the
// part's vertices after that do not reach the GPU.
const Renderer3D::Mesh& Renderer3D::ModelMesh(const eng::ModelPrimitive& p,
                                              const std::shared_ptr<const eng::ModelAsset>& owner) {
  auto it = models_.find(&p);
  if (it != models_.end()) return it->second.mesh;
  ModelGpu& gpu = models_[&p];
  // Holds on to the asset, so the address used as the key cannot be taken by another part while
  // the entry exists.
  gpu.keep = owner;
  Upload(gpu.mesh, p.posNormal);
  // Its bounding sphere, for the shadow pass's cull.
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (size_t i = 0; i + 5 < p.posNormal.size(); i += 6) {
    glm::vec3 v(p.posNormal[i], p.posNormal[i + 1], p.posNormal[i + 2]);
    lo = glm::min(lo, v), hi = glm::max(hi, v);
  }
  // Without vertices lo stays above hi, and the centre and radius keep their initial values.
  // Otherwise the sphere encloses the bounding box, with half its diagonal as radius.
  if (lo.x <= hi.x) {
    gpu.centre = (lo + hi) * 0.5f;
    gpu.radius = glm::length(hi - lo) * 0.5f;
  }
  return gpu.mesh;
}

void Renderer3D::Bind(const Mesh& m) {
  if (useVao_ && m.vao) glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(3 * sizeof(float)));
}

void Renderer3D::Unbind(const Mesh&) {
  if (useVao_) glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Draws into the current framebuffer, in the rectangle at (x, y). Returns the number of shapes and
// model parts gathered, which is not the number of draw calls.
int Renderer3D::Draw(int width, int height, const glm::vec4& fallbackClear, int x, int y) {
  eng::Camera* cam = eng::Camera::Main();
  hadCamera_ = cam != nullptr;
  glViewport(x, y, width, height);
  glm::vec4 clear = cam ? cam->clearColor : fallbackClear;
  glClearColor(clear.x, clear.y, clear.z, 1.0f);
  glClearStencil(0);
  // glClear obeys the depth mask, so with depth writes off the old depths would stay. It does not
  // obey the viewport: the whole framebuffer is cleared unless a scissor is set.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Comes after the clear, so a frame without a camera still shows the fallback colour.
  if (!cam || width <= 0 || height <= 0 || !frame_) return 0;

  // Gather the shapes, the lights and the model parts of the loaded scenes.
  Frame& fr = *frame_;
  std::vector<DrawRec>& opaque = fr.opaque;
  std::vector<DrawRec>& clearShapes = fr.clearShapes;
  std::vector<MeshRec>& meshes = fr.meshes;
  opaque.clear(), clearShapes.clear(), meshes.clear(), fr.spots.clear();
  const eng::Light* light = nullptr;
  const glm::vec3 eye = cam->transform().position();
  auto visit = [&](auto&& self, eng::GameObject* g) -> void {
    // An inactive object hides its whole subtree, since its children are not visited either.
    if (!g->activeSelf()) return;
    for (auto& c : g->components()) {
      if (c->destroyed() || !c->enabled()) continue;
      if (auto* s = dynamic_cast<const eng::Shape*>(c.get())) {
        if (!s->visible || s->color.w <= 0.0f) continue;
        glm::mat4 m = ShapeMatrix(*s);
        DrawRec r{s, m, glm::length(glm::vec3(m[3]) - eye)};
        // From 0.99 up a shape counts as solid and writes depth; below that it waits for the
        // blended pass.
        if (s->color.w < 0.99f)
          clearShapes.push_back(r);
        else
          opaque.push_back(r);
      } else if (auto* mr = dynamic_cast<const eng::MeshRenderer*>(c.get())) {
        const eng::ModelMesh* mesh = mr->visible ? mr->meshData() : nullptr;
        if (!mesh) continue;
        const glm::mat4 m = g->transform.localToWorld();
        for (const auto& p : mesh->primitives) meshes.push_back({&p, &mr->model, m});
      } else if (auto* sl = dynamic_cast<const eng::SpotLight*>(c.get())) {
        const glm::vec3 p = g->transform.position();
        // The angle is measured from the beam's middle to its edge. At 40 degrees light begins at
        // cos 40 = 0.77 and is full within 22 degrees, cos 22 = 0.93. The range stays above zero
        // because the shader divides by it.
        const float half = glm::radians(std::clamp(sl->angle, 1.0f, 89.0f));
        fr.spots.push_back({p,
                            g->transform.forward(),
                            sl->color * std::max(sl->intensity, 0.0f),
                            {std::cos(half), std::cos(half * 0.55f), std::max(sl->range, 0.1f)},
                            glm::length(p - eye)});
      } else if (auto* l = dynamic_cast<const eng::Light*>(c.get()); l && !light) {
        // The first light found is the sun and later ones are ignored.
        light = l;
      }
    }
    for (auto* ch : g->children()) self(self, ch);
  };
  // Index -1 stands for the persistent scene. It is visited first, so its light goes before those
  // of the loaded scenes.
  for (int i = -1; i < eng::SceneManager::sceneCount(); ++i) {
    eng::Scene* s = i < 0 ? eng::SceneManager::Persistent() : eng::SceneManager::GetSceneAt(i);
    if (s)
      for (auto* r : s->roots()) visit(visit, r);
  }

  glm::vec3 lightDir = light ? light->direction : glm::vec3(-0.4f, -1.0f, -0.3f);
  // A direction of zero length cannot be normalised, so the sun then shines straight down.
  if (glm::length(lightDir) < 1e-4f) lightDir = {0, -1, 0};
  lightDir = glm::normalize(lightDir);
  glm::vec3 lightColor = light ? light->color : glm::vec3(1.0f);
  float ambient = light ? light->ambient : 0.35f;
  glm::vec3 ambientColor = light ? light->ambientColor : glm::vec3(1.0f);
  float lampGlow = light ? std::max(light->lampGlow, 0.0f) : 1.0f;
  const glm::vec3 horizon(clear);
  // An alpha of 0 in skyTop means no colour was given, and the zenith is derived as a darker,
  // bluer horizon: a grey of 0.8 becomes (0.44, 0.58, 0.8).
  const glm::vec3 zenith =
      cam->skyTop.w > 0.0f ? glm::vec3(cam->skyTop) : horizon * glm::vec3(0.55f, 0.72f, 1.0f);

  // +Z forward, +X right, +Y up: a left-handed view.
  const glm::vec3 fwd = cam->transform().forward();
  const glm::vec3 up = cam->transform().up();
  glm::mat4 view = glm::lookAtLH(eye, eye + fwd, up);
  float aspect = static_cast<float>(width) / static_cast<float>(height);
  // The clamps keep the projection valid: a field of view strictly between 0 and 180 degrees, a
  // near plane above 0 and a far plane beyond it.
  glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 170.0f)),
                                         aspect, std::max(cam->nearClip, 0.01f),
                                         std::max(cam->farClip, cam->nearClip + 1.0f));
  glm::mat4 viewProj = proj * view;

  glDisable(GL_SCISSOR_TEST);
  // Culling stays off because the lit shader also shows faces from behind, such as a plane seen
  // from below.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);

  const Mesh* bound = nullptr;
  auto meshFor = [&](eng::Shape::Kind k) -> const Mesh& {
    switch (k) {
      case eng::Shape::Kind::Box:
        return box_;
      case eng::Shape::Kind::Plane:
        return plane_;
      case eng::Shape::Kind::Ring:
        return ring_;
      default:
        // Cylinders and wheels share this mesh; only ShapeMatrix tells them apart.
        return cylinder_;
    }
  };
  auto bindMesh = [&](const Mesh& m) {
    if (bound != &m) {
      Bind(m);
      bound = &m;
    }
  };

  // The sun's shadow map: a square of the ground around where the camera looks, seen from the
  // light. Everything solid casts but the ground planes and the unlit markers.
  const bool shadows = shadowFbo_ && (!light || light->castShadows) && lightDir.y < -0.05f &&
                       (!opaque.empty() || !meshes.empty());
  glm::mat4 shadowMat(1.0f);
  if (shadows) {
    // The middle: where the view's centre line meets the ground, at most 30 m ahead.
    float ahead = 18.0f;
    // From 3 m up with fwd.y at -0.25 the centre line reaches height 0 after 3 / 0.25 = 12 m. A
    // level or rising view may not meet the ground at all and keeps the 18 m.
    if (fwd.y < -0.05f) ahead = std::clamp(eye.y / -fwd.y, 4.0f, 30.0f);
    glm::vec3 centre = eye + fwd * ahead;
    centre.y = 0.0f;
    // lookAt needs an up direction that is not parallel to the view, so a sun almost overhead
    // takes z instead of y.
    glm::vec3 lup = std::abs(lightDir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 lview = glm::lookAtRH(centre - lightDir * 120.0f, centre, lup);
    // Whole texels only, so that the shadows' edges hold still while the camera moves.
    const float texel = 2.0f * kShadowHalfExtent / kShadowSize;
    // Finds where the world's origin falls between texels and shifts the view by that remainder.
    // With texels of 0.0586 m an origin at 0.10 is 0.0414 past a texel edge, and moving it back by
    // that much puts it on the edge. The grid is thus fixed to the world and not to the camera.
    glm::vec4 o = lview * glm::vec4(0, 0, 0, 1);
    glm::vec2 snap = glm::vec2(o) - glm::floor(glm::vec2(o) / texel) * texel;
    lview = glm::translate(glm::mat4(1.0f), glm::vec3(-snap, 0.0f)) * lview;
    glm::mat4 lproj = glm::orthoRH_NO(-kShadowHalfExtent, kShadowHalfExtent, -kShadowHalfExtent,
                                      kShadowHalfExtent, 1.0f, 260.0f);
    const glm::mat4 lvp = lproj * lview;
    // Maps clip coordinates from -1..1 to the 0..1 of a texture lookup: -1 becomes 0, and 0
    // becomes 0.5. Depth is mapped the same way, ready for the comparison.
    const glm::mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
    shadowMat = bias * lvp;
    // A caster counts when its bounding sphere reaches the square.
    auto inSquare = [&](glm::vec3 c, float r) {
      // Tests only across the light. Depth along it is not looked at, so a tall caster outside the
      // view can still throw its shadow in.
      glm::vec4 p = lview * glm::vec4(c, 1.0f);
      return std::abs(p.x) <= kShadowHalfExtent + r && std::abs(p.y) <= kShadowHalfExtent + r;
    };
    GLint prevFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths a little away from the sun. Together with the lookup's offset along
    // the normal this keeps lit faces from shading themselves in stripes.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depthProgram_);
    for (const DrawRec& r : opaque) {
      if (r.shape->emissive || r.shape->kind == eng::Shape::Kind::Plane) continue;
      if (!inSquare(glm::vec3(r.model[3]), Radius(r.model))) continue;
      bindMesh(meshFor(r.shape->kind));
      glm::mat4 mvp = lvp * r.model;
      glUniformMatrix4fv(uDepthMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
      glDrawArrays(GL_TRIANGLES, 0, bound->count);
    }
    for (const MeshRec& r : meshes) {
      // Has to come before the test below, because the first call for a part uploads it and works
      // out the centre and radius read from models_.
      const Mesh& m = ModelMesh(*r.prim, *r.owner);
      const ModelGpu& gpu = models_[r.prim];
      if (!inSquare(glm::vec3(r.model * glm::vec4(gpu.centre, 1.0f)), Radius(r.model, gpu.radius)))
        continue;
      bindMesh(m);
      glm::mat4 mvp = lvp * r.model;
      glUniformMatrix4fv(uDepthMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
      glDrawArrays(GL_TRIANGLES, 0, m.count);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    // The shadow pass had set the viewport to the map's size.
    glViewport(x, y, width, height);
  }

  float farFog = std::min(cam->farClip, 260.0f);
  // The shadows are as deep as the sun is strong against the sky's light.
  const float depthOfShade = std::clamp(1.1f - ambient, 0.3f, 1.0f);
  // The nearest spot lights.
  const size_t spotCount = std::min<size_t>(fr.spots.size(), kMaxSpots);
  // Only the front spotCount entries need to be in order, so the rest are left unsorted. More than
  // four lights means the farthest are not drawn.
  std::partial_sort(fr.spots.begin(), fr.spots.begin() + static_cast<std::ptrdiff_t>(spotCount),
                    fr.spots.end(),
                    [](const SpotRec& a, const SpotRec& b) { return a.score < b.score; });
  glm::vec3 spotPos[kMaxSpots], spotDir[kMaxSpots], spotCol[kMaxSpots], spotCone[kMaxSpots];
  for (size_t i = 0; i < spotCount; ++i)
    spotPos[i] = fr.spots[i].pos, spotDir[i] = fr.spots[i].dir, spotCol[i] = fr.spots[i].color,
    spotCone[i] = fr.spots[i].cone;
  // Uniform values belong to a program, and any of the four may be picked later in this frame, so
  // each gets the full set now.
  for (const MainProgram& prog : programs_) {
    const MainProgram* p = &prog;
    glUseProgram(p->id);
    glUniformMatrix4fv(p->uViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(p->uLightDir, 1, glm::value_ptr(lightDir));
    glUniform3fv(p->uLightColor, 1, glm::value_ptr(lightColor));
    glUniform1f(p->uAmbient, ambient);
    glUniform3fv(p->uAmbientColor, 1, glm::value_ptr(ambientColor));
    glUniform3fv(p->uEye, 1, glm::value_ptr(eye));
    glUniform3fv(p->uFogColor, 1, glm::value_ptr(horizon));
    glUniform3fv(p->uSkyTop, 1, glm::value_ptr(zenith));
    // Fog begins at 45% of its end distance and grows with the square. With an end at 260 m it
    // starts at 117 m, and halfway, at 188.5 m, a quarter of the colour is fog.
    glUniform2f(p->uFog, farFog * 0.45f, farFog);
    glUniformMatrix4fv(p->uShadowMat, 1, GL_FALSE, glm::value_ptr(shadowMat));
    // Two and a half texels, about 15 cm.
    glUniform1f(p->uShadowOffset, 2.5f * (2.0f * kShadowHalfExtent / kShadowSize));
    // The last value says how much of the sun a full shadow takes away: an ambient of 0.35 gives
    // 1.1 - 0.35 = 0.75, which leaves a quarter of the sunlight.
    glUniform4f(p->uShadowParams, 1.0f / kShadowSize,
                2.5f * (2.0f * kShadowHalfExtent / kShadowSize), shadows ? 1.0f : 0.0f,
                depthOfShade);
    glUniform1i(p->uSpotCount, static_cast<GLint>(spotCount));
    if (spotCount) {
      const auto n = static_cast<GLsizei>(spotCount);
      glUniform3fv(p->uSpotPos, n, glm::value_ptr(spotPos[0]));
      glUniform3fv(p->uSpotDir, n, glm::value_ptr(spotDir[0]));
      glUniform3fv(p->uSpotColor, n, glm::value_ptr(spotCol[0]));
      glUniform3fv(p->uSpotCone, n, glm::value_ptr(spotCone[0]));
    }
  }
  if (shadows) {
    // Unit 1 is the one InitMain gave the sampler. Unit 0 is made active again, so that later
    // texture calls do not land on the shadow map's unit.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);
  }
  // Spot lights fall on everything: then every surface takes the full program.
  const MainProgram* current = nullptr;
  // Picks the variant by its bits and binds it only on a change. Without spot lights an unpainted
  // wall of roughness 0.9 takes program 2 and a painted road of the same roughness 3; with a spot
  // light in the scene both take 3.
  auto use = [&](bool full, float roughness) {
    const MainProgram* p =
        &programs_[(full || spotCount ? kFull : 0) | (roughness >= kMatteRoughness ? kMatte : 0)];
    if (p != current) {
      glUseProgram(p->id);
      current = p;
    }
  };
  use(false, 0.0f);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);

  auto drawMesh = [&](const Mesh& m, const glm::vec4& color, float unlit, glm::vec3 emission,
                      float roughness, const glm::mat4& model) {
    bindMesh(m);
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix4fv(current->uModel, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(current->uNormalMat, 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4fv(current->uColor, 1, glm::value_ptr(color));
    // At 1 the shader gives the plain colour without light or emission, and only fog still changes
    // it.
    glUniform1f(current->uEmissive, unlit);
    // The sun's lampGlow scales the glow of every surface at once.
    emission *= lampGlow;
    glUniform3fv(current->uEmission, 1, glm::value_ptr(emission));
    glUniform1f(current->uRoughness, roughness);
    glDrawArrays(GL_TRIANGLES, 0, m.count);
  };
  auto drawOne = [&](const DrawRec& r) {
    const eng::Shape& s = *r.shape;
    const bool painted = s.paint != eng::Shape::Paint::None;
    // Comes before any uniform is set, since the locations are those of `current`.
    use(painted, s.roughness);
    // Builds without FULL have no paint uniform. In the others the value stays from the last shape
    // drawn, so unpainted shapes have to set the kind to 0.
    if (current->uPaint >= 0) {
      // The lengths of the matrix's x and z columns are the face's real size, with the object's
      // own scale included, so the markings keep their width in metres on a face of any size.
      const glm::vec4 paint(s.paint == eng::Shape::Paint::Lanes ? 1.0f
                            : painted                           ? 2.0f
                                                                : 0.0f,
                            s.paintOpenFront ? 1.0f : 0.0f, glm::length(glm::vec3(r.model[0])),
                            glm::length(glm::vec3(r.model[2])));
      glUniform4fv(current->uPaint, 1, glm::value_ptr(paint));
      glUniform4fv(current->uPaintColor, 1, glm::value_ptr(s.paintColor));
    }
    drawMesh(meshFor(s.kind), s.color, s.emissive ? 1.0f : 0.0f, s.emission, s.roughness, r.model);
  };
  // A model part in its material; a lamp's part glows in its emissive colour.
  auto drawPart = [&](const MeshRec& r) {
    const eng::ModelPrimitive& p = *r.prim;
    // One emissive channel above 0 makes the part a lamp. Its base colour is then replaced by 60%
    // of the emissive colour, with 70% added as glow, so it still takes some light when lampGlow
    // is 0.
    const bool lamp = std::max({p.emissive.x, p.emissive.y, p.emissive.z}) > 0.0f;
    use(false, lamp ? 0.3f : p.roughness);
    // Switches off the markings that a painted shape may have left set in this program.
    if (current->uPaint >= 0) glUniform4f(current->uPaint, 0.0f, 0.0f, 1.0f, 1.0f);
    if (lamp)
      drawMesh(ModelMesh(p, *r.owner), glm::vec4(p.emissive * 0.6f, 1.0f), 0.0f, p.emissive * 0.7f,
               0.3f, r.model);
    else
      drawMesh(ModelMesh(p, *r.owner), p.baseColor, 0.0f, glm::vec3(0.0f), p.roughness, r.model);
  };

  // The ground planes apart, lowest first (a road on a field wins), then the solid shapes.
  std::stable_sort(opaque.begin(), opaque.end(), [](const DrawRec& a, const DrawRec& b) {
    // Planes come first, ordered by the height of their origin. The sort is stable, so the solid
    // shapes keep the order in which the scene was walked.
    bool pa = a.shape->kind == eng::Shape::Kind::Plane,
         pb = b.shape->kind == eng::Shape::Kind::Plane;
    if (pa != pb) return pa;
    if (pa) return a.model[3].y < b.model[3].y;
    return false;
  });
  // Ends as the index of the first shape that is not a plane, which splits the list for the two
  // loops below.
  size_t planes = 0;
  while (planes < opaque.size() && opaque[planes].shape->kind == eng::Shape::Kind::Plane) ++planes;
  // The solid shapes and the model parts first, so that the ground they cover is not shaded.
  for (size_t i = planes; i < opaque.size(); ++i) drawOne(opaque[i]);
  for (auto& r : meshes) drawPart(r);
  // Then the ground: stacked planes a few centimetres apart, the highest drawn first marking its
  // pixels, a lower one filling only what is left (each pixel shaded once, no fighting depths).
  glEnable(GL_STENCIL_TEST);
  // Lets a plane draw only where the stencil is still 0, as the frame's clear left it. With a road
  // at y 0.02 on a field at 0, the road goes first and raises its pixels to 1, and the field then
  // fails there.
  glStencilFunc(GL_EQUAL, 0, 0xFF);
  // The count rises only where the depth test passes as well, so a plane hidden behind a solid
  // shape does not mark the pixel.
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  // Runs from the highest plane down. The test comes before the decrement, so the unsigned index
  // stops at 0 without wrapping.
  for (size_t i = planes; i-- > 0;) drawOne(opaque[i]);
  glDisable(GL_STENCIL_TEST);

  // The sky behind the world: the horizon colour rising to the zenith's, and the sun's glow,
  // drawn at the far plane where nothing solid was (each of its pixels shaded once).
  if (skyProgram_ && cam->drawSky) {
    // The sky's depth of 1 equals the cleared depth and passes the LEQUAL test only where nothing
    // was drawn. It has no need to write it again.
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    // The program was changed without `use`, which has to bind again for the next shape instead of
    // taking the old one as still bound.
    current = nullptr;
    glm::mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(uSkyInvViewProj_, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(uSkyEye_, 1, glm::value_ptr(eye));
    glUniform3fv(uSkyHorizon_, 1, glm::value_ptr(horizon));
    glUniform3fv(uSkyZenith_, 1, glm::value_ptr(zenith));
    glm::vec3 toSun = -lightDir;
    glUniform3fv(uSkySun_, 1, glm::value_ptr(toSun));
    glUniform3fv(uSkySunColor_, 1, glm::value_ptr(lightColor));
    bindMesh(sky_);
    glDrawArrays(GL_TRIANGLES, 0, sky_.count);
    glDepthMask(GL_TRUE);
  }

  // See-through shapes, far to near, over the solid ones.
  if (!clearShapes.empty()) {
    // Sorted by the distance to each shape's origin, since blending needs the farther colour in
    // place first. This comes after the sky, so that it shows through them too.
    std::sort(clearShapes.begin(), clearShapes.end(),
              [](const DrawRec& a, const DrawRec& b) { return a.depth > b.depth; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With depth writes on, a see-through shape could hide another one drawn after it.
    glDepthMask(GL_FALSE);
    for (auto& r : clearShapes) drawOne(r);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  if (bound) Unbind(*bound);
  if (shadows) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
  }
  glUseProgram(0);
  // Comes last so that particles are tested against the depth of the solid shapes and blend over
  // the see-through ones. They bring their own program and buffer, so the mesh and program are
  // unbound before this.
  particles_.Draw(viewProj, cam->transform().right(), up, fwd, flavor_);
  glDisable(GL_DEPTH_TEST);
  return static_cast<int>(opaque.size() + clearShapes.size() + meshes.size());
}

}  // namespace desktop
