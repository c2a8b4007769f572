/*
 * Formats a DateTime as eight-character date and time texts packed into two words; ZLTIME reuses
 * SYSTIM's text and swaps its colons for dots.
 */
#include "ground/date_text.h"

#include <cstdio>

namespace zel {

namespace {

// Two digits, zero-padded; the value is first brought into 0..99.
int two_digits(int value) {
  // Adding 100 after the first remainder keeps a negative value in range: -3 gives 97.
  return (value % 100 + 100) % 100;
}

}  // namespace

void ZLDATE(const DateTime& now, std::array<Word, 2>& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", two_digits(now.year), two_digits(now.month),
                two_digits(now.day));
  pack_text(text, date);
}

void SYSTIM(const DateTime& now, std::array<Word, 2>& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", two_digits(now.hour), two_digits(now.minute),
                two_digits(now.second));
  pack_text(text, time);
}

void ZLTIME(const DateTime& now, std::array<Word, 2>& time) {
  SYSTIM(now, time);
  // Positions 3 and 6 hold the two colons of HH:MM:SS.
  set_char_at(time, 3, '.');
  set_char_at(time, 6, '.');
}

}  // namespace zel
