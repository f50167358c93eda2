/*
 * Reads typed values out of parsed JSON and records each mismatch as one line in a shared Problems
 * object. The readers of Fields fetch through Get, then leave the checks of numbers, vectors and
 * colours to the free functions ReadNumber, ReadVector and ReadColour. Those write their output
 * just on full success, so a reader that starts from the caller's default returns that default
 * after a failure. Fields keeps references, so both the JSON value and the Problems object must
 * outlive it.
 */
#include "driving/model/json_check.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "util/json_read.h"

namespace driving::check {

using nlohmann::json;

void Problems::Add(std::string_view path, std::string_view what) {
  // Counted before the cap is tested, so that Lines can tell how many were dropped: of 25 problems
  // 20 are kept, and the last line reads "... and 5 more problems".
  ++total_;
  if (kept_.size() >= kMaxProblems) return;
  std::string line = file_;
  line += ": ";
  if (!path.empty()) {
    line += path;
    line += ": ";
  }
  line += what;
  kept_.push_back(std::move(line));
}

void Problems::AddRaw(std::string line) {
  ++total_;
  if (kept_.size() < kMaxProblems) kept_.push_back(std::move(line));
}

std::vector<std::string> Problems::Lines() const {
  std::vector<std::string> out = kept_;
  if (total_ > kept_.size())
    out.push_back(file_ + ": ... and " + std::to_string(total_ - kept_.size()) + " more problems");
  return out;
}

std::string Join(std::string_view path, std::string_view key) {
  std::string out(path);
  if (!out.empty()) out += '.';
  out += key;
  return out;
}

std::string Index(std::string_view path, std::size_t i) {
  return std::string(path) + "[" + std::to_string(i) + "]";
}

std::string Quote(std::string_view s) {
  return "\"" + util::Clip(s, 48) + "\"";
}

std::string KindOf(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a true/false value";
    case json::value_t::string:
      return "a text";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "a number";
    default:
      return "another kind of value";
  }
}

namespace {

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// An upper bound of the largest double, or infinity, means no limit, so 0 with that bound reads
// "at least 0" and not "0..1.79769e+308".
std::string Range(double lo, double hi) {
  if (hi >= std::numeric_limits<double>::max()) return "at least " + Num(lo);
  return Num(lo) + ".." + Num(hi);
}

// Array hands out references, so its empty result must live beyond the call; a static does, and a
// loop over it runs zero times.
const json& Empty() {
  static const json empty = json::array();
  return empty;
}

}  // namespace

bool ReadNumber(const json& j, const std::string& path, Problems& p, double lo, double hi,
                double* out) {
  if (!j.is_number()) {
    p.Add(path, "must be a number, not " + KindOf(j));
    return false;
  }
  double v = j.get<double>();
  // NaN fails both comparisons of the range test below and would pass it, so it is caught first.
  if (!std::isfinite(v)) {
    p.Add(path, "must be a finite number");
    return false;
  }
  if (v < lo || v > hi) {
    p.Add(path, Num(v) + " is out of range (" + Range(lo, hi) + ")");
    return false;
  }
  *out = v;
  return true;
}

bool ReadVector(const json& j, const std::string& path, Problems& p, double lo, double hi,
                Vec3* out) {
  if (!j.is_array() || j.size() != 3) {
    p.Add(path, "must be [x, y, z], not " +
                    (j.is_array() ? std::to_string(j.size()) + " numbers" : KindOf(j)));
    return false;
  }
  double v[3] = {0, 0, 0};
  bool good = true;
  // ReadNumber stands left of && so that it still runs after an earlier component failed: ["a", 2,
  // "b"] reports both [0] and [2].
  for (std::size_t i = 0; i < 3; ++i)
    good = ReadNumber(j[i], Index(path, i), p, lo, hi, &v[i]) && good;
  if (!good) return false;
  *out = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  return true;
}

Fields::Fields(const json& j, std::string path, Problems& problems, std::string what)
    : j_(j), path_(std::move(path)), problems_(problems), what_(std::move(what)) {
  // A value that is no object is reported once, here. With ok_ false the readers then return their
  // defaults in silence, instead of adding an "is missing" for each required field.
  ok_ = j.is_object();
  if (!ok_) problems_.Add(path_, "must be an object (" + what_ + "), not " + KindOf(j));
}

bool Fields::Has(std::string_view key) const {
  return Get(key) != nullptr;
}

// Null stands for an absent key or a value that is no object. A key that holds a JSON null gives a
// real pointer, so the readers report it as a wrong kind rather than as missing.
const json* Fields::Get(std::string_view key) const {
  if (!ok_) return nullptr;
  auto it = j_.find(key);
  return it == j_.end() ? nullptr : &*it;
}

void Fields::Known(std::initializer_list<std::string_view> known) const {
  if (!ok_) return;
  for (auto it = j_.begin(); it != j_.end(); ++it) {
    const std::string& k = it.key();
    if (!k.empty() && k[0] == '_') continue;
    bool found = false;
    for (std::string_view n : known) found = found || n == k;
    if (!found) problems_.Add(PathOf(util::Clip(k, 48)), "unknown key in " + what_);
  }
}

bool Fields::Bool(std::string_view key, bool def) const {
  const json* v = Get(key);
  if (!v) return def;
  if (!v->is_boolean()) {
    Fail(key, "must be true or false, not " + KindOf(*v));
    return def;
  }
  return v->get<bool>();
}

