#include "access/row_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "context.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "io/interrupts.h"
#include "services/messages.h"
#include "storage/attribute_table.h"
#include "storage/key_index.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

constexpr Word kNullMarker = kNullValue;
// A missing value (a column outside a short or damaged row) reads as null.
constexpr std::array<Word, 1> kMissingValue = {kNullMarker};

bool is_null(std::span<const Word> value) {
  return !value.empty() && value[0] == kNullMarker;
}

int clamp_count(Word n, std::size_t available) {
  if (n <= 0) return 0;
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), available));
}

// Applies the outcome of an ordered comparison (sign of V1 - V2 at the first
// differing element, 0 when all are equal) for the operators EQ..LE.
void apply_ordering(Word op, int sign, Word& result) {
  bool holds = false;
  switch (op) {
    case kOpEq:
      holds = sign == 0;
      break;
    case kOpNe:
      holds = sign != 0;
      break;
    case kOpGt:
      holds = sign > 0;
      break;
    case kOpGe:
      holds = sign >= 0;
      break;
    case kOpLt:
      holds = sign < 0;
      break;
    case kOpLe:
      holds = sign <= 0;
      break;
    default:
      return;
  }
  if (holds) result = 1;
}

template <typename T>
int sign_of_difference(T a, T b) {
  if (a < b) return -1;
  if (a > b) return 1;
  return 0;
}

// A word of text as an unsigned number whose most significant byte is the
// first character, so that numeric order is character order.
std::uint32_t text_order_key(Word w) {
  const auto u = static_cast<std::uint32_t>(w);
  return (u >> 24) | ((u >> 8) & 0x0000FF00u) | ((u << 8) & 0x00FF0000u) | (u << 24);
}

float real_of(Word w) {
  return std::bit_cast<float>(w);
}

// Compares COUNT numeric elements, element K of each value given by
// ELEMENT(values, K). EQ and NE under a tolerance: each element of V1 must lie
// in the band around its V2 element; with the percent flag the band is
// relative to the magnitude of the V2 element, so it never empties for
// negative values. Otherwise the first differing element decides.
template <typename T, typename Element>
void compare_numbers(T t, bool percent, int count, Element element, std::span<const Word> v1,
                     std::span<const Word> v2, Word op, Word& result) {
  if (t != T{0} && (op == kOpEq || op == kOpNe)) {
    bool all_inside = true;
    for (int k = 0; k < count && all_inside; ++k) {
      const T stored = element(v1, k);
      const T compared = element(v2, k);
      const T reach = percent ? t * std::fabs(compared) : t;
      all_inside = stored >= compared - reach && stored <= compared + reach;
    }
    if ((op == kOpEq && all_inside) || (op == kOpNe && !all_inside)) result = 1;
    return;
  }
  int sign = 0;
  for (int k = 0; k < count && sign == 0; ++k) {
    sign = sign_of_difference(element(v1, k), element(v2, k));
  }
  apply_ordering(op, sign, result);
}

std::span<const Word> words_or_missing(const RowValue& value) {
  return value.present ? value.words : std::span<const Word>(kMissingValue);
}

// Characters of a text value that really lie within its words.
Word text_chars(Word hi, std::size_t words) {
  const auto most = static_cast<std::int64_t>(words) * kCharsPerWord;
  return static_cast<Word>(std::clamp<std::int64_t>(hi, 0, most));
}

// ---------------------------------------------------------------------------
// Condition evaluation.

struct PoolValue {
  std::span<const Word> words;
  Word hi = 0;
};

// Walks the values of one condition through its shapes, never leaving the
// pool or the shape table.
class ValueCursor {
 public:
  ValueCursor(const ConditionTable& table, int condition)
      : table_(table),
        pool_index_(table.value_start[condition - 1]),
        shape_index_(table.shape_start[condition - 1]),
        remaining_(table.value_count[condition - 1]) {}

  bool next(PoolValue& value) {
    if (remaining_ <= 0) return false;
    if (shape_index_ < 1 || shape_index_ > kValueShapeEntries) return false;
    const Word shape = table_.value_shapes[shape_index_ - 1];
    const Word words = packed_lo(shape);
    if (pool_index_ < 1 || words < 0 || pool_index_ + std::int64_t{words} - 1 > kValuePoolWords) {
      return false;
    }
    value.words = std::span<const Word>(table_.value_pool).subspan(pool_index_ - 1, words);
    value.hi = packed_hi(shape);
    pool_index_ += words;
    ++shape_index_;
    --remaining_;
    return true;
  }

