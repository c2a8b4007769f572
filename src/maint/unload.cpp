/*
 * Writes the open database as text that DEFINE and LOAD read back. Two option lines switch the
 * semicolon and dollar separators off. An optional communication line follows, then UNDEF's DEFINE
 * block, then UNDATA's LOAD blocks, and two closing option lines restore the separators. UNLOAD
 * first parses the command (parse_mode_and_names, then parse_relation_list) and reads every schema
 * before anything is written. The UnloadRequest it fills carries the mode, new name, access
 * password, HASH flag and seed to every writer. With HASH, each password goes through HASHIN and
 * comes out as 16 scrambled characters.
 */
#include "maint/unload.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "access/relation_schema.h"
#include "context.h"
#include "ground/date_text.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "lexer/item_access.h"
#include "report/number_text.h"
#include "report/output_lines.h"
#include "report/row_format.h"
#include "services/messages.h"
#include "storage/block_buffer.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

// kAll writes both blocks, kSchema only the DEFINE block, kData only the LOAD blocks.
enum class UnloadMode { kAll, kSchema, kData };

// These values are left in StorageStatus when UNLOAD refuses.
constexpr Word kSyntaxFault = 4;
constexpr Word kRelationNotFound = 2;
constexpr Word kNotAuthorized = 9;
// A new database name is cut to 6 characters, both when parsed and when written after DEFINE.
constexpr int kOutputNameChars = 6;
constexpr int kLineChars = 80;
constexpr int kLineWords = kLineChars / 4;
// A row line is continued once it reaches this position.
constexpr Word kContinueAt = 60;
constexpr int kNumberField = 10;
constexpr int kNamesPerRelationLine = 4;
constexpr int kScrambledChars = 16;

// UNLOAD sets the defaults: the access password is the user password, and the output name is the
// open database's name.
struct UnloadRequest {
  UnloadMode mode = UnloadMode::kAll;
  Name8 output_name{};
  Name8 access_password{};
  bool hash = false;
  // Set only by write_communication_line, so it stays 0 without HASH.
  Word seed = 0;
  bool all_relations = true;
  std::vector<Name8> relations;  // named in the command, in order
};

// ---------------------------------------------------------------------------
// Lines.

using PackedLine = std::array<Word, kLineWords>;

PackedLine blank_line() {
  PackedLine line;
  line.fill(kBlankWord);
  return line;
}

void write_text_line(Context& ctx, std::string_view text) {
  PackedLine line = blank_line();
  // Text is cut to 80 characters, and at least one character is written even for empty text.
  const auto chars = static_cast<int>(std::min<std::size_t>(text.size(), kLineChars));
  put_text(line, 1, text.substr(0, static_cast<std::size_t>(chars)));
  SPOUT(ctx, line, std::max(chars, 1));
}

// POSITION counts from 1. The line is first padded with blanks to reach the end of TEXT: put_at("
// ", 2, "ABC") grows the line to 4 characters and gives " ABC".
void put_at(std::string& line, std::size_t position, std::string_view text) {
  if (line.size() < position - 1 + text.size()) line.resize(position - 1 + text.size(), ' ');
  line.replace(position - 1, text.size(), text);
}

// TEXT right-aligned in WIDTH columns; a text wider than that is written
// whole, so that the number still reads back.
std::string right_aligned(std::string_view text, int width) {
  const std::size_t columns = static_cast<std::size_t>(std::max(width, 0));
  // For example, "12" in width 4 gives "  12", while "12345" stays "12345".
  return std::string(columns > text.size() ? columns - text.size() : 0, ' ').append(text);
}

// ---------------------------------------------------------------------------
// The password scrambler.

// The blank is exchanged with this letter before scrambling.
constexpr char kBlankStandIn = 'Q';
// HASH's permutation of 8 slots, one cycle through all of them: slot I
// receives slot (I + kShift) mod 8.
constexpr std::size_t kShift = 3;

void HASH(std::span<char> slots, Word seed) {
  for (Word turn = 0; turn < seed; ++turn) {
    std::array<char, 8> old{};
    std::copy_n(slots.begin(), 8, old.begin());
    for (std::size_t i = 0; i < 8; ++i) slots[i] = old[(i + kShift) % 8];
  }
}