// The range applies to the value read, not to def, so a default outside lo..hi can mark a field
// that gave no number.
double Fields::Number(std::string_view key, double def, double lo, double hi, bool required) const {
  const json* v = Get(key);
  if (!v) {
    if (required && ok_) Fail(key, "is missing");
    return def;
  }
  double out = def;
  ReadNumber(*v, PathOf(key), problems_, lo, hi, &out);
  return out;
}

// Reads through double, so 3.0 is taken as 3 and 3.5 is reported. The range test comes first and
// its bounds are ints, so the final cast always fits.
int Fields::Int(std::string_view key, int def, int lo, int hi, bool required) const {
  const json* v = Get(key);
  if (!v) {
    if (required && ok_) Fail(key, "is missing");
    return def;
  }
  double out = def;
  if (!ReadNumber(*v, PathOf(key), problems_, lo, hi, &out)) return def;
  if (std::floor(out) != out) {
    Fail(key, "must be a whole number, not " + Num(out));
    return def;
  }
  return static_cast<int>(out);
}

std::string Fields::Text(std::string_view key, std::string_view def, bool required) const {
  const json* v = Get(key);
  if (!v) {
    if (required && ok_) Fail(key, "is missing");
    return std::string(def);
  }
  if (!v->is_string()) {
    Fail(key, "must be a text, not " + KindOf(*v));
    return std::string(def);
  }
  return v->get<std::string>();
}

// An empty result means no usable name: absent, empty or refused. An optional name may be written
// as "" without a problem.
std::string Fields::Name(std::string_view key, bool required) const {
  const json* v = Get(key);
  if (!v) {
    if (required && ok_) Fail(key, "is missing");
    return {};
  }
  if (!v->is_string()) {
    Fail(key, "must be a name (a text), not " + KindOf(*v));
    return {};
  }
  std::string s = v->get<std::string>();
  if (s.empty()) {
    if (required) Fail(key, "must not be empty");
    return {};
  }
  if (s.size() > 64) {
    Fail(key, Quote(s) + " is longer than 64 bytes");
    return {};
  }
  // The unsigned type matters: where char is signed, the bytes of a non-ASCII UTF-8 letter are
  // negative and would count as below 0x20.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) {
      Fail(key, Quote(s) + " holds a control character");
      return {};
    }
  return s;
}

Vec3 Fields::Vector(std::string_view key, Vec3 def, double lo, double hi, bool required) const {
  const json* v = Get(key);
  if (!v) {
    if (required && ok_) Fail(key, "is missing");
    return def;
  }
  // One bad component discards all three, so def is never mixed with values from the file.
  Vec3 out = def;
  ReadVector(*v, PathOf(key), problems_, lo, hi, &out);
  return out;
}

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ReadColour(const json& v, const std::string& path, Problems& p, Color* out) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float c[4] = {1, 1, 1, 1};
      bool good = true;
      // One pair of hex digits per round: three rounds for 7 characters, where alpha keeps its 1,
      // and four for 9. As the length is odd, the second digit of a pair is inside the text too.
      // "80" gives 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
      for (std::size_t i = 0; 1 + 2 * i < s.size(); ++i) {
        int hi = Hex(s[1 + 2 * i]), lo = Hex(s[2 + 2 * i]);
        if (hi < 0 || lo < 0) good = false;
        c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (good) {
        *out = {c[0], c[1], c[2], c[3]};
        return true;
      }
    }
    p.Add(path, Quote(s) + " is not a colour (#RRGGBB or #RRGGBBAA)");
    return false;
  }
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    double c[4] = {1, 1, 1, 1};
    bool good = true;
    for (std::size_t i = 0; i < v.size(); ++i)
      good = ReadNumber(v[i], Index(path, i), p, 0.0, 1.0, &c[i]) && good;
    if (!good) return false;
    *out = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
            static_cast<float>(c[3])};
    return true;
  }
  p.Add(path, "must be a colour (#RRGGBB, #RRGGBBAA or [r, g, b(, a)]), not " + KindOf(v));
  return false;
}

Color Fields::Colour(std::string_view key, Color def, bool required) const {
  const json* v = Get(key);
  if (!v) {
    if (required && ok_) Fail(key, "is missing");
    return def;
  }
  Color c = def;
  return ReadColour(*v, PathOf(key), problems_, &c) ? c : def;
}

// The result is the position in names, so their order must match the numbers the caller expects;
// the comparison is exact, case included.
int Fields::Choice(std::string_view key, std::initializer_list<std::string_view> names, int def,
                   bool required) const {
  const json* v = Get(key);
  std::string list;
  for (std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
  if (!v) {
    if (required && ok_) Fail(key, "is missing (one of " + list + ")");
    return def;
  }
  if (v->is_string()) {
    const std::string s = v->get<std::string>();
    int i = 0;
    for (std::string_view n : names) {
      if (n == s) return i;
      ++i;
    }
    Fail(key, Quote(s) + " is not one of " + list);
    return def;
  }
  Fail(key, "must be one of " + list + ", not " + KindOf(*v));
  return def;
}

// Refers either into the JSON value or to the shared empty array, so callers can loop without a
// test; the kinds of the elements are still theirs to check.
const json& Fields::Array(std::string_view key, bool required) const {
  const json* v = Get(key);
  if (!v) {
    if (required && ok_) Fail(key, "is missing");
    return Empty();
  }
  if (!v->is_array()) {
    Fail(key, "must be an array, not " + KindOf(*v));
    return Empty();
  }
  return *v;
}

}  // namespace driving::check
