#include "app/desktop/renderer3d.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/model.h"
#include "engine/render.h"
#include "engine/scene.h"

namespace desktop {
namespace {

constexpr float kPi = 3.14159265f;

const char* kVertexBody = R"(
#if __VERSION__ >= 130
#define IN in
#define OUT out
#else
#define IN attribute
#define OUT varying
#endif
IN vec3 aPos;
IN vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
OUT vec3 vNormal;
OUT vec3 vWorld;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMat * aNormal;
  gl_Position = uViewProj * w;
}
)";

const char* kFragmentBody = R"(
#if __VERSION__ >= 130
#define IN in
out vec4 fragColor;
#else
#define IN varying
#define fragColor gl_FragColor
#endif
IN vec3 vNormal;
IN vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform float uEmissive;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;
void main() {
  vec3 n = normalize(vNormal);
  // Two-sided: a face seen from behind (a plane from below) is lit as its visible side.
  if (dot(n, uEye - vWorld) < 0.0) n = -n;
  vec3 l = -normalize(uLightDir);
  float diff = max(dot(n, l), 0.0);
  // Sky light from above, a warm bounce from the ground below.
  float hemi = 0.5 + 0.5 * n.y;
  vec3 amb = 1.3 * uAmbient * mix(vec3(0.62, 0.56, 0.50), vec3(1.0, 1.03, 1.10), hemi);
  vec3 lit = uColor.rgb * (amb + uLightColor * diff * (1.0 - uAmbient));
  vec3 v = normalize(uEye - vWorld);
  vec3 h = normalize(v + l);
  lit += uLightColor * pow(max(dot(n, h), 0.0), 40.0) * 0.12 * diff;
  vec3 c = mix(lit, uColor.rgb, uEmissive);
  float d = length(uEye - vWorld);
  float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  c = mix(c, uFogColor, f * f);
  fragColor = vec4(c, uColor.a);
}
)";

GLuint Compile(GLenum type, const std::string& src) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    eng::Log::Error("[Desktop] shader does not compile: {}", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

void Push(std::vector<float>& v, glm::vec3 p, glm::vec3 n) {
  v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}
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
    Quad(v, d0 * ro - up, d0 * ro + up, d1 * ro + up, d1 * ro - up, (d0 + d1) * 0.5f);
    Quad(v, d1 * ri - up, d1 * ri + up, d0 * ri + up, d0 * ri - up, -(d0 + d1) * 0.5f);
    Quad(v, d0 * ri + up, d1 * ri + up, d1 * ro + up, d0 * ro + up, {0, 1, 0});
    Quad(v, d0 * ro - up, d1 * ro - up, d1 * ri - up, d0 * ri - up, {0, -1, 0});
  }
  return v;
}

std::vector<float> PlaneMesh() {
  std::vector<float> v;
  Quad(v, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
  return v;
}

struct DrawRec {
  const eng::Shape* shape;
  glm::mat4 model;
  float depth;  // distance to the eye, for sorting see-through shapes
};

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
      return glm::scale(world, {z.x, 1.0f, z.z > 0 ? z.z : z.x});
    case eng::Shape::Kind::Cylinder:
    case eng::Shape::Kind::Ring:
      return glm::scale(world, {z.x, z.y, z.x});
    case eng::Shape::Kind::Wheel: {
      // The wheel's axle runs along the object's x axis.
      glm::mat4 m = glm::rotate(world, kPi / 2, {0, 0, 1});
      return glm::scale(m, {z.x, z.y, z.x});
    }
  }
  return world;
}

}  // namespace

Renderer3D::~Renderer3D() {
  for (Mesh* m : {&box_, &cylinder_, &plane_, &ring_}) {
    if (m->vbo) glDeleteBuffers(1, &m->vbo);
    if (m->vao) glDeleteVertexArrays(1, &m->vao);
  }
  for (auto& [prim, gpu] : models_) {
    if (gpu.mesh.vbo) glDeleteBuffers(1, &gpu.mesh.vbo);
    if (gpu.mesh.vao) glDeleteVertexArrays(1, &gpu.mesh.vao);
  }
  if (program_) glDeleteProgram(program_);
}