 private:
  const ConditionTable& table_;
  Word pool_index_;
  Word shape_index_;
  Word remaining_;
};

Word comparison_type(Word base_type) {
  return base_type == 0 ? kTypeInteger : base_type;
}

bool contains_text(const RowValue& row_value, const PoolValue& value) {
  return LSTRNG(row_value.words, 1, text_chars(row_value.hi, row_value.words.size()), value.words,
                1, text_chars(value.hi, value.words.size())) > 0;
}

// ROWS condition: the row number against each listed number. EQ holds when
// any matches; every other operator only when all pass.
bool evaluate_rows_condition(const ConditionTable& table, int condition, Word row_number) {
  const Word op = table.op[condition - 1];
  const std::array<Word, 1> current = {row_number};
  ValueCursor cursor(table, condition);
  PoolValue value;
  bool all_pass = true;
  while (cursor.next(value)) {
    Word c = 0;
    KOMPXX(Tolerance{}, current, value.words, 1, op, c, kTypeInteger);
    if (op == kOpEq && c != 0) return true;
    if (c == 0) all_pass = false;
  }
  return op == kOpEq ? false : all_pass;
}

// Attribute compared with its list of values. A null (or missing) stored
// value satisfies no operator but FAILS; in particular not EQS.
bool evaluate_value_condition(const Tolerance& tolerance, const ConditionTable& table,
                              int condition, std::span<const Word> row) {
  const Word op = table.op[condition - 1];
  const Word type = comparison_type(table.base_type[condition - 1]);
  const Word length_word = table.length_word[condition - 1];
  const RowValue row_value = locate_row_value(row, table.column[condition - 1], length_word);
  const std::span<const Word> stored = words_or_missing(row_value);

  if (op == kOpExists || op == kOpFails) {
    Word c = 0;
    KOMPXX(tolerance, stored, stored, 0, op, c, type);
    return c != 0;
  }
  if (is_null(stored)) return false;

  const bool any_suffices = op == kOpEq || op == kOpEqs;
  const Word row_words = static_cast<Word>(row_value.words.size());
  ValueCursor cursor(table, condition);
  PoolValue value;
  bool all_hold = true;
  while (cursor.next(value)) {
    Word c = 0;
    const bool same_shape =
        row_value.hi == value.hi && row_words == static_cast<Word>(value.words.size());
    if (op == kOpEqs) {
      if (contains_text(row_value, value)) c = 1;
    } else if (!same_shape) {
      if (op == kOpNe) return true;
    } else {
      KOMPXX(tolerance, stored, value.words, row_words, op, c, type);
    }
    if (any_suffices && c != 0) return true;
    if (c == 0) all_hold = false;
  }
  return any_suffices ? false : all_hold;
}

// Attribute compared with another attribute of the same row, always exactly.
// A null on either side makes the condition false.
bool evaluate_attribute_pair(const ConditionTable& table, int condition,
                             std::span<const Word> row) {
  const Word op = table.op[condition - 1];
  const Word type = comparison_type(table.base_type[condition - 1]);
  const Word length_word = table.length_word[condition - 1];
  const RowValue first = locate_row_value(row, table.column[condition - 1], length_word);
  const RowValue second = locate_row_value(row, table.value_start[condition - 1], length_word);
  if (!first.present || !second.present || is_null(first.words) || is_null(second.words)) {
    return false;
  }
  if (first.hi != second.hi || first.words.size() != second.words.size()) {
    return op == kOpNea;
  }
  Word c = 0;
  KOMPXX(Tolerance{}, first.words, second.words, static_cast<Word>(first.words.size()),
         op - kAttributeOperatorOffset, c, type);
  return c != 0;
}

bool evaluate_condition(const Tolerance& tolerance, const ConditionTable& table, int condition,
                        std::span<const Word> row, Word row_number) {
  if (table.column[condition - 1] == 0) {
    return evaluate_rows_condition(table, condition, row_number);
  }
  const Word op = table.op[condition - 1];
  if (op >= kOpEqa) return evaluate_attribute_pair(table, condition, row);
  return evaluate_value_condition(tolerance, table, condition, row);
}

