#pragma once
// The gameplay HUD's rating panel, from content/ui/rate_us.json, built over the HUD canvas.

namespace eng {
class GameObject;
}

namespace scenes {

// Builds the panel under `hudCanvas` and returns it (the object the level end shows), or null
// when the layout is refused (the log and a red panel name the file).
eng::GameObject* BuildRateUsPanel(eng::GameObject* hudCanvas);

}  // namespace scenes
