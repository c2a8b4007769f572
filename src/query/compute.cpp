/*
 * Computes COMPUTE's one statistic. CMPUTE takes the function from item 2 of the command, reads
 * the current relation's schema, finds the attribute named by item 3 and checks that it suits the
 * function. A Gatherer then takes each row the search delivers, counting rows, summing values or
 * keeping the extreme one. The heading and the result are written only when the search ends with
 * kNoMoreRows. INT sums are kept apart from REAL and DOUBLE sums, and the kind of the result
 * follows the attribute's type.
 */
#include "query/compute.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "access/relation_schema.h"
#include "access/row_search.h"
#include "context.h"
#include "ground/row_value.h"
#include "lexer/item_access.h"
#include "report/number_text.h"
#include "report/output_lines.h"
#include "services/messages.h"
#include "storage/database_files.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

// Item 2 holds the function and item 3 the attribute. The heading shows the function in 6
// characters, and the result starts at character 7.
constexpr int kFunctionItem = 2;
constexpr int kAttributeItem = 3;
constexpr int kFunctionChars = 6;
constexpr int kResultPosition = 7;
constexpr int kNumberWidth = 10;
// This is the least length of the result line; a long text widens it.
constexpr int kResultLineChars = 28;

enum class Function { kCount, kMin, kMax, kAve, kSum };

std::optional<Function> function_of(const Context& ctx) {
  // Only the first word of item 2 is compared for MIN, MAX, AVE and SUM. COUNT is tried last,
  // through keyword_at.
  const Word first_word = LXWREC(ctx.lexer, kFunctionItem, 1);
  if (first_word == make_word("MIN")) return Function::kMin;
  if (first_word == make_word("MAX")) return Function::kMax;
  if (first_word == make_word("AVE")) return Function::kAve;
  if (first_word == make_word("SUM")) return Function::kSum;
  if (keyword_at(ctx.lexer, kFunctionItem, "COUNT", 5)) return Function::kCount;
  return std::nullopt;
}

bool is_number_type(Word type) {
  return type == kTypeInteger || type == kTypeRealValue || type == kTypeDouble;
}

bool holds_one_number(const SchemaAttribute& attribute) {
  // A DOUBLE takes two words. So a scalar DOUBLE must have lo 2 and a scalar INT or REAL lo 1, and
  // any other number shape fails.
  const Word words = attribute.type == kTypeDouble ? 2 : 1;
  return is_number_type(attribute.type) && attribute.lo == words;
}

// The attribute suits the function; its message when it does not.
bool attribute_suits(Context& ctx, Function function, const SchemaAttribute& attribute) {
  if (function == Function::kCount) return true;
  const bool text = attribute.type == kTypeTextValue;
  if (function == Function::kAve || function == Function::kSum) {
    // AVE and SUM test the element type here, so a vector of numbers passes this test and is
    // refused by the one-number test below.
    if (!is_number_type(attribute.element)) {
      error_line(ctx, "FUNCTION TYPE WILL ONLY WORK ON REAL,DOUBLE AND INT ATTRIBUTES");
      return false;
    }
  }
  // MIN and MAX also order texts; a vector or matrix has no single value
  // to show.
  const bool text_allowed = function == Function::kMin || function == Function::kMax;
  // A TEXT attribute passes only for MIN and MAX. COUNT has already returned true, so COUNT
  // accepts any attribute.
  if (!holds_one_number(attribute) && !(text && text_allowed)) {
    error_line(ctx, "FUNCTION WILL NOT WORK ON MULTI-WORD OR VARIABLE ATTRIBUTES");
    return false;
  }
  return true;
}

// The result: a null, an integer, a real (REAL and DOUBLE) or a text.
struct Statistic {
  enum class Kind { kNull, kInteger, kReal, kText } kind = Kind::kNull;
  std::int64_t integer = 0;
  double real = 0.0;
  std::string text;
};