bool Renderer3D::Init(GlFlavor flavor) {
  flavor_ = flavor;
  useVao_ = flavor != GlFlavor::Legacy21;
  std::string header = flavor == GlFlavor::Core33  ? "#version 330 core\n"
                       : flavor == GlFlavor::Gles3 ? "#version 300 es\nprecision highp float;\n"
                                                   : "#version 120\n";
  GLuint vs = Compile(GL_VERTEX_SHADER, header + kVertexBody);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, header + kFragmentBody);
  if (!vs || !fs) return false;
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glBindAttribLocation(program_, 0, "aPos");
  glBindAttribLocation(program_, 1, "aNormal");
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    eng::Log::Error("[Desktop] shader program does not link: {}", log);
    return false;
  }
  uModel_ = glGetUniformLocation(program_, "uModel");
  uViewProj_ = glGetUniformLocation(program_, "uViewProj");
  uNormalMat_ = glGetUniformLocation(program_, "uNormalMat");
  uColor_ = glGetUniformLocation(program_, "uColor");
  uLightDir_ = glGetUniformLocation(program_, "uLightDir");
  uLightColor_ = glGetUniformLocation(program_, "uLightColor");
  uAmbient_ = glGetUniformLocation(program_, "uAmbient");
  uEmissive_ = glGetUniformLocation(program_, "uEmissive");
  uEye_ = glGetUniformLocation(program_, "uEye");
  uFogColor_ = glGetUniformLocation(program_, "uFogColor");
  uFog_ = glGetUniformLocation(program_, "uFog");
  Upload(box_, BoxMesh());
  Upload(cylinder_, CylinderMesh(32));
  Upload(plane_, PlaneMesh());
  Upload(ring_, RingMesh(48));
  return true;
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
    Bind(m);
    glBindVertexArray(0);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

