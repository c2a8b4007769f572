/*
 * Writes message and report lines to the session's units and builds the text of numbered warnings.
 * Every message line passes through write_message, which counts each line whose text starts with
 * -ERROR- in session.error_lines. Storage statuses from kStatusCatalogIo upward carry a database
 * file number and an I/O status, which storage_fault_message turns into a line naming the file and
 * the failed operation; WARN falls back on it for codes it does not know.
 */
#include "services/messages.h"

#include <string>
#include <vector>

#include "context.h"
#include "io/text_units.h"
#include "io/units.h"
#include "services/redirection.h"
#include "storage/database_files.h"
#include "storage/record_io.h"

namespace zel {

namespace {

// The first WIDTH characters of a name, blank-padded.
std::string name_field(const Name8& name, int width) {
  // name8_text supplies the padding; substr cuts the name to width.
  return name8_text(name).substr(0, static_cast<std::size_t>(width));
}

// Each database file has a block of 100 statuses above this base.
constexpr Word kFirstIoStatus = kStatusCatalogIo;
constexpr Word kIoStatusesPerFile = 100;
constexpr int kDatabaseFiles = 3;

std::string operation_text(IoOperation operation) {
  switch (operation) {
    case IoOperation::kOpen:
      return "OPEN";
    case IoOperation::kRead:
      return "READ";
    case IoOperation::kWrite:
      return "WRITE";
    case IoOperation::kNone:
      break;
  }
  // kNone and any operation not listed give the combined wording.
  return "READ OR WRITE";
}

std::string ios_text(Word ios) {
  if (ios == kIosEndOfFile) return "RECORD BEYOND THE END OF THE FILE";
  if (ios == kIosBadRequest) return "FILE NOT CONNECTED OR RECORD NOT VALID";
  return fault_text(static_cast<int>(ios));
}

}  // namespace

std::string storage_fault_message(const Context& ctx, Word status) {
  // Example: kFirstIoStatus + 205 gives file 205 / 100 + 1 = 3 and I/O status 205 % 100 = 5.
  const Word file = (status - kFirstIoStatus) / kIoStatusesPerFile + 1;
  const Word ios = (status - kFirstIoStatus) % kIoStatusesPerFile;
  // Statuses at or below the base, beyond the third file, or with an I/O status of 0 are not I/O
  // faults, and the empty result tells callers so.
  if (status <= kFirstIoStatus || file > kDatabaseFiles || ios == 0) return {};
  const DirectUnit* unit = ctx.storage.direct_units.find(kCatalogUnit + static_cast<int>(file) - 1);
  // The file's unit supplies the operation only when its last fault has this same I/O status;
  // otherwise the operation is left unknown.
  const IoOperation operation = unit != nullptr && unit->last_fault.ios == ios
                                    ? unit->last_fault.operation
                                    : IoOperation::kNone;
  return " -ERROR- CANNOT " + operation_text(operation) + " DATABASE FILE " +
         name8_trimmed(ctx.storage.file_set.names[static_cast<std::size_t>(file - 1)]) + ": " +
         ios_text(ios);
}

void forget_told_open_fault(Context& ctx) {
  // Clears the status only when no database is open and the status is an I/O fault of a database
  // file.
  if (ctx.storage.db.open == 0 && !storage_fault_message(ctx, ctx.storage.status).empty())
    ctx.storage.status = 0;
}

bool is_error_line(std::string_view line) {
  // Leading blanks are skipped, so the check does not depend on the carriage-control blank.
  const std::size_t text = line.find_first_not_of(' ');
  return text != std::string_view::npos && line.substr(text).starts_with("-ERROR-");
}

void write_message(Context& ctx, std::string_view line) {
  // Lines such as the being-updated notice have no -ERROR- and are not counted.
  if (is_error_line(line)) ++ctx.session.error_lines;
  write_unit_line(ctx.platform, ctx.session.units.message_unit, line);
}

void error_line(Context& ctx, std::string_view text) {
  write_message(ctx, std::string(" -ERROR- ").append(text));
}

void write_empty_message_line(Context& ctx) {
  write_message(ctx, " ");
}

void write_report(Context& ctx, std::string_view line) {
  write_unit_line(ctx.platform, ctx.session.units.report_unit, line);
}

std::string integer_field(Word value, int width) {
  // ITOC writes the digits into packed words, which unpack_text turns back into width characters;
  // its err result is not looked at.
  std::vector<Word> text(static_cast<std::size_t>(words_for_chars(width)), kBlankWord);
  Word err = 0;
  ITOC(text, 1, width, value, err);
  return unpack_text(text, width);
}

void WARN(Context& ctx, Word code, const Name8& name1, const Name8& name2) {
  switch (code) {
    case kMsgNotARelation:
      write_message(ctx, " -ERROR- " + name_field(name1, 8) + " IS NOT A RECOGNIZED RELATION NAME");
      break;
    case kMsgUndefinedRelation:
      write_message(ctx, " -ERROR- UNDEFINED RELATION");
      break;
    case kMsgAttributeNotInRelation:
      write_message(ctx, " -ERROR- ATTRIBUTE " + name_field(name1, 8) + " IS NOT IN THE RELATION " +
                             name_field(name2, 8));
      break;
    case kMsgCommandSyntax:
      write_message(ctx, " -ERROR- SYNTAX IS INCORRECT FOR THE COMMAND");
      break;
    case kMsgWhereSyntax:
      write_message(ctx, " -ERROR- SYNTAX IS INCORRECT FOR THE WHERE CLAUSE");
      break;
    case kMsgCommandTerminated:
      write_empty_message_line(ctx);
      write_empty_message_line(ctx);
      write_message(ctx, " COMMAND TERMINATED - ENTER NEXT COMMAND");
      write_empty_message_line(ctx);
      // SETIN switches input back to INPUT after the termination notice.
      SETIN(ctx, make_name8("INPUT"));
      break;
    case kMsgNameTooLong:
      write_message(ctx, " -ERROR- " + name_field(name1, 8) + name_field(name2, 1) +
                             " NAMES MAY NOT EXCEED 8 CHARACTERS");
      break;
    case kMsgUnauthorizedAccess:
      write_message(ctx, " -ERROR- UNAUTHORIZED ACCESS TO RELATION " + name_field(name1, 8));
      break;
    case kMsgNotADatabase:
      write_message(ctx, " -ERROR- DATA FILES DO NOT CONTAIN A ZEL DATA BASE");
      break;
    case kMsgDatabaseNameMismatch:
      write_message(ctx, " -ERROR- DATA BASE NAME DOES NOT MATCH FILE CONTENTS");
      break;
    case kMsgIncompatibleFiles:
      write_message(ctx,
                    " -ERROR- THE " + name_field(name1, 7) + " DATABASE FILES ARE INCOMPATIBLE");
      break;
    case kMsgReadOnly:
      write_empty_message_line(ctx);
      write_message(
          ctx, " -ERROR- THE " + name_field(name1, 7) + " DATABASE IS ATTACHED IN READ ONLY MODE");
      write_empty_message_line(ctx);
      break;
    case kMsgBeingUpdated:
      write_empty_message_line(ctx);
      write_message(
          ctx, " THE " + name_field(name1, 7) + " DATABASE IS BEING UPDATED - PLEASE TRY LATER");
      write_empty_message_line(ctx);
      break;
    case kMsgNotALocalFile:
      write_message(ctx, " -ERROR- DATABASE " + name_field(name1, 7) + " IS NOT A LOCAL FILE");
      break;
    case kMsgDamagedFiles: {
      const DatabaseFileSet& files = ctx.storage.file_set;
      // A damaged_file outside 1 to 3 is named only as A FILE; damage_found, when set, takes the
      // place of the missing or empty wording.
      const std::string file =
          files.damaged_file >= 1 && files.damaged_file <= 3
              ? name8_trimmed(files.names[static_cast<std::size_t>(files.damaged_file - 1)])
              : std::string("A FILE");
      const std::string found = !files.damage_found.empty()  ? files.damage_found
                                : files.damaged_file_missing ? "IS MISSING"
                                                             : "IS EMPTY";
      write_message(ctx, " -ERROR- THE " + name_field(name1, 7) +
                             " DATABASE FILES ARE DAMAGED: " + file + " " + found);
      break;
    }
    default:  // 8 and codes outside the table: nothing, but an I/O failure is told
      // A code that is an I/O status of a database file is written as its fault line; any other
      // code writes nothing.
      if (const std::string text = storage_fault_message(ctx, code); !text.empty())
        write_message(ctx, text);
      break;
  }
}

}  // namespace zel
