#pragma once
// The objects that live across every scene: the analytics wrapper, the ad wrapper, the sound
// manager and the remote-data manager. The consent scene (scene 0) holds them and brings them
// up over its loading routine; a run that starts at another scene (a play script's
// `launch SCENE`, `--scene`) gets them from BringUpForDirectLaunch, which the app runs before
// the start scene loads.

#include <string>

namespace eng {
class GameObject;
}

namespace services {

struct PersistentObjects {
  eng::GameObject* analytics = nullptr;   // "FbAnalytics"
  eng::GameObject* ads = nullptr;         // "AdsManagerWrapper"
  eng::GameObject* sound = nullptr;       // "SoundManager"
  eng::GameObject* remoteData = nullptr;  // "QuillonDataManager", inactive until activated
};

// Creates the four objects in the scene being built (or else the active scene), as the consent
// scene holds them. Objects whose service already lives destroy themselves when they wake.
PersistentObjects CreatePersistentObjects();

// Brings the services up as scene 0 would, on the running engine: creates the objects, starts
// the ad SDK and the progression service, lets the analytics check answer, activates the
// remote-data manager and runs frames until its fetch has been applied or has failed, and
// until the ad SDK reports itself initialised. Each wait is bounded; returns an empty string,
// or what did not come up (also logged). Does nothing when the services already live.
std::string BringUpForDirectLaunch();

}  // namespace services
