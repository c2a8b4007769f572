#include "query/select.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "access/relation_schema.h"
#include "access/row_search.h"
#include "access/where_clause.h"
#include "context.h"
#include "ground/row_value.h"
#include "io/units.h"
#include "lexer/item_access.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"
#include "query/compute.h"
#include "query/tally.h"
#include "report/output_lines.h"
#include "report/row_format.h"
#include "services/messages.h"
#include "services/record_reader.h"
#include "sort/sort_driver.h"
#include "storage/attribute_table.h"
#include "storage/relation_table.h"

namespace zel {

namespace {

// Layout limits and defaults of the report.
constexpr Word kTerminalPageLength = 10000000;  // no paging at the terminal
constexpr Word kFilePageLength = 56;
constexpr Word kTerminalLineWidth = 78;
constexpr Word kFileLineWidth = 132;
constexpr Word kHeaderLines = 3;  // the empty line and the two header lines
constexpr Word kDefaultVectorParagraph = 4;
constexpr Word kDefaultTextParagraph = 40;
constexpr Word kFallbackColumnWidth = 40;
// Wider than any line (WIDTH is at most a few hundred columns).
constexpr Word kWidestColumn = 1000000;
constexpr Word kRoomForAnotherColumn = 10;
constexpr int kMaxTextSortWords = 5;

// An empty line is its carriage-control blank alone.
constexpr std::string_view kEmptyLine = " ";
constexpr std::string_view kMoreTextPrompt =
    " MORE TEXT FOLLOWS - ENTER * TO CONTINUE OR QUIT TO STOP";

// ---------------------------------------------------------------------------
// Items of the current record.

void start_new_page(Context& ctx) {
  write_report(ctx, "1");
}

bool report_goes_to_terminal(const Context& ctx) {
  return ctx.session.units.report_unit == kTerminalOutputUnit;
}

bool input_comes_from_terminal(const Context& ctx) {
  return ctx.session.units.input_unit == kTerminalInputUnit;
}

// ---------------------------------------------------------------------------
// The shape of a query command.

enum class QueryCommand { kSelect, kTally, kCompute };

struct CommandShape {
  int from = 0;    // item of FROM
  int sorted = 0;  // item of SORTED, 0 = none
  int where = 0;   // item of WHERE, 0 = none
};

// The WHERE item must follow the relation name directly, or be absent with
// the relation name as the last item.
bool where_follows_relation(const CommandShape& shape, int item_count) {
  if (shape.where != 0) return shape.where == shape.from + 2;
  return shape.from + 1 == item_count;
}

bool check_shape(const Context& ctx, QueryCommand command, CommandShape& shape) {
  const int n = LXITEM(ctx.lexer);
  shape.from = find_keyword(ctx.lexer, 1, n, "FROM");
  if (shape.from == 0) return false;
  shape.where = find_keyword(ctx.lexer, shape.from + 1, n, "WHERE");
  switch (command) {
    case QueryCommand::kSelect: {
      if (shape.from < 3 || shape.from == n) return false;
      if (is_keyword(ctx.lexer, 2, "ALL") && shape.from != 3) return false;
      shape.sorted = find_keyword(ctx.lexer, shape.from + 1, n, "SORTED");
      if (shape.sorted == 0) return where_follows_relation(shape, n);
      if (shape.sorted != shape.from + 2 || !is_keyword(ctx.lexer, shape.sorted + 1, "BY"))
        return false;
      if (shape.sorted + 2 > n) return false;
      return shape.where == 0 || shape.where > shape.sorted + 2;
    }
    case QueryCommand::kTally:
      if (shape.from != 3 && shape.from != 5) return false;
      return where_follows_relation(shape, n);
    case QueryCommand::kCompute:
      if (shape.from != 4) return false;
      return where_follows_relation(shape, n);
  }
  return false;
}

// ---------------------------------------------------------------------------
// The catalogue.

// The schema of the relation opened for the command, read when an attribute
// is first needed. A fault of the catalogue stays in StorageStatus; the
// attributes read before it still answer.
class OpenRelationSchema {
 public:
  explicit OpenRelationSchema(Context& ctx) : ctx_(ctx) {}

