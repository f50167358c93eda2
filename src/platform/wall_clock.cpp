/*
 * Keeps one process-wide offset in seconds and adds it to the system clock, floored to whole
 * seconds, at each reading. Moving the clock changes just that offset. Moments go to and from
 * fixed-width text by hand, field by field.
 */
#include "platform/wall_clock.h"

#include <fmt/format.h>

#include <atomic>
#include <cctype>

namespace platform {

namespace {
std::atomic<long long> g_offsetSeconds{0};

// Takes exactly n digits, no sign or space; `out` is written only on success.
bool Digits(std::string_view s, size_t at, size_t n, int* out) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    // The cast matters: isdigit is undefined for a negative char.
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}
}  // namespace

WallClock::TimePoint WallClock::Now() {
  auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return TimePoint(now.time_since_epoch()) + offset();
}

void WallClock::Advance(std::chrono::seconds delta) {
  g_offsetSeconds += delta.count();
}

void WallClock::Set(TimePoint t) {
  // With an old offset of 3600 still in Now(), the new one would come out 3600 too small.
  Reset();
  g_offsetSeconds = (t - Now()).count();
}

void WallClock::Reset() {
  g_offsetSeconds = 0;
}

std::chrono::seconds WallClock::offset() {
  return std::chrono::seconds(g_offsetSeconds.load());
}

std::string WallClock::Format(TimePoint t) {
  using namespace std::chrono;
  // Rounding down keeps the time of day from going negative before 1970.
  const auto day = floor<days>(t);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> hms(t - day);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

bool WallClock::Parse(std::string_view s, TimePoint* out) {
  using namespace std::chrono;
  if (s.size() == 20 && s.back() == 'Z') s.remove_suffix(1);
  // The length is tested first, so the fixed positions exist.
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') ||
      s[13] != ':' || s[16] != ':')
    return false;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  if (!Digits(s, 0, 4, &y) || !Digits(s, 5, 2, &mo) || !Digits(s, 8, 2, &d) ||
      !Digits(s, 11, 2, &h) || !Digits(s, 14, 2, &mi) || !Digits(s, 17, 2, &se))
    return false;
  const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)),
                           day(static_cast<unsigned>(d))};
  // Turns down dates such as 2026-02-30 before the conversion.
  if (!ymd.ok() || h > 23 || mi > 59 || se > 59) return false;
  *out = sys_days(ymd) + hours(h) + minutes(mi) + seconds(se);
  return true;
}

}  // namespace platform
