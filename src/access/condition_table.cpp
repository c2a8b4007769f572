/*
 * Recognises comparison operator words and resets the condition table. LOCBOO cuts a word to its
 * first three characters plus a blank, then scans kOperatorWords in order; the 1-based position of
 * the first match is the OperatorCode, except FAI, which yields kOpFails.
 */
#include "access/condition_table.h"

namespace zel {

namespace {

// The operator words in table order. The entries at positions 10 and 11 are
// 0: a blank-filled word never equals 0, so no input matches them.
constexpr std::array<Word, 17> kOperatorWords = {make_word("EXI"),
                                                 make_word("EQ"),
                                                 make_word("NE"),
                                                 make_word("GT"),
                                                 make_word("GE"),
                                                 make_word("LT"),
                                                 make_word("LE"),
                                                 make_word("FAI"),
                                                 make_word("EQS"),
                                                 0,
                                                 0,
                                                 make_word("EQA"),
                                                 make_word("NEA"),
                                                 make_word("GTA"),
                                                 make_word("GEA"),
                                                 make_word("LTA"),
                                                 make_word("LEA")};
// FAI is the eighth entry, so a match at position 8 returns kOpFails (-1) instead of 8.
constexpr int kFailsPosition = 8;
// Together these keep the word's low three bytes and put 0x20, a blank, in its high byte before
// comparing.
constexpr Word kFourthCharMask = static_cast<Word>(0x00FFFFFF);
constexpr Word kBlankFourthChar = static_cast<Word>(0x20000000);

}  // namespace

Word LOCBOO(Word word) {
  const Word first_three = (word & kFourthCharMask) | kBlankFourthChar;
  // The scan stops at the first hit; for example GTA matches entry 14, giving kOpGta, and GE
  // matches entry 5, giving kOpGe.
  for (int position = 1; position <= static_cast<int>(kOperatorWords.size()); ++position) {
    if (kOperatorWords[position - 1] == first_three) {
      return position == kFailsPosition ? kOpFails : position;
    }
  }
  // CON is tried only after no table entry matched and maps to kOpEqs; any other word gives
  // kOpNone.
  return first_three == make_word("CON") ? kOpEqs : kOpNone;
}

// Only condition_count and row_limit change; search_key, row_bound and the arrays keep whatever
// they held.
void clear_conditions(ConditionTable& table) {
  table.condition_count = 0;
  table.row_limit = kNoRowLimit;
}

}  // namespace zel