  // A blank name finds the relation's first attribute, as the search of the
  // AttributeTable by name does.
  const SchemaAttribute* by_name(const Name8& name) {
    return name == Name8{} ? schema().attribute(Word{1}) : schema().attribute(name);
  }
  const SchemaAttribute* by_number(Word number) { return schema().attribute(number); }
  const std::vector<SchemaAttribute>& attributes() { return schema().attributes; }

 private:
  const RelationSchema& schema() {
    if (!schema_) {
      schema_.emplace();
      (void)read_current_relation_schema(ctx_.storage, *schema_);
    }
    return *schema_;
  }

  Context& ctx_;
  std::optional<RelationSchema> schema_;
};

// The dimensions of an attribute as its length word gives them, with the
// words of the 64-bit types counted as elements.
struct AttributeShape {
  Word type = 0;
  Word hi = 0;
  Word lo = 0;  // elements (words halved for the 64-bit types); 0 = variable
  bool variable() const { return lo == 0; }
  Word elements() const { return is_text_type(type) ? hi : lo; }
  Word columns() const { return hi != 0 ? lo / hi : 0; }
};

AttributeShape shape_of(const SchemaAttribute& attribute) {
  AttributeShape shape;
  shape.type = attribute.type;
  ITOH(shape.hi, shape.lo, attribute.length);
  if (is_double_type(shape.type)) shape.lo /= 2;
  return shape;
}

// ---------------------------------------------------------------------------
// SELPAR: the attribute list.

enum class ListOutcome { kGoOn, kEnd, kFault };

struct ListParser {
  Context& ctx;
  SelectLayout& layout;
  int last_item;
  OpenRelationSchema schema{ctx};
  Word position = 0;  // P: the last position used so far
  int errors = 0;

  ListOutcome fault(std::string_view message) {
    write_message(ctx, message);
    return ListOutcome::kFault;
  }

  // "( i )" or "( i j )" after the attribute at ITEM; ITEM is advanced past it.
  ListOutcome parse_element_choice(int& item, const AttributeShape& shape, Word& choice) {
    const int open = item;
    if (!is_vector_type(shape.type) && !is_matrix_type(shape.type)) {
      return fault(" -ERROR- ATTRIBUTE MUST BE VEC OR MAT FOR FOLLOWING PARENS");
    }
    int indexes = 0;
    if (is_mark(ctx.lexer, open + 2, ')')) {
      indexes = 1;
    } else if (is_mark(ctx.lexer, open + 3, ')')) {
      indexes = 2;
    } else {
      return fault(" -ERROR- COULDN'T FIND CLOSING PAREN");
    }
    if ((indexes == 2) != is_matrix_type(shape.type)) {
      return fault(" -ERROR- NUMBER OF DIMENSIONS MISMATCH");
    }
    std::array<Word, 2> index{};
    for (int k = 0; k < indexes; ++k) {
      const int index_item = open + 1 + k;
      if (!item_is_int(ctx.lexer, index_item) || LXIREC(ctx.lexer, index_item) <= 0) {
        return fault(" -ERROR- ROW/COL MUST BE POSITIVE INTEGERS");
      }
      index[k] = LXIREC(ctx.lexer, index_item);
    }
    if (!shape.variable()) {
      const bool beyond = indexes == 1 ? index[0] > shape.elements()
                                       : index[0] > shape.hi || index[1] > shape.columns();
      if (beyond) return fault(" -ERROR- REQUESTED ELEMENT OUT OF RANGE");
    }
    if (indexes == 1) {
      choice = index[0];
    } else if (index[0] >= 21474 || index[1] >= kPackedPairRadix) {
      // Beyond any matrix a row can hold (only variable-length values get
      // here); kept as "not in the value" rather than overflowing the pair.
      choice = 21473 * kPackedPairRadix + (kPackedPairRadix - 1);
    } else {
      HTOI(index[0], index[1], choice);
    }
    item = open + indexes + 2;
    return ListOutcome::kGoOn;
  }

