/*
 * Checks that ZLDATE, ZLTIME and SYSTIM render the platform's current time as eight characters:
 * "YY/MM/DD", "HH.MM.SS" and "HH:MM:SS". The year is cut to two digits, so 2000 gives "00".
 */
#include "ground/date_text.h"

#include <gtest/gtest.h>

#include "context.h"

namespace zel {
namespace {

struct ClockCase {
  DateTime now;
  const char* date;
  const char* time;
  const char* system_time;
};

TEST(DateTime, DateAndTimeTextsAtFixedTimes) {
  const ClockCase cases[] = {
      {{1986, 3, 5, 14, 7, 9}, "86/03/05", "14.07.09", "14:07:09"},
      // From 2000 on the year still fills its two columns.
      {{2026, 12, 12, 10, 0, 0}, "26/12/12", "10.00.00", "10:00:00"},
      {{2000, 1, 1, 0, 0, 0}, "00/01/01", "00.00.00", "00:00:00"},
      {{1999, 12, 31, 23, 59, 59}, "99/12/31", "23.59.59", "23:59:59"},
  };
  for (const ClockCase& c : cases) {
    Context ctx(std::make_unique<StringConsole>(""));
    // A fixed time set here is what each call to platform.now() returns, so the expected texts do
    // not depend on the real clock.
    ctx.platform.fixed_now = c.now;
    std::array<Word, 2> text{};
    ZLDATE(ctx.platform.now(), text);
    EXPECT_EQ(unpack_text(text, 8), c.date);
    ZLTIME(ctx.platform.now(), text);
    EXPECT_EQ(unpack_text(text, 8), c.time);
    SYSTIM(ctx.platform.now(), text);
    EXPECT_EQ(unpack_text(text, 8), c.system_time);
  }
}

}  // namespace
}  // namespace zel
