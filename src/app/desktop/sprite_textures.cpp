/*
 * Turns a UI sprite name into a texture. Names that start with "car:" go to the car renderer, and
 * other names become a PNG path that is read, decoded and uploaded. Results are kept per path,
 * failures included, so a missing or damaged file costs one attempt until the cache is cleared.
 * Uploading and deleting both make GL calls, so a GL context must be current for lookups, for
 * clearing and in the destructor.
 */
#include "app/desktop/sprite_textures.h"

#include <stb/stb_image.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/desktop/thumbnails.h"
#include "engine/log.h"

namespace desktop {

namespace {

// Find cuts the number off with substr(4), so the length of this prefix and that offset must
// change together.
constexpr const char* kCarPrefix = "car:";

std::string& DirOverride() {
  static std::string dir;
  return dir;
}

// A whole decimal number, nothing else.
bool ParseIndex(const std::string& text, int* out) {
  // The parse must end exactly at the end of the text, so "12" passes and "12x" fails. A minus
  // sign does parse: "car:-1" gives -1, which Car then turns down by its range check.
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

GLuint UploadRgba(unsigned char* px, int w, int h) {
  // Two passes of colour bleeding into clear pixels: enough for the mip levels in use.
  for (int pass = 0; pass < 2; ++pass) {
    // Each pass reads px and writes into this copy, so a pixel filled in a pass cannot feed its
    // neighbours in the same pass.
    std::vector<unsigned char> next(px, px + static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 4;
        if (p[3] != 0) continue;
        int sum[3] = {0, 0, 0}, n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const unsigned char* q = px + (static_cast<size_t>(ny) * w + nx) * 4;
            // Clear black pixels carry no colour and are left out. Clear pixels that do have
            // colour count, which is how the second pass spreads the first one's result a pixel
            // further. Alpha stays 0 throughout.
            if (q[3] == 0 && (q[0] | q[1] | q[2]) == 0) continue;
            for (int c = 0; c < 3; ++c) sum[c] += q[c];
            ++n;
          }
        if (n == 0) continue;
        unsigned char* o = next.data() + (p - px);
        for (int c = 0; c < 3; ++c) o[c] = static_cast<unsigned char>(sum[c] / n);
      }
    std::copy(next.begin(), next.end(), px);
  }
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

SpriteTextures::SpriteTextures(GlFlavor flavor) : cars_(std::make_unique<CarThumbnails>(flavor)) {}

SpriteTextures::~SpriteTextures() {
  ClearFiles();
}

// Pointers that Find returned for file pictures dangle after this call, so callers must look the
// names up again.
void SpriteTextures::ClearFiles() {
  for (auto& [path, e] : files_)
    if (e.tex.id) glDeleteTextures(1, &e.tex.id);
  files_.clear();
}

std::string SpriteTextures::FileFor(const std::string& sprite) {
  if (sprite.empty() || sprite.size() > 64) return {};
  // Letters, digits, '_' and '-' only: a layout names a picture, never a path.
  for (char c : sprite) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return {};
  }
  return Dir() + "/" + sprite + ".png";
}

void SpriteTextures::SetDir(std::string dir) {
  DirOverride() = std::move(dir);
}

const std::string& SpriteTextures::Dir() {
  static const std::string shipped = std::string(TIGHTSPOT_CONTENT_DIR) + "/sprites";
  return DirOverride().empty() ? shipped : DirOverride();
}

const SpriteTexture* SpriteTextures::Find(const std::string& sprite) {
  if (sprite.rfind(kCarPrefix, 0) == 0) {
    int index = -1;
    if (!ParseIndex(sprite.substr(4), &index)) return nullptr;
    return cars_->Car(index);
  }
  return FromFile(sprite);
}

const SpriteTexture* SpriteTextures::FromFile(const std::string& sprite) {
  const std::string path = FileFor(sprite);
  if (path.empty()) return nullptr;
  auto it = files_.find(path);
  if (it != files_.end()) return it->second.ok ? &it->second.tex : nullptr;
  // The entry goes in before the file is opened, so each early return below leaves it with ok
  // false, and the next lookup returns null without touching the disk. References into an
  // unordered_map survive later insertions, so returned pointers stay good until ClearFiles.
  Entry& e = files_[path];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Many sprites are drawn as shapes on purpose: a note, not a warning.
    eng::Log::Info("[Desktop] sprite '{}' has no picture ({}): drawn as a shape", sprite, path);
    return nullptr;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  int w = 0, h = 0, n = 0;
  // The 64 MiB cap also keeps the size within the int that stb takes. The last argument asks for
  // four channels whatever the file holds, as UploadRgba expects.
  unsigned char* px =
      bytes.empty() || bytes.size() > (64u << 20)
          ? nullptr
          : stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!px || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
    eng::Log::Warn("[Desktop] sprite '{}': {} is not a picture ({}): drawn as a shape", sprite,
                   path,
                   px                      ? "too large"
                   : stbi_failure_reason() ? stbi_failure_reason()
                                           : "empty");
    if (px) stbi_image_free(px);
    return nullptr;
  }
  e.tex.id = UploadRgba(px, w, h);
  e.tex.width = w;
  e.tex.height = h;
  e.ok = e.tex.id != 0;
  stbi_image_free(px);
  return e.ok ? &e.tex : nullptr;
}

}  // namespace desktop
