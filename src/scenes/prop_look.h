#pragma once
// How the world's props look: a prop with a `model` (driving::PropModels) is drawn as that model,
// fitted to the prop's box, and a crane machine as a tower crane (mast, top with its cab, jib,
// hook), built from the prop models' crane parts. Only what is drawn changes: the colliders
// stay the props' own shapes, so every level plays the same with or without the models. A model
// that is missing or broken is logged once by file name and the shape is drawn instead.
// Headless nothing is read (the models are only looks) unless the run takes pictures.

#include <glm/glm.hpp>

#include <string>

namespace driving {
struct Prop;
struct CraneMachine;
}  // namespace driving

namespace eng {
class GameObject;
class Scene;
}  // namespace eng

namespace scenes {

// Whether models are drawn in this run (a window, or a headless run that takes pictures); other
// headless runs keep the stand-in shapes.
bool ModelsDrawn();

// Builds the prop's model under `prop`, fitted to the box lo..hi of the prop's frame, in the
// prop's colour where the model has a "Paint" material, and hides the shape of `look`. Returns
// false (nothing changed) headless, without a model, or when the file cannot be had.
bool DressProp(eng::Scene& s, const driving::Prop& p, eng::GameObject* prop, eng::GameObject* look,
               glm::vec3 lo, glm::vec3 hi);

// Dresses a machine's root (built by the gameplay scene: `body` the box of the mast, `segment`
// the moving part) as a tower crane whose jib reaches over the segment's whole travel, with the
// hook hanging down to a segment that hangs in the air. The segment's own box stays drawn: it
// is the load the player moves.
bool DressCraneMachine(eng::Scene& s, const driving::CraneMachine& m, eng::GameObject* root,
                       eng::GameObject* body, eng::GameObject* segment);

}  // namespace scenes
