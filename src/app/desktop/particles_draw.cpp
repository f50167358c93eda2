/*
 * Draws the live particle systems by two separate routes. ParticleRenderer::Draw builds
 * camera-facing quads for the World and Local ones on the CPU, gathers them in verts_ with the
 * alpha-blended part first, and uploads that once for both draw calls. PaintUiParticles paints the
 * Ui ones as flat 2D shapes through ImGui's draw list. Vertex, Attribs and the vertex shader share
 * one layout of ten floats and must change together. Draw needs a current GL context and leaves
 * fixed GL state behind, not the state its caller had.
 */
#include "app/desktop/particles_draw.h"

#include <glm/gtc/type_ptr.hpp>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/desktop/gl_program.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/ui.h"

namespace desktop {
namespace {

constexpr float kPi = 3.14159265f;
constexpr int kFloatsPerVertex = 10;  // position 3, corner 2, colour 4, shape 1
constexpr int kVerticesPerParticle = 6;

// aCorner runs from -1 to 1 across the quad, so the fragment stage can take its length as the
// distance from the middle: 0 at the centre, 1 at the middle of a side, about 1.41 at a corner.
const char* kVertexBody = R"(
IN vec3 aPos;
IN vec2 aCorner;
IN vec4 aColor;
IN float aShape;
uniform mat4 uViewProj;
OUT vec2 vCorner;
OUT vec4 vColor;
OUT float vShape;
void main() {
  vCorner = aCorner;
  vColor = aColor;
  vShape = aShape;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The shapes by number: 0 soft puff, 1 spark, 2 square, 3 star, 4 coin.
const char* kFragmentBody = R"(
IN vec2 vCorner;
IN vec4 vColor;
IN float vShape;
void main() {
  float r = length(vCorner);
  float a = 1.0;
  vec3 c = vColor.rgb;
  if (vShape < 0.5) {
    a = 1.0 - smoothstep(0.0, 1.0, r);
    a *= a;
  } else if (vShape < 1.5) {
    a = 1.0 - smoothstep(0.25, 1.0, r);
    c = mix(c, vec3(1.0), 1.0 - smoothstep(0.0, 0.45, r));
  } else if (vShape < 2.5) {
    a = 1.0;
  } else if (vShape < 3.5) {
    float ang = atan(vCorner.y, vCorner.x);
    float k = 0.5 + 0.5 * cos(5.0 * ang);
    float edge = mix(0.38, 0.95, k * k);
    a = max(1.0 - smoothstep(edge - 0.08, edge, r), 0.3 * (1.0 - smoothstep(0.0, 1.0, r)));
    c = mix(c, vec3(1.0), 1.0 - smoothstep(0.0, 0.3, r));
  } else {
    a = 1.0 - smoothstep(0.88, 1.0, r);
    c *= mix(0.75, 1.0, step(0.7, r));
  }
  if (a <= 0.003) discard;
  fragColor = vec4(c, vColor.a * a);
}
)";

void Vertex(std::vector<float>& v, const glm::vec3& p, float u, float w, const glm::vec4& c,
            float shape) {
  v.insert(v.end(), {p.x, p.y, p.z, u, w, c.x, c.y, c.z, c.w, shape});
}

// Offsets in floats are 0 for position, 3 for corner, 5 for colour and 9 for shape.
// glVertexAttribPointer takes the buffer bound at the time of the call, so vbo_ has to be bound
// first.
void Attribs() {
  const GLsizei stride = kFloatsPerVertex * sizeof(float);
  for (GLuint i = 0; i < 4; ++i) glEnableVertexAttribArray(i);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(5 * sizeof(float)));
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(9 * sizeof(float)));
}

