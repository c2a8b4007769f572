/*
 * Produces the next input line for the lexer: the unused rest of the current line, the next
 * 80-character slice of a packed text, or a line read from the input unit. Lines from the input
 * unit are echoed, cut and trimmed here, and a line that starts a record with '}' goes to usrcmd
 * and is replaced by the next line read. Every line handed back holds 1 to 80 characters: the
 * shift path returns only when characters are left, and the read paths go through set_line.
 */
#include "lexer/line_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "io/platform.h"
#include "io/units.h"
#include "lexer/lexer_records.h"
#include "lexer/set_options.h"

namespace zel {

namespace {

constexpr std::string_view kEchoPrefix = " INPUT LINE ... ";
constexpr std::string_view kLongLineWarning =
    " -WARNING- INPUT LINE LONGER THAN 80 CHARACTERS - TRUNCATED";

void drop_trailing_blanks(std::string& text) {
  // Only blank characters count; an all-blank line becomes empty, and set_line later turns it into
  // one blank.
  const std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
}

void write_lexer_message(LexerState& lexer, Platform& platform, std::string_view text) {
  // Message unit 0 switches lexer messages off.
  if (lexer.items.message_unit != 0) write_unit_line(platform, lexer.items.message_unit, text);
}

void set_line(InputLine& line, std::string_view text) {
  const std::size_t length = std::min<std::size_t>(text.size(), kLineLength);
  std::memcpy(line.chars.data(), text.data(), length);
  line.length = static_cast<Word>(length);
  // An empty line is stored as one blank, so the line length is never 0.
  if (line.length == 0) {
    line.chars[0] = ' ';
    line.length = 1;
  }
}

bool read_text_line(std::span<const Word> text, int ntext, InputLine& line) {
  // NTEXT is clamped to the characters TEXT holds, four to a word, so reading never leaves the
  // span.
  ntext = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(ntext), text.size() * 4));
  const long first = (static_cast<long>(line.line_number) - 1) * kLineLength + 1;
  if (first > ntext) return false;
  const long last = std::min<long>(static_cast<long>(line.line_number) * kLineLength, ntext);
  std::string chars;
  for (long pos = first; pos <= last; ++pos) chars.push_back(char_at(text, static_cast<int>(pos)));
  drop_trailing_blanks(chars);
  set_line(line, chars);
  return true;
}

bool read_unit_input_line(LexerState& lexer, Platform& platform, InputLine& line, LinePlace place) {
  std::string& raw = lexer.raw_line;
  while (true) {
    const int unit = lexer.items.input_unit;
    // The prompt is shown only when reading from the terminal unit.
    const std::string_view prompt =
        unit == kTerminalInputUnit ? current_prompt(lexer) : std::string_view();
    if (!read_unit_line(platform, unit, prompt, raw)) {
      lexer.items.end_of_file = true;
      return false;
    }
    lexer.items.end_of_file = false;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (lexer.items.echo && lexer.items.message_unit != 0) {
      std::string echo(kEchoPrefix);
      // The echo shows the line as read, before trimming or cutting, padded with blanks to 80
      // characters after the prefix.
      echo.append(raw, 0, std::min<std::size_t>(raw.size(), kLineLength));
      echo.resize(kEchoPrefix.size() + kLineLength, ' ');
      write_unit_line(platform, lexer.items.message_unit, echo);
    }
    drop_trailing_blanks(raw);
    if (raw.size() > static_cast<std::size_t>(kLineLength)) {
      write_lexer_message(lexer, platform, kLongLineWarning);
      raw.resize(kLineLength);
      // Trimming again after the cut removes blanks that the cut brought to the end.
      drop_trailing_blanks(raw);
    }
    // The escape is honoured only on a line that starts a record; on a continuation line '}' is
    // data. The line counter was raised once in LXLINE, so lines read after an escape do not raise
    // it again.
    if (place == LinePlace::kStartsRecord && !raw.empty() && raw[0] == '}') {
      std::string command = raw.substr(1);
      drop_trailing_blanks(command);
      usrcmd(platform, command);
      continue;
    }
    set_line(line, raw);
    return true;
  }
}

}  // namespace

bool LXLINE(LexerState& lexer, Platform& platform, std::span<const Word> text, int ntext,
            InputLine& line, LinePlace place) {
  // Example: length 30 with 12 used moves characters 13..30 to 1..18; when nothing is left, a new
  // line is read instead.
  if (line.used > 0) {
    const int rest = std::max(0, line.length - line.used);
    std::memmove(line.chars.data(), line.chars.data() + line.used, static_cast<std::size_t>(rest));
    line.length = rest;
    line.used = 0;
    if (rest > 0) return true;
  }
  ++line.line_number;
  if (ntext > 0) return read_text_line(text, ntext, line);
  return read_unit_input_line(lexer, platform, line, place);
}

void usrcmd(Platform& platform, std::string_view command_line) {
  platform.console->flush();
  // Without a shell hook the command is dropped after the flush.
  if (platform.run_shell) platform.run_shell(std::string(command_line));
}

}  // namespace zel
