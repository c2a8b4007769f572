// The standard messages: faults that many commands share are reported
// through WARN, which writes the fixed text of a MessageCode on the message
// unit, so every command uses the same wording.
//
// Output lines carry their carriage-control column: a leading blank for a
// normal line, so an empty line is that blank alone; a new page is the line "1".
#pragma once

#include <string>
#include <string_view>

#include "ground/packed_text.h"

namespace zel {

struct Context;

// The MessageCode numbers of WARN.
enum MessageCode : Word {
  kMsgNotARelation = 1,            // NAME1 IS NOT A RECOGNIZED RELATION NAME
  kMsgUndefinedRelation = 2,       // UNDEFINED RELATION
  kMsgAttributeNotInRelation = 3,  // ATTRIBUTE NAME1 IS NOT IN THE RELATION NAME2
  kMsgCommandSyntax = 4,           // SYNTAX IS INCORRECT FOR THE COMMAND
  kMsgWhereSyntax = 5,             // SYNTAX IS INCORRECT FOR THE WHERE CLAUSE
  kMsgCommandTerminated = 6,       // COMMAND TERMINATED; the input goes back to the terminal
  kMsgNameTooLong = 7,             // NAME1 (8) + first character of NAME2 NAMES MAY NOT ...
  kMsgNothing = 8,                 // writes nothing
  kMsgUnauthorizedAccess = 9,      // UNAUTHORIZED ACCESS TO RELATION NAME1
  kMsgNotADatabase = 10,           // DATA FILES DO NOT CONTAIN A ZEL DATA BASE
  kMsgDatabaseNameMismatch = 11,   // DATA BASE NAME DOES NOT MATCH FILE CONTENTS
  kMsgIncompatibleFiles = 12,      // THE NAME1 (7) DATABASE FILES ARE INCOMPATIBLE
  kMsgReadOnly = 13,               // ... ATTACHED IN READ ONLY MODE (never produced here)
  kMsgBeingUpdated = 14,           // ... BEING UPDATED - PLEASE TRY LATER (in use elsewhere)
  kMsgNotALocalFile = 15,          // DATABASE NAME1 (7) IS NOT A LOCAL FILE
  kMsgDamagedFiles = 17,           // THE NAME1 (7) DATABASE FILES ARE DAMAGED: FILE IS MISSING
};

// WARN(CODE, NAME1, NAME2): writes the message of CODE on the message unit;
// a code outside the table writes nothing, but for the StorageStatus of an
// I/O failure, which writes its storage_fault_message. Code 6 also switches
// the input back to the terminal (SETIN "INPUT").
void WARN(Context& ctx, Word code, const Name8& name1 = Name8{}, const Name8& name2 = Name8{});
// Writes one message line (with its leading blank) on the message unit; a
// fault message ("-ERROR-" after the leading blanks) is counted in
// SessionState::error_lines, so every fault must be written through here.
void write_message(Context& ctx, std::string_view line);
// Whether LINE reports a fault: "-ERROR-" after its leading blanks.
bool is_error_line(std::string_view line);
// Writes the message line " -ERROR- " TEXT.
void error_line(Context& ctx, std::string_view text);
// Writes an empty line (the carriage-control blank alone) on the message unit.
void write_empty_message_line(Context& ctx);
// Writes one report line (with its carriage-control column) on the report unit.
void write_report(Context& ctx, std::string_view line);
// The message that explains a StorageStatus of an I/O failure on a file of
// the database (2100+s, 2200+s, 2300+s: files 1, 2, 3), naming the file,
// what could not be done and why, for example
// " -ERROR- CANNOT WRITE DATABASE FILE SHOP2: NO SPACE LEFT ON DEVICE";
// empty for any other status.
std::string storage_fault_message(const Context& ctx, Word status);
// After an open that failed on an I/O fault (told with WARN): no database is
// open, so nothing is pending that a close could write or lose, and the
// status word is cleared so that the session goes on instead of stopping at
// the next record (a fault while a database is open still stops it).
void forget_told_open_fault(Context& ctx);
// VALUE right-aligned in WIDTH columns, as ITOC writes it (blank when it
// does not fit).
std::string integer_field(Word value, int width);

// Message texts shared by the record reader and the commands.
inline constexpr const char* kFileNameMessage =
    " -ERROR- FILE NAMES MUST BE 1-7 ALPHANUMERIC CHARACTERS";
inline constexpr const char* kInvalidCommandMessage = " -ERROR- INVALID COMMAND - RETYPE IT";
// A command stopped by Ctrl-C (SIGINT) at its next record or row.
inline constexpr const char* kInterruptedMessage = " -WARNING- COMMAND INTERRUPTED";

}  // namespace zel
