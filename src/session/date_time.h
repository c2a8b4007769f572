// Date and time texts that stamp the banner, the database files and reports.
#pragma once

#include <array>

#include "lexer/packed_text.h"

namespace zel {

struct Context;

// ZLDATE: "YY/MM/DD" in two words (the year as year mod 100).
void ZLDATE(const Context& ctx, std::array<Word, 2>& date);
// ZLTIME: "HH.MM.SS" in two words.
void ZLTIME(const Context& ctx, std::array<Word, 2>& time);

}  // namespace zel
