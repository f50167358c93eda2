#pragma once
// The driving rules' integer preferences (driving::IntPrefs) over the engine's store, for the
// gameplay controller and the HUD.

#include <cstdint>
#include <string_view>

#include "driving/model/progression.h"
#include "engine/prefs.h"

namespace driving {

class EnginePrefs final : public IntPrefs {
 public:
  int32_t GetInt(std::string_view key) const override { return eng::PlayerPrefs::GetInt(key); }
  void SetInt(std::string_view key, int32_t value) override {
    eng::PlayerPrefs::SetInt(key, value);
  }
};

}  // namespace driving
