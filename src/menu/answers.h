// The answers of the menu dialogues: each question is written after an
// empty line and followed by one, and each answer is one input record read
// under the current prompt. The routines below read an answer and say what
// its first item is (QUIT, EXIT, Y, N, an option number, a name).
//
// An end of file is an answer of its own, which each question interprets.
// Questions that ask again at an end of file would ask forever when the
// input is a pipe or a file that has ended, so the ends of file are counted
// as the record reader counts them: an input file that ends sends the input
// back to the terminal, and more than 10 ends of file in a row end the
// program with the END-OF-FILE warning, the database closed. An end request
// (SIGTERM, SIGHUP) ends the program as EXIT does.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "ground/packed_text.h"

namespace zel {

struct Context;

class AnswerReader {
 public:
  explicit AnswerReader(Context& ctx) : ctx_(ctx) {}

  // Writes an empty line, LINES, and an empty line on the message unit.
  void ask(std::initializer_list<std::string_view> lines);
  // Reads the next answer record: true when it is one, false at an end of
  // file. May end the program (ProgramEnd) after closing the database.
  bool next();

 private:
  Context& ctx_;
  int ends_of_file_ = 0;
};

// Item 1 of the answer abbreviates QUIT or EXIT (3 or 4 characters).
bool answer_is_quit(const Context& ctx);
bool answer_is_exit(const Context& ctx);
// Item 1 is text whose first word is WORD ("Y", "N", "QUIT").
bool answer_first_word_is(const Context& ctx, std::string_view word);
// Item 1 is text whose first character is C.
bool answer_first_char_is(const Context& ctx, char c);
// The value of item 1 when it is an integer, else 0.
Word answer_integer(const Context& ctx);

// Item ITEM is a name of 1 to MAX_CHARS characters that reads back as the
// same single item when it is written unquoted into a command text (the
// SCHEMA block, the LOAD record): no blank, comma, parenthesis, equals sign,
// quote or record separator, not a number, no "*" first and no "+" last.
bool item_is_plain_name(const Context& ctx, int item, int max_chars);

// VALUE right-aligned in WIDTH columns, or all its digits when it is wider.
std::string number_field(Word value, int width);
// TEXT right-aligned in WIDTH columns.
std::string right_aligned(std::string_view text, int width);

}  // namespace zel
