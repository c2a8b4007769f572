/*
 * Turns text of the exact form "YYYY-MM-DD HH:MM:SS" into a DateTime, reads such text from
 * ZEL_NOW, and reads the local system clock.
 */
#include "io/clock.h"

#include <cstdlib>
#include <ctime>

namespace zel {

namespace {

// Reads exactly LEN decimal digits from POS, so "0712" gives 712; any other character, a sign
// included, fails.
bool read_number(std::string_view text, std::size_t pos, std::size_t len, int& out) {
  out = 0;
  for (std::size_t k = pos; k < pos + len; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    out = out * 10 + (text[k] - '0');
  }
  return true;
}

}  // namespace

std::optional<DateTime> parse_date_time(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  DateTime t;
  if (!read_number(text, 0, 4, t.year) || !read_number(text, 5, 2, t.month) ||
      !read_number(text, 8, 2, t.day) || !read_number(text, 11, 2, t.hour) ||
      !read_number(text, 14, 2, t.minute) || !read_number(text, 17, 2, t.second)) {
    return std::nullopt;
  }
  // Only coarse ranges are checked: day 31 passes in every month, and second 60 is let in.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 60) {
    return std::nullopt;
  }
  return t;
}

std::optional<DateTime> fixed_time_from_environment() {
  const char* value = std::getenv("ZEL_NOW");
  if (value == nullptr) return std::nullopt;
  return parse_date_time(value);
}

DateTime system_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0, so tm_mon 11 becomes month 12.
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace zel
