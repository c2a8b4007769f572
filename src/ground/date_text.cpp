#include "ground/date_text.h"

#include <cstdio>

#include "context.h"

namespace zel {

namespace {

// Two digits, zero-padded; the value is first brought into 0..99.
int two_digits(int value) {
  return (value % 100 + 100) % 100;
}

}  // namespace

void ZLDATE(const Context& ctx, std::array<Word, 2>& date) {
  const DateTime now = ctx.platform.now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", two_digits(now.year), two_digits(now.month),
                two_digits(now.day));
  pack_text(text, date);
}

void SYSTIM(const Context& ctx, std::array<Word, 2>& time) {
  const DateTime now = ctx.platform.now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", two_digits(now.hour), two_digits(now.minute),
                two_digits(now.second));
  pack_text(text, time);
}

void ZLTIME(const Context& ctx, std::array<Word, 2>& time) {
  SYSTIM(ctx, time);
  set_char_at(time, 3, '.');
  set_char_at(time, 6, '.');
}

}  // namespace zel
