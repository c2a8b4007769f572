/*
 * Reads the next record into the current half of the ItemTable, or hands out a pending generated
 * record. LXLREC saves the current record as the previous one and drives a RecordReader, which
 * reads a line, skips the lines LXUSET reports as taken, finds the record's part of each line with
 * LXEND, and passes each item from LXNEXI to the store or to the copy, repeat and generation
 * routines, following continuation lines until the record ends. The reader's line keeps its used
 * count, so the rest of a line after a record separator starts the next record. A fault either
 * ends LXLREC with its code or is reported, and the faulty record is skipped.
 */
#include "lexer/record_scanner.h"

#include <string>
#include <string_view>

#include "io/platform.h"
#include "io/units.h"
#include "lexer/generation.h"
#include "lexer/item_scanner.h"
#include "lexer/item_store.h"
#include "lexer/lexer_records.h"
#include "lexer/line_reader.h"
#include "lexer/set_options.h"

namespace zel {

namespace {

constexpr std::string_view kErrorPrefix = " *** ERROR *** - ";

// Each known fault gets its own message; any other code is printed as FAULT with its number, and
// message unit 0 prints nothing.
void write_fault_message(LexerState& lexer, Platform& platform, Word fault) {
  const int unit = lexer.items.message_unit;
  if (unit == 0) return;
  std::string text;
  switch (fault) {
    case kFaultCopyPastPrevious:
      text = "*N EXTENDS PAST PREVIOUS RECORD";
      break;
    case kFaultCopyNothing:
      text = "*N OR ** OPTION REQUESTS LESS THAN ONE ITEM";
      break;
    case kFaultTooManyItems:
      text = "MAX OF " + std::to_string(kMaxItems) + " ITEMS EXCEEDED";
      break;
    case kFaultRepeatFirst:
      text = "*=N MAY NOT BE FIRST ITEM";
      break;
    case kFaultGenerateNotFirst:
      text = "*+N MUST BE FIRST ITEM IN RECORD";
      break;
    case kFaultRepeatCount:
      text = "FOR *=N ITEM N MUST POSITIVE";
      break;
    case kFaultTooMuchText:
      text = "TOTAL TEXT CHARACTERS FOR RECORD EXCEEDS " + std::to_string(kTextCharsPerRecord);
      break;
    case kFaultRepeatType:
      text = "*=N VALUE DOES NOT AGREE IN TYPE WITH PREVIOUS ITEM";
      break;
    case kFaultGenerationCount:
      text = "NUMBER OF ITEMS IN GENERATION RECORD";
      break;
    case kFaultGenerationType:
      text = "TYPE MISMATCH ON GENERATION RECORD";
      break;
    case kFaultGenerationItem:
      text = "ILLEGAL TEXT OR *+N ITEM IN GENERATION RECORD";
      break;
    case kFaultGenerationRange:
      text = "GENERATED INTEGER OUT OF RANGE";
      break;
    default:
      text = "FAULT " + std::to_string(fault);
      break;
  }
  write_unit_line(platform, unit, std::string(kErrorPrefix) + text);
  if (fault == kFaultGenerationCount) {
    // The 17 blanks match the length of the error prefix, so the second line sits under the
    // message text.
    write_unit_line(platform, unit, std::string(17, ' ') + "MUST MATCH PREVIOUS RECORD");
  }
}

// How reading one record ended.
enum class RecordOutcome { kComplete, kEmpty, kEndOfFile, kFault };

// Reads one record into the (already emptied) current record.
class RecordReader {
 public:
  RecordReader(LexerState& lexer, Platform& platform, std::span<const Word> text, int text_chars,
               InputLine& line)
      : lexer_(lexer), platform_(platform), text_(text), text_chars_(text_chars), line_(line) {}