// The quads of one system, as two triangles each, in world space.
void AddSystem(std::vector<float>& v, const eng::ParticleSystem& ps, const glm::vec3& right,
               const glm::vec3& up, const glm::vec3& forward, int* budget) {
  const eng::ParticleEmitter& em = ps.emitter();
  const eng::ParticleSettings& s = em.settings();
  const bool local = s.space == eng::ParticleSpace::Local;
  const glm::mat4 toWorld = local ? ps.gameObject()->transform.localToWorld() : glm::mat4(1.0f);
  // The 3x3 part drops the translation, as a velocity turns and scales with its object but does
  // not shift.
  const glm::mat3 turn(toWorld);
  // The shader tells shapes apart by this number, with limits at 0.5, 1.5 and so on, so the enum's
  // order has to match the shader's list.
  const float shape = static_cast<float>(static_cast<int>(s.shape));
  for (const eng::Particle& p : em.particles()) {
    // The budget is shared by all systems of the frame, and the alpha-blended pass spends it
    // first. Particles too faint to see cost nothing.
    if (*budget <= 0) return;
    const glm::vec4 col = em.ColorOf(p);
    if (col.w <= 0.003f) continue;
    --*budget;
    const float half = em.SizeOf(p) * 0.5f;
    glm::vec3 at = local ? glm::vec3(toWorld * glm::vec4(p.position, 1.0f)) : p.position;
    glm::vec3 ax = right * half, ay = up * half;
    if (s.shape == eng::ParticleShape::Spark && s.stretch > 0.0f) {
      // Drawn along its travel across the view, its tail behind it.
      glm::vec3 vel = local ? turn * p.velocity : p.velocity;
      // Takes out the part of the motion along the view and keeps what crosses the screen. A spark
      // flying straight at the camera has almost none left and keeps its plain square quad.
      vel -= forward * glm::dot(vel, forward);
      const float len = glm::length(vel);
      if (len > 1e-4f) {
        const glm::vec3 dir = vel / len;
        // Lengthens the quad backwards only. With half 0.1, speed 5 and stretch 0.04 the trail is
        // 0.2: the half length becomes 0.2 and the centre moves back 0.1, so the front stays 0.1
        // ahead of the particle and the tail ends 0.3 behind it.
        const float trail = len * s.stretch;
        ax = dir * (half + trail * 0.5f);
        ay = glm::normalize(glm::cross(dir, forward)) * half;
        at -= dir * trail * 0.5f;
      }
    } else if (p.angle != 0.0f || p.spin != 0.0f) {
      const float a = p.angle * kPi / 180.0f;
      const float c = std::cos(a), sn = std::sin(a);
      glm::vec3 rx = right * c + up * sn, ry = up * c - right * sn;
      // Confetti flutters: a square seen turning edge-on.
      const float flutter =
          s.shape == eng::ParticleShape::Square ? std::max(0.2f, std::abs(std::cos(a * 1.7f))) : 1;
      ax = rx * half;
      // Only one axis narrows, and not below a fifth, so an edge-on square does not vanish.
      ay = ry * half * flutter;
    }
    // The digits give the side on each axis, so p10 is +ax, -ay. The two triangles share the
    // diagonal from p00 to p11.
    const glm::vec3 p00 = at - ax - ay, p10 = at + ax - ay, p11 = at + ax + ay, p01 = at - ax + ay;
    Vertex(v, p00, -1, -1, col, shape);
    Vertex(v, p10, 1, -1, col, shape);
    Vertex(v, p11, 1, 1, col, shape);
    Vertex(v, p00, -1, -1, col, shape);
    Vertex(v, p11, 1, 1, col, shape);
    Vertex(v, p01, -1, 1, col, shape);
  }
}

}  // namespace

// Names still at 0 were not created, so a renderer that has not drawn makes no GL call here.
// Otherwise the context has to be current still.
ParticleRenderer::~ParticleRenderer() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
}

