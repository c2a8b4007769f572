// Item access and keyword matching: the only way commands read the current
// record. All operations are pure reads of the ItemTable; item numbers are
// 1-based and an invalid number yields the neutral value listed.
#pragma once

#include <span>
#include <string_view>

#include "ground/packed_text.h"

namespace zel {

struct LexerState;
struct Platform;

// LXITEM: the item count of the current record.
Word LXITEM(const LexerState& lexer);
// LXID: the type word of item I; a blank word when I is not valid.
Word LXID(const LexerState& lexer, int item);
// LXIREC: the integer value of an integer item; else 0.
Word LXIREC(const LexerState& lexer, int item);
// RXREC: the real value of a real item; else 0.0 (also for an integer item).
float RXREC(const LexerState& lexer, int item);
// LXLENC: characters of a text item; 0 otherwise.
Word LXLENC(const LexerState& lexer, int item);
// LXLENW: 0 when invalid; 1 for a number; (chars - 1) / 4 + 1 otherwise.
Word LXLENW(const LexerState& lexer, int item);
// LXWREC: word J of the text of item I; a blank word outside it.
Word LXWREC(const LexerState& lexer, int item, int word);
// LXCREC: character J of item I as a CharWord; a blank CharWord outside it.
Word LXCREC(const LexerState& lexer, int item, int position);
// LXSREC: copies at most NCHAR characters of text item I from ISTART into TEXT
// at IPOS, then blank-pads so exactly NCHAR positions are written.
void LXSREC(const LexerState& lexer, int item, int istart, int nchar, std::span<Word> text,
            int ipos);
// EQKEYW: item I abbreviates keyword KEY of full length NK (3 characters at
// least, NK at most, 8 compared, case significant).
bool EQKEYW(const LexerState& lexer, int item, const Name8& key, int nk);
// LFIND: the first item in START..START+N-1 matching the keyword; 0 if none.
int LFIND(const LexerState& lexer, int start, int n, const Name8& key, int nk);

// Conveniences built on the above.
// The item as a Name8 (its first 8 characters, blank-padded).
Name8 item_name8(const LexerState& lexer, int item);
bool item_is_text(const LexerState& lexer, int item);
bool item_is_int(const LexerState& lexer, int item);
bool item_is_real(const LexerState& lexer, int item);
// Item ITEM abbreviates KEYWORD of full length FULL_LENGTH (EQKEYW); the
// second form takes the keyword's own length as the full length.
bool keyword_at(const LexerState& lexer, int item, std::string_view keyword, int full_length);
bool is_keyword(const LexerState& lexer, int item, std::string_view keyword);
// The first item in FIRST..LAST abbreviating KEYWORD (full length its own); 0 if none.
int find_keyword(const LexerState& lexer, int first, int last, std::string_view keyword);
// A one-character text item such as "(", ")" or "=" (the lexer makes each of
// them an item of its own).
bool is_mark(const LexerState& lexer, int item, char mark);
// A text item of FIRST..LAST characters.
bool text_item_of_length(const LexerState& lexer, int item, Word first, Word last);
// A text item of FIRST..LAST characters whose first LAST characters are
// letters and digits only (database and file names: they become names of
// files in the working folder). Characters beyond LAST are not looked at.
bool alphanumeric_item_of_length(const LexerState& lexer, int item, Word first, Word last);
// Whether characters 1..min(LAST, length) of text item ITEM are letters and
// digits only.
bool item_is_alphanumeric(const LexerState& lexer, int item, Word last);

}  // namespace zel
