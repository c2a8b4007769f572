// UNLOAD: writes the open database out as text in the system's own input
// language, so that reading the text back with INPUT rebuilds it (under its
// own name or a new one): a DEFINE block for the schema and LOAD blocks for
// the rows, framed by the option lines that switch the record separators
// off while the text is read. Everything goes to the report unit, faults to
// the message unit; a fault of the command line writes nothing at all.
//
// Command: UNLOAD [dbname [= newname]] [SCHEMA | DATA | ALL [= HASH]]
//                 [relation [= password] ...]
// Rules are not written and the rule relations are never unloaded. With
// HASH the passwords in the text are scrambled (nothing reads them back).
//
// Text layout (positions from 1, position 1 the carriage-control blank):
//   attribute line  name 2-9, type 12-15, rows 18-21, separator 22,
//                   length 23-26, KEY 29-31
//   row values      numbers in 10-character fields, vectors and matrices in
//                   parentheses (a matrix column by column), texts quoted
//                   with inner quotes doubled; a line is continued with "+"
//                   once it reaches position 60, a text continuing in
//                   position 1 of the next line.
#pragma once

#include <span>

#include "ground/packed_text.h"

namespace zel {

struct Context;

// UNLOAD: the command on the current record.
void UNLOAD(Context& ctx);

// The environment variable that, when set, replaces the scrambler's
// built-in 8-character key (its first 8 characters, blank-padded).
inline constexpr const char* kHashKeyVariable = "ZEL_HASH_KEY";

// HASHIN: the 16 scrambled characters of DATA, made with KEY and SEED
// (0..6), written into OUT from position POS.
void HASHIN(const Name8& data, const Name8& key, Word seed, std::span<Word> out, int pos);

}  // namespace zel
