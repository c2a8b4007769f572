/*
 * Changes the lexer's separator and quote characters, echo flag, prompt and input and message
 * units, all held in the LexerState the lexer reads. LXSET takes four-character option words from
 * other modules; LXUSET takes "*(SET ...)" lines from the input and applies them through
 * apply_option_line.
 */
#include "lexer/set_options.h"

#include <utility>

#include "io/platform.h"
#include "io/units.h"
#include "lexer/lexer_records.h"

namespace zel {

namespace {

constexpr std::string_view kUnrecognisedSet = " *** WARNING *** DID NOT RECOGNIZE SET COMMAND";

// The special character VALUE stands for: its first character, or off.
Word special_character(Word value) {
  if (value == kCharOff) return kCharOff;
  return char_word(char_of(value));
}

// The changeable character that an option line names, or nullptr.
Word* option_line_character(LexerConstants& constants, std::string_view name) {
  // Option lines spell names out (QUOTES, SEMI); PLUS here sets the plus field, while LXSET's PLUS
  // sets the continuation mark.
  if (name == "COMMA") return &constants.comma;
  if (name == "DOLLAR") return &constants.dollar;
  if (name == "BLANK") return &constants.blank;
  if (name == "PLUS") return &constants.plus;
  if (name == "QUOTES") return &constants.quote;
  if (name == "SEMI") return &constants.semicolon;
  return nullptr;
}

bool apply_option_line(LexerState& lexer, std::string_view line) {
  const std::string_view body = line.substr(6);  // from character 7
  if (body.substr(0, 4) == "ECHO") {
    // The caller has checked for 13 to 18 characters, so index 12 exists. "*(SET ECHO OFF)" has
    // 'F' there and "*(SET ECHO ON)" has 'N', so only OFF turns echo off.
    lexer.items.echo = line[12] != 'F';
    return true;
  }
  std::size_t equals = std::string_view::npos;
  // Names have 4 to 6 characters, so '=' can only be at index 10, 11 or 12: at 10 in "*(SET
  // SEMI=;)", at 12 in "*(SET DOLLAR=NULL)".
  for (std::size_t pos : {10u, 11u, 12u}) {
    if (line[pos] == '=') {
      equals = pos;
      break;
    }
  }
  if (equals == std::string_view::npos) return false;
  Word* character = option_line_character(lexer.constants, line.substr(6, equals - 6));
  if (character == nullptr) return false;
  // The value runs from after '=' to just before ')'. For "*(SET SEMI=;)" (13 characters, '=' at
  // 10) this is substr(11, 1), which gives ";".
  const std::string_view value = line.substr(equals + 1, line.size() - 1 - (equals + 1));
  if (value.size() == 1) {
    *character = char_word(value[0]);
  } else if (value == "NULL") {
    *character = kCharOff;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void LXSET(LexerState& lexer, Word option, Word value) {
  LexerConstants& constants = lexer.constants;
  PromptState& prompts = lexer.prompts;
  if (option == make_word("ECHO")) {
    if (value == make_word("ON")) lexer.items.echo = true;
    if (value == make_word("OFF")) lexer.items.echo = false;
  } else if (option == make_word("PROM")) {
    // The current prompt is saved first so that PRES can bring it back.
    prompts.previous = prompts.current;
    prompts.has_previous = true;
    prompts.current = {char_of(value), char_of(value >> 8)};
  } else if (option == make_word("PRES")) {
    if (prompts.has_previous) std::swap(prompts.current, prompts.previous);
  } else if (option == make_word("INPT")) {
    lexer.items.input_unit = value;
  } else if (option == make_word("OTPT")) {
    lexer.items.message_unit = value;
  } else if (option == make_word("DOLL")) {
    constants.dollar = special_character(value);
  } else if (option == make_word("SEMI")) {
    constants.semicolon = special_character(value);
  } else if (option == make_word("COMM")) {
    constants.comma = special_character(value);
  } else if (option == make_word("BLAN")) {
    constants.blank = special_character(value);
  } else if (option == make_word("PLUS")) {
    constants.continuation = special_character(value);
  } else if (option == make_word("QUOT")) {
    constants.quote = special_character(value);
  }
}

bool LXUSET(LexerState& lexer, Platform& platform, std::string_view line) {
  // 13 and 18 are the lengths of the shortest and longest forms, such as "*(SET SEMI=;)" and
  // "*(SET DOLLAR=NULL)".
  if (line.size() < 13 || line.size() > 18) return false;
  if (line.substr(0, 6) != "*(SET " || line.back() != ')') return false;
  // A line of the right shape is consumed even when its content is not recognised. The warning is
  // written only when a message unit is set.
  if (!apply_option_line(lexer, line) && lexer.items.message_unit != 0) {
    write_unit_line(platform, lexer.items.message_unit, kUnrecognisedSet);
  }
  return true;
}

std::string_view current_prompt(const LexerState& lexer) {
  return std::string_view(lexer.prompts.current.data(), lexer.prompts.current.size());
}

}  // namespace zel
