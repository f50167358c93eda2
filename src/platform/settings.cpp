/*
 * Holds the settings as one flat map from dotted key to text, guarded by a mutex. Both loaders
 * parse JSON and pass it to Take, which flattens it into a local map before touching the store, so
 * a failed load changes nothing. The typed getters convert the text at each call.
 */
#include "platform/settings.h"

#include <nlohmann/json.hpp>

#include "util/json_read.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace platform {
namespace {

struct Store {
  std::mutex mu;  // ad and fetch workers read settings too
  // std::less<> lets find take a string_view without building a string.
  std::map<std::string, std::string, std::less<>> values;
};
Store& S() {
  static Store s;
  return s;
}

void Flatten(const nlohmann::json& j, const std::string& prefix,
             std::map<std::string, std::string, std::less<>>& out) {
  if (j.is_object()) {
    for (auto& [k, v] : j.items()) Flatten(v, prefix.empty() ? k : prefix + "." + k, out);
    return;
  }
  if (j.is_string()) {
    out[prefix] = j.get<std::string>();
  } else if (j.is_boolean()) {
    out[prefix] = j.get<bool>() ? "1" : "0";
  } else {
    // Numbers, null and arrays keep their JSON text: [1,2] is stored as "[1,2]".
    out[prefix] = j.dump();
  }
}

}  // namespace

namespace {

// Takes a parsed file's values; the message names `source` when it is not an object.
std::string Take(const nlohmann::json& j, const std::string& source) {
  if (!j.is_object()) return "settings file " + source + ": must hold a JSON object";
  std::map<std::string, std::string, std::less<>> flat;
  Flatten(j, "", flat);
  std::lock_guard lock(S().mu);
  // Merged key by key, so settings the file does not name keep their values.
  for (auto& [k, v] : flat) S().values[k] = v;
  return {};
}

}  // namespace

std::string Settings::LoadFile(const std::string& path) {
  // The reader bounds the nesting, so the recursive Flatten cannot run out of stack.
  std::string why;
  nlohmann::json j = util::ParseJsonFile(path, &why);
  if (j.is_discarded()) return "settings file " + why;
  return Take(j, path);
}

std::string Settings::LoadText(std::string_view text, const std::string& source) {
  std::string why;
  nlohmann::json j = util::ParseJson(text, &why);
  if (j.is_discarded()) return "settings file " + source + ": " + why;
  return Take(j, source);
}

bool Settings::Has(std::string_view key) {
  std::lock_guard lock(S().mu);
  return S().values.find(key) != S().values.end();
}

std::string Settings::GetString(std::string_view key, std::string_view def) {
  std::lock_guard lock(S().mu);
  auto it = S().values.find(key);
  return it == S().values.end() ? std::string(def) : it->second;
}

double Settings::GetNumber(std::string_view key, double def) {
  // GetString takes the lock, and the mutex is not recursive, so it must not be held here.
  std::string v = GetString(key);
  if (v.empty()) return def;
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  // The whole text must be a number: "12px" stops at the p and gives the default.
  return (end && *end == '\0') ? d : def;
}

bool Settings::GetBool(std::string_view key, bool def) {
  std::string v = GetString(key);
  if (v.empty()) return def;
  // Other text is false even when the default is true; "TRUE" reads as false.
  return v == "1" || v == "true" || v == "yes" || v == "on";
}

void Settings::Set(std::string_view key, std::string_view value) {
  std::lock_guard lock(S().mu);
  S().values[std::string(key)] = std::string(value);
}

void Settings::SetNumber(std::string_view key, double value) {
  std::ostringstream os;
  // The stream writes six significant digits: 0.1234567 is kept as 0.123457.
  os << value;
  Set(key, os.str());
}

void Settings::Erase(std::string_view key) {
  std::lock_guard lock(S().mu);
  auto it = S().values.find(key);
  if (it != S().values.end()) S().values.erase(it);
}

void Settings::Clear() {
  std::lock_guard lock(S().mu);
  S().values.clear();
}

}  // namespace platform
