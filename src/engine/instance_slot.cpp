/*
 * Turns a type and the two objects involved into readable text and logs the warnings an
 * InstanceSlot raises; it keeps no state and changes no object.
 */
#include "engine/instance_slot.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/log.h"

namespace eng::detail {
namespace {

// "PlayingManager" rather than the mangled "14PlayingManager".
std::string TypeName(const std::type_info& type) {
  int status = 0;
  // The demangler returns memory from malloc, so the deleter is std::free and not delete.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// Null still gives printable text, so the caller may pass an object pointer unchecked.
std::string ObjectName(const GameObject* go) {
  return go ? go->Path() : std::string("(no object)");
}

}  // namespace

void WarnInstanceRefused(const std::type_info& type, const GameObject* refused,
                         const GameObject* holder) {
  Log::Warn(
      "[Instance] Instance already set for type {}: the one on '{}' is refused, the one on "
      "'{}' keeps the role",
      TypeName(type), ObjectName(refused), ObjectName(holder));
}

void WarnInstanceEmpty(const std::type_info& type) {
  Log::Warn("[Instance] Returning null instance for component of type {}.", TypeName(type));
}

}  // namespace eng::detail
