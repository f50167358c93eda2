#pragma once
// The launch screens move on by asking for a scene in the background, by name or by index. The
// last request of the run is kept, so that a test or a play script sees where the game was
// heading even while that scene is not in the build (the engine then logs one line naming it
// and the screen stays as it is).

#include <string>
#include <string_view>

namespace frontend {

struct SceneRequest {
  int index = -1;        // -1 when asked for by a name that is not registered
  std::string name;      // empty when asked for by an index that is not registered
  bool loading = false;  // the engine took the request
};

// Starts a background single load of the scene; records the request either way.
void RequestScene(std::string_view name);
void RequestScene(int index);
// The last request of this run (index -1 and an empty name: none yet).
const SceneRequest& LastSceneRequest();

}  // namespace frontend