// ---------------------------------------------------------------------------
// Fetching candidate rows.

struct FetchedRow {
  Word index = 0;   // BlockBuffer index of the first data word
  Word length = 0;  // data words
};

bool row_lies_in_buffer(const FetchedRow& row) {
  return row.index >= 1 && row.length >= 0 &&
         row.index - std::int64_t{1} + row.length <= kBlockBufferWords;
}

// A RowId GETDAT can read; GETDAT reads nothing for any other.
bool names_stored_row(const Context& ctx, Word id) {
  return zel::names_stored_row(id, ctx.storage.data_file.fill_record);
}

// Reads the row at ID through SLOT; false when nothing usable was read.
bool read_row(Context& ctx, Word slot, Word& id, FetchedRow& row) {
  row = FetchedRow{};
  GETDAT(ctx.storage, slot, id, row.index, row.length);
  return ctx.storage.status == 0 && row_lies_in_buffer(row);
}

bool fetch_sequential(Context& ctx, Word slot, FetchedRow& row) {
  ScanState& scan = ctx.storage.scan;
  if (scan.next_row_id <= 0 || row_record(scan.next_row_id) == 0) return false;
  if (!names_stored_row(ctx, scan.next_row_id)) return false;
  scan.current_row_id = scan.next_row_id;
  Word id = scan.next_row_id;
  const bool read = read_row(ctx, slot, id, row);
  scan.next_row_id = id;
  return read && id >= 0;
}

// Key-driven fetches: the rows under one key value, through the tree's
// lookup (BTLKI, BTLKR, BTLKT) and then its occurrence list (MOTSCN). Every
// condition is still tested on each row.

// MOTSCN: the next RowId of the occurrence list (0 when it is exhausted).
void next_occurrence(Context& ctx, Word& row_id) {
  MOTSCN(ctx.storage, ctx.storage.scan.occurrence_position, row_id);
}

// Reads the row ROW_ID named by the key; false when it is not a live row
// (a deleted row is not stood in for by the live row after it).
bool read_key_row(Context& ctx, Word slot, Word row_id, FetchedRow& row) {
  ScanState& scan = ctx.storage.scan;
  scan.next_row_id = row_id;
  scan.current_row_id = row_id;
  if (!names_stored_row(ctx, row_id)) return false;
  Word id = row_id;
  return read_row(ctx, slot, id, row) && scan.current_row_id == row_id && id >= 0;
}

bool fetch_key_occurrence(Context& ctx, Word slot, FetchedRow& row) {
  ScanState& scan = ctx.storage.scan;
  while (true) {
    Word row_id = 0;
    while (row_id == 0) {
      if (scan.occurrence_position == 0) return false;
      next_occurrence(ctx, row_id);
      if (ctx.storage.status != 0) return false;
    }
    if (read_key_row(ctx, slot, row_id, row)) return true;
    if (ctx.storage.status != 0) return false;
  }
}

// The key value of the search: the first value of condition
// |condition_count|, and that condition's base type.
bool key_value_of_search(const ConditionTable& table, Word& value, Word& type) {
  const Word n = table.condition_count < 0 ? -table.condition_count : table.condition_count;
  if (n < 1 || n > kMaxConditions) return false;
  const Word start = table.value_start[n - 1];
  if (start < 1 || start > kValuePoolWords) return false;
  value = table.value_pool[start - 1];
  type = table.base_type[n - 1];
  return true;
}

