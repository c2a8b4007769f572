// SET options: the lexer's special characters, echo, prompt and units,
// changed by other modules through LXSET and by option lines in the input
// through LXUSET.
#pragma once

#include <string_view>

#include "ground/packed_text.h"

namespace zel {

struct LexerState;
struct Platform;

// The option words of LXSET and their ON/OFF values.
inline constexpr Word kOptionEcho = make_word("ECHO");
inline constexpr Word kOptionPrompt = make_word("PROM");
inline constexpr Word kOptionPromptSwap = make_word("PRES");
inline constexpr Word kOptionInputUnit = make_word("INPT");
inline constexpr Word kOptionOutputUnit = make_word("OTPT");
inline constexpr Word kOptionOn = make_word("ON");
inline constexpr Word kOptionOff = make_word("OFF");
// The prompts of command mode, DEFINE and LOAD.
inline constexpr Word kCommandPrompt = make_word("R>");
inline constexpr Word kDefinePrompt = make_word("D>");
inline constexpr Word kLoadPrompt = make_word("L>");

// LXSET(OPTION, VALUE): OPTION is one of the words "ECHO", "PROM", "INPT",
// "OTPT", "DOLL", "SEMI", "COMM", "BLAN", "PLUS", "QUOT", "PRES"; any other is
// ignored.
//   ECHO  VALUE "ON" or "OFF" (any other value changes nothing)
//   PROM  the current prompt becomes the previous one; the current prompt is
//         the first 2 characters of VALUE
//   PRES  the current and the previous prompt change places (when there is a
//         previous one)
//   INPT, OTPT  the lexer's input unit, message unit (0 = no messages)
//   DOLL, SEMI  the record separators; COMM the comma separator; BLAN the
//         blank separator; PLUS the continuation mark; QUOT the quote: the
//         first character of VALUE, or "-0-" to switch the character off.
void LXSET(LexerState& lexer, Word option, Word value);

// LXUSET: when LINE (NCHAR characters) has the shape of an option line
// (13 to 18 characters, "*(SET " ... ")") it is applied and true returned; the
// line is then consumed whether or not its content was recognised (a
// warning is written when it was not). False for any other line.
//   *(SET ECHO ON)  *(SET ECHO OFF)   the echo
//   *(SET name=c)   *(SET name=NULL)  name COMMA, DOLLAR, BLANK, QUOTES or
//                   SEMI sets that separator, PLUS the plus sign of numbers.
[[nodiscard]] bool LXUSET(LexerState& lexer, Platform& platform, std::string_view line);

// The current prompt (2 characters).
std::string_view current_prompt(const LexerState& lexer);

}  // namespace zel