  RecordOutcome read(Word& fault) {
    // Reset on every attempt, because a faulty record may have stored items before the next record
    // is read.
    lexer_.items.item_count = 0;
    lexer_.items.next_free_char = 1;
    // A new record starts with nothing open and no comma pending.
    lexer_.item_scan = ItemScanState{};
    generation_record_ = false;
    do {
      if (!LXLINE(lexer_, platform_, text_, text_chars_, line_, LinePlace::kStartsRecord)) {
        return RecordOutcome::kEndOfFile;
      }
    } while (LXUSET(lexer_, platform_,
                    std::string_view(line_.chars.data(), static_cast<std::size_t>(line_.length))));
    while (true) {
      end_ = LXEND(lexer_, line_, lexer_.item_scan.open);
      // Recording USED makes the next LXLINE start after the record's part instead of reading a
      // new line; USED 0 means the whole line was taken.
      line_.used = end_.used;
      fault = scan_part();
      if (fault != 0) return RecordOutcome::kFault;
      if (!end_.continues) break;
      // Continuation lines are read as data, so '}' there is no escape; end of input inside a
      // record drops the record.
      if (!LXLINE(lexer_, platform_, text_, text_chars_, line_, LinePlace::kContinuesRecord)) {
        return RecordOutcome::kEndOfFile;
      }
    }
    if (generation_record_) {
      fault = check_generation_range(lexer_);
      if (fault != 0) return RecordOutcome::kFault;
      // The range check runs once the whole generation record has been read;
      // finish_generation_record's result chooses between a complete and an empty outcome.
      return finish_generation_record(lexer_) ? RecordOutcome::kComplete : RecordOutcome::kEmpty;
    }
    return lexer_.items.item_count == 0 ? RecordOutcome::kEmpty : RecordOutcome::kComplete;
  }

  // Reads and drops the rest of a faulty record's lines. False at end of input.
  bool skip_rest_of_record() {
    // Starts from the open state and continuation of the faulty part and follows the record's
    // lines with LXEND alone, storing nothing; USED is kept so the next record starts after a
    // separator.
    OpenKind open = end_.open_after;
    bool continues = end_.continues;
    while (continues) {
      if (!LXLINE(lexer_, platform_, text_, text_chars_, line_, LinePlace::kContinuesRecord))
        return false;
      end_ = LXEND(lexer_, line_, open);
      line_.used = end_.used;
      open = end_.open_after;
      continues = end_.continues;
    }
    return true;
  }

 private:
  Word scan_part() {
    int pos = 1;
    const int length = end_.length;
    while (pos <= length) {
      // Taken before LXNEXI, which replaces the open state with the state at the end of the item
      // it finds.
      const bool text_was_open = lexer_.item_scan.open == OpenKind::kQuote;
      pos = LXNEXI(lexer_, line_, pos, length);
      const ItemScanState& item = lexer_.item_scan;
      if (item.first == 0) break;
      if (const Word fault = take_item(item, text_was_open)) return fault;
      if (pos > length) break;
    }
    // The open state at the end of the part comes from LXEND, which saw the whole part, and is
    // what the next line's scan starts from.
    lexer_.item_scan.open = end_.open_after;
    return 0;
  }

  std::string_view item_chars(const ItemScanState& item) const {
    // Positions are 1-based; an item whose last is before its first gives an empty view.
    if (item.last < item.first) return {};
    return std::string_view(line_.chars.data() + item.first - 1,
                            static_cast<std::size_t>(item.last - item.first + 1));
  }

