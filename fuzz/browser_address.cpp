// An address handed to the browser (settings, link lists): whatever is accepted is a plain
// http(s) address with a host, no user info and none of the characters a shell would read.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/browser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view url(reinterpret_cast<const char*>(data), size);
  if (!platform::Browser::Check(url).empty()) return 0;
  std::string lower;
  for (char c : url.substr(0, 8))
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) __builtin_trap();
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7f) __builtin_trap();
    if (std::string_view("`$;|&<>()\\'\"!*{}^").find(static_cast<char>(c)) !=
        std::string_view::npos)
      __builtin_trap();
  }
  std::string_view rest = url.substr(url.find("//") + 2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) __builtin_trap();
  if (authority.empty() || authority.front() == ':') __builtin_trap();
  return 0;
}
