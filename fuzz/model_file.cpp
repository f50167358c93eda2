// A model file (content/models/*.gltf, or an artist's .glb): whatever is accepted has triangles
// of six floats a corner, nodes whose meshes and children exist, and roots among the nodes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/model.h"
#include "engine/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = eng::MakeTempDataDir();
  // A leading "glTF" reads as the binary form, anything else as the text form.
  const bool glb = size >= 4 && std::string(reinterpret_cast<const char*>(data), 4) == "glTF";
  const std::string path = dir + (glb ? "/m.glb" : "/m.gltf");
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string err;
  auto m = eng::ReadModelFile(path, &err);
  if (!m) {
    if (err.rfind(path + ": ", 0) != 0) __builtin_trap();  // a refusal names the file
    return 0;
  }
  const int nodes = static_cast<int>(m->nodes.size());
  for (const auto& mesh : m->meshes)
    for (const auto& p : mesh.primitives)
      if (p.posNormal.size() % 18 != 0) __builtin_trap();
  for (const auto& n : m->nodes) {
    if (n.mesh >= static_cast<int>(m->meshes.size())) __builtin_trap();
    for (int c : n.children)
      if (c < 0 || c >= nodes) __builtin_trap();
  }
  for (int r : m->roots)
    if (r < 0 || r >= nodes) __builtin_trap();
  return 0;
}
