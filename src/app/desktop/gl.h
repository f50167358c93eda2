#pragma once
// OpenGL for the desktop front end: the prototypes straight from the system's GL library (no
// loader), which serves a 3.3 core, a 2.1 or a GLES 3 context alike.

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

namespace desktop {

// Which kind of context the window got, for shader headers and read-back formats.
enum class GlFlavor { Core33, Legacy21, Gles3 };

}  // namespace desktop
