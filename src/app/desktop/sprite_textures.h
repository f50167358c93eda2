#pragma once
// The pictures behind UI sprite names, as GL textures for the UI pass. A sprite name that names
// a PNG file of the sprites folder (content/sprites/NAME.png, made by scripts/make-icons) is that
// picture; a
// name "car:N" is car N of the car list rendered from its model (see thumbnails.h). Each picture
// is made the first time it is asked for and kept. A name with no file draws as the painter's
// styled shape, as before; a file that does not decode is logged once by name and draws the same
// way. Only the window makes these (headless draws nothing).

#include <memory>
#include <string>
#include <unordered_map>

#include "app/desktop/gl.h"

namespace desktop {

class CarThumbnails;

struct SpriteTexture {
  GLuint id = 0;
  int width = 0, height = 0;
  // The picture's rows run bottom to top (a rendered one): the painter flips it.
  bool flipped = false;
  // A picture in its own colours (a car): the widget's colour gives only its alpha.
  bool untinted = false;
};

class SpriteTextures {
 public:
  explicit SpriteTextures(GlFlavor flavor);
  ~SpriteTextures();
  SpriteTextures(const SpriteTextures&) = delete;
  SpriteTextures& operator=(const SpriteTextures&) = delete;

  // The picture for a sprite name, or null (no file, a damaged one, an unknown car).
  const SpriteTexture* Find(const std::string& sprite);
  // Forgets the file pictures (the designer's reload reads them again); the car pictures stay.
  void ClearFiles();

  // The file a sprite name reads, or empty when the name cannot be a file name (a path, "..").
  static std::string FileFor(const std::string& sprite);
  // The sprites folder (content/sprites unless changed, e.g. by tests; empty: back to that).
  static void SetDir(std::string dir);
  static const std::string& Dir();

 private:
  const SpriteTexture* FromFile(const std::string& sprite);
  struct Entry {
    bool ok = false;
    SpriteTexture tex;
  };
  std::unordered_map<std::string, Entry> files_;  // by path
  std::unique_ptr<CarThumbnails> cars_;
};

// Uploads straight-alpha RGBA pixels as a mipmapped texture. The colour of fully clear pixels
// is taken from their visible neighbours first, so that filtering does not pull a dark fringe
// into the edges.
GLuint UploadRgba(unsigned char* rgba, int width, int height);

}  // namespace desktop