bool ParticleRenderer::Init(GlFlavor flavor) {
  useVao_ = flavor != GlFlavor::Legacy21;
  const std::string header = ShaderHeader(flavor);
  program_ = BuildProgram(header, kVertexBody, kFragmentBody,
                          {"aPos", "aCorner", "aColor", "aShape"}, "particle");
  if (!program_) return false;
  uViewProj_ = glGetUniformLocation(program_, "uViewProj");
  glGenBuffers(1, &vbo_);
  // A vertex array object records the layout once. Legacy21 goes without, so Draw calls Attribs
  // each time there.
  if (useVao_) {
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    Attribs();
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // Room for a full budget, 8192 * 6 * 10 = 491520 floats, so the vector does not grow while a
  // frame is gathered.
  verts_.reserve(static_cast<size_t>(kMaxDrawn) * kVerticesPerParticle * kFloatsPerVertex);
  return true;
}

int ParticleRenderer::Draw(const glm::mat4& viewProj, const glm::vec3& right, const glm::vec3& up,
                           const glm::vec3& forward, GlFlavor flavor) {
  const auto& live = eng::ParticleSystem::Live();
  bool any = false;
  for (const eng::ParticleSystem* ps : live)
    any = any || (ps->particleCount() > 0 && ps->settings().space != eng::ParticleSpace::Ui);
  // Returns before touching GL, so the program and buffer are not made until a system has
  // something to show.
  if (!any) return 0;
  if (!tried_) {
    // Set before the attempt, so a failed build is not repeated and logged again in each frame.
    tried_ = true;
    ok_ = Init(flavor);
  }
  if (!ok_) return 0;

  // The alpha-blended systems first, the additive ones after them in the same buffer.
  verts_.clear();
  int budget = kMaxDrawn;
  for (int pass = 0; pass < 2; ++pass) {
    const auto blend = pass == 0 ? eng::ParticleBlend::Alpha : eng::ParticleBlend::Additive;
    for (const eng::ParticleSystem* ps : live) {
      const eng::ParticleSettings& s = ps->settings();
      if (s.space == eng::ParticleSpace::Ui || s.blend != blend || ps->particleCount() == 0)
        continue;
      AddSystem(verts_, *ps, right, up, forward, &budget);
    }
    // Marks where the additive part begins: three alpha-blended particles make 180 floats, so the
    // second draw call starts at vertex 18.
    if (pass == 0) alphaFloats_ = verts_.size();
  }
  if (verts_.empty()) return 0;

  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const auto bytes = static_cast<GLsizeiptr>(verts_.size() * sizeof(float));
  if (verts_.size() > gpuFloats_) {
    // Sized to the vector's capacity, not to this frame's data, so new storage is needed only if
    // the vector itself has grown. Other frames overwrite the front of the same buffer.
    gpuFloats_ = verts_.capacity();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpuFloats_ * sizeof(float)), nullptr,
                 GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts_.data());
  if (useVao_)
    glBindVertexArray(vao_);
  else
    Attribs();
  glUseProgram(program_);
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // The scene still hides particles behind it, but they write no depth themselves, or the clear
  // corners of one quad would cut holes in those drawn later.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  const auto alphaVerts = static_cast<GLsizei>(alphaFloats_ / kFloatsPerVertex);
  const auto allVerts = static_cast<GLsizei>(verts_.size() / kFloatsPerVertex);
  if (alphaVerts > 0) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, alphaVerts);
  }
  if (allVerts > alphaVerts) {
    // Adds light to what is already there, so the order among these particles does not matter.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDrawArrays(GL_TRIANGLES, alphaVerts, allVerts - alphaVerts);
  }
  // Leaves the usual blend function set, with blending off and depth writes on. The depth test
  // stays on, and Renderer3D::Draw switches it off after this call.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  if (useVao_) {
    glBindVertexArray(0);
  } else {
    // A context without vertex array objects keeps the arrays switched on for whoever draws next.
    for (GLuint i = 0; i < 4; ++i) glDisableVertexAttribArray(i);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  return allVerts / kVerticesPerParticle;
}

// ---------------------------------------------------------------- over the UI