char exchanged(char c) {
  // The exchange is its own inverse: applied twice, it gives back the character.
  if (c == ' ') return kBlankStandIn;
  if (c == kBlankStandIn) return ' ';
  return c;
}

Name8 scrambler_key(const Context& ctx) {
  // A non-empty environment value, cut to 8 characters, takes the place of the session's constant
  // key.
  if (const char* value = std::getenv(kHashKeyVariable); value != nullptr && *value != '\0')
    return make_name8(std::string_view(value).substr(0, 8));
  return ctx.session.constant_names[ConstantName::UnloadPasswordKey];
}

// A password as it goes into the text: 8 characters, or 16 scrambled ones.
std::string password_text(const Context& ctx, const UnloadRequest& request, const Name8& password) {
  if (!request.hash) return name8_text(password);
  // Four words hold the 16 scrambled characters, written from position 1.
  std::array<Word, 4> out{};
  out.fill(kBlankWord);
  HASHIN(password, scrambler_key(ctx), request.seed, out, 1);
  return unpack_text(out, kScrambledChars);
}

// ---------------------------------------------------------------------------
// The command line.

// Item ITEM names a mode: SCHEMA, DATA or ALL (its 8 characters exactly).
bool is_mode(const LexerState& lexer, int item, UnloadMode& mode) {
  if (!item_is_text(lexer, item)) return false;
  // The trimmed item text must equal a mode word exactly, so an abbreviation is not a mode.
  const std::string text = name8_trimmed(item_name8(lexer, item));
  if (text == "SCHEMA")
    mode = UnloadMode::kSchema;
  else if (text == "DATA")
    mode = UnloadMode::kData;
  else if (text == "ALL")
    mode = UnloadMode::kAll;
  else
    return false;
  return true;
}

void report_syntax_fault(Context& ctx) {
  write_empty_message_line(ctx);
  write_message(ctx, "  --ERROR-- INCORRECT SYNTAX FOR THE COMMAND");
  write_empty_message_line(ctx);
  // Blank lines surround the message, and status 4 is left for the caller.
  ctx.storage.status = kSyntaxFault;
}

// Items up to the relation list: the database, the new name, the mode and
// HASH. CURRENT ends on the last of them. False on a syntax fault.
bool parse_mode_and_names(Context& ctx, UnloadRequest& request, int& current) {
  const LexerState& lexer = ctx.lexer;
  const int count = LXITEM(lexer);
  // Item 1 is the command itself, so a one-item command keeps every default.
  current = 1;
  if (count == 1) return true;
  if (is_mode(lexer, 2, request.mode)) {
    current = 2;
  } else {
    // An item 2 that is not a mode must be the open database's own name.
    if (!item_is_text(lexer, 2) || item_name8(lexer, 2) != ctx.storage.db.name) return false;
    current = 2;
    if (count >= 3) {
      if (is_mark(lexer, 3, '=')) {
        if (count < 4 || !item_is_text(lexer, 4)) return false;
        std::string name = name8_text(item_name8(lexer, 4)).substr(0, kOutputNameChars);
        request.output_name = make_name8(name);
        current = 4;
        // After "= new name", item 5 can only be a mode. For "UNLOAD DB = NEW SCHEMA = HASH",
        // CURRENT moves 2, 4, 5, then 7 after HASH, so the relation list would start at item 8.
        if (count >= 5) {
          if (!is_mode(lexer, 5, request.mode)) return false;
          current = 5;
        }
      } else {
        if (!is_mode(lexer, 3, request.mode)) return false;
        current = 3;
      }
    }
  }
  // A '=' after the names introduces HASH, and any other word there is a syntax fault.
  if (current < count && is_mark(lexer, current + 1, '=')) {
    if (current + 2 > count || !item_is_text(lexer, current + 2) ||
        name8_trimmed(item_name8(lexer, current + 2)) != "HASH") {
      return false;
    }
    request.hash = true;
    current += 2;
  }
  return true;
}

// kFault means the messages are already written. kSyntaxFault means a '=' had nothing after it.
enum class ListOutcome { kOk, kFault, kSyntaxFault };