// The characters of a text value (its HI, within its words).
std::string text_of(const RowValue& value) {
  // HI is clamped to the characters its words can hold, so the unpacking never goes past the
  // value.
  const auto most = static_cast<Word>(value.words.size()) * kCharsPerWord;
  return unpack_text(value.words, std::clamp<Word>(value.hi, 0, most));
}

// Texts compare character by character by unsigned code, the shorter one
// taken as filled with blanks.
int compare_texts(std::string a, std::string b) {
  // For example, "AB" and "AB  " compare equal, while "AB" against "ABC" compares a blank with
  // 'C'.
  const std::size_t length = std::max(a.size(), b.size());
  a.resize(length, ' ');
  b.resize(length, ' ');
  return a.compare(b);
}

double number_of(Word type, std::span<const Word> words) {
  // A REAL word holds the bit pattern of a 32-bit float. An INT is the word's own value.
  if (type == kTypeRealValue) return static_cast<double>(std::bit_cast<float>(words[0]));
  if (type == kTypeDouble) return double_element_value(words[0]);
  return static_cast<double>(words[0]);
}

// Gathers the statistic over the rows the search delivers; false when the
// search was interrupted or met a storage fault.
class Gatherer {
 public:
  Gatherer(Function function, const SchemaAttribute& attribute)
      : function_(function), attribute_(attribute) {}

  void take(std::span<const Word> row) {
    // Every delivered row counts toward COUNT, null values included, before any value is looked
    // at.
    ++rows_;
    if (function_ == Function::kCount) return;
    const RowValue value = locate_row_value(row, attribute_.column, attribute_.length);
    // Missing, empty and null values are skipped, so values_ counts only the values that enter
    // SUM, AVE, MIN and MAX.
    if (!value.present || value.words.empty() || value.words[0] == kNullValue) return;
    ++values_;
    if (function_ == Function::kMin || function_ == Function::kMax) {
      take_extreme(value);
    } else if (attribute_.type == kTypeInteger) {
      integer_sum_ += value.words[0];
    } else {
      real_sum_ += number_of(attribute_.type, value.words);
    }
  }

  Statistic result() const {
    Statistic statistic;
    switch (function_) {
      case Function::kCount:
        statistic.kind = Statistic::Kind::kInteger;
        statistic.integer = rows_;
        return statistic;
      case Function::kSum:
        return number(integer_sum_, real_sum_);
      case Function::kAve:
        // With no values, AVE stays null rather than divide by zero. For INT, 3 and 4 sum to 7,
        // and 7 / 2 gives 3.
        if (values_ == 0) return statistic;
        return number(integer_sum_ / values_, real_sum_ / static_cast<double>(values_));
      case Function::kMin:
      case Function::kMax:
        return extreme_;
    }
    return statistic;
  }

 private:
  Statistic number(std::int64_t integer, double real) const {
    Statistic statistic;
    statistic.kind =
        attribute_.type == kTypeInteger ? Statistic::Kind::kInteger : Statistic::Kind::kReal;
    statistic.integer = integer;
    statistic.real = real;
    return statistic;
  }

  void take_extreme(const RowValue& value) {
    const bool text = attribute_.type == kTypeTextValue;
    Statistic candidate;
    int order = 0;
    if (text) {
      candidate.kind = Statistic::Kind::kText;
      candidate.text = text_of(value);
      // The first value taken is kept whatever order says. A later value replaces it only when
      // strictly smaller (MIN) or larger (MAX), so among equal values the first one stays.
      if (extreme_.kind != Statistic::Kind::kNull)
        order = compare_texts(candidate.text, extreme_.text);
    } else if (attribute_.type == kTypeInteger) {
      candidate.kind = Statistic::Kind::kInteger;
      candidate.integer = value.words[0];
      if (extreme_.kind != Statistic::Kind::kNull)
        order = candidate.integer < extreme_.integer ? -1 : (candidate.integer > extreme_.integer);
    } else {
      candidate.kind = Statistic::Kind::kReal;
      candidate.real = number_of(attribute_.type, value.words);
      if (extreme_.kind != Statistic::Kind::kNull)
        order = candidate.real < extreme_.real ? -1 : (candidate.real > extreme_.real);
    }
    const bool better = function_ == Function::kMin ? order < 0 : order > 0;
    if (extreme_.kind == Statistic::Kind::kNull || better) extreme_ = std::move(candidate);
  }

