#include "app/desktop/gl_program.h"

#include "engine/log.h"

namespace desktop {

namespace {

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

GLuint BuildProgram(const std::string& vertex, const std::string& fragment,
                    std::initializer_list<const char*> attributes, const char* what) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, what);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, what);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  GLuint location = 0;
  for (const char* a : attributes) glBindAttribLocation(prog, location++, a);
  glLinkProgram(prog);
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