// The relation list from item FIRST on.
ListOutcome parse_relation_list(Context& ctx, UnloadRequest& request, int first) {
  const LexerState& lexer = ctx.lexer;
  const int count = LXITEM(lexer);
  bool fault = false;
  // The loop goes on after an unknown or refused name so that every such name is reported in one
  // pass.
  for (int item = first; item <= count; ++item) {
    const Name8 name = item_name8(lexer, item);
    const bool found = LOCREL(ctx.storage, name) == 0;
    if (!found) {
      write_empty_message_line(ctx);
      write_message(ctx, "  --ERROR-- INCORRECT RELATION NAME " + name8_trimmed(name));
      write_empty_message_line(ctx);
      ctx.storage.status = kRelationNotFound;
      fault = true;
    }
    // "name = password" changes the access password for this name and for every later one, because
    // request.access_password is not reset. The two items are skipped even when the name is
    // unknown.
    if (item < count && is_mark(lexer, item + 1, '=')) {
      if (item + 2 > count) return ListOutcome::kSyntaxFault;
      if (found) request.access_password = item_name8(lexer, item + 2);
      item += 2;
    }
    if (!found) continue;
    Word visible = 0;
    Word end = 0;
    CHKREL(ctx.storage, visible, 0, end, request.access_password);
    // CHKREL judges visibility with the access password in force at this point in the list.
    if (end != 0 || visible == 0) {
      write_message(ctx, "  --ERROR-- YOU ARE NOT AUTHORIZED TO UNLOAD " + name8_trimmed(name));
      ctx.storage.status = kNotAuthorized;
      fault = true;
      continue;
    }
    // A repeated name only draws a warning and is not unloaded twice.
    if (std::find(request.relations.begin(), request.relations.end(), name) !=
        request.relations.end()) {
      write_message(
          ctx, "  --WARNING-- YOU HAVE ALREADY SPECIFIED RELATION NAME " + name8_trimmed(name));
      continue;
    }
    request.relations.push_back(name);
  }
  // A command that names no relation unloads all visible ones.
  request.all_relations = request.relations.empty();
  return fault ? ListOutcome::kFault : ListOutcome::kOk;
}

// The relations visible with the access password, in catalogue order.
std::vector<Name8> visible_relations(Context& ctx, const Name8& access_password) {
  std::vector<Name8> names;
  LOCREL(ctx.storage, Name8{});
  // The loop depends on each CHKREL call moving on to the next relation after LOCREL with an empty
  // name, until END is set.
  for (;;) {
    Word visible = 0;
    Word end = 0;
    CHKREL(ctx.storage, visible, 0, end, access_password);
    if (end != 0) break;
    if (visible != 0) names.push_back(ctx.storage.current_relation.name);
  }
  return names;
}

// The schemas of the relations to unload; false on a catalogue fault.
bool read_schemas(Context& ctx, const std::vector<Name8>& names,
                  std::vector<RelationSchema>& schemas) {
  for (const Name8& name : names) {
    RelationSchema schema;
    const CatalogRead read = read_relation_schema(ctx.storage, name, schema);
    // A relation that is not found is skipped; only a storage fault stops the read.
    if (read == CatalogRead::kStorageFault) return false;
    if (read == CatalogRead::kFound) schemas.push_back(std::move(schema));
  }
  return true;
}

// ---------------------------------------------------------------------------
// UNDEF: the DEFINE block.

std::string attribute_line(const SchemaAttribute& attribute) {
  std::string line = " ";
  put_at(line, 2, name8_text(attribute.name));
  // Layout: the name at column 2, the type at 12, a right-aligned row count at 18 to 21 with a
  // comma at 22, the length at 23 to 26, and KEY from 29.
  put_at(line, 12, word_text(attribute.type));
  const bool variable = attribute.lo == 0;
  std::string rows;
  std::string length;
  if (is_text_type(attribute.type)) {
    length = variable ? "VAR" : std::to_string(attribute.hi);
  } else if (is_vector_type(attribute.type)) {
    length = variable ? "VAR" : std::to_string(attribute.hi);
  } else if (is_matrix_type(attribute.type)) {
    // For matrices, HI is the row count, and the length is words per row count per element. A
    // double matrix of 24 words and 3 rows gives 24 / 3 / 2 = 4.
    rows = attribute.hi == 0 ? "VAR" : std::to_string(attribute.hi);
    if (variable || attribute.hi == 0) {
      length = "VAR";
    } else {
      const Word element_words = is_double_type(attribute.type) ? 2 : 1;
      length = std::to_string(attribute.lo / attribute.hi / element_words);
    }
  } else {
    // A scalar's length word is its word count; a variable list writes VAR,
    // so that the text read back keeps every value of it.
    const Word words = attribute.length;
    // A double scalar of 6 words holds 3 elements and writes "3". A single element leaves the
    // length blank.
    const Word elements = is_double_type(attribute.type) ? words / 2 : words;
    if (words == 0)
      length = "VAR";
    else if (elements > 1)
      length = std::to_string(elements);
  }
  // A row count wider than its 4 columns pushes what follows it along.
  const std::size_t wider = rows.size() > 4 ? rows.size() - 4 : 0;
  if (!rows.empty()) {
    put_at(line, 18, right_aligned(rows, 4));
    put_at(line, 22 + wider, ",");
  }
  if (!length.empty()) put_at(line, 23 + wider, right_aligned(length, 4));
  // KEY is written at column 29, or 2 past the end of a longer line.
  if (attribute.key != 0) put_at(line, std::max<std::size_t>(29, line.size() + 2), "KEY");
  return line;
}

