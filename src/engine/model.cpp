/*
 * Reads glTF files into plain triangle data and a node tree, mirrored in X, then caches, tints,
 * measures and instantiates them. ReadModelFile does the checking: accessors against their
 * buffers, indices against positions, and mesh, child and root numbers against their arrays, and
 * it refuses a tree that reaches a node twice. ModelBounds and InstantiateModel walk the tree
 * without repeating those checks, so they need an asset that kept these rules. LoadModel and
 * TintedModel share one mutex-guarded cache, and assets are handed out as shared pointers to
 * const.
 */
#include "engine/model.h"

#include <glm/gtc/matrix_transform.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxCorners = 4'000'000;  // all primitives of one file together

// A buffer or image a .gltf names by URI is read only from the model's own folder: a file name
// in a content file never reaches anywhere else on the disk.
struct FolderGuard {
  // Must be absolute and normalised, because Inside compares whole paths for equality.
  fs::path folder;
  // With folder /m, "/m/../x/a.bin" normalises to /x/a.bin, whose parent /x differs, so it is
  // refused. "/m/sub/a.bin" is refused too: a subfolder is not the folder itself.
  bool Inside(const std::string& file) const {
    return fs::path(file).lexically_normal().parent_path() == folder;
  }
};
bool GuardedExists(const std::string& file, void* user) {
  auto* g = static_cast<FolderGuard*>(user);
  return g->Inside(file) && tinygltf::FileExists(file, nullptr);
}
// Hands the path back unchanged, so no variables or home shortcuts are expanded in it.
std::string PlainPath(const std::string& file, void*) {
  return file;
}
bool GuardedRead(std::vector<unsigned char>* out, std::string* err, const std::string& file,
                 void* user) {
  auto* g = static_cast<FolderGuard*>(user);
  if (!g->Inside(file)) {
    if (err) *err += "'" + file + "' is outside the model's folder\n";
    return false;
  }
  return tinygltf::ReadWholeFile(out, err, file, nullptr);
}
bool NoWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
  return false;
}
// Textures are not drawn: their images are not even decoded.
bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Returning true reports the image as handled, so an image that could not be decoded does not fail
// the whole model.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
  return true;
}

// One accessor's elements as floats or indices, every byte checked against its buffer.
class AccessorReader {
 public:
  // On a fault this sets err and leaves ok_ false. Float and Index do no checks of their own, so
  // callers must test ok() and then stay below count() and width().
  AccessorReader(const tinygltf::Model& m, int index, std::string* err) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) {
      *err = "accessor " + std::to_string(index) + " does not exist";
      return;
    }
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    const std::string what = "accessor " + std::to_string(index);
    if (a.sparse.isSparse) {
      *err = what + ": sparse accessors are not supported";
      return;
    }
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) {
      *err = what + ": no buffer view";
      return;
    }
    const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) {
      *err = what + ": no buffer";
      return;
    }
    const auto& data = m.buffers[static_cast<size_t>(v.buffer)].data;
    comp_ = a.componentType;
    width_ = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    const int compSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(comp_));
    // Interleaved data has a stride larger than its element; for packed data tinygltf gives the
    // element's own size.
    const int stride = a.ByteStride(v);
    if (width_ <= 0 || compSize <= 0 || stride <= 0) {
      *err = what + ": bad type or stride";
      return;
    }
    count_ = a.count;
    const size_t elem = static_cast<size_t>(width_ * compSize);
    const size_t viewEnd = v.byteOffset + v.byteLength;
    if (viewEnd > data.size() || v.byteOffset > data.size()) {
      *err = what + ": its buffer view runs past the buffer";
      return;
    }
    if (count_ > 0) {
      // Measures to the end of the last element, not of its stride, since interleaved data may
      // stop without trailing padding. Ten float positions at stride 24 need 9 * 24 + 12 = 228
      // bytes, not 240.
      const size_t last = a.byteOffset + (count_ - 1) * static_cast<size_t>(stride) + elem;
      // An element takes at least one byte, so a count above the buffer's size can't be real.
      // Testing it also refuses a huge count whose product above has wrapped round.
      if (count_ > data.size() || last > v.byteLength) {
        *err = what + ": " + std::to_string(count_) + " elements run past its buffer view";
        return;
      }
    }
    base_ = data.data() + v.byteOffset + a.byteOffset;
    stride_ = static_cast<size_t>(stride);
    ok_ = true;
  }
  bool ok() const { return ok_; }
  size_t count() const { return count_; }
  int width() const { return width_; }
  int componentType() const { return comp_; }
  float Float(size_t i, int c) const {
    float f = 0.0f;
    // Copied rather than cast, as the bytes may not be aligned for a float. The caller has already
    // checked that the components are floats.
    std::memcpy(&f, base_ + i * stride_ + static_cast<size_t>(c) * 4, 4);
    return f;
  }
  uint32_t Index(size_t i) const {
    const unsigned char* p = base_ + i * stride_;
    switch (comp_) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return *p;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t s = 0;
        std::memcpy(&s, p, 2);
        return s;
      }
      // ReadPrimitive lets only the three unsigned types through, so this is the 32-bit one.
      default: {
        uint32_t u = 0;
        std::memcpy(&u, p, 4);
        return u;
      }
    }
  }

 private:
  const unsigned char* base_ = nullptr;
  size_t stride_ = 0, count_ = 0;
  int width_ = 0, comp_ = 0;
  bool ok_ = false;
};