  // "= n" after the attribute (before FROM); ITEM is advanced past it.
  ListOutcome parse_paragraph_width(int& item, Word& paragraph) {
    paragraph = 0;
    if (item > last_item || !is_mark(ctx.lexer, item, '=')) return ListOutcome::kGoOn;
    // A negative width would never finish a paragraph: refused as well.
    if (!item_is_int(ctx.lexer, item + 1) || LXIREC(ctx.lexer, item + 1) < 0) {
      return fault(" -ERROR- IMPROPER PARAGRAPH SPECIFICATION");
    }
    paragraph = LXIREC(ctx.lexer, item + 1);
    item += 2;
    return ListOutcome::kGoOn;
  }

  void put_header_text(std::span<const Word> text, int chars, Word at) {
    STRMOV(text, 1, chars, layout.header_line1, at);
  }

  // Steps 5 to 9 of a column: its place, its width and its header.
  ListOutcome add_column(const SchemaAttribute& attribute, Word choice, Word paragraph) {
    if (layout.line_width - kRoomForAnotherColumn < position) {
      --layout.column_count;
      write_message(ctx, " -WARNING- LINE TRUNCATED");
      return ListOutcome::kEnd;
    }
    const int k = layout.column_count - 1;
    const AttributeShape shape = shape_of(attribute);
    position += 2;
    layout.column_start[k] = position;
    layout.column_type[k] = shape.type;
    layout.element_count[k] = shape.elements();
    layout.row_count[k] = shape.hi;
    layout.col_count[k] = shape.columns();
    layout.variable_length[k] = shape.variable() ? 1 : 0;
    layout.attribute_column[k] = attribute.column;
    layout.element_choice[k] = choice;
    const bool text = is_text_type(shape.type);
    if (shape.variable() && paragraph == 0) {
      paragraph = text ? kDefaultTextParagraph : kDefaultVectorParagraph;
    }
    layout.paragraph_width[k] = paragraph;
    const Word element_width = text ? 1 : kNumberWidth;
    layout.element_width[k] = element_width;

    // A paragraph width is the user's number and an element count the
    // catalogue's: the product is taken wide, and any width past the line
    // is cut to the line below anyway.
    std::int64_t wide = std::int64_t{shape.elements()} * (element_width + 2) - 2;
    if (paragraph != 0) wide = std::int64_t{paragraph} * (element_width + 2) - 2;
    if (text) wide = paragraph != 0 ? paragraph : shape.elements();
    if (choice != 0) wide = element_width + 2;
    Word width = static_cast<Word>(std::min<std::int64_t>(wide, kWidestColumn));
    if (width <= 0) width = kFallbackColumnWidth;

    Word name_at = position;
    const bool dimensions_shown = shape.variable() && width >= kCountSlotMinWidth &&
                                  (is_vector_type(shape.type) || is_matrix_type(shape.type));
    if (dimensions_shown) {
      std::array<Word, 2> label{};
      pack_text(is_matrix_type(shape.type) ? " ROW COL" : "DIM", label);
      put_header_text(label, is_matrix_type(shape.type) ? 8 : 3, position);
      name_at = position + kNumberPitch;
    }
    put_header_text(attribute.name.w, std::min<Word>(8, width), name_at);

    ListOutcome outcome = ListOutcome::kGoOn;
    if (position + width - 1 > layout.line_width) {
      width = layout.line_width - position + 1;
      write_message(ctx, " -WARNING- LINE TRUNCATED");
      outcome = ListOutcome::kEnd;
    }
    layout.column_width[k] = width;
    FILCH(layout.header_line2, position, width, char_word('-'));
    position += width;
    return outcome;
  }

  ListOutcome count_column() {
    ++layout.column_count;
    if (layout.column_count > kMaxColumns) {
      return fault(" -ERROR- ILLEGAL NUMBER OF ATTRIBUTES (MAX 20)");
    }
    return ListOutcome::kGoOn;
  }

