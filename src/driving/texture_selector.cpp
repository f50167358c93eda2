/*
 * Paints the car body when the component is enabled, choosing an index and then setting the
 * shape's colour from the list.
 */
#include "driving/texture_selector.h"

#include "engine/log.h"
#include "engine/prefs.h"

namespace driving {

void TextureSelector::OnEnable() {
  int n = vehicleTextureNo;
  if (selectFromOustide) {
    n = eng::PlayerPrefs::GetInt("CarID");
    eng::Log::Info("CarID {}", n);
    if (n > 2) n = 0;
  }
  ReplaceTexture(n);
}

void TextureSelector::ReplaceTexture(int n) {
  // A number outside the list keeps the present colour.
  if (n < 0 || n >= static_cast<int>(textures.size())) {
    eng::Log::Warn("[TextureSelector] no texture {} (there are {})", n, textures.size());
    return;
  }
  if (eng::Shape* s = meshMaterial.get()) s->color = textures[static_cast<size_t>(n)];
}

}  // namespace driving
