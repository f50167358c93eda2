#pragma once
// The checking reader behind the level and car files: walks a parsed JSON value, reads typed
// fields with their range, and collects problems as "FILE: PATH: what is wrong" (PATH in the
// form levels[3].tasks[1].vehiclePos). It never throws: a field of the wrong kind is reported
// and the default is kept, so one pass finds every problem of a file.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "driving/model/model_types.h"

namespace driving::check {

// At most this many problems are kept; the rest are counted.
inline constexpr std::size_t kMaxProblems = 20;

class Problems {
 public:
  explicit Problems(std::string file) : file_(std::move(file)) {}
  void Add(std::string_view path, std::string_view what);
  // A message that names the file itself (the JSON reader's "PATH: line 3, column 4: ...").
  void AddRaw(std::string line);
  std::size_t count() const { return total_; }
  // The kept problems, then "... and N more problems" when some were dropped.
  std::vector<std::string> Lines() const;

 private:
  std::string file_;
  std::vector<std::string> kept_;
  std::size_t total_ = 0;
};

std::string Join(std::string_view path, std::string_view key);
std::string Index(std::string_view path, std::size_t i);
// A quoted, shortened copy of outside text for a message.
std::string Quote(std::string_view s);
// "a text", "a number", "an array" ... for messages about a wrong kind.
std::string KindOf(const nlohmann::json& j);

// Reads the fields of one JSON object at `path`.
class Fields {
 public:
  // `what` names the object in messages about unknown keys ("a task").
  Fields(const nlohmann::json& j, std::string path, Problems& problems, std::string what);
  bool ok() const { return ok_; }  // the value is an object
  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view key) const { return Join(path_, key); }
  bool Has(std::string_view key) const;
  const nlohmann::json* Get(std::string_view key) const;
  // Refuses keys not in `known`; keys that start with '_' are comments.
  void Known(std::initializer_list<std::string_view> known) const;

  bool Bool(std::string_view key, bool def) const;
  double Number(std::string_view key, double def, double lo, double hi, bool required) const;
  float Float(std::string_view key, float def, double lo, double hi, bool required = false) const {
    return static_cast<float>(Number(key, def, lo, hi, required));
  }
  int Int(std::string_view key, int def, int lo, int hi, bool required = false) const;
  std::string Text(std::string_view key, std::string_view def, bool required = false) const;
  // A name: a non-empty text without control characters, at most 64 bytes.
  std::string Name(std::string_view key, bool required) const;
  // [x, y, z]; each component in lo..hi.
  Vec3 Vector(std::string_view key, Vec3 def, double lo, double hi, bool required) const;
  // "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
  Color Colour(std::string_view key, Color def, bool required) const;
  // One of `names` (the index), or def.
  int Choice(std::string_view key, std::initializer_list<std::string_view> names, int def,
             bool required) const;
  // The array at `key` (empty when absent; reported when not an array).
  const nlohmann::json& Array(std::string_view key, bool required = false) const;

  Problems& problems() const { return problems_; }
  void Fail(std::string_view key, std::string_view what) const {
    problems_.Add(key.empty() ? path_ : PathOf(key), what);
  }

 private:
  const nlohmann::json& j_;
  std::string path_;
  Problems& problems_;
  std::string what_;
  bool ok_ = false;
};

// A number of a JSON value in lo..hi: false (and a problem at `path`) otherwise.
bool ReadNumber(const nlohmann::json& j, const std::string& path, Problems& p, double lo, double hi,
                double* out);
bool ReadVector(const nlohmann::json& j, const std::string& path, Problems& p, double lo, double hi,
                Vec3* out);
// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
bool ReadColour(const nlohmann::json& j, const std::string& path, Problems& p, Color* out);

}  // namespace driving::check