const Renderer3D::Mesh& Renderer3D::ModelMesh(const eng::ModelPrimitive& p,
                                              const std::shared_ptr<const eng::ModelAsset>& owner) {
  auto it = models_.find(&p);
  if (it != models_.end()) return it->second.mesh;
  ModelGpu& gpu = models_[&p];
  gpu.keep = owner;
  Upload(gpu.mesh, p.posNormal);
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

int Renderer3D::Draw(int width, int height, const glm::vec4& fallbackClear, int x, int y) {
  eng::Camera* cam = eng::Camera::Main();
  hadCamera_ = cam != nullptr;
  glViewport(x, y, width, height);
  glm::vec4 clear = cam ? cam->clearColor : fallbackClear;
  glClearColor(clear.x, clear.y, clear.z, 1.0f);
  glClearStencil(0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (!cam || width <= 0 || height <= 0) return 0;

  // Gather the shapes and the light of the loaded scenes.
  std::vector<DrawRec> opaque, clearShapes, casters;
  std::vector<MeshRec> meshes;
  const eng::Light* light = nullptr;
  const glm::vec3 eye = cam->transform().position();
  auto visit = [&](auto&& self, eng::GameObject* g) -> void {
    if (!g->activeSelf()) return;
    for (auto& c : g->components()) {
      if (c->destroyed() || !c->enabled()) continue;
      if (auto* s = dynamic_cast<const eng::Shape*>(c.get())) {
        if (!s->visible || s->color.w <= 0.0f) continue;
        glm::mat4 m = ShapeMatrix(*s);
        DrawRec r{s, m, glm::length(glm::vec3(m[3]) - eye)};
        if (s->color.w < 0.99f) {
          clearShapes.push_back(r);
        } else {
          opaque.push_back(r);
          if (!s->emissive && s->kind != eng::Shape::Kind::Plane) casters.push_back(r);
        }
      } else if (auto* mr = dynamic_cast<const eng::MeshRenderer*>(c.get())) {
        const eng::ModelMesh* mesh = mr->visible ? mr->meshData() : nullptr;
        if (!mesh) continue;
        const glm::mat4 m = g->transform.localToWorld();
        for (const auto& p : mesh->primitives) meshes.push_back({&p, &mr->model, m});
      } else if (auto* l = dynamic_cast<const eng::Light*>(c.get()); l && !light) {
        light = l;
      }
    }
    for (auto* ch : g->children()) self(self, ch);
  };
  for (int i = -1; i < eng::SceneManager::sceneCount(); ++i) {
    eng::Scene* s = i < 0 ? eng::SceneManager::Persistent() : eng::SceneManager::GetSceneAt(i);
    if (s)
      for (auto* r : s->roots()) visit(visit, r);
  }

  glm::vec3 lightDir = light ? light->direction : glm::vec3(-0.4f, -1.0f, -0.3f);
  if (glm::length(lightDir) < 1e-4f) lightDir = {0, -1, 0};
  lightDir = glm::normalize(lightDir);
  glm::vec3 lightColor = light ? light->color : glm::vec3(1.0f);
  float ambient = light ? light->ambient : 0.35f;

  // +Z forward, +X right, +Y up: a left-handed view.
  const glm::vec3 fwd = cam->transform().forward();
  const glm::vec3 up = cam->transform().up();
  glm::mat4 view = glm::lookAtLH(eye, eye + fwd, up);
  float aspect = static_cast<float>(width) / static_cast<float>(height);
  glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 170.0f)),
                                         aspect, std::max(cam->nearClip, 0.01f),
                                         std::max(cam->farClip, cam->nearClip + 1.0f));
  glm::mat4 viewProj = proj * view;

  glUseProgram(program_);
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(uLightDir_, 1, glm::value_ptr(lightDir));
  glUniform3fv(uLightColor_, 1, glm::value_ptr(lightColor));
  glUniform1f(uAmbient_, ambient);
  glUniform3fv(uEye_, 1, glm::value_ptr(eye));
  glUniform3f(uFogColor_, clear.x, clear.y, clear.z);
  float farFog = std::min(cam->farClip, 260.0f);
  glUniform2f(uFog_, farFog * 0.45f, farFog);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);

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
        return cylinder_;
    }
  };
  auto drawMesh = [&](const Mesh& m, const glm::vec4& color, float emissive,
                      const glm::mat4& model) {
    if (bound != &m) {
      Bind(m);
      bound = &m;
    }
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(uNormalMat_, 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4fv(uColor_, 1, glm::value_ptr(color));
    glUniform1f(uEmissive_, emissive);
    glDrawArrays(GL_TRIANGLES, 0, m.count);
  };
  auto drawOne = [&](const DrawRec& r, const glm::vec4& color, float emissive,
                     const glm::mat4& model) {
    drawMesh(meshFor(r.shape->kind), color, emissive, model);
  };
  // A model part: its base colour lit, or its emissive colour unlit where it glows.
  auto glows = [](const eng::ModelPrimitive& p) {
    return std::max({p.emissive.x, p.emissive.y, p.emissive.z}) > 0.0f;
  };
  auto drawPart = [&](const MeshRec& r) {
    const eng::ModelPrimitive& p = *r.prim;
    if (glows(p))
      drawMesh(ModelMesh(p, *r.owner), glm::vec4(p.emissive, 1.0f), 1.0f, r.model);
    else
      drawMesh(ModelMesh(p, *r.owner), p.baseColor, 0.0f, r.model);
  };

  // Ground planes first (lowest first, so a road on a field wins), then the solid shapes.
  std::stable_sort(opaque.begin(), opaque.end(), [](const DrawRec& a, const DrawRec& b) {
    bool pa = a.shape->kind == eng::Shape::Kind::Plane,
         pb = b.shape->kind == eng::Shape::Kind::Plane;
    if (pa != pb) return pa;
    if (pa) return a.model[3].y < b.model[3].y;
    return false;
  });
  size_t planes = 0;
  while (planes < opaque.size() && opaque[planes].shape->kind == eng::Shape::Kind::Plane) ++planes;
  // Stacked planes a few centimetres apart: let later ones win over the depth test.
  glDepthFunc(GL_ALWAYS);
  glDepthMask(GL_FALSE);
  for (size_t i = 0; i < planes; ++i)
    drawOne(opaque[i], opaque[i].shape->color, opaque[i].shape->emissive ? 1.0f : 0.0f,
            opaque[i].model);
  // The planes write depth once, so shapes behind a rise still hide.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  for (size_t i = 0; i < planes; ++i)
    drawOne(opaque[i], opaque[i].shape->color, 0.0f, opaque[i].model);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // Shadows: each caster squashed onto the ground along the light, each pixel darkened once.
  if (lightDir.y < -0.05f && (!casters.empty() || !meshes.empty())) {
    const float h = 0.05f;
    glm::mat4 shadow(1.0f);
    shadow[1] = glm::vec4(-lightDir.x / lightDir.y, 0.0f, -lightDir.z / lightDir.y, 0.0f);
    shadow[3] = glm::vec4(lightDir.x / lightDir.y * h, h, lightDir.z / lightDir.y * h, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    const glm::vec4 shade(0.05f, 0.07f, 0.12f, 0.32f * std::min(1.0f, 1.2f - ambient));
    for (auto& r : casters) {
      if (r.model[3].y < -0.2f) continue;  // below the ground: no shadow on it
      drawOne(r, shade, 1.0f, shadow * r.model);
    }
    for (auto& r : meshes)
      if (!glows(*r.prim) && r.model[3].y >= -0.2f)
        drawMesh(ModelMesh(*r.prim, *r.owner), shade, 1.0f, shadow * r.model);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  for (size_t i = planes; i < opaque.size(); ++i)
    drawOne(opaque[i], opaque[i].shape->color, opaque[i].shape->emissive ? 1.0f : 0.0f,
            opaque[i].model);
  for (auto& r : meshes) drawPart(r);

  // See-through shapes, far to near, over the solid ones.
  if (!clearShapes.empty()) {
    std::sort(clearShapes.begin(), clearShapes.end(),
              [](const DrawRec& a, const DrawRec& b) { return a.depth > b.depth; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (auto& r : clearShapes)
      drawOne(r, r.shape->color, r.shape->emissive ? 1.0f : 0.0f, r.model);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  if (bound) Unbind(*bound);
  glUseProgram(0);
  particles_.Draw(viewProj, cam->transform().right(), up, fwd, flavor_);
  glDisable(GL_DEPTH_TEST);
  return static_cast<int>(opaque.size() + clearShapes.size() + meshes.size());
}

}  // namespace desktop
