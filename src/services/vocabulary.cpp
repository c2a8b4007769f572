/*
 * Fills the session's four constant tables from the text arrays below, each array in the order of
 * its enum in session_records.h, so that an enum value picks its own text. ZLCONS fills the
 * constant names and short words, lets a configured rule password replace that table's default,
 * and then calls ZLCON2, which fills the keywords and type words. Calling ZLCONS therefore fills
 * every table, while ZLCON2 alone leaves the constant names and short words as they were.
 */
#include "services/vocabulary.h"

#include <string_view>

#include "context.h"

namespace zel {

namespace {

// The texts of the tables, in table order.
constexpr std::string_view kKeywordTexts[] = {
    "BY",       "EQ",       "IN",       "IS",       "TO",       "ALL",      "END",      "FOR",
    "INTEGER",  "KEY",      "MPW",      "RPW",      "VAR",      "ZIP",      "DATE",     "DMAT",
    "DVEC",     "ECHO",     "EXIT",     "FROM",     "HELP",     "IMAT",     "IVEC",     "JOIN",
    "LOAD",     "MENU",     "OPEN",     "QUIT",     "READ",     "REAL",     "RMAT",     "ROWS",
    "RULE",     "RVEC",     "TEXT",     "USER",     "WITH",     "BLANK",    "BUILD",    "CHECK",
    "CLOSE",    "COUNT",    "INPUT",    "LIMIT",    "LINES",    "OWNER",    "PRINT",    "RULES",
    "TALLY",    "TITLE",    "USING",    "WHERE",    "WIDTH",    "CHANGE",   "DEFINE",   "DELETE",
    "DOUBLE",   "MODIFY",   "NOECHO",   "OUTPUT",   "RELOAD",   "REMOVE",   "RENAME",   "SELECT",
    "SORTED",   "TUPLES",   "UNLOAD",   "COMPUTE",  "EXHIBIT",  "FORMING",  "LISTREL",  "NEWPAGE",
    "NOCHECK",  "PERCENT",  "PROJECT",  "ATTRIBUT", "DUPLICAT", "ELEMENTS", "INTERSEC", "PASSWORD",
    "RELATION", "SUBTRACT", "TERMINAL", "TOLERANC",
};

// The key of the UNLOAD password scrambler: any fixed 8 characters serve,
// since nothing reads the scrambled form back.
constexpr std::string_view kUnloadPasswordKey = "ZLPWDKEY";

// Entry k here is ConstantName entry k; the key entry takes the scrambler key defined above
// instead of a literal.
constexpr std::string_view kConstantNameTexts[] = {
    "ZLRULRRC",
    "ZLRULRDT",
    "ZLRULNAM",
    "ZLRULNUM",
    "ZLRULAOR",
    "ZLRULAN1",
    "ZLRULRN1",
    "ZLRULOPR",
    "ZLRULTYP",
    "ZLRULAN2",
    "ZLRULRN2",
    "ZLRULVAL",
    kUnloadPasswordKey,
    "AND",
    "OR",
    "ZZZELZZ",
    "HELPDB",
    "COMMAND",
    "SCHEMA",
    " ROW COL",
    "KORVAT",
    "ZELDATA",
    "ZEL",
    "BEGIN",
    "READ",
    "USE",
    "LOAD",
    "DEFINE",
    "MENU",
    "EXIT",
    "INPUT",
    "OUTPUT",
    "LIMIT",
    "ROWS",
    "DATA",
    "ALL",
    "ZZ98",
    "ZZ99",
};

// The two place-holder operator words are NUL words, which no text item
// typed at the console matches by accident.
constexpr std::string_view kSpareOperator{"\0\0\0\0", 4};

// Entries are reached by position, not by text, so the repeated EQ, GE, GT, LE and LT words are
// separate entries: ShortWord::Eq, CompareEq, CompareEqAlso and OpEq each hold the same EQ word.
constexpr std::string_view kShortWordTexts[] = {
    "D>",
    "R>",
    "L>",
    "H>",
    "IS",
    "EQ",
    "ON",
    "OR",
    "OFF",
    "AND",
    "MIN",
    "MAX",
    "AVE",
    "SUM",
    "END",
    "DIM",
    "CRE",
    "UPD",
    "EOF",
    "LOD",
    "QUE",
    "COM",
    "CON",
    "KEY",
    "YES",
    "FOR",
    "LOA",
    "QUIT",
    "EXIT",
    "ECHO",
    "LOAD",
    "DATA",
    "NONE",
    "PROM",
    "PRES",
    "INPT",
    "OTPT",
    "WITH",
    "HASH",
    "A",
    "D",
    "Y",
    "N",
    "E",
    "M",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    ".",
    ":",
    "=",
    "*",
    "\"",
    ",",
    "(",
    ")",
    "+",
    "-",
    "EQ",
    "EQ",
    "GE",
    "GT",
    "LE",
    "LT",
    "EXI",
    "EQ",
    "NE",
    "GT",
    "GE",
    "LT",
    "LE",
    "FAI",
    "EQS",
    kSpareOperator,
    kSpareOperator,
    "EQA",
    "NEA",
    "GTA",
    "GEA",
    "LTA",
    "LEA",
    "NUMB",
    "ER O",
    "F OC",
    "CURR",
    "ENCE",
    "S",
};

constexpr std::string_view kTypeWordTexts[] = {
    "VEC",  "MAT",  "VAR",  "INT",  "REAL", "DOUB", "TEXT",
    "IVEC", "RVEC", "DVEC", "IMAT", "RMAT", "DMAT",
};

// Each check compares only counts: a text added or dropped without its enum entry stops the build,
// but two texts swapped in place still compile, so keep both lists in one order (Keyword::Select
// is index 63, "SELECT").
static_assert(std::size(kKeywordTexts) == static_cast<std::size_t>(Keyword::kCount));
static_assert(std::size(kConstantNameTexts) == static_cast<std::size_t>(ConstantName::kCount));
static_assert(std::size(kShortWordTexts) == static_cast<std::size_t>(ShortWord::kCount));
static_assert(std::size(kTypeWordTexts) == static_cast<std::size_t>(TypeWord::kCount));

// For the arrays passed in this file N is the array length, and the static_asserts tie it to the
// table size, so index never passes the end of entries.
template <typename Table, std::size_t N>
void fill_names(Table& table, const std::string_view (&texts)[N]) {
  for (std::size_t index = 0; index < N; ++index) table.entries[index] = make_name8(texts[index]);
}

// Same walk as fill_names, for the tables of single Words built with make_word.
template <typename Table, std::size_t N>
void fill_words(Table& table, const std::string_view (&texts)[N]) {
  for (std::size_t index = 0; index < N; ++index) table.entries[index] = make_word(texts[index]);
}

}  // namespace

void ZLCONS(Context& ctx) {
  fill_names(ctx.session.constant_names, kConstantNameTexts);
  fill_words(ctx.session.short_words, kShortWordTexts);
  // The rule relations' password is a setting; its first 8 characters
  // count, as for every password.
  if (!ctx.platform.rule_password_setting.empty()) {
    // Done after fill_names so that the setting overwrites the table's default entry; an empty
    // setting keeps that default.
    ctx.session.constant_names[ConstantName::RulePassword] =
        make_name8(ctx.platform.rule_password_setting);
  }
  ZLCON2(ctx);
}

void ZLCON2(Context& ctx) {
  fill_names(ctx.session.keywords, kKeywordTexts);
  fill_words(ctx.session.type_words, kTypeWordTexts);
}

}  // namespace zel