namespace {

ImU32 Col(glm::vec4 c) {
  // A channel above 1 would run over into its neighbour's bits when packed. The added 0.5 rounds
  // to the nearest step: 0.5 becomes 128.
  c = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
  return IM_COL32(static_cast<int>(c.x * 255 + 0.5f), static_cast<int>(c.y * 255 + 0.5f),
                  static_cast<int>(c.z * 255 + 0.5f), static_cast<int>(c.w * 255 + 0.5f));
}

// An upright ellipse (a coin seen turning) as a convex fan.
void Ellipse(ImDrawList* dl, ImVec2 c, float rx, float ry, ImU32 col) {
  constexpr int kSegments = 18;
  for (int i = 0; i < kSegments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / kSegments;
    dl->PathLineTo({c.x + std::cos(a) * rx, c.y + std::sin(a) * ry});
  }
  dl->PathFillConvex(col);
}

// `at` is the centre in window pixels with y downwards, and `px` the full width. Anything under
// half a pixel is left out.
void PaintOne(ImDrawList* dl, const eng::ParticleEmitter& em, const eng::Particle& p, ImVec2 at,
              float px) {
  const eng::ParticleSettings& s = em.settings();
  glm::vec4 col = em.ColorOf(p);
  if (col.w <= 0.003f || px < 0.5f) return;
  const float half = px * 0.5f;
  const float a = p.angle * kPi / 180.0f;
  switch (s.shape) {
    case eng::ParticleShape::Coin: {
      // Spinning about its upright axis: the face narrows to its edge and back.
      const float w = std::max(0.12f, std::abs(std::cos(a)));
      const glm::vec4 rim(col.x * 0.72f, col.y * 0.62f, col.z * 0.3f, col.w);
      Ellipse(dl, at, half * w, half, Col(rim));
      Ellipse(dl, at, half * w * 0.74f, half * 0.74f, Col(col));
      const glm::vec4 shine(1.0f, 1.0f, 0.85f, col.w * 0.7f);
      // Up and to the left of the middle, since y grows downwards; its offset and width shrink
      // with w, so it stays on the turning face.
      Ellipse(dl, {at.x - half * w * 0.22f, at.y - half * 0.28f}, half * w * 0.18f, half * 0.16f,
              Col(shine));
      break;
    }
    case eng::ParticleShape::Square: {
      const float c = std::cos(a), sn = std::sin(a);
      const float flutter = std::max(0.2f, std::abs(std::cos(a * 1.7f)));
      const ImVec2 ax{c * half, sn * half}, ay{-sn * half * flutter, c * half * flutter};
      dl->AddQuadFilled({at.x - ax.x - ay.x, at.y - ax.y - ay.y},
                        {at.x + ax.x - ay.x, at.y + ax.y - ay.y},
                        {at.x + ax.x + ay.x, at.y + ax.y + ay.y},
                        {at.x - ax.x + ay.x, at.y - ax.y + ay.y}, Col(col));
      break;
    }
    case eng::ParticleShape::Star: {
      ImVec2 pts[10];
      for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart from the top, alternately on the outer radius and at 0.45 of
        // it.
        const float t = a - kPi / 2 + static_cast<float>(i) * kPi / 5;
        const float r = i % 2 ? half * 0.45f : half;
        pts[i] = {at.x + std::cos(t) * r, at.y + std::sin(t) * r};
      }
      // A star is not convex, so it is filled as triangles around its centre.
      for (int i = 0; i < 10; ++i) dl->AddTriangleFilled(at, pts[i], pts[(i + 1) % 10], Col(col));
      break;
    }
    case eng::ParticleShape::Soft:
    case eng::ParticleShape::Spark:
      dl->AddCircleFilled(at, half, Col(col));
      break;
  }
}

}  // namespace

int PaintUiParticles(ImDrawList* dl, float scale, float height) {
  int painted = 0;
  for (const eng::ParticleSystem* ps : eng::ParticleSystem::Live()) {
    const eng::ParticleEmitter& em = ps->emitter();
    if (em.settings().space != eng::ParticleSpace::Ui || em.count() == 0) continue;
    const auto* rt = ps->gameObject()->GetComponent<eng::RectTransform>();
    // Positions are offsets from the middle of the object's rectangle, so an object without a
    // RectTransform has nothing to place them by.
    if (!rt) continue;
    const eng::Rect r = rt->WorldRect();
    const glm::vec2 centre = (r.min + r.max) * 0.5f;
    for (const eng::Particle& p : em.particles()) {
      const glm::vec2 q = centre + glm::vec2(p.position);
      // Canvas y grows upwards and window y downwards: at scale 2 in a window 720 high, canvas
      // point (100, 50) is painted at (200, 620).
      PaintOne(dl, em, p, {q.x * scale, height - q.y * scale}, em.SizeOf(p) * scale);
      ++painted;
    }
  }
  return painted;
}

}  // namespace desktop
