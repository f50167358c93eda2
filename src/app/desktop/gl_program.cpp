/*
 * Builds GL programs from shader bodies written once for GLSL 1.20, 3.30 and ES 3.00. Each stage's
 * source is the caller's header, a prelude of macros and the body, joined in that order because
 * #version has to come first. A failure is logged under the caller's label and comes back as
 * program 0.
 */
#include "app/desktop/gl_program.h"

#include "engine/log.h"

namespace desktop {

namespace {

// What each stage's body may write on any GLSL version: IN and OUT for the varyings and
// attributes, fragColor for the fragment's colour.
constexpr const char* kVertexPrelude =
    "#if __VERSION__ >= 130\n#define IN in\n#define OUT out\n#else\n#define IN attribute\n"
    "#define OUT varying\n#endif\n";
// Under "#version 120" the test fails and fragColor turns into gl_FragColor; 330 and 300 es
// declare a real output.
constexpr const char* kFragmentPrelude =
    "#if __VERSION__ >= 130\n#define IN in\nout vec4 fragColor;\n#else\n#define IN varying\n"
    "#define fragColor gl_FragColor\n#endif\n";

GLuint Compile(GLenum type, const std::string& src, const char* what) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    eng::Log::Error("[Desktop] {} {} shader does not compile: {}", what,
                    type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

const char* ShaderHeader(GlFlavor flavor) {
  switch (flavor) {
    case GlFlavor::Core33:
      return "#version 330 core\n";
    case GlFlavor::Gles3:
      return "#version 300 es\nprecision highp float;\n";
    case GlFlavor::Legacy21:
      break;
  }
  return "#version 120\n";
}

GLuint BuildProgram(const std::string& header, const char* vertex, const char* fragment,
                    std::initializer_list<const char*> attributes, const char* what) {
  // Both stages compile before either is checked, so one run logs the errors of both.
  GLuint vs = Compile(GL_VERTEX_SHADER, header + kVertexPrelude + vertex, what);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, header + kFragmentPrelude + fragment, what);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  GLuint location = 0;
  // Locations follow the list's order from 0, and a binding only takes effect at the next link, so
  // this precedes glLinkProgram.
  for (const char* a : attributes) glBindAttribLocation(prog, location++, a);
  glLinkProgram(prog);
  // Still attached, the shaders are only marked here; GL frees them along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(prog, sizeof log, nullptr, log);
    eng::Log::Error("[Desktop] {} shader program does not link: {}", what, log);
    glDeleteProgram(prog);
    return 0;
  }
  return prog;
}

}  // namespace desktop
