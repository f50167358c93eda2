#pragma once
// Shader programs for the desktop's GL passes (the 3D view, its particles, the car pictures):
// the GLSL header each kind of context wants, and one compile-and-link that names what failed.

#include <initializer_list>
#include <string>

#include "app/desktop/gl.h"

namespace desktop {

// The lines a shader starts with on this context: its version, and a default precision on GLES.
const char* ShaderHeader(GlFlavor flavor);

// Compiles a vertex and a fragment shader, each `header` (ShaderHeader and any settings of the
// caller's), then the stage's IN, OUT and fragColor for any GLSL version, then its body, and
// links them, attribute i of `attributes` at location i. On failure logs the compiler's or
// linker's words for `what` ("the sky", "particle") and returns 0, with nothing left behind.
GLuint BuildProgram(const std::string& header, const char* vertex, const char* fragment,
                    std::initializer_list<const char*> attributes, const char* what);

}  // namespace desktop