  Function function_;
  // This is a reference, so the SchemaAttribute must outlive the Gatherer, as CMPUTE's schema
  // does.
  const SchemaAttribute& attribute_;
  std::int64_t rows_ = 0;
  std::int64_t values_ = 0;
  std::int64_t integer_sum_ = 0;  // wide, so that no sum of INT values overflows
  double real_sum_ = 0.0;
  Statistic extreme_;
};

bool gather(Context& ctx, Gatherer& gatherer) {
  for (;;) {
    Word index = 0;
    Word length = 0;
    // Each call gives the next qualifying row as an index and a length. kNoMoreRows ends the loop
    // with true; any other nonzero status ends it with false.
    ZLLOOK(ctx, index, 1, length);
    if (ctx.storage.status != 0) return ctx.storage.status == kNoMoreRows;
    gatherer.take(row_words(ctx.storage, index, length));
  }
}

// An integer right-aligned in its columns, widened to show every digit.
std::string integer_text(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  // The width is a minimum: 42 gets eight blanks in front, and an 11-digit value takes 11 columns.
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  return digits;
}

void write_statistic(Context& ctx, const Statistic& statistic) {
  std::string shown;
  if (statistic.kind == Statistic::Kind::kInteger)
    shown = integer_text(statistic.integer, kNumberWidth);
  if (statistic.kind == Statistic::Kind::kText) shown = statistic.text;
  if (statistic.kind == Statistic::Kind::kNull) shown = "-0-";
  // A 30-character text gives max(28, 6 + 30) = 36 characters; a number gives max(28, 6 + 10) =
  // 28.
  const int chars = std::max<int>(
      kResultLineChars,
      kResultPosition - 1 + std::max<int>(kNumberWidth, static_cast<int>(shown.size())));
  std::vector<Word> line(static_cast<std::size_t>(words_for_chars(chars)), kBlankWord);
  if (statistic.kind == Statistic::Kind::kReal) {
    // The real is narrowed to float and formatted in 10 columns. Every other kind, null as -0-, is
    // placed as text.
    RTOC(line, kResultPosition, kNumberWidth, static_cast<float>(statistic.real));
  } else {
    put_text(line, kResultPosition, shown);
  }
  SPOUT(ctx, line, chars);
}

void write_heading(Context& ctx, const SchemaAttribute& attribute) {
  std::array<Word, 2> function{kBlankWord, kBlankWord};
  // The function item, as typed, is copied into two blank words and cut to 6 characters for the
  // heading.
  LXSREC(ctx.lexer, kFunctionItem, 1, kFunctionChars, function, 1);
  write_report(ctx, "   " + unpack_text(function, kFunctionChars) + name8_text(attribute.name));
  write_report(ctx, "   " + std::string(24, '-'));
}

}  // namespace

void CMPUTE(Context& ctx) {
  const std::optional<Function> function = function_of(ctx);
  if (!function) {
    error_line(ctx, "UNRECOGNIZED FUNCTION TYPE");
    return;
  }
  RelationSchema schema;
  (void)read_current_relation_schema(ctx.storage, schema);
  const Name8 name = item_name8(ctx.lexer, kAttributeItem);
  const SchemaAttribute* attribute = schema.attribute(name);
  if (attribute == nullptr) {
    WARN(ctx, kMsgAttributeNotInRelation, name, ctx.storage.current_relation.name);
    return;
  }
  if (!attribute_suits(ctx, *function, *attribute)) return;
  Gatherer gatherer(*function, *attribute);
  // An interrupted or failed search writes neither the heading nor the result.
  if (!gather(ctx, gatherer)) return;
  write_heading(ctx, *attribute);
  write_statistic(ctx, gatherer.result());
}

}  // namespace zel
