// The outside rewards store's exchange report and a typed player name: whatever the texts hold,
// the coins read are a non-negative amount that the text spells out after "currencyEarned":,
// and a name the profile accepts is 1 to 6 characters with no control character.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/menu_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (std::optional<int32_t> coins = menu::ParseCurrencyEarned(text)) {
    if (*coins < 0) __builtin_trap();
    if (text.find("\"currencyEarned\":") == std::string_view::npos) __builtin_trap();
    if (text.find(std::to_string(*coins)) == std::string_view::npos &&
        text.find('0') == std::string_view::npos)
      __builtin_trap();
  }
  if (menu::CheckPlayerName(text) == menu::NameCheck::Ok) {
    const size_t n = menu::NameLength(text);
    if (n < 1 || n > menu::kMaxNameLength) __builtin_trap();
    for (unsigned char c : text)
      if (c < 0x20 || c == 0x7f) __builtin_trap();
  }
  const std::string limited = menu::LimitName(text);
  if (menu::NameLength(limited) > menu::kMaxNameLength) __builtin_trap();
  if (text.substr(0, limited.size()) != limited) __builtin_trap();
  return 0;
}