void write_relation_lines(Context& ctx, const RelationSchema& schema) {
  const auto& attributes = schema.attributes;
  // Four names go on each line at columns 16, 25, 34 and 43. When more names remain, "+" follows
  // at 52. Only the first line carries the relation name and WITH.
  for (std::size_t first = 0; first < attributes.size(); first += kNamesPerRelationLine) {
    std::string line = " ";
    if (first == 0) {
      put_at(line, 2, name8_text(schema.name));
      put_at(line, 11, "WITH");
    }
    std::size_t position = 16;
    const std::size_t last = std::min(attributes.size(), first + kNamesPerRelationLine);
    for (std::size_t index = first; index < last; ++index, position += 9)
      put_at(line, position, name8_text(attributes[index].name));
    if (last < attributes.size()) put_at(line, position, "+");
    write_text_line(ctx, line);
  }
}

void write_password_line(Context& ctx, const UnloadRequest& request, std::string_view kind,
                         const Name8& relation, const Name8& password) {
  // Relations without a password of this kind get no line.
  if (password == ctx.storage.system_constants.no_password) return;
  std::string line = " ";
  put_at(line, 2, kind);
  put_at(line, 6, "FOR");
  put_at(line, 10, name8_text(relation));
  put_at(line, 19, "IS");
  put_at(line, 22, "\"" + password_text(ctx, request, password) + "\"");
  write_text_line(ctx, line);
}

void UNDEF(Context& ctx, const UnloadRequest& request, const std::vector<RelationSchema>& schemas) {
  write_text_line(ctx, " DEFINE " + name8_text(request.output_name).substr(0, kOutputNameChars));
  write_text_line(ctx,
                  " OWNER \"" + password_text(ctx, request, ctx.storage.db.user_password) + "\"");
  write_text_line(ctx, " ATTRIBUTES");
  // An attribute shared by several relations is defined once, from the first schema that has it.
  std::vector<Name8> written;
  for (const RelationSchema& schema : schemas) {
    for (const SchemaAttribute& attribute : schema.attributes) {
      if (std::find(written.begin(), written.end(), attribute.name) != written.end()) continue;
      written.push_back(attribute.name);
      write_text_line(ctx, attribute_line(attribute));
    }
  }
  // The RELATIONS heading appears only when there are schemas, while PASSWORDS is always written.
  if (!schemas.empty()) {
    write_text_line(ctx, " RELATIONS");
    for (const RelationSchema& schema : schemas) write_relation_lines(ctx, schema);
  }
  write_text_line(ctx, " PASSWORDS");
  for (const RelationSchema& schema : schemas) {
    write_password_line(ctx, request, "RPW", schema.name, schema.read_password);
    write_password_line(ctx, request, "MPW", schema.name, schema.modify_password);
  }
  write_text_line(ctx, " END");
}

// ---------------------------------------------------------------------------
// UNDATA: the LOAD blocks.

// The row line being built: P is the next position to write.
struct RowLine {
  PackedLine words = blank_line();
  // Writing starts at position 2, and close_list and write_row take P == 2 to mean nothing is on
  // the line yet.
  Word p = 2;

  void put(char c) { set_char_at(words, p++, c); }
  void put(std::string_view chars) {
    put_text(words, p, chars);
    p += static_cast<Word>(chars.size());
  }
};

