// Command mode: reads one record at a time (through LODREC) and runs the
// command named by its first item; owns the session commands and the
// switching of input and output between the terminal and files.
//
// The activity word of DatabaseState is the hand-over with the main routine:
// ZEL returns only after a command set it to DEFINE, LOAD, MENU or EXIT. A
// command that has read one record too many sets any other word (e.g. USE)
// and command mode then runs that record without reading a new one.
#pragma once

#include <string_view>

#include "ground/packed_text.h"

namespace zel {

struct Context;

// A Name8 constant from a text of at most 8 characters.
constexpr Name8 constant_name8(std::string_view text) {
  const std::string_view head = text.substr(0, text.size() < 4 ? text.size() : 4);
  const std::string_view tail = text.size() > 4 ? text.substr(4) : std::string_view{};
  return Name8{{make_word(head), make_word(tail)}};
}

// Activity words.
inline constexpr Name8 kActivityBegin = constant_name8("BEGIN");
inline constexpr Name8 kActivityZel = constant_name8("ZEL");
inline constexpr Name8 kActivityRead = constant_name8("READ");
inline constexpr Name8 kActivityUse = constant_name8("USE");
inline constexpr Name8 kActivityDefine = constant_name8("DEFINE");
inline constexpr Name8 kActivityLoad = constant_name8("LOAD");
inline constexpr Name8 kActivityMenu = constant_name8("MENU");
inline constexpr Name8 kActivityExit = constant_name8("EXIT");

// The names that SETIN and SETOUT take for the terminal.
inline constexpr Name8 kTerminalInputName = constant_name8("INPUT");
inline constexpr Name8 kTerminalOutputName = constant_name8("OUTPUT");

// ZEL: command mode. Returns to the main routine with the activity word set
// to DEFINE, LOAD, MENU or EXIT.
void ZEL(Context& ctx);
// SETIN: "INPUT" selects the terminal; any other name (trailing blanks
// removed) opens that file of the working folder on unit 10, created empty
// when missing. A name holding "/" is never opened: the unit then reads as
// end of file.
void SETIN(Context& ctx, const Name8& name);
// SETOUT: "OUTPUT" selects the terminal; any other name opens that file for
// reports on unit 11 (messages stay on the terminal while the input is the
// terminal). A name holding "/" is never opened: reports to it are dropped.
void SETOUT(Context& ctx, const Name8& name);

}  // namespace zel