bool start_key_search(Context& ctx, Word slot, FetchedRow& row) {
  ScanState& scan = ctx.storage.scan;
  const ConditionTable& table = ctx.access.conditions;
  Word value = 0;
  Word type = 0;
  // A value equal to the end word is never entered in a tree: such a search
  // scans the relation, and so finds the rows that hold it.
  if (table.search_key <= 0 || !key_value_of_search(table, value, type) || value == kKeyEndWord) {
    scan.search_mode = kSearchSequential;
    return fetch_sequential(ctx, slot, row);
  }
  ctx.storage.key_cursor = table.search_key;
  Word row_id = 0;
  Word& next = scan.occurrence_position;
  if (type == kTypeRealValue || type == kTypeDouble) {
    BTLKR(ctx.storage, value, row_id, next);
  } else if (type == kTypeTextValue) {
    BTLKT(ctx.storage, std::span<const Word>(&value, 1), row_id, next);
  } else {
    BTLKI(ctx.storage, value, row_id, next);
  }
  scan.search_mode = kSearchKeyUnderWay;
  if (ctx.storage.status != 0) return false;
  if (row_id != 0 && read_key_row(ctx, slot, row_id, row)) return true;
  if (ctx.storage.status != 0) return false;
  return fetch_key_occurrence(ctx, slot, row);
}

bool fetch_candidate(Context& ctx, Word slot, FetchedRow& row) {
  switch (ctx.storage.scan.search_mode) {
    case kSearchSequential:
      return fetch_sequential(ctx, slot, row);
    case kSearchKeyUnderWay:
      return fetch_key_occurrence(ctx, slot, row);
    default:
      return start_key_search(ctx, slot, row);
  }
}

std::span<const Word> buffer_words(const Context& ctx, const FetchedRow& row) {
  return std::span<const Word>(ctx.storage.block_buffer.words).subspan(row.index - 1, row.length);
}

// An interrupt ends the search at a row boundary: Ctrl-C (taken here, with
// its warning) stops the command; an end request stays pending for the
// record reader, which ends the program.
bool search_interrupted(Context& ctx) {
  if (end_requested()) return true;
  if (!take_cancel()) return false;
  write_message(ctx, kInterruptedMessage);
  return true;
}

// The next row that passes the conditions and the limits; false at the end
// of the search.
bool find_next_row(Context& ctx, Word slot, FetchedRow& row) {
  const ConditionTable& table = ctx.access.conditions;
  const Tolerance tolerance = current_tolerance(ctx);
  ScanState& scan = ctx.storage.scan;
  while (true) {
    if (search_interrupted(ctx)) {
      ctx.storage.status = kSearchInterrupted;
      return false;
    }
    if (!fetch_candidate(ctx, slot, row)) return false;
    ++scan.rows_examined;
    if (table.condition_count > 0) {
      if (table.row_bound < scan.rows_examined) return false;
      if (!row_satisfies_conditions(table, tolerance, scan.rows_examined, buffer_words(ctx, row))) {
        continue;
      }
    }
    ++scan.rows_returned;
    return scan.rows_returned <= table.row_limit;
  }
}

void end_search(Context& ctx) {
  ctx.storage.scan.search_mode = kSearchSequential;
  // A storage fault stays visible to the caller (and the record reader), and
  // so does an interruption.
  if (ctx.storage.status <= 0 && ctx.storage.status != kSearchInterrupted)
    ctx.storage.status = kNoMoreRows;
}

}  // namespace

bool row_satisfies_conditions(const ConditionTable& table, const Tolerance& tolerance,
                              Word rows_examined, std::span<const Word> row) {
  const int count = std::min<Word>(table.condition_count, kMaxConditions);
  bool result = true;
  for (int condition = 1; condition <= count; ++condition) {
    const bool joined_by_or = condition > 1 && table.connector[condition - 1] == kConnectorOr;
    // Conditions only read the row: one that cannot change the result so
    // far (OR after true, AND after false) is not evaluated.
    if (condition > 1 && (joined_by_or ? result : !result)) continue;
    const bool holds = evaluate_condition(tolerance, table, condition, row, rows_examined);
    result = joined_by_or ? (result || holds) : (result && holds);
  }
  return result;
}

Tolerance current_tolerance(const Context& ctx) {
  return Tolerance{ctx.storage.db.tolerance, ctx.storage.db.percent_tolerance != 0};
}

void ZLLOOK(Context& ctx, std::span<Word> row, Word slot, Word want_index, Word& length) {
  ctx.storage.status = 0;
  FetchedRow found;
  if (!find_next_row(ctx, slot, found)) {
    end_search(ctx);
    return;
  }
  length = found.length;
  if (want_index != 0) {
    if (!row.empty()) row[0] = found.index;
    return;
  }
  const std::span<const Word> words = buffer_words(ctx, found);
  std::copy_n(words.begin(), std::min(words.size(), row.size()), row.begin());
}