// Missing or non-finite entries keep the default's value, then everything is clamped to 0..1. For
// example {1.5, NaN} over a default of 0.8 gives 1, 0.8, 0.8, 0.8.
glm::vec4 Vec4(const std::vector<double>& v, glm::vec4 def) {
  for (size_t i = 0; i < 4 && i < v.size(); ++i)
    def[static_cast<int>(i)] = std::isfinite(v[i]) ? static_cast<float>(v[i]) : def[int(i)];
  return glm::clamp(def, 0.0f, 1.0f);
}

// One primitive as triangles in the game's frame. Returns false and sets err.
bool ReadPrimitive(const tinygltf::Model& m, const tinygltf::Primitive& p, ModelPrimitive& out,
                   size_t& corners, std::string* err) {
  // A mode of -1 means the file gave none, which glTF defines as triangles. A skipped primitive
  // succeeds with posNormal empty, and ReadModelFile then leaves it out.
  if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) return true;  // points, lines: skipped
  auto pit = p.attributes.find("POSITION");
  if (pit == p.attributes.end()) {
    *err = "a primitive has no POSITION";
    return false;
  }
  AccessorReader pos(m, pit->second, err);
  if (!pos.ok()) return false;
  if (pos.width() != 3 || pos.componentType() != TINYGLTF_COMPONENT_TYPE_FLOAT) {
    *err = "POSITION is not three floats";
    return false;
  }
  std::unique_ptr<AccessorReader> nrm;
  if (auto nit = p.attributes.find("NORMAL"); nit != p.attributes.end()) {
    nrm = std::make_unique<AccessorReader>(m, nit->second, err);
    if (!nrm->ok()) return false;
    // Positions and normals are read with the same index, so the counts must match for the index
    // check below to cover both.
    if (nrm->width() != 3 || nrm->componentType() != TINYGLTF_COMPONENT_TYPE_FLOAT ||
        nrm->count() != pos.count()) {
      *err = "NORMAL is not three floats for each position";
      return false;
    }
  }
  std::vector<uint32_t> idx;
  if (p.indices >= 0) {
    AccessorReader ind(m, p.indices, err);
    if (!ind.ok()) return false;
    if (ind.width() != 1 || (ind.componentType() != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                             ind.componentType() != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                             ind.componentType() != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
      *err = "indices are not unsigned integers";
      return false;
    }
    idx.resize(ind.count());
    for (size_t i = 0; i < idx.size(); ++i) {
      idx[i] = ind.Index(i);
      // The triangle loop reads positions and normals by these numbers without another check.
      if (idx[i] >= pos.count()) {
        *err = "index " + std::to_string(idx[i]) + " is past the " + std::to_string(pos.count()) +
               " positions";
        return false;
      }
    }
  } else {
    // Without indices the positions are taken in order, three to a triangle.
    idx.resize(pos.count());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint32_t>(i);
  }
  // Drops an unfinished last triangle (11 corners become 9), so t + 2 stays in range in the loop
  // below.
  idx.resize(idx.size() / 3 * 3);
  // The total runs on across the file's primitives, so many small ones can't pass the limit
  // together.
  corners += idx.size();
  if (corners > kMaxCorners) {
    *err = "more than " + std::to_string(kMaxCorners) + " triangle corners";
    return false;
  }
  auto P = [&](uint32_t i) {
    glm::vec3 v(-pos.Float(i, 0), pos.Float(i, 1), pos.Float(i, 2));
    // One bad position becomes the origin instead of failing the model, and keeps NaN out of
    // ModelBounds.
    return Finite(v) ? v : glm::vec3(0.0f);
  };
  out.posNormal.reserve(idx.size() * 6);
  for (size_t t = 0; t < idx.size(); t += 3) {
    glm::vec3 c[3] = {P(idx[t]), P(idx[t + 1]), P(idx[t + 2])};
    glm::vec3 flat = glm::cross(c[1] - c[0], c[2] - c[0]);
    // A triangle without area has a zero cross product, and normalising that would give NaN, so it
    // gets the up axis.
    flat = glm::length(flat) > 1e-12f ? glm::normalize(flat) : glm::vec3(0, 1, 0);
    for (int k = 0; k < 3; ++k) {
      glm::vec3 n = flat;
      if (nrm) {
        uint32_t i = idx[t + static_cast<size_t>(k)];
        glm::vec3 g(-nrm->Float(i, 0), nrm->Float(i, 1), nrm->Float(i, 2));
        // A normal that is non-finite or nearly zero falls back to the triangle's flat one.
        if (Finite(g) && glm::length(g) > 1e-6f) n = glm::normalize(g);
      }
      // Corners are written out in full and not shared: 36 indices become 216 floats.
      out.posNormal.insert(out.posNormal.end(), {c[k].x, c[k].y, c[k].z, n.x, n.y, n.z});
    }
  }
  // Without a valid material the defaults of ModelPrimitive stay.
  if (p.material >= 0 && p.material < static_cast<int>(m.materials.size())) {
    const tinygltf::Material& mat = m.materials[static_cast<size_t>(p.material)];
    out.baseColor = Vec4(mat.pbrMetallicRoughness.baseColorFactor, out.baseColor);
    out.emissive = glm::vec3(Vec4(mat.emissiveFactor, glm::vec4(0.0f)));
    out.material = mat.name;
    const double r = mat.pbrMetallicRoughness.roughnessFactor;
    out.roughness = std::isfinite(r) ? static_cast<float>(std::clamp(r, 0.0, 1.0)) : 1.0f;
  }
  return true;
}

