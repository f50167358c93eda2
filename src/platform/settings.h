#pragma once
// Settings of the stand-ins for outside services (ad fill and latency, the remote config URL,
// addresses, key bindings ...). Loaded from the JSON file given with --settings and changed by
// play scripts; they live for the process, across launches. Keys are dotted names:
// "ads.rewarded.fill", "remote.url".

#include <string>
#include <string_view>

namespace platform {

class Settings {
 public:
  // Loads a flat or nested JSON object ({"ads":{"rewarded":{"fill":1}}} gives "ads.rewarded.fill").
  // Returns an empty string, or a message naming the file and the problem (nothing is changed).
  static std::string LoadFile(const std::string& path);
  // The same for a file's text; `source` names it in the message.
  static std::string LoadText(std::string_view text, const std::string& source);
  static bool Has(std::string_view key);
  static std::string GetString(std::string_view key, std::string_view def = {});
  static double GetNumber(std::string_view key, double def = 0.0);
  static bool GetBool(std::string_view key, bool def = false);
  static void Set(std::string_view key, std::string_view value);
  static void SetNumber(std::string_view key, double value);
  static void Erase(std::string_view key);
  static void Clear();
};

}  // namespace platform