void continue_line(Context& ctx, RowLine& line) {
  // This passes 0 where write_row's last line passes 1.
  WRLINE(ctx, line.p, 0, line.words);
}

void continue_if_full(Context& ctx, RowLine& line) {
  if (line.p >= kContinueAt) continue_line(ctx, line);
}

void write_text_value(Context& ctx, RowLine& line, std::string_view text) {
  // Trailing blanks are dropped but at least one character is kept, so an all-blank text writes
  // one blank between its quotes.
  std::size_t end = text.find_last_not_of(' ');
  end = end == std::string_view::npos ? 1 : end + 1;
  text = text.substr(0, std::max<std::size_t>(end, 1));
  line.put('"');
  std::size_t at = 0;
  while (at < text.size()) {
    // A piece holds at most 60 - P + 1 characters, and at least 1. At P = 50 the room is 11.
    const std::size_t room = static_cast<std::size_t>(std::max<Word>(1, kContinueAt - line.p + 1));
    std::size_t length = 0;
    bool quote = false;
    while (at + length < text.size() && length < room) {
      quote = text[at + length] == '"';
      ++length;
      // A quote ends its piece and is written twice, so that it reads back as one character inside
      // the quoted text.
      if (quote) break;
    }
    line.put(text.substr(at, length));
    if (quote) line.put('"');
    at += length;
    if (at < text.size() && line.p >= kContinueAt) {
      continue_line(ctx, line);
      // The piece goes on in position 1, so that no blank comes between.
      line.p = 1;
    }
  }
  line.put("\" ");
}

// The shortest text in the E form that reads back as the single VALUE:
// "-3.75E10", "1E-20".
std::string exponent_form(float value) {
  std::array<char, 32> text{};
  // Significant digits are added until strtof reads back the same float, and 9 digits always
  // round-trip a single-precision value.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text.data(), text.size(), "%.*E", digits - 1, static_cast<double>(value));
    if (std::strtof(text.data(), nullptr) == value) break;
  }
  std::string form(text.data());
  const std::size_t e = form.find('E');
  std::string exponent = form.substr(e + 1);
  const bool negative = exponent[0] == '-';
  // The exponent loses its '+' and leading zeros, keeping a '-': "-3.75E+10" becomes "-3.75E10",
  // "1E-20" stays, and "+00" becomes "0".
  exponent.erase(0, exponent.find_first_not_of("+-0"));
  if (exponent.empty()) exponent = "0";
  return form.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

// Whether the field of WIDTH characters at START holds the exponent form
// of RTOC (a sign after the first character, no letter).
bool holds_rtoc_exponent(std::span<const Word> line, int start, int width) {
  // The first character of the field is skipped, so a leading minus sign does not count.
  for (int position = start + 1; position < start + width; ++position) {
    const char c = char_at(line, position);
    if (c == '+' || c == '-') return true;
  }
  return false;
}

// Places TEXT at P: the 10-character field, or as many characters as TEXT
// needs; then the blank after it.
void put_field(RowLine& line, std::string_view text) {
  put_text(line.words, line.p, text);
  // P moves past at least the 10-character field: "-0-" still takes 10 columns, while a
  // 12-character number takes 12.
  line.p += std::max<Word>(kNumberField, static_cast<Word>(text.size()));
  line.put(' ');
}

void write_real(RowLine& line, float real) {
  // RTOC itself rather than SELPUT, which leaves the field empty for a word
  // that reads as four blanks: such a real is a value like any other.
  RTOC(line.words, line.p, kNumberField, real);
  // A non-finite real keeps whatever RTOC wrote.
  if (std::isfinite(real) && holds_rtoc_exponent(line.words, line.p, kNumberField)) {
    // RTOC's exponent form has no letter, and LOAD would not read it back.
    FILCH(line.words, line.p, kNumberField, char_word(' '));
    put_field(line, exponent_form(real));
    return;
  }
  // Put_field with no text only moves P past RTOC's field and its blank.
  put_field(line, "");
}

void write_integer(RowLine& line, Word value) {
  Word err = 0;
  ITOC(line.words, line.p, kNumberField, value, err);
  // A number too wide for the field takes the room it needs rather than
  // asterisks, which would not read back.
  put_field(line, err != 0 ? std::to_string(value) : "");
}

void write_number(RowLine& line, Word value, Word type) {
  if (value == kNullValue)
    put_field(line, "-0-");
  else if (is_integer_type(type))
    write_integer(line, value);
  else
    write_real(line, std::bit_cast<float>(value));
}