// Takes the pose from the matrix, from separate translation, rotation and scale, or from both; the
// separate parts are read last and replace what the matrix gave.
ModelNode ReadNode(const tinygltf::Node& n) {
  ModelNode out;
  out.name = n.name;
  out.mesh = n.mesh;
  out.children = n.children;
  auto fin = [](double d, float def) { return std::isfinite(d) ? static_cast<float>(d) : def; };
  if (n.matrix.size() == 16) {
    // Mirrored in X (M' = S M S with S = diag(-1, 1, 1)), then split into its translation, the
    // lengths of its axes and their rotation; a shear is lost.
    glm::mat4 m(1.0f);
    // glTF stores matrices by column, as glm does, so element 12 is the X translation. A
    // non-finite element takes the identity's value.
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        m[c][r] = fin(n.matrix[static_cast<size_t>(c * 4 + r)], c == r ? 1.0f : 0.0f);
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
    // Mirroring on both sides keeps nesting right: between a parent and its child the two inner
    // mirrors cancel. An X translation of 2 becomes -2.
    m = mirror * m * mirror;
    out.translation = glm::vec3(m[3]);
    glm::mat3 axes(m);
    for (int c = 0; c < 3; ++c) {
      out.scale[c] = glm::length(axes[c]);
      // A collapsed axis is left undivided to avoid dividing by zero.
      if (out.scale[c] > 1e-8f) axes[c] /= out.scale[c];
    }
    // A quaternion can't hold a reflection, so the flip moves into the X scale. Negating both the
    // scale and its axis leaves their product unchanged.
    if (glm::determinant(axes) < 0.0f) {
      out.scale.x = -out.scale.x;
      axes[0] = -axes[0];
    }
    out.rotation = glm::normalize(glm::quat_cast(axes));
    // Collapsed axes may give no usable rotation; the identity stands in.
    if (!std::isfinite(out.rotation.w)) out.rotation = glm::quat(1, 0, 0, 0);
  }
  if (n.translation.size() == 3)
    out.translation = {-fin(n.translation[0], 0), fin(n.translation[1], 0),
                       fin(n.translation[2], 0)};
  // glm takes w first while glTF stores x, y, z, w, hence element 3 in front. A quarter turn about
  // Y, (0, 0.707, 0, 0.707), becomes w 0.707 and y -0.707.
  if (n.rotation.size() == 4) {
    // Mirrored in X: the quaternion's y and z turn the other way.
    glm::quat q(fin(n.rotation[3], 1), fin(n.rotation[0], 0), -fin(n.rotation[1], 0),
                -fin(n.rotation[2], 0));
    out.rotation = glm::length(q) > 1e-6f ? glm::normalize(q) : glm::quat(1, 0, 0, 0);
  }
  // Scale needs no sign change: a scale along the axes is the same after mirroring on both sides.
  if (n.scale.size() == 3) out.scale = {fin(n.scale[0], 1), fin(n.scale[1], 1), fin(n.scale[2], 1)};
  return out;
}

