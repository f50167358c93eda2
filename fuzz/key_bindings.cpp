// A key-bindings file applied over the built-in keys.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/key_bindings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const platform::KeyBindings defaults = platform::KeyBindings::Defaults();
  platform::KeyBindings b = defaults;
  std::string err = b.Apply(text, "fuzz.json");
  // A bad text changes nothing.
  if (!err.empty() && (b.keys != defaults.keys || b.axes.size() != defaults.axes.size()))
    __builtin_trap();
  if (err.size() > 4096) __builtin_trap();  // messages quote outside text shortened
  return 0;
}
