#pragma once
// The verb table behind play::VerbRegistrar, shared by the interpreter's own files.

#include <map>
#include <string>

#include "app/play/play_api.h"

namespace play::detail {

struct VerbEntry {
  VerbFn fn;
  std::string usage;
};

// Verbs registered by subsystems (static initialisation: plain containers only).
std::map<std::string, VerbEntry, std::less<>>& Registered();

struct BuiltinInfo {
  const char* verb;
  const char* usage;
};
// The interpreter's own verbs, for help and for HasVerb.
const std::vector<BuiltinInfo>& Builtins();

}  // namespace play::detail