struct Cache {
  // Guards the three maps below.
  std::mutex mu;
  std::map<std::string, std::shared_ptr<const ModelAsset>> loaded;
  // Error messages by path, so asking again for a broken file neither reads it nor logs it again.
  std::map<std::string, std::string> failed;
  // Tinted copies by source asset, material and colour; the source is kept alive with them.
  std::map<std::tuple<const ModelAsset*, std::string, std::array<float, 4>>,
           std::pair<std::shared_ptr<const ModelAsset>, std::shared_ptr<const ModelAsset>>>
      tinted;
  std::string dir = std::string(TIGHTSPOT_CONTENT_DIR) + "/models";
};
Cache& TheCache() {
  static Cache c;
  return c;
}

}  // namespace

std::shared_ptr<const ModelAsset> ReadModelFile(const std::string& path, std::string* error) {
  std::string local;
  // Gives the code below a place to write even when the caller passed no error string.
  std::string* err = error ? error : &local;
  auto fail = [&](const std::string& why) {
    *err = path + ": " + why;
    return nullptr;
  };
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return fail("no such model file");
  tinygltf::TinyGLTF loader;
  // The loader keeps a pointer to this guard, so it must live until loading is done. Its folder is
  // made in the same way as abs below, so that files beside the model compare equal.
  FolderGuard guard{fs::absolute(path, ec).lexically_normal().parent_path()};
  loader.SetFsCallbacks({&GuardedExists, &PlainPath, &GuardedRead, &NoWrite, &guard});
  loader.SetImageLoader(&SkipImage, nullptr);
  tinygltf::Model m;
  std::string terr, twarn;
  const std::string abs = fs::absolute(path, ec).lexically_normal().string();
  bool ok = false;
  try {
    // Only a lower-case .glb ending picks the binary reader; any other name is parsed as text.
    ok = path.size() > 4 && path.compare(path.size() - 4, 4, ".glb") == 0
             ? loader.LoadBinaryFromFile(&m, &terr, &twarn, abs)
             : loader.LoadASCIIFromFile(&m, &terr, &twarn, abs);
  } catch (const std::exception& e) {
    terr = e.what();
  }
  if (!ok) {
    while (!terr.empty() && (terr.back() == '\n' || terr.back() == ' ')) terr.pop_back();
    return fail(terr.empty() ? "not a glTF model" : terr);
  }
  auto asset = std::make_shared<ModelAsset>();
  asset->path = path;
  size_t corners = 0;
  for (size_t i = 0; i < m.meshes.size(); ++i) {
    ModelMesh mesh;
    mesh.name = m.meshes[i].name;
    for (const auto& p : m.meshes[i].primitives) {
      ModelPrimitive prim;
      std::string why;
      if (!ReadPrimitive(m, p, prim, corners, &why))
        return fail("mesh " + std::to_string(i) + " (" + mesh.name + "): " + why);
      // Empty primitives are dropped, but the mesh is kept even when none remain, because nodes
      // refer to meshes by position.
      if (!prim.posNormal.empty()) mesh.primitives.push_back(std::move(prim));
    }
    asset->meshes.push_back(std::move(mesh));
  }
  const int nodeCount = static_cast<int>(m.nodes.size());
  for (const auto& n : m.nodes) {
    ModelNode node = ReadNode(n);
    // Only the upper end is tested: a negative number means no mesh, and users of the node test
    // for that.
    if (node.mesh >= static_cast<int>(asset->meshes.size()))
      return fail("node '" + n.name + "' names mesh " + std::to_string(node.mesh) +
                  ", which does not exist");
    for (int c : node.children)
      if (c < 0 || c >= nodeCount)
        return fail("node '" + n.name + "' has child " + std::to_string(c) +
                    ", which does not exist");
    asset->nodes.push_back(std::move(node));
  }
  if (!m.scenes.empty()) {
    // A missing or out-of-range default scene falls back to the first one.
    size_t sc = m.defaultScene >= 0 && m.defaultScene < static_cast<int>(m.scenes.size())
                    ? static_cast<size_t>(m.defaultScene)
                    : 0;
    asset->roots = m.scenes[sc].nodes;
  } else {
    // No scene: every node that is nobody's child.
    std::vector<bool> child(m.nodes.size(), false);
    for (const auto& n : asset->nodes)
      for (int c : n.children) child[static_cast<size_t>(c)] = true;
    for (int i = 0; i < nodeCount; ++i)
      if (!child[static_cast<size_t>(i)]) asset->roots.push_back(i);
  }
  // Each node once: a node reached twice (a cycle, or shared by two parents) is refused.
  std::vector<bool> seen(m.nodes.size(), false);
  std::vector<int> stack;
  for (int r : asset->roots) {
    if (r < 0 || r >= nodeCount) return fail("the scene names node " + std::to_string(r));
    stack.push_back(r);
  }
  // Roots {0} with 0 -> 1 -> 0 pop 0, then 1, then 0 again, which is already seen and fails. A
  // root listed twice fails in the same way. The recursive walks elsewhere end only because of
  // this check.
  while (!stack.empty()) {
    int i = stack.back();
    stack.pop_back();
    if (seen[static_cast<size_t>(i)])
      return fail("node '" + asset->nodes[static_cast<size_t>(i)].name +
                  "' is reached twice in the node tree");
    seen[static_cast<size_t>(i)] = true;
    for (int c : asset->nodes[static_cast<size_t>(i)].children) stack.push_back(c);
  }
  return asset;
}