void ZLLOOK(Context& ctx, Word& row, Word slot, Word& length) {
  ZLLOOK(ctx, std::span<Word>(&row, 1), slot, 1, length);
}

void KOMPXX(const Tolerance& tolerance, std::span<const Word> v1, std::span<const Word> v2, Word n,
            Word op, Word& result, Word type) {
  if (op == kOpFails) {
    if (is_null(v1)) result = 1;
    return;
  }
  if (is_null(v1)) return;
  if (op == kOpExists) {
    result = 1;
    return;
  }
  if (type == kTypeInteger) {
    KMPARI(v1, v2, n, op, result);
  } else if (type == kTypeRealValue) {
    KMPARR(tolerance, v1, v2, n, op, result);
  } else if (type == kTypeDouble) {
    KMPARD(tolerance, v1, v2, n / 2, op, result);
  } else if (type == kTypeTextValue) {
    KMPART(v1, v2, n, op, result);
  }
}

void KMPARI(std::span<const Word> v1, std::span<const Word> v2, Word n, Word op, Word& result) {
  const int count = clamp_count(n, std::min(v1.size(), v2.size()));
  int sign = 0;
  for (int k = 0; k < count && sign == 0; ++k) sign = sign_of_difference(v1[k], v2[k]);
  apply_ordering(op, sign, result);
}

void KMPARR(const Tolerance& tolerance, std::span<const Word> v1, std::span<const Word> v2, Word n,
            Word op, Word& result) {
  const int count = clamp_count(n, std::min(v1.size(), v2.size()));
  const auto real_element = [](std::span<const Word> v, int k) { return real_of(v[k]); };
  compare_numbers<float>(tolerance.t, tolerance.percent, count, real_element, v1, v2, op, result);
}

void KMPARD(const Tolerance& tolerance, std::span<const Word> v1, std::span<const Word> v2, Word n,
            Word op, Word& result) {
  const int count = clamp_count(n, std::min(v1.size(), v2.size()) / 2);
  const auto double_element = [](std::span<const Word> v, int k) {
    return double_element_value(v[2 * k]);
  };
  compare_numbers<double>(tolerance.t, tolerance.percent, count, double_element, v1, v2, op,
                          result);
}

void KMPART(std::span<const Word> v1, std::span<const Word> v2, Word n, Word op, Word& result) {
  const int count = clamp_count(n, std::min(v1.size(), v2.size()));
  int sign = 0;
  for (int k = 0; k < count && sign == 0; ++k) {
    sign = sign_of_difference(text_order_key(v1[k]), text_order_key(v2[k]));
  }
  apply_ordering(op, sign, result);
}

Word LSTRNG(std::span<const Word> s, Word start, Word len, std::span<const Word> p, Word pstart,
            Word plen) {
  if (len < plen || plen < 0 || start < 1 || pstart < 1) return 0;
  // Characters outside S and P do not exist: the window and the pattern are
  // cut to the arrays.
  const std::int64_t s_chars = static_cast<std::int64_t>(s.size()) * kCharsPerWord;
  const std::int64_t p_chars = static_cast<std::int64_t>(p.size()) * kCharsPerWord;
  if (pstart + std::int64_t{plen} - 1 > p_chars) return 0;
  const std::int64_t last =
      std::min<std::int64_t>(start + std::int64_t{len} - plen, s_chars - plen + 1);
  if (last < start) return 0;
  // The window START .. LAST+PLEN-1 searched as bytes where packed text lies
  // in memory in character order.
  std::string_view window;
  std::string_view pattern;
  if (packed_chars(s, start, static_cast<int>(last - start + plen), window) &&
      packed_chars(p, pstart, plen, pattern)) {
    const std::size_t found = window.find(pattern);
    return found == std::string_view::npos ? 0 : static_cast<Word>(start + found);
  }
  for (std::int64_t position = start; position <= last; ++position) {
    int matched = 0;
    while (matched < plen && char_at(s, static_cast<int>(position + matched)) ==
                                 char_at(p, static_cast<int>(pstart + matched))) {
      ++matched;
    }
    if (matched == plen) return static_cast<Word>(position);
  }
  return 0;
}

}  // namespace zel