void close_list(RowLine& line) {
  // This takes back the blank after the last element, so ")" follows it directly: "(1 2 " becomes
  // "(1 2) ".
  if (line.p != 2) --line.p;
  line.put(") ");
}

void write_number_value(Context& ctx, RowLine& line, const SchemaAttribute& attribute,
                        const RowValue& value) {
  const Word element_words = is_double_type(attribute.type) ? 2 : 1;
  const auto elements = static_cast<Word>(value.words.size()) / element_words;
  const auto element = [&](Word index) {
    write_number(line, value.words[static_cast<std::size_t>(index * element_words)],
                 attribute.type);
    continue_if_full(ctx, line);
  };
  // Only a fixed, unshaped attribute with one element is written without parentheses.
  const bool single =
      attribute.shape == kBlankWord && !attribute.variable_length() && elements == 1;
  if (single) {
    write_number(line, value.words[0], attribute.type);
    return;
  }
  const Word rows = value.hi;
  // Elements are stored column after column. With 2 rows and 6 elements, the value is written as
  // three inner lists of elements 0-1, 2-3 and 4-5, inside one outer list.
  if (is_matrix_type(attribute.type) && rows > 0 && elements % rows == 0) {
    line.put('(');
    for (Word column = 0; column < elements / rows; ++column) {
      line.put('(');
      for (Word row = 0; row < rows; ++row) element(column * rows + row);
      close_list(line);
    }
    close_list(line);
    return;
  }
  line.put('(');
  for (Word index = 0; index < elements; ++index) element(index);
  close_list(line);
}

void write_value(Context& ctx, RowLine& line, const SchemaAttribute& attribute,
                 const RowValue& value) {
  // A missing value, one without words, or one whose first word is null is written as "-0-".
  if (!value.present || value.words.empty() || value.words[0] == kNullValue) {
    line.put("-0- ");
    return;
  }
  if (is_text_type(attribute.type)) {
    // The text length is HI characters, capped at 4 per stored word and never below 1.
    const Word chars = std::min<Word>(value.hi, static_cast<Word>(value.words.size()) * 4);
    write_text_value(ctx, line, unpack_text(value.words, std::max<Word>(chars, 1)));
    return;
  }
  write_number_value(ctx, line, attribute, value);
}

void write_row(Context& ctx, const RelationSchema& schema, std::span<const Word> row) {
  RowLine line;
  const auto& attributes = schema.attributes;
  for (std::size_t index = 0; index < attributes.size(); ++index) {
    const SchemaAttribute& attribute = attributes[index];
    write_value(ctx, line, attribute, locate_row_value(row, attribute.column, attribute.length));
    // The fullness check comes between values only, so the last value never causes an extra
    // continuation.
    if (index + 1 < attributes.size()) continue_if_full(ctx, line);
  }
  // The last line is written only when something is on it.
  if (line.p != 2) WRLINE(ctx, line.p, 1, line.words);
}

// Writes the rows of SCHEMA in chain order; false when a record of the
// DataFile could not be had (StorageStatus tells).
bool write_rows(Context& ctx, const RelationSchema& schema) {
  StorageState& storage = ctx.storage;
  Word id = schema.first_row;
  // The loop depends on GETDAT moving ID along the chain. A negative ID afterwards means no row
  // was read.
  while (id > 0 && names_stored_row(id, storage.data_file.fill_record)) {
    Word index = 0;
    Word length = 0;
    GETDAT(storage, 1, id, index, length);
    if (storage.status != 0) return false;
    if (id < 0) break;
    write_row(ctx, schema, row_words(storage, index, length));
  }
  return true;
}

void UNDATA(Context& ctx, const UnloadRequest& request,
            const std::vector<RelationSchema>& schemas) {
  write_text_line(ctx, " NOCHECK");
  const Name8& no_password = ctx.storage.system_constants.no_password;
  Name8 last_user{};
  bool user_written = false;
  for (const RelationSchema& schema : schemas) {
    // A USER line is written only when the modify password differs from the last one written, so
    // consecutive relations with the same password share a single line.
    if (schema.modify_password != no_password &&
        (!user_written || schema.modify_password != last_user)) {
      write_text_line(ctx, " USER \"" + password_text(ctx, request, schema.modify_password) + "\"");
      last_user = schema.modify_password;
      user_written = true;
    }
    write_text_line(ctx, " LOAD " + name8_trimmed(schema.name));
    // On a read fault the block is left without END, and StorageStatus keeps the fault for UNLOAD.
    if (!write_rows(ctx, schema)) return;
    write_text_line(ctx, " END");
  }
  // Clearing the status here means only a row-read fault stops UNLOAD before the closing option
  // lines.
  ctx.storage.status = 0;
}

