#pragma once
// Pictures of the cars for the menus: car N of the car list (content/cars.json) drawn from its
// model (content/models/NAME.gltf) in a three-quarter view from the front right, into a texture
// with a clear background, once per car. The lamps are off, as in a showroom. A car without a
// model or an unknown index has no picture (the painter draws its styled car instead).

#include <memory>
#include <vector>

#include "app/desktop/gl.h"
#include "app/desktop/sprite_textures.h"

namespace desktop {

class CarThumbnails {
 public:
  static constexpr int kWidth = 384, kHeight = 240;

  explicit CarThumbnails(GlFlavor flavor) : flavor_(flavor) {}
  ~CarThumbnails();
  CarThumbnails(const CarThumbnails&) = delete;
  CarThumbnails& operator=(const CarThumbnails&) = delete;

  // The picture of car `index`, rendered the first time it is asked for; null when none.
  const SpriteTexture* Car(int index);

 private:
  bool Init();
  bool Render(int index, SpriteTexture* out);

  GlFlavor flavor_;
  bool tried_ = false;
  GLuint program_ = 0;
  GLint uMvp_ = -1, uNormalMat_ = -1, uColor_ = -1, uEmissive_ = -1;
  struct Slot {
    bool tried = false;
    SpriteTexture tex;
  };
  std::vector<Slot> cars_;
};

}  // namespace desktop
