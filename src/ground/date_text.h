// Date and time texts that stamp the banner, the database files and reports,
// taken from the platform clock (fixed by ZEL_NOW in tests).
#pragma once

#include <array>

#include "ground/packed_text.h"

namespace zel {

struct Context;

// ZLDATE: "YY/MM/DD" in two words. The year is written as year mod 100, so
// every year from 2000 on still fills its two columns (2026 gives 26).
void ZLDATE(const Context& ctx, std::array<Word, 2>& date);
// ZLTIME: "HH.MM.SS" in two words: the system time with its separators
// replaced by ".".
void ZLTIME(const Context& ctx, std::array<Word, 2>& time);
// SYSTIM: the system time "HH:MM:SS" in two words.
void SYSTIM(const Context& ctx, std::array<Word, 2>& time);

}  // namespace zel