void write_communication_line(Context& ctx, UnloadRequest& request) {
  std::array<Word, 2> date{};
  std::array<Word, 2> time{};
  ZLDATE(ctx.platform.now(), date);
  ZLTIME(ctx.platform.now(), time);
  const std::string date_text = unpack_text(date, 8);
  const std::string time_text = unpack_text(time, 8);
  write_text_line(ctx, " ZEL COMMUNICATION FILE " + right_aligned(time_text, 10) +
                           right_aligned(date_text, 10));
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
  // The seed is the date text's last two characters read as a number, mod 7, with a non-digit
  // counting as 0. For "4" and "5" the seed is 45 % 7 = 3. A seed of 0 makes HASH change nothing.
  request.seed = (digit(date_text[6]) * 10 + digit(date_text[7])) % 7;
}

}  // namespace

void HASHIN(const Name8& data, const Name8& key, Word seed, std::span<Word> out, int pos) {
  std::array<char, kScrambledChars> slots{};
  const std::string key_text = name8_text(key);
  const std::string data_text = name8_text(data);
  // Data characters go into the even slots, with blank and Q exchanged, and key characters go into
  // the odd slots.
  for (std::size_t i = 0; i < 8; ++i) {
    slots[2 * i + 1] = key_text[i];
    slots[2 * i] = exchanged(data_text[i]);
  }
  HASH(std::span<char>(slots).subspan(0, 8), seed);
  HASH(std::span<char>(slots).subspan(8, 8), seed);
  // The third rotation covers slots 3 to 10 and so overlaps both halves, which means the order of
  // the three calls fixes the result.
  HASH(std::span<char>(slots).subspan(3, 8), seed);
  put_text(out, pos, std::string_view(slots.data(), slots.size()));
}

void UNLOAD(Context& ctx) {
  UnloadRequest request;
  request.access_password = ctx.storage.db.user_password;
  request.output_name = ctx.storage.db.name;
  // Status is cleared so that the checks below see only UNLOAD's own faults.
  BLKCLN(ctx.storage);
  ctx.storage.status = 0;

  int current = 1;
  if (!parse_mode_and_names(ctx, request, current)) {
    report_syntax_fault(ctx);
    return;
  }
  switch (parse_relation_list(ctx, request, current + 1)) {
    case ListOutcome::kSyntaxFault:
      report_syntax_fault(ctx);
      return;
    case ListOutcome::kFault:
      return;
    case ListOutcome::kOk:
      break;
  }
  const std::vector<Name8> names =
      request.all_relations ? visible_relations(ctx, request.access_password) : request.relations;
  std::vector<RelationSchema> schemas;
  if (!read_schemas(ctx, names, schemas)) return;

  // Switching these separators off lets ';' and '$' in unloaded values read back as ordinary
  // characters. The last two lines turn them on again.
  write_text_line(ctx, "*(SET SEMI=NULL)");
  write_text_line(ctx, "*(SET DOLLAR=NULL)");
  if (request.hash) write_communication_line(ctx, request);
  if (request.mode != UnloadMode::kData) {
    UNDEF(ctx, request, schemas);
    // The DEFINE block has already been written at this point. In kData mode an empty list writes
    // only NOCHECK between the option lines.
    if (schemas.empty()) {
      write_message(ctx, "  --ERROR-- YOU DO NOT HAVE AUTHORIZATION");
      write_message(ctx, std::string(13, ' ') + "TO UNLOAD ALL OF THE DATA.");
      ctx.storage.status = kNotAuthorized;
      return;
    }
  }
  if (request.mode != UnloadMode::kSchema) {
    UNDATA(ctx, request, schemas);
    if (ctx.storage.status != 0) return;
  }
  write_text_line(ctx, "*(SET SEMI=;)");
  write_text_line(ctx, "*(SET DOLLAR=$)");
}

}  // namespace zel
