// Play scripts, parse only: every line through the interpreter's line parser and verb check,
// and every word through the one number grammar of the verbs. No game is launched.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/play/play_api.h"
#include "app/wiring.h"

namespace {

// A word the int parser takes is one the number parser takes, with the same value.
void CheckNumbers(const std::string& word) {
  int i = 0;
  double d = 0.0;
  float f = 0.0f;
  bool isInt = play::ParseInt(word, &i);
  bool isNumber = play::ParseNumber(word, &d);
  bool isFloat = play::ParseFloat(word, &f);
  if (isInt && (!isNumber || d != static_cast<double>(i))) __builtin_trap();
  if (isNumber && !std::isfinite(d)) __builtin_trap();
  if (isFloat && (!isNumber || !std::isfinite(f))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    play::Line line;
    if (!play::ParseScriptLine(++number, raw, &line)) continue;
    if (line.verb.empty() || line.number != number) __builtin_trap();
    std::string bad = play::CheckVerb(line, app::GameVerbs());
    if (bad.empty() && !play::HasVerb(line.verb)) __builtin_trap();
    (void)play::Usage(line);
    for (const std::string& word : line.args) CheckNumbers(word);
  }
  return 0;
}