  ListOutcome parse_all_attributes() {
    for (const SchemaAttribute& attribute : schema.attributes()) {
      if (ListOutcome outcome = count_column(); outcome != ListOutcome::kGoOn) return outcome;
      if (ListOutcome outcome = add_column(attribute, 0, 0); outcome != ListOutcome::kGoOn) {
        return outcome;
      }
    }
    return ListOutcome::kEnd;
  }

  ListOutcome parse_listed_attributes() {
    int item = 2;
    while (item <= last_item) {
      const SchemaAttribute* found = nullptr;
      if (item_is_int(ctx.lexer, item)) {
        const Word number = LXIREC(ctx.lexer, item);
        if (number >= 1 && number <= ctx.storage.current_relation.attribute_count) {
          found = schema.by_number(number);
        }
        if (found == nullptr) return fault(" -ERROR- IMPROPER INTEGER ATTRIBUTE SPECIFICATION");
      } else {
        found = schema.by_name(item_name8(ctx.lexer, item));
        if (found == nullptr) {
          WARN(ctx, kMsgAttributeNotInRelation, item_name8(ctx.lexer, item),
               ctx.storage.current_relation.name);
          ++errors;
          ++item;
          continue;
        }
      }
      const SchemaAttribute attribute = *found;
      ++item;
      if (ListOutcome outcome = count_column(); outcome != ListOutcome::kGoOn) return outcome;
      Word choice = 0;
      if (item <= last_item && is_mark(ctx.lexer, item, '(')) {
        const ListOutcome outcome = parse_element_choice(item, shape_of(attribute), choice);
        if (outcome != ListOutcome::kGoOn) return outcome;
      }
      Word paragraph = 0;
      if (ListOutcome outcome = parse_paragraph_width(item, paragraph);
          outcome != ListOutcome::kGoOn) {
        return outcome;
      }
      if (ListOutcome outcome = add_column(attribute, choice, paragraph);
          outcome != ListOutcome::kGoOn) {
        return outcome;
      }
    }
    return ListOutcome::kEnd;
  }
};

// ---------------------------------------------------------------------------
// SELECT: rows and lines.

// The next row of the report, as a span of the BlockBuffer. False at the end.
bool next_report_row(Context& ctx, std::span<const Word>& row) {
  if (ctx.storage.scan.search_mode == kSearchFromSortFile) return GTSORT(ctx, row);
  Word index = 0;
  Word length = 0;
  ZLLOOK(ctx, index, 1, length);
  if (ctx.storage.status != 0) return false;
  const std::span<const Word> buffer(ctx.storage.block_buffer.words);
  if (index < 1 || length < 0 || index - 1 + length > static_cast<Word>(buffer.size())) {
    return false;  // a damaged row ends the report rather than read outside the pool
  }
  row = buffer.subspan(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(length));
  return true;
}

std::span<const Word> column_value(const SelectLayout& layout, std::span<const Word> row, int k) {
  const Word column = layout.attribute_column[k - 1];
  if (layout.variable_length[k - 1] != 0) return locate_variable_value(row, column).words;
  if (column < 1 || column > static_cast<Word>(row.size())) return {};
  return row.subspan(static_cast<std::size_t>(column - 1));
}

// Each row starts every column afresh; variable-length columns take their
// shape from the value's header words. A value that does not lie wholly
// within the row shows as one element of which nothing is stored.
void prepare_row(SelectLayout& layout, std::span<const Word> row) {
  for (int k = 0; k < layout.column_count; ++k) {
    layout.next_element[k] = 1;
    if (layout.variable_length[k] == 0) continue;
    const RowValue value = locate_variable_value(row, layout.attribute_column[k]);
    const Word words = value.present ? static_cast<Word>(value.words.size()) : 1;
    const Word hi = value.present ? value.hi : 1;
    const Word type = layout.column_type[k];
    Word count = words;
    if (is_text_type(type)) count = std::clamp<Word>(hi, 0, words * kCharsPerWord);
    if (is_double_type(type)) count = words / 2;
    layout.element_count[k] = count;
    layout.row_count[k] = hi;
    if (is_matrix_type(type)) layout.col_count[k] = hi > 0 ? count / hi : 0;
  }
}

void write_header(Context& ctx) {
  SelectLayout& layout = ctx.report.layout;
  write_report(ctx, kEmptyLine);
  SPOUT(ctx, layout.header_line1, layout.line_width);
  SPOUT(ctx, layout.header_line2, layout.line_width);
}

// At the terminal the user is asked whether to go on; false when the reply
// is QUIT (or the input ends).
bool user_wants_more(Context& ctx) {
  write_report(ctx, kEmptyLine);
  write_report(ctx, kMoreTextPrompt);
  LXSET(ctx.lexer, kOptionPrompt, kBlankWord);
  LXLREC(ctx.lexer, ctx.platform);
  LXSET(ctx.lexer, kOptionPrompt, kCommandPrompt);
  if (LXID(ctx.lexer, 1) == make_word("EOF ")) return false;
  return LXWREC(ctx.lexer, 1, 1) != make_word("QUIT");
}

// A page break before the next line; false when the user stops the report.
bool break_page(Context& ctx, Word& lines_on_page) {
  const bool to_terminal = report_goes_to_terminal(ctx);
  if (to_terminal && input_comes_from_terminal(ctx) && !user_wants_more(ctx)) return false;
  lines_on_page = kHeaderLines;
  if (!to_terminal) start_new_page(ctx);
  write_header(ctx);
  return true;
}

// The lines of one row; false when the user stops the report.
bool write_row(Context& ctx, std::span<const Word> row, Word& lines_on_page) {
  SelectLayout& layout = ctx.report.layout;
  prepare_row(layout, row);
  bool all_done = false;
  while (!all_done) {
    std::fill(layout.output_line.begin(), layout.output_line.end(), kBlankWord);
    all_done = true;
    for (int k = 1; k <= layout.column_count; ++k) {
      Word done = 1;
      SELOUT(ctx, column_value(layout, row, k), k, done);
      if (done == 0) all_done = false;
    }
    if (lines_on_page >= layout.page_length && !break_page(ctx, lines_on_page)) return false;
    SPOUT(ctx, layout.output_line, layout.line_width);
    if (layout.line_written != 0) ++lines_on_page;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Sorting. The sort description collected here goes to the sort driver.

struct SortKeys {
  std::array<Word, kMaxSortKeys> offset{};
  std::array<Word, kMaxSortKeys> direction{};   // 1 ascending, 0 descending
  std::array<Word, kMaxSortKeys> type{};        // 1 INT, 2 REAL, 3 DOUB, 4 TEXT
  std::array<Word, kMaxSortKeys> value_word{};  // word of its value: 1 the first
  int count = 0;
  // TALLY: the tallied value's column and words.
  Word value_column = 0;
  Word value_words = 0;
};

Word sort_type_code(Word type) {
  if (is_text_type(type)) return 4;
  if (is_double_type(type)) return 3;
  if (is_integer_type(type)) return 1;
  return 2;
}

enum class SortOutcome { kNoSort, kSorted, kDropped };

// Collects the sort keys of items FIRST..LAST; kDropped after a fault (its
// message written).
SortOutcome collect_sort_keys(Context& ctx, QueryCommand command, int first, int last,
                              SortKeys& keys) {
  keys.count = 0;
  OpenRelationSchema schema(ctx);
  int item = first;
  while (item <= last) {
    // TALLY counts the values of one attribute: only "= A" or "= D" may
    // follow it.
    if (command == QueryCommand::kTally && item != first) {
      WARN(ctx, kMsgCommandSyntax);
      return SortOutcome::kDropped;
    }
    const Name8 name = item_name8(ctx.lexer, item);
    Word direction = 1;
    int next = item + 1;
    if (next <= last && is_mark(ctx.lexer, next, '=')) {
      const Word order = LXWREC(ctx.lexer, next + 1, 1);
      if (order == make_word("D")) {
        direction = 0;
      } else if (order != make_word("A")) {
        WARN(ctx, kMsgCommandSyntax);
        return SortOutcome::kDropped;
      }
      next += 2;
    }
    const SchemaAttribute* attribute = schema.by_name(name);
    if (attribute == nullptr) {
      WARN(ctx, kMsgAttributeNotInRelation, name, ctx.storage.current_relation.name);
      return SortOutcome::kDropped;
    }
    const AttributeShape shape = shape_of(*attribute);
    if (shape.variable()) {
      write_message(ctx, " -WARNING- VARIABLE LENGTH ATTRIBUTES MAY NOT BE SORTED OR TALLIED");
    } else {
      const int key_words =
          is_text_type(shape.type) ? std::min(words_for_chars(shape.hi), kMaxTextSortWords) : 1;
      for (int word = 1; word <= key_words; ++word) {
        if (keys.count == kMaxSortKeys) {
          write_message(ctx, " -ERROR- ILLEGAL NUMBER OF SORTED ATTRIBUTES");
          return SortOutcome::kDropped;
        }
        keys.offset[keys.count] =
            command == QueryCommand::kSelect ? attribute->column + word - 1 : word;
        keys.direction[keys.count] = direction;
        keys.type[keys.count] = sort_type_code(shape.type);
        keys.value_word[keys.count] = word;
        ++keys.count;
      }
      if (command == QueryCommand::kTally) {
        Word value_words = 0;
        Word ignored = 0;
        ITOH(ignored, value_words, attribute->length);
        keys.value_column = attribute->column;
        keys.value_words = value_words;
      }
    }
    item = next;
  }
  return keys.count > 0 ? SortOutcome::kSorted : SortOutcome::kNoSort;
}

// SORT of the sort driver; false when the command ends (the driver has
// said why).
bool sort_rows(Context& ctx, QueryCommand command, const SortKeys& keys) {
  SortControl& control = ctx.sort.control;
  control.key_count = keys.count;
  control.key_offset = keys.offset;
  control.key_direction = keys.direction;
  control.key_type = keys.type;
  control.key_value_word = keys.value_word;
  control.value_column = keys.value_column;
  control.value_words = keys.value_words;
  control.pair_key_variable = 0;
  Word status = 0;
  SORT(ctx, command == QueryCommand::kTally ? kSortTallyMode : kSortRowsMode, status);
  return status == 0;
}

// ---------------------------------------------------------------------------
// QUERY: one command.

bool open_relation(Context& ctx, const Name8& relation) {
  if (LOCREL(ctx.storage, relation) != 0) {
    WARN(ctx, kMsgNotARelation, relation);
    return false;
  }
  if (LOCPRM(ctx.storage, relation, 1) != 0) {
    WARN(ctx, kMsgUnauthorizedAccess, relation);
    return false;
  }
  if (ctx.storage.current_relation.row_count <= 0) {
    write_message(ctx, " -WARNING- NO DATA EXISTS FOR THIS RELATION");
    return false;
  }
  return true;
}

// One probe of the search; when it finds a row, the search is wound back so
// that the command's own search starts with that row.
bool probe_first_row(Context& ctx) {
  Word index = 0;
  Word length = 0;
  ZLLOOK(ctx, index, 1, length);
  if (ctx.storage.status != 0) {
    if (ctx.storage.status != kSearchInterrupted)
      write_message(ctx, " -WARNING- NO ROWS SATISFY THE WHERE CLAUSE");
    return false;
  }
  ScanState& scan = ctx.storage.scan;
  scan.next_row_id = scan.current_row_id;
  scan.rows_examined -= 1;
  scan.rows_returned = 0;
  if (scan.search_mode == kSearchKeyUnderWay) scan.search_mode = kSearchKeyRequested;
  return true;
}

void run_query_command(Context& ctx, QueryCommand command) {
  CommandShape shape;
  if (!check_shape(ctx, command, shape)) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  if (!open_relation(ctx, item_name8(ctx.lexer, shape.from + 1))) return;
  clear_conditions(ctx.access.conditions);
  if (shape.where != 0) {
    Word where_item = shape.where;
    WHERE(ctx, where_item);
    if (ctx.storage.status != 0) return;
  }
  if (!probe_first_row(ctx)) return;
  if (command == QueryCommand::kCompute) return CMPUTE(ctx);

  // The sort list: the tallied attribute, or the items after SORTED BY.
  int first_key = 0;
  int last_key = 0;
  if (command == QueryCommand::kTally) {
    first_key = 2;
    last_key = shape.from - 1;
  } else if (shape.sorted != 0) {
    first_key = shape.sorted + 2;
    last_key = shape.where != 0 ? shape.where - 1 : LXITEM(ctx.lexer);
  }
  if (first_key != 0) {
    SortKeys keys;
    const SortOutcome outcome = collect_sort_keys(ctx, command, first_key, last_key, keys);
    if (outcome != SortOutcome::kSorted) return;
    if (!sort_rows(ctx, command, keys)) return;
    ctx.storage.scan.search_mode = kSearchFromSortFile;
  }
  if (command == QueryCommand::kTally) {
    TALLY(ctx);
  } else {
    SELECT(ctx);
  }
  release_sort(ctx);  // a report stopped early leaves no sort files behind
}

bool query_command_of(const Context& ctx, QueryCommand& command) {
  if (is_keyword(ctx.lexer, 1, "SELECT")) {
    command = QueryCommand::kSelect;
  } else if (is_keyword(ctx.lexer, 1, "TALLY")) {
    command = QueryCommand::kTally;
  } else if (is_keyword(ctx.lexer, 1, "COMPUTE")) {
    command = QueryCommand::kCompute;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void SELPAR(Context& ctx, bool tally_mode) {
  SelectLayout& layout = ctx.report.layout;
  pack_text("", layout.header_line1);
  pack_text("", layout.header_line2);
  pack_text("", layout.output_line);
  layout.column_count = 0;

  const int from = find_keyword(ctx.lexer, 1, LXITEM(ctx.lexer), "FROM");
  ListParser parser{ctx, layout, tally_mode ? 2 : from - 1};
  const bool all_mode = !tally_mode && parser.last_item == 2 && is_keyword(ctx.lexer, 2, "ALL");
  const ListOutcome outcome =
      all_mode ? parser.parse_all_attributes() : parser.parse_listed_attributes();
  layout.line_width = parser.position - 1;
  if (outcome == ListOutcome::kFault || parser.errors != 0) {
    WARN(ctx, kMsgCommandSyntax);
    layout.column_count = 0;
  }
}

void set_report_page(Context& ctx) {
  SelectLayout& layout = ctx.report.layout;
  const bool to_terminal = report_goes_to_terminal(ctx);
  layout.page_length = to_terminal ? kTerminalPageLength : kFilePageLength;
  layout.line_width = to_terminal ? kTerminalLineWidth : kFileLineWidth;
  if (layout.lines_setting != 0) layout.page_length = layout.lines_setting;
  if (layout.width_setting != 0) layout.line_width = layout.width_setting;
}

void SELECT(Context& ctx) {
  SelectLayout& layout = ctx.report.layout;
  set_report_page(ctx);
  SELPAR(ctx, false);
  if (layout.column_count <= 0) return;
  write_header(ctx);
  Word lines_on_page = kHeaderLines;
  std::span<const Word> row;
  while (next_report_row(ctx, row)) {
    if (!write_row(ctx, row, lines_on_page)) return;
  }
}

void QUERY(Context& ctx) {
  ctx.storage.db.activity = make_name8("READ");
  for (;;) {
    ctx.storage.scan.search_mode = kSearchSequential;
    QueryCommand command = QueryCommand::kSelect;
    if (query_command_of(ctx, command)) {
      run_query_command(ctx, command);
    } else if (is_keyword(ctx.lexer, 1, "NEWPAGE")) {
      start_new_page(ctx);
    } else {
      ctx.storage.db.activity = make_name8("USE");
      return;
    }
    LODREC(ctx);
  }
}

}  // namespace zel