  Word take_item(const ItemScanState& item, bool text_was_open) {
    // The running-on part of a quoted text is appended to the last text item; inside a generation
    // record it is dropped.
    if (item.continues_open_text && text_was_open) {
      return generation_record_ ? 0 : extend_last_text(lexer_, item_chars(item));
    }
    // Once a *+N has been seen, every later item of the record goes to LXGENS.
    if (generation_record_) return LXGENS(lexer_, item);
    const Word type = item.type;
    if (type == kTypeGenerate) {
      // *+N is accepted only while the record holds no items.
      if (lexer_.items.item_count != 0) return kFaultGenerateNotFirst;
      generation_record_ = true;
      start_generation_record(lexer_, item.int_value);
      return 0;
    }
    if (type == kTypeCopyN || type == kTypeCopyAll) return expand_copy_option(lexer_, item);
    if (type == kTypeRepeat) return expand_repeat_option(lexer_, item);
    // Every other item is stored from the line; LXSTOR collapses the doubled quotes of texts.
    return LXSTOR(lexer_, TextSource::kLine, 0, 0, item_chars(item), type, item.int_value,
                  item.real_value);
  }

  LexerState& lexer_;
  Platform& platform_;
  std::span<const Word> text_;
  int text_chars_;
  InputLine& line_;
  RecordEnd end_;
  bool generation_record_ = false;
};

}  // namespace

void LXCONS(LexerState& lexer) {
  // Restores every constant and special character to its default; the digits are then set to the
  // CharWords of '0' to '9'.
  lexer.constants = LexerConstants{};
  for (int digit = 0; digit < 10; ++digit) {
    lexer.constants.digits[digit] = char_word(static_cast<char>('0' + digit));
  }
  ItemTable& items = lexer.items;
  items.item_count = 0;
  items.previous_item_count = 0;
  items.next_free_char = 1;
  items.input_unit = kTerminalInputUnit;
  items.message_unit = kTerminalOutputUnit;
  items.echo = true;
  items.end_of_file = false;
  lexer.item_scan = ItemScanState{};
  // Clearing the input line sets its line counter and used count to 0; the current prompt is kept.
  lexer.input_line = InputLine{};
  lexer.prompts.has_previous = false;
  cancel_generation(lexer);
}

void LXLREC(LexerState& lexer, Platform& platform, std::span<const Word> text, int text_chars,
            int quiet, Word& ierr) {
  ierr = 0;
  if (lexer.generation.pending > 0) {
    // Pending generated records are handed out before any input is read, with IERR left at 0.
    LXGENR(lexer);
    return;
  }
  // Done once per call, so a record read again after an empty or faulty one still sees the same
  // previous record.
  save_current_as_previous(lexer);
  const bool from_text = text_chars > 0;
  InputLine text_line;
  // With TEXT the reader uses a fresh local line with counter 0, so each call reads TEXT from its
  // first line and the input unit's line keeps its unused rest.
  InputLine& line = from_text ? text_line : lexer.input_line;
  RecordReader reader(lexer, platform, text, text_chars, line);
  while (true) {
    Word fault = 0;
    switch (reader.read(fault)) {
      case RecordOutcome::kComplete:
        // A *+N record that leaves generated records pending calls LXGENR before returning.
        if (lexer.generation.pending > 0) LXGENR(lexer);
        return;
      case RecordOutcome::kEmpty:
        continue;
      case RecordOutcome::kEndOfFile:
        // Any generation in progress is dropped at end of input, as it is on a fault.
        cancel_generation(lexer);
        make_end_of_file_record(lexer);
        return;
      case RecordOutcome::kFault:
        cancel_generation(lexer);
        if (quiet != 0) {
          // In quiet mode the current record keeps whatever items were stored before the fault.
          ierr = fault;
          return;
        }
        write_fault_message(lexer, platform, fault);
        // When the skipped lines run into end of input, the end-of-file record is returned instead
        // of reading on.
        if (!reader.skip_rest_of_record()) {
          make_end_of_file_record(lexer);
          return;
        }
        continue;
    }
  }
}

void LXLREC(LexerState& lexer, Platform& platform) {
  Word ierr = 0;
  // QUIET 0 and no text: faults are reported and the faulty record is skipped.
  LXLREC(lexer, platform, {}, 0, 0, ierr);
}

bool generation_pending(const LexerState& lexer) {
  return lexer.generation.pending > 0;
}

}  // namespace zel
