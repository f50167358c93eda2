#pragma once
// The player's profile bar and editor, from content/ui/profile.json, built over a menu screen.

namespace eng {
class GameObject;
}

namespace scenes {

// Builds the bar and the editor under `parent` (null: the scene's root) and returns the
// profile's canvas, or null when the layout is refused (the log and a red panel name the file).
eng::GameObject* BuildProfilePanel(eng::GameObject* parent);

}  // namespace scenes
