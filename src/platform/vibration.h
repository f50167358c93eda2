#pragma once
// Stand-in for the phone's vibration motor. The desktop has none: a vibration is a log line and
// a count, nothing more. The setting "vibration.enabled" = 0 drops them (no line either), as a
// phone with haptics switched off would.

namespace platform {

class Vibration {
 public:
  Vibration() = delete;

  static void Vibrate(int milliseconds = 400);
  // Vibrations asked for (and not dropped) in this process.
  static int count();
};

}  // namespace platform
