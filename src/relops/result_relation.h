// What the four commands that build a new relation from existing ones (JOIN,
// PROJECT, INTERSECT, SUBTRACT) share: the checks of the relations a
// command names, the list of result attributes (each with its place in its
// source row and in the result row), the making of one result row, and the
// result relation itself, created after every check passed and then filled
// row by row.
//
// Record slots: the row search (ZLLOOK) reads through slot 1, a walk of a
// relation in stored order through slot 2, and result rows are appended
// through slot 3, so that one relation can be read while another grows.
// Rows read are copied or used before the next fetch; nothing keeps an
// index into the BlockBuffer across a call that may bring in a record.
//
// Faults: a check that fails writes its message and the command ends with
// nothing created. Once the result exists, a storage fault (StorageStatus
// above 1000) or an interrupt ends the filling early; the result's entry
// then holds the rows stored so far, no success line is written, and the
// fault is left for the record reader.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "access/relation_schema.h"
#include "ground/data_type.h"
#include "ground/packed_text.h"

namespace zel {

struct Context;

inline constexpr int kSearchSlot = 1;
inline constexpr int kWalkSlot = 2;
inline constexpr int kResultSlot = 3;
// Rows skipped beyond this many are skipped without a warning line.
inline constexpr int kMaxSkipWarnings = 100;

// Which of the command's two relations a result attribute comes from.
enum class Source { kFirst, kSecond };

// The descriptor of one result attribute.
struct ResultAttribute {
  Name8 name{};
  Source source = Source::kFirst;
  Word source_column = 0;  // its column in the source row
  Word result_column = 0;  // its column in the result row
  Word length = 0;         // length word; LO 0 = variable length
  Word type = kBlankWord;
};

// The result attributes in order; result columns are given from 1 upwards,
// each attribute taking the words of its length word (1 when variable).
class ResultLayout {
 public:
  void add(const SchemaAttribute& attribute, Source source);
  const std::vector<ResultAttribute>& attributes() const { return attributes_; }
  bool contains(const Name8& name) const;
  // Words of the fixed part of a result row.
  Word row_length() const { return next_column_ - 1; }

 private:
  std::vector<ResultAttribute> attributes_;
  Word next_column_ = 1;
};

// One result row being built.
struct ResultRow {
  std::array<Word, kMaxRowWords> words{};
  Word length = 0;
  std::span<const Word> data() const { return std::span<const Word>(words).first(length); }
};

// Builds ROW from the rows its attributes come from: fixed-length values
// are copied into their columns, variable-length values (with their two
// header words) go behind the fixed part in the order of the attributes,
// their columns pointing at them. A value missing from a damaged source row
// becomes null. False when the row would be longer than 1021 words.
[[nodiscard]] bool build_result_row(const ResultLayout& layout, std::span<const Word> first,
                                    std::span<const Word> second, ResultRow& row);

// ZLDBLK on the open database; false (reported with WARN) when refused.
bool database_lock_granted(Context& ctx);
// The relation named by ITEM, readable by the user: false after WARN 1 (no
// such relation) or WARN 9 (not readable).
bool open_source_relation(Context& ctx, int item, RelationSchema& schema);
// ITEM names a new relation: at most 8 characters (else WARN 7 with
// RELATION) and not the name of an existing one (else the message that the
// name is not unique).
bool result_name_usable(Context& ctx, int item);
// The fixed part of the result row within 1021 words, else the message.
bool result_row_length_fits(Context& ctx, const ResultLayout& layout);
// The password a result relation takes: FIRST's, or SECOND's when FIRST
// has none ("NONE") and SECOND has one.
Name8 chosen_password(const Context& ctx, const Name8& first, const Name8& second);
// Whether the first word of VALUE is the null marker.
bool is_null_value(std::span<const Word> value);
// StorageStatus tells of a storage fault.
bool storage_fault(const Context& ctx);

// Winds the row search back to the first row of a relation whose first
// RowId is FIRST_ROW, as LOCREL leaves it, without searching the catalogue
// again; a key search is requested when SEARCH_KEY is set.
void restart_search(Context& ctx, Word first_row, Word search_key);

// The rows of a relation in stored order, each copied out of the record
// slot (GETDAT through slot 2).
class RelationWalk {
 public:
  explicit RelationWalk(Word first_row) : next_row_(first_row) {}
  // The next live row into ROW; false at the end or on a storage fault.
  bool next(Context& ctx, std::vector<Word>& row);

 private:
  Word next_row_;
};

// The relation a command creates and fills.
class ResultRelation {
 public:
  // Creates relation NAME with today's date, no rows and the attributes of
  // LAYOUT (no keys). False on a storage fault.
  bool create(Context& ctx, const Name8& name, const ResultLayout& layout,
              const Name8& read_password, const Name8& modify_password);
  // Appends ROW; false when it could not be stored (storage fault).
  bool append(Context& ctx, std::span<const Word> row);
  // Stores the row count and chain in the relation's entry and commits the
  // database; true when all went well.
  bool finish(Context& ctx);
  Word count() const { return count_; }

 private:
  Name8 name_{};
  Word count_ = 0;
  Word first_row_ = 0;
  Word last_row_ = 0;
};

// The warning for row ROW_NUMBER of the walked relation, skipped for WHY;
// only the first kMaxSkipWarnings skips are told.
void warn_skipped_row(Context& ctx, Word row_number, std::string_view why, int& skipped);
// " SUCCESSFUL " OPERATION " OPERATION " count " ROWS GENERATED", the count
// right-aligned in WIDTH columns (more when it needs more).
void report_success(Context& ctx, std::string_view operation, Word count, int width);
// VALUE right-aligned in WIDTH columns, widened to show every digit.
std::string count_field(Word value, int width);

}  // namespace zel
