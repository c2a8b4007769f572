// The records of the session: the units in use and the constant vocabulary
// (command keywords, constant names, short words and type words), filled once
// at start-up by ZLCONS / ZLCON2 and never changed afterwards.
//
// Each table is an array in its fixed order; the enums below name the
// entries, so a caller writes ctx.session.keywords[Keyword::Select] and never counts
// positions. Keywords longer than 8 characters are held cut to 8; callers
// match them with EQKEYW and the full length (TOLERANC with 9).
#pragma once

#include <array>

#include "ground/packed_text.h"
#include "io/units.h"

namespace zel {

// The units of the session. The echo flag (echo of input lines, switched by
// ECHO and NOECHO records) starts on only in batch mode.
struct SessionUnits {
  Word input_unit = kTerminalInputUnit;
  Word message_unit = kTerminalOutputUnit;
  Word report_unit = kTerminalOutputUnit;
  Word echo_at_start = 0;  // the echo flag
  Word input_is_terminal = 1;
  Word output_is_terminal = 1;
  Word batch = 0;
};

// The 84 command and option keywords, in table order.
// clang-format off
enum class Keyword : int {
  By, Eq, In, Is, To, All, End, For, Integer, Key, Mpw, Rpw, Var, Zip, Date, Dmat, Dvec, Echo,
  Exit, From, Help, Imat, Ivec, Join, Load, Menu, Open, Quit, Read, Real, Rmat, Rows, Rule, Rvec,
  Text, User, With, Blank, Build, Check, Close, Count, Input, Limit, Lines, Owner, Print, Rules,
  Tally, Title, Using, Where, Width, Change, Define, Delete, Double, Modify, Noecho, Output,
  Reload, Remove, Rename, Select, Sorted, Tuples, Unload, Compute, Exhibit, Forming, Listrel,
  Newpage, Nocheck, Percent, Project, Attribut, Duplicat, Elements, Intersec, Password, Relation,
  Subtract, Terminal, Toleranc, kCount
};
// clang-format on

// The 38 constant names, in table order.
enum class ConstantName : int {
  RuleRelationRelations,  // ZLRULRRC
  RuleRelationData,       // ZLRULRDT
  RuleName,               // ZLRULNAM
  RuleNumber,             // ZLRULNUM
  RuleAndOr,              // ZLRULAOR
  RuleAttribute1,         // ZLRULAN1
  RuleRelation1,          // ZLRULRN1
  RuleOperator,           // ZLRULOPR
  RuleType,               // ZLRULTYP
  RuleAttribute2,         // ZLRULAN2
  RuleRelation2,          // ZLRULRN2
  RuleValue,              // ZLRULVAL
  UnloadPasswordKey,      // the 8-character key of the UNLOAD password scrambler
  And,
  Or,
  ReloadScratchFile,  // ZZZELZZ
  HelpDatabase,       // HELPDB
  Command,
  SchemaFile,    // SCHEMA
  RowCol,        // " ROW COL"
  RulePassword,  // KORVAT
  FileMagic,     // ZELDATA
  Zel,
  Begin,
  Read,
  Use,
  Load,
  Define,
  Menu,
  Exit,
  Input,
  Output,
  Limit,
  Rows,
  Data,
  All,
  Zz98,
  Zz99,
  kCount
};

// The short 4-character words, in table order (EQ appears several times).
// clang-format off
enum class ShortWord : int {
  PromptDefine, PromptRead, PromptLoad, PromptHelp, Is, Eq, On, Or, Off, And, Min, Max, Ave, Sum,
  End, Dim,
  // Menu codes.
  Cre, Upd, Eof, Lod, Que, Com, Con,
  Key, Yes, For, Loa, Quit, Exit, Echo, Load, Data, None, Prom, Pres, Inpt, Otpt, With, Hash,
  // Single characters.
  LetterA, LetterD, LetterY, LetterN, LetterE, LetterM,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Period, Colon, EqualsSign, Asterisk, QuoteMark, Comma,
  LeftParen, RightParen, PlusSign, MinusSign,
  // Comparison words.
  CompareEq, CompareEqAlso, CompareGe, CompareGt, CompareLe, CompareLt,
  // Rule and WHERE operators, numbered 1 (EXI) to 17 (LEA) in this order.
  OpExi, OpEq, OpNe, OpGt, OpGe, OpLt, OpLe, OpFai, OpEqs, OpSpare1, OpSpare2, OpEqa, OpNea,
  OpGta, OpGea, OpLta, OpLea,
  // "NUMBER OF OCCURRENCES" in six words.
  Heading1, Heading2, Heading3, Heading4, Heading5, Heading6, kCount
};
// clang-format on

// The type words, in table order.
// clang-format off
enum class TypeWord : int {
  Vec, Mat, Var, Int, Real, Doub, Text, Ivec, Rvec, Dvec, Imat, Rmat, Dmat, kCount
};
// clang-format on

template <typename Entry, typename Index>
struct ConstantTable {
  std::array<Entry, static_cast<std::size_t>(Index::kCount)> entries{};
  const Entry& operator[](Index index) const { return entries[static_cast<std::size_t>(index)]; }
  Entry& operator[](Index index) { return entries[static_cast<std::size_t>(index)]; }
};

struct KeywordTable : ConstantTable<Name8, Keyword> {};
struct ConstantNames : ConstantTable<Name8, ConstantName> {};
struct ShortWords : ConstantTable<Word, ShortWord> {};
struct TypeWords : ConstantTable<Word, TypeWord> {};

// Activity words.
inline constexpr Name8 kActivityBegin = constant_name8("BEGIN");
inline constexpr Name8 kActivityZel = constant_name8("ZEL");
inline constexpr Name8 kActivityRead = constant_name8("READ");
inline constexpr Name8 kActivityUse = constant_name8("USE");
inline constexpr Name8 kActivityDefine = constant_name8("DEFINE");
inline constexpr Name8 kActivityLoad = constant_name8("LOAD");
inline constexpr Name8 kActivityMenu = constant_name8("MENU");
inline constexpr Name8 kActivityExit = constant_name8("EXIT");

struct Context;
// The command HELP runs; the main routine installs it, so that the record
// reader (below the commands) can reach it wherever records are read.
using HelpCommand = void (*)(Context&);

// The session's own state: the units in use, the constant vocabulary, the
// HELP hook and the count of fault messages written.
struct SessionState {
  SessionUnits units;
  // Messages written that report a fault ("-ERROR-" lines): a batch run
  // that wrote any ends with exit status 1.
  int error_lines = 0;
  KeywordTable keywords;
  ConstantNames constant_names;
  ShortWords short_words;
  TypeWords type_words;
  HelpCommand help = nullptr;
};

}  // namespace zel
