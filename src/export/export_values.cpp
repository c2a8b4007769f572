/*
 * Converts one stored attribute value into an ExportValue. locate_row_value finds the value's
 * words, TYPER splits its type into a shape and an element type, and the helpers render text, JSON
 * arrays or numbers. Reals go through real_text, so every number leaves as the shortest decimal of
 * its single.
 */
#include "export/export_values.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <vector>

#include "ground/data_type.h"
#include "ground/row_value.h"
#include "storage/database_files.h"

namespace zel {

namespace {

// The element texts of a number value, in stored order; a word pair for
// DOUBLE elements. Non-finite reals read as "null".
std::vector<std::string> element_texts(Word element, std::span<const Word> words) {
  std::vector<std::string> texts;
  // Only the first word of each DOUBLE pair is read as a single, and a trailing word too few for a
  // whole element is dropped.
  const std::size_t step = element == kTypeDouble ? 2 : 1;
  for (std::size_t k = 0; k + step <= words.size(); k += step) {
    if (element == kTypeInteger) {
      texts.push_back(std::to_string(words[k]));
    } else {
      const std::string text = real_text(std::bit_cast<float>(words[k]));
      texts.push_back(text.empty() ? "null" : text);
    }
  }
  return texts;
}

std::string json_array(const std::vector<std::string>& items) {
  std::string json = "[";
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) json += ',';
    json += items[k];
  }
  return json + "]";
}

// A matrix stored column after column, as an array of its ROWS rows.
std::string json_matrix(const std::vector<std::string>& elements, Word rows) {
  // Without a positive row count that divides the element count, the elements are written as a
  // flat array.
  if (rows <= 0 || elements.size() % static_cast<std::size_t>(rows) != 0) {
    return json_array(elements);
  }
  const std::size_t row_count = static_cast<std::size_t>(rows);
  const std::size_t columns = elements.size() / row_count;
  std::vector<std::string> row_texts;
  for (std::size_t i = 0; i < row_count; ++i) {
    std::vector<std::string> row;
    // Element (i, j) sits at j*rows+i: with 2 rows, [11,21,12,22,13,23] gives
    // [[11,12,13],[21,22,23]].
    for (std::size_t j = 0; j < columns; ++j) row.push_back(elements[j * row_count + i]);
    row_texts.push_back(json_array(row));
  }
  return json_array(row_texts);
}

std::string text_value(std::span<const Word> words, Word chars, bool fixed) {
  const Word available = static_cast<Word>(words.size()) * kCharsPerWord;
  // The character count is clamped to what the words can hold, and a negative count is clamped to
  // 0.
  std::string text = unpack_text(words, std::max<Word>(0, std::min(chars, available)));
  if (fixed) {
    const auto end = text.find_last_not_of(' ');
    // A fixed text that is all blanks becomes empty.
    text.erase(end == std::string::npos ? 0 : end + 1);
  }
  return text;
}

}  // namespace

std::string real_text(float value) {
  if (!std::isfinite(value)) return {};
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

const char* sqlite_column_type(Word type) {
  if (type == kTypeInteger) return "INTEGER";
  if (type == kTypeRealValue || type == kTypeDouble) return "REAL";
  return "TEXT";
}

ExportValue export_value(const SchemaAttribute& attribute, std::span<const Word> row) {
  ExportValue value;
  const RowValue found = locate_row_value(row, attribute.column, attribute.length);
  // A value absent from the row, with no words, or with the null marker first stays kNull.
  if (!found.present || found.words.empty() || found.words[0] == kNullValue) return value;
  Word shape = kBlankWord;
  Word element = kBlankWord;
  TYPER(attribute.type, shape, element);
  if (element == kTypeTextValue) {
    value.kind = ExportValue::Kind::kText;
    value.text = text_value(found.words, found.hi, !attribute.variable_length());
    return value;
  }
  // An attribute without an element type is exported as null.
  if (element == kElementNone) return value;
  if (shape == kShapeVector || shape == kShapeMatrix) {
    const std::vector<std::string> elements = element_texts(element, found.words);
    value.kind = ExportValue::Kind::kJson;
    // For a matrix, found.hi is taken as its row count, as it is taken as the character count for
    // a text above.
    value.text = shape == kShapeMatrix ? json_matrix(elements, found.hi) : json_array(elements);
    return value;
  }
  if (element == kTypeInteger) {
    value.kind = ExportValue::Kind::kInteger;
    value.integer = found.words[0];
    value.text = std::to_string(value.integer);
    return value;
  }
  const std::string text = real_text(std::bit_cast<float>(found.words[0]));
  // A non-finite single is exported as null.
  if (text.empty()) return value;
  value.kind = ExportValue::Kind::kReal;
  value.text = text;
  // The decimal the user wrote, not the binary single: 0.1 stays 0.1.
  std::from_chars(text.data(), text.data() + text.size(), value.real);
  return value;
}

}  // namespace zel
