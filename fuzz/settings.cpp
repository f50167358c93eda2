// The settings file (--settings): parsed and flattened into dotted keys.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::Settings::Clear();
  std::string err = platform::Settings::LoadText(text, "fuzz.json");
  if (!err.empty() && platform::Settings::Has("")) __builtin_trap();
  // What the services read from it.
  (void)platform::Settings::GetNumber("remote.timeout", 5.0);
  (void)platform::Settings::GetBool("remote.fail");
  (void)platform::Settings::GetString("remote.url");
  return 0;
}
