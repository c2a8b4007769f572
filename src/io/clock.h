// The clock. When the environment variable ZEL_NOW holds
// "YYYY-MM-DD HH:MM:SS" that is the time; otherwise the system clock.
#pragma once

#include <optional>
#include <string_view>

namespace zel {

struct DateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Parses "YYYY-MM-DD HH:MM:SS"; nothing when the text is not of that form.
std::optional<DateTime> parse_date_time(std::string_view text);
// The fixed time from ZEL_NOW, if it is set and well formed.
std::optional<DateTime> fixed_time_from_environment();
// The local system time.
DateTime system_time();

}  // namespace zel