std::shared_ptr<const ModelAsset> LoadModel(const std::string& path, std::string* error) {
  Cache& c = TheCache();
  // Held during the read as well, so two threads asking for one path read it once; requests for
  // other models wait meanwhile.
  std::lock_guard<std::mutex> lock(c.mu);
  if (auto it = c.loaded.find(path); it != c.loaded.end()) return it->second;
  if (auto it = c.failed.find(path); it != c.failed.end()) {
    if (error) *error = it->second;
    return nullptr;
  }
  std::string err;
  auto asset = ReadModelFile(path, &err);
  if (!asset) {
    Log::Error("[Model] {}; the stand-in box is drawn instead", err);
    c.failed[path] = err;
    if (error) *error = err;
    return nullptr;
  }
  c.loaded[path] = asset;
  return asset;
}

// Assets still held elsewhere stay valid, since the cache only drops its own references. The next
// LoadModel reads the file again, even one that failed before.
void ClearModelCache() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> lock(c.mu);
  c.loaded.clear();
  c.failed.clear();
  c.tinted.clear();
}

// When nothing is drawn, lo and hi are left untouched.
bool ModelBounds(const ModelAsset& model, glm::vec3* lo, glm::vec3* hi) {
  bool any = false;
  glm::vec3 mn(0.0f), mx(0.0f);
  // The tree was checked on reading: every node is reached once.
  auto visit = [&](auto&& self, int index, const glm::mat4& parent) -> void {
    const ModelNode& n = model.nodes[static_cast<size_t>(index)];
    // Applied to a corner from right to left: scale, rotation, translation, then the parents'
    // poses.
    const glm::mat4 m = parent * glm::translate(glm::mat4(1.0f), n.translation) *
                        glm::mat4_cast(n.rotation) * glm::scale(glm::mat4(1.0f), n.scale);
    if (n.mesh >= 0)
      for (const auto& p : model.meshes[static_cast<size_t>(n.mesh)].primitives)
        for (size_t i = 0; i + 5 < p.posNormal.size(); i += 6) {
          const glm::vec3 v(m *
                            glm::vec4(p.posNormal[i], p.posNormal[i + 1], p.posNormal[i + 2], 1));
          // The first corner sets both ends. Starting from the zero vectors would pull the origin
          // in: a lone corner at x = 5 must give 5..5, not 0..5.
          mn = any ? glm::min(mn, v) : v;
          mx = any ? glm::max(mx, v) : v;
          any = true;
        }
    for (int c : n.children) self(self, c, m);
  };
  for (int r : model.roots) visit(visit, r, glm::mat4(1.0f));
  if (any) *lo = mn, *hi = mx;
  return any;
}

