// UI layout files (content/ui/*.json): read and checked as the scenes do before building. A
// layout that passes must hold only resolved nodes: names present, sizes and colours finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ui_layout.h"

namespace {

bool Finite(glm::vec4 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Counts the nodes, checking each one on the way.
size_t Walk(const eng::LayoutNode& n, int depth) {
  if (depth > 200 || n.name.empty() || !Finite(n.color) || !Finite(glm::vec4(n.pos, n.size)) ||
      !Finite(glm::vec4(n.anchorMin, n.anchorMax)))
    __builtin_trap();
  size_t count = 1;
  for (const eng::LayoutNode& c : n.children) count += Walk(c, depth + 1);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto layout = eng::UiLayout::Parse(text, "fuzz.json", &error);
  if (!layout) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  if (!error.empty()) __builtin_trap();
  (void)Walk(layout->root(), 0);
  (void)layout->Require({"Canvas", "Panel/Title"}, {"Block"});
  return 0;
}
