/*
 * Renders a car model into a small texture with a clear background, on first request per index.
 * The index is looked up in the car catalog, the model's node tree is flattened into parts with
 * world matrices, and the camera is framed on their bounding box. The parts are then drawn into a
 * temporary framebuffer, of which only the colour texture is kept. This can happen in the middle
 * of a frame, so GL state is saved before drawing and put back afterwards.
 */
#include "app/desktop/thumbnails.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cfloat>
#include <string>

#include "app/desktop/gl_program.h"
#include "driving/model/car_catalog.h"
#include "engine/log.h"
#include "engine/model.h"

namespace desktop {
namespace {

// The shader text uses IN, OUT and fragColor without defining them; they have to come from the
// header that Init passes to BuildProgram for the GL flavor.
const char* kVertex = R"(
IN vec3 aPos;
IN vec3 aNormal;
uniform mat4 uMvp;
uniform mat3 uNormalMat;
OUT vec3 vNormal;
void main() {
  vNormal = uNormalMat * aNormal;
  gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// A key light from the upper left front, a cool fill from the right, sky and ground light: a
// studio look that reads at a small size.
const char* kFragment = R"(
IN vec3 vNormal;
uniform vec4 uColor;
uniform float uEmissive;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float key = max(dot(n, normalize(vec3(-0.5, 0.8, 0.6))), 0.0);
  float fill = max(dot(n, normalize(vec3(0.8, 0.3, -0.2))), 0.0);
  float hemi = 0.5 + 0.5 * n.y;
  vec3 amb = 0.42 * mix(vec3(0.62, 0.56, 0.50), vec3(1.0, 1.03, 1.10), hemi);
  vec3 lit = uColor.rgb * (amb + 0.75 * key + 0.25 * fill * vec3(0.85, 0.92, 1.0));
  vec3 h = normalize(normalize(vec3(-0.5, 0.8, 0.6)) + vec3(0.0, 0.0, 1.0));
  lit += vec3(pow(max(dot(n, h), 0.0), 40.0) * 0.18 * key);
  fragColor = vec4(mix(lit, uColor.rgb, uEmissive), 1.0);
}
)";

// The pointer refers into the loaded model, so the model must outlive the list. Render holds it in
// a local until drawing is done.
struct Part {
  const eng::ModelPrimitive* prim;
  glm::mat4 world;
};

// The model's parts in its own frame, the lamps left out (they are off in a showroom).
void Gather(const eng::ModelAsset& m, int node, const glm::mat4& parent, int depth,
            std::vector<Part>* out) {
  // Child indices come from model data. Bad ones are skipped, and the depth limit ends the
  // recursion if the nodes form a cycle.
  if (node < 0 || node >= static_cast<int>(m.nodes.size()) || depth > 64) return;
  const eng::ModelNode& n = m.nodes[static_cast<size_t>(node)];
  // Returning here drops the node's children as well, so a whole lamp group disappears from both
  // the picture and the bounds.
  if (n.name == "HeadLights" || n.name == "BrakeLights" || n.name == "PoliceLights") return;
  // Scale applies first, then rotation, then translation, all relative to the parent.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), n.translation) * glm::mat4_cast(n.rotation) *
                    glm::scale(glm::mat4(1.0f), n.scale);
  glm::mat4 world = parent * local;
  if (n.mesh >= 0 && n.mesh < static_cast<int>(m.meshes.size()))
    for (const auto& p : m.meshes[static_cast<size_t>(n.mesh)].primitives)
      if (!p.posNormal.empty()) out->push_back({&p, world});
  for (int c : n.children) Gather(m, c, world, depth + 1, out);
}

}  // namespace

CarThumbnails::~CarThumbnails() {
  for (auto& s : cars_)
    if (s.tex.id) glDeleteTextures(1, &s.tex.id);
  if (program_) glDeleteProgram(program_);
}

bool CarThumbnails::Init() {
  // The build is attempted once. Later calls only report its result, so a shader that fails is not
  // compiled again for every car.
  if (tried_) return program_ != 0;
  tried_ = true;
  const std::string header = ShaderHeader(flavor_);
  // Render feeds positions to attribute 0 and normals to attribute 1, matching the order of this
  // list.
  program_ = BuildProgram(header, kVertex, kFragment, {"aPos", "aNormal"}, "car picture");
  if (!program_) return false;
  uMvp_ = glGetUniformLocation(program_, "uMvp");
  uNormalMat_ = glGetUniformLocation(program_, "uNormalMat");
  uColor_ = glGetUniformLocation(program_, "uColor");
  uEmissive_ = glGetUniformLocation(program_, "uEmissive");
  return true;
}