std::shared_ptr<const ModelAsset> TintedModel(const std::shared_ptr<const ModelAsset>& model,
                                              const std::string& material, glm::vec4 color) {
  if (!model) return model;
  bool has = false;
  for (const auto& mesh : model->meshes)
    for (const auto& p : mesh.primitives) has = has || p.material == material;
  // Nothing to recolour, so the caller gets the same pointer back and the cache is not touched.
  if (!has) return model;
  Cache& c = TheCache();
  std::lock_guard<std::mutex> lock(c.mu);
  // The colour goes into the key as given, before clamping, so 1.0 and 1.5 make separate copies
  // that look the same.
  auto key = std::make_tuple(model.get(), material,
                             std::array<float, 4>{color.x, color.y, color.z, color.w});
  if (auto it = c.tinted.find(key); it != c.tinted.end()) return it->second.second;
  // Copies the whole asset, vertices included, because the source is shared and const.
  auto copy = std::make_shared<ModelAsset>(*model);
  for (auto& mesh : copy->meshes)
    for (auto& p : mesh.primitives)
      if (p.material == material) p.baseColor = glm::clamp(color, 0.0f, 1.0f);
  // Storing the source beside its copy keeps it alive, so its address, which is part of the key,
  // can't be reused by another asset while the entry exists.
  c.tinted[key] = {model, copy};
  return copy;
}

namespace {
// Atomic, so it can be set and read from different threads without a lock.
std::atomic<bool> g_looksWhenHeadless{false};
}  // namespace

void SetLooksWhenHeadless(bool on) {
  g_looksWhenHeadless = on;
}

bool LooksWhenHeadless() {
  return g_looksWhenHeadless;
}

const std::string& ModelDir() {
  return TheCache().dir;
}

void SetModelDir(std::string dir) {
  TheCache().dir = std::move(dir);
}

// A separator is written only just before the next kept character, so none appears at either end:
// " GT-40!" becomes gt_40.
std::string ModelFileFor(const std::string& name) {
  std::string s;
  bool gap = false;
  for (char ch : name) {
    // Plain ASCII ranges, independent of the locale; the bytes of an accented UTF-8 letter count
    // as a gap.
    const unsigned char u = static_cast<unsigned char>(ch);
    if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')) {
      if (gap && !s.empty()) s += '_';
      gap = false;
      s += static_cast<char>(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u);
    } else {
      gap = true;
    }
  }
  return ModelDir() + "/" + s + ".gltf";
}

// A null model makes no objects and gives an empty list, so the result of a failed LoadModel can
// be passed straight in.
std::vector<GameObject*> InstantiateModel(Scene& scene, GameObject* parent,
                                          const std::shared_ptr<const ModelAsset>& model) {
  std::vector<GameObject*> roots;
  if (!model) return roots;
  // The tree was checked on reading: every node is reached once.
  auto make = [&](auto&& self, int index, GameObject* under) -> GameObject* {
    const ModelNode& n = model->nodes[static_cast<size_t>(index)];
    GameObject* g = scene.CreateObject(n.name.empty() ? "Node" : n.name, under);
    g->transform.localPosition = n.translation;
    g->transform.localRotation = n.rotation;
    g->transform.localScale = n.scale;
    if (n.mesh >= 0) {
      auto* r = g->AddComponent<MeshRenderer>();
      // Each renderer shares the asset, which keeps the vertex data alive after the cache is
      // cleared.
      r->model = model;
      r->mesh = n.mesh;
    }
    // Children come after their parent exists, as they are created under it. Their returned
    // pointers are ignored; only the roots are reported.
    for (int c : n.children) self(self, c, g);
    return g;
  };
  for (int r : model->roots) roots.push_back(make(make, r, parent));
  return roots;
}

}  // namespace eng
