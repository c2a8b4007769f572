/*
 * Formats the platform clock as the eight-character texts "YY/MM/DD" and "HH.MM.SS", each packed
 * into two words.
 */
#include "session/date_time.h"

#include <cstdio>

#include "context.h"

namespace zel {

namespace {

void pack_eight(const char* text, std::array<Word, 2>& out) {
  pack_text(text, out);
}

}  // namespace

void ZLDATE(const Context& ctx, std::array<Word, 2>& date) {
  const DateTime now = ctx.platform.now();
  char text[16];
  // The year is taken mod 100 even before 1900: 2024 gives 24, and 1899 gives (-1 + 100) % 100 =
  // 99.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", ((now.year - 1900) % 100 + 100) % 100,
                now.month % 100, now.day % 100);
  pack_eight(text, date);
}

void ZLTIME(const Context& ctx, std::array<Word, 2>& time) {
  const DateTime now = ctx.platform.now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d", now.hour % 100, now.minute % 100,
                now.second % 100);
  pack_eight(text, time);
}

}  // namespace zel
