// Date and time texts that stamp the banner, the database files and reports,
// made from a time of day (the platform clock's, fixed by ZEL_NOW in tests).
#pragma once

#include <array>

#include "ground/packed_text.h"
#include "io/clock.h"

namespace zel {

// ZLDATE: "YY/MM/DD" in two words. The year is written as year mod 100, so
// every year from 2000 on still fills its two columns (2026 gives 26).
void ZLDATE(const DateTime& now, std::array<Word, 2>& date);
// ZLTIME: "HH.MM.SS" in two words: the system time with its separators
// replaced by ".".
void ZLTIME(const DateTime& now, std::array<Word, 2>& time);
// SYSTIM: the system time "HH:MM:SS" in two words.
void SYSTIM(const DateTime& now, std::array<Word, 2>& time);

}  // namespace zel