const SpriteTexture* CarThumbnails::Car(int index) {
  if (index < 0 || index >= 64) return nullptr;
  // Growing the vector can move its slots, so a pointer returned earlier holds only until a call
  // with a higher index. Use it at once rather than keeping it.
  if (cars_.size() <= static_cast<size_t>(index)) cars_.resize(static_cast<size_t>(index) + 1);
  Slot& s = cars_[static_cast<size_t>(index)];
  if (!s.tried) {
    // Marked before the work starts, so a car that cannot be drawn is not loaded and rendered
    // again each frame.
    s.tried = true;
    if (!Init() || !Render(index, &s.tex)) s.tex = {};
  }
  return s.tex.id ? &s.tex : nullptr;
}

bool CarThumbnails::Render(int index, SpriteTexture* out) {
  // The catalog is shared by all instances and read once. The flag is set before loading, so a
  // failed load warns once and is not repeated.
  static driving::CarCatalog catalog;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    std::vector<std::string> errors;
    if (!driving::LoadCarCatalog(driving::DefaultCarCatalogPath(), &catalog, &errors))
      eng::Log::Warn("[Desktop] no car pictures: {}", errors.empty() ? "" : errors.front());
  }
  if (!catalog.Has(index)) return false;
  auto model = eng::LoadModel(eng::ModelFileFor(catalog.cars[static_cast<size_t>(index)].name));
  if (!model) return false;
  std::vector<Part> parts;
  for (int r : model->roots) Gather(*model, r, glm::mat4(1.0f), 0, &parts);
  // The bounds start inside out, so the first vertex sets both ends.
  glm::vec3 lo(FLT_MAX), hi(-FLT_MAX);
  for (const Part& p : parts)
    for (size_t i = 0; i + 5 < p.prim->posNormal.size(); i += 6) {
      glm::vec3 v = glm::vec3(p.world * glm::vec4(p.prim->posNormal[i], p.prim->posNormal[i + 1],
                                                  p.prim->posNormal[i + 2], 1.0f));
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
  // Written as negated comparisons so that NaN bounds fail too. A model may be flat in height but
  // must have some extent in x and z.
  if (parts.empty() || !(hi.x > lo.x) || !(hi.y >= lo.y) || !(hi.z > lo.z)) return false;

  // A three-quarter view from the front right and a little above (+X right, +Z forward).
  const glm::vec3 centre = (lo + hi) * 0.5f;
  // Half the box diagonal, so a sphere of this radius around the centre holds the whole box. The
  // floor keeps the view distances above zero for tiny models.
  const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.01f);
  const glm::vec3 eye = centre + glm::normalize(glm::vec3(0.95f, 0.55f, 1.0f)) * radius * 3.5f;
  glm::mat4 view = glm::lookAtLH(eye, centre, glm::vec3(0, 1, 0));
  const float aspect = static_cast<float>(kWidth) / kHeight;
  // The eye is 3.5 radii from the centre, so the model lies between 2.5 and 4.5 radii away, well
  // inside the near plane at 0.5 and the far plane at 8.
  glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(30.0f), aspect, radius * 0.5f, radius * 8.0f);
  // Fit the box's corners to the picture with a small margin.
  glm::vec2 nlo(FLT_MAX), nhi(-FLT_MAX);
  for (int c = 0; c < 8; ++c) {
    // The three bits of c choose the corner: c = 5 has bits 0 and 2 set and gives hi.x, lo.y,
    // hi.z.
    glm::vec3 corner{c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
    glm::vec4 clip = proj * view * glm::vec4(corner, 1.0f);
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    nlo = glm::min(nlo, ndc);
    nhi = glm::max(nhi, ndc);
  }
  // The picture spans 2 units in normalised coordinates, so 1.84 leaves 0.08 free at each end of
  // the larger extent. One factor serves both axes, as separate ones would distort the car.
  // Extents of 0.5 by 0.4 give 1.84 / 0.5 = 3.68.
  const float fit = 1.84f / std::max(nhi.x - nlo.x, nhi.y - nlo.y);
  const glm::vec2 mid = (nlo + nhi) * 0.5f;
  glm::mat4 frame(1.0f);
  frame[0][0] = fit;
  frame[1][1] = fit;
  // These terms are multiplied by w in clip space, so after the perspective divide they are a
  // plain shift that moves the middle of the box to the picture's centre.
  frame[3][0] = -fit * mid.x;
  frame[3][1] = -fit * mid.y;
  const glm::mat4 viewProj = frame * proj * view;

  // The GL state the rest of the frame counts on.
  GLint prevFbo = 0, prevViewport[4] = {0, 0, 0, 0}, prevProgram = 0, prevBuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
  glGetIntegerv(GL_VIEWPORT, prevViewport);
  glGetIntegerv(GL_CURRENT_PROGRAM, &prevProgram);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &prevBuffer);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST), depth = glIsEnabled(GL_DEPTH_TEST),
                  blend = glIsEnabled(GL_BLEND), cull = glIsEnabled(GL_CULL_FACE);
  GLfloat prevClear[4] = {0, 0, 0, 0};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, prevClear);

  GLuint tex = 0, fbo = 0, depthRb = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  glGenRenderbuffers(1, &depthRb);
  glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // Zero alpha leaves everything around the car clear; the shader writes alpha 1 where there is
    // a part.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program_);
    // A core profile draws only with a vertex array bound, while the legacy flavor goes without
    // one.
    const bool useVao = flavor_ != GlFlavor::Legacy21;
    GLuint vao = 0, vbo = 0;
    if (useVao) {
      glGenVertexArrays(1, &vao);
      glBindVertexArray(vao);
    }
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    for (const Part& p : parts) {
      const auto& data = p.prim->posNormal;
      // One buffer is refilled for each part, and the attribute pointers are set again after it.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                   data.data(), GL_STREAM_DRAW);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                            reinterpret_cast<const void*>(3 * sizeof(float)));
      const glm::mat4 mvp = viewProj * p.world;
      // The inverse transpose keeps normals perpendicular to the surface when a node is scaled
      // unevenly.
      const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(p.world)));
      // A glowing part takes its emissive colour in place of its base colour, and uEmissive at 1
      // makes the shader output that colour unlit.
      const bool glows = std::max({p.prim->emissive.x, p.prim->emissive.y, p.prim->emissive.z}) > 0;
      const glm::vec4 colour = glows ? glm::vec4(p.prim->emissive, 1.0f) : p.prim->baseColor;
      glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
      glUniformMatrix3fv(uNormalMat_, 1, GL_FALSE, glm::value_ptr(nm));
      glUniform4fv(uColor_, 1, glm::value_ptr(colour));
      glUniform1f(uEmissive_, glows ? 1.0f : 0.0f);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(data.size() / 6));
    }
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDeleteBuffers(1, &vbo);
    if (useVao) {
      glBindVertexArray(0);
      glDeleteVertexArrays(1, &vao);
    }
    // Mip levels are built only now, from the finished picture. Until they exist the texture must
    // keep a filter without mipmaps, or it would count as incomplete.
    glBindTexture(GL_TEXTURE_2D, tex);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // From here on the cleanup runs for an incomplete framebuffer too, so the failure return below
  // also leaves the saved state restored. Deleting the framebuffer does not delete the colour
  // texture attached to it.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &depthRb);
  glViewport(prevViewport[0], prevViewport[1], prevViewport[2], prevViewport[3]);
  glUseProgram(static_cast<GLuint>(prevProgram));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(prevBuffer));
  glClearColor(prevClear[0], prevClear[1], prevClear[2], prevClear[3]);
  (scissor ? glEnable : glDisable)(GL_SCISSOR_TEST);
  (depth ? glEnable : glDisable)(GL_DEPTH_TEST);
  (blend ? glEnable : glDisable)(GL_BLEND);
  (cull ? glEnable : glDisable)(GL_CULL_FACE);
  if (!complete) {
    eng::Log::Warn("[Desktop] no offscreen framebuffer for the car pictures");
    glDeleteTextures(1, &tex);
    return false;
  }
  out->id = tex;
  out->width = kWidth;
  out->height = kHeight;
  // GL stores the bottom row first, so the painter has to swap the vertical texture coordinates.
  out->flipped = true;
  out->untinted = true;
  return true;
}

}  // namespace desktop
