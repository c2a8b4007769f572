/*
 * Holds what JOIN, PROJECT, INTERSECT and SUBTRACT share: a ResultLayout lists the result
 * attributes with their source and result columns, build_result_row turns one or two source rows
 * into a result row by that layout, and ResultRelation creates the new relation, appends rows to
 * it and finally writes its row count and chain. The check helpers report their own messages, so a
 * command calls them in turn and only then creates the result. Status words are saved and restored
 * around storage calls, so an earlier StorageStatus survives a call that succeeded.
 */
#include "relops/result_relation.h"

#include <algorithm>
#include <string>

#include "context.h"
#include "ground/date_text.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "lexer/item_access.h"
#include "services/messages.h"
#include "storage/attribute_table.h"
#include "storage/database_files.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

// StorageStatus values above this count as storage faults (see storage_fault).
constexpr Word kStorageFaultThreshold = 1000;
constexpr Word kReadAccess = 1;
constexpr Word kLongestName = 8;

// The stand-in for a value a damaged source row does not hold.
constexpr std::array<Word, 1> kNullWord = {kNullValue};

// Result columns are 1-based, so a value of 3 words at result column 5 fills words 4 to 6 of ROW;
// a value the source row lacks becomes blanks with the null marker in its first word.
void copy_fixed_value(const ResultAttribute& attribute, std::span<const Word> source,
                      std::span<Word> row) {
  const Word words = packed_lo(attribute.length);
  const std::span<Word> target =
      row.subspan(static_cast<std::size_t>(attribute.result_column - 1), words);
  const RowValue value = locate_row_value(source, attribute.source_column, attribute.length);
  if (value.present) {
    std::copy(value.words.begin(), value.words.end(), target.begin());
  } else {
    std::fill(target.begin(), target.end(), kBlankWord);
    target[0] = kNullValue;
  }
}

}  // namespace

// Each attribute takes the next free column, which then moves on by the attribute's words: a
// 2-word attribute added first gets column 1 and the next one gets column 3.
void ResultLayout::add(const SchemaAttribute& attribute, Source source) {
  ResultAttribute descriptor;
  descriptor.name = attribute.name;
  descriptor.source = source;
  descriptor.source_column = attribute.column;
  descriptor.result_column = next_column_;
  descriptor.length = attribute.length;
  descriptor.type = attribute.type;
  attributes_.push_back(descriptor);
  next_column_ += words_in_row(attribute.length);
}

bool ResultLayout::contains(const Name8& name) const {
  return std::any_of(attributes_.begin(), attributes_.end(),
                     [&](const ResultAttribute& attribute) { return attribute.name == name; });
}

// For PROJECT, SECOND is empty and every attribute comes from FIRST.
bool build_result_row(const ResultLayout& layout, std::span<const Word> first,
                      std::span<const Word> second, ResultRow& row) {
  const Word fixed_words = layout.row_length();
  // Refused before anything is written, so ROW keeps no partial result.
  if (fixed_words > kMaxRowWords) return false;
  const std::span<Word> words(row.words);
  VariablePartWriter variable_part(words, fixed_words);
  for (const ResultAttribute& attribute : layout.attributes()) {
    const std::span<const Word> source = attribute.source == Source::kFirst ? first : second;
    if (packed_lo(attribute.length) != 0) {
      copy_fixed_value(attribute, source, words);
      continue;
    }
    // A missing variable value is stored as one null word, with a HI of kCharsPerWord - 1 for text
    // types and 1 otherwise.
    const RowValue value = locate_variable_value(source, attribute.source_column);
    const bool appended =
        value.present
            ? variable_part.append_value(attribute.result_column, value.words, value.hi)
            : variable_part.append_value(attribute.result_column, kNullWord,
                                         is_text_type(attribute.type) ? kCharsPerWord - 1 : 1);
    if (!appended) return false;
  }
  // The full length, fixed part plus every variable value appended behind it.
  row.length = variable_part.row_length();
  return true;
}

bool database_lock_granted(Context& ctx) {
  ZLDBLK(ctx.storage, ctx.platform, ctx.storage.db.name);
  if (ctx.storage.status == 0) return true;
  WARN(ctx, ctx.storage.status, ctx.storage.db.name);
  return false;
}

bool open_source_relation(Context& ctx, int item, RelationSchema& schema) {
  const Name8 name = item_name8(ctx.lexer, item);
  // A storage fault gets no not-a-relation warning; it is left for the record reader.
  if (read_relation_schema(ctx.storage, name, schema) != CatalogRead::kFound) {
    if (!storage_fault(ctx)) WARN(ctx, kMsgNotARelation, name);
    return false;
  }
  // A nonzero answer from LOCPRM means the user may not read the relation.
  if (LOCPRM(ctx.storage, name, kReadAccess) != 0) {
    WARN(ctx, kMsgUnauthorizedAccess, name);
    return false;
  }
  return true;
}

bool result_name_usable(Context& ctx, int item) {
  if (LXLENC(ctx.lexer, item) > kLongestName) {
    WARN(ctx, kMsgNameTooLong, make_name8("RELATION"), Name8{});
    return false;
  }
  // LOCREL gives 0 when the relation exists, so here 0 means the name is taken.
  if (LOCREL(ctx.storage, item_name8(ctx.lexer, item)) == 0) {
    write_message(ctx, " -ERROR- RESULTANT RELATION DOES NOT HAVE A UNIQUE NAME");
    return false;
  }
  return true;
}

bool result_row_length_fits(Context& ctx, const ResultLayout& layout) {
  if (layout.row_length() <= kMaxRowWords) return true;
  error_line(ctx, "RELATION ROW LENGTH EXCEEDS" + integer_field(kMaxRowWords, 5));
  return false;
}

Name8 chosen_password(const Context& ctx, const Name8& first, const Name8& second) {
  const Name8& none = ctx.storage.system_constants.no_password;
  // SECOND's password is chosen only when FIRST has none and SECOND has one; in every other case
  // FIRST's is kept.
  return first == none && second != none ? second : first;
}

bool is_null_value(std::span<const Word> value) {
  // An empty value never counts as null.
  return !value.empty() && value[0] == kNullValue;
}

bool storage_fault(const Context& ctx) {
  return ctx.storage.status > kStorageFaultThreshold;
}

void restart_search(Context& ctx, Word first_row, Word search_key) {
  ScanState& scan = ctx.storage.scan;
  scan.rows_examined = 0;
  scan.rows_returned = 0;
  scan.current_row_id = first_row;
  scan.next_row_id = first_row;
  scan.occurrence_position = 0;
  scan.search_mode = search_key != 0 ? kSearchKeyRequested : kSearchSequential;
}

bool RelationWalk::next(Context& ctx, std::vector<Word>& row) {
  StorageState& storage = ctx.storage;
  // A RowId of 0 or less, or one that names no stored row, ends the walk.
  if (next_row_ <= 0 || !names_stored_row(next_row_, storage.data_file.fill_record)) return false;
  Word id = next_row_;
  Word index = 0;
  Word length = 0;
  const Word before = storage.status;
  storage.status = 0;
  GETDAT(storage, kWalkSlot, id, index, length);
  if (storage.status != 0) return false;
  storage.status = before;
  // A negative RowId also ends the walk.
  if (id < 0) return false;
  // The walk goes on from the RowId that GETDAT leaves in ID.
  next_row_ = id;
  const std::span<const Word> words = row_words(storage, index, length);
  // The row is copied out because the buffer index is not valid after the next fetch.
  row.assign(words.begin(), words.end());
  return true;
}

bool ResultRelation::create(Context& ctx, const Name8& name, const ResultLayout& layout,
                            const Name8& read_password, const Name8& modify_password) {
  StorageState& storage = ctx.storage;
  name_ = name;
  const Word before = storage.status;
  // Cleared so that a fault in ATTNEW, RELADD or any ATTADD shows in the single check after the
  // loop.
  storage.status = 0;
  const auto attribute_count = static_cast<Word>(layout.attributes().size());
  ATTNEW(storage, name, attribute_count);
  CurrentRelation& entry = storage.current_relation;
  entry = CurrentRelation{};
  entry.name = name;
  ZLDATE(ctx.platform.now(), entry.date);
  entry.read_password = read_password;
  entry.modify_password = modify_password;
  entry.row_length = layout.row_length();
  entry.attribute_count = attribute_count;
  RELADD(storage);
  for (const ResultAttribute& descriptor : layout.attributes()) {
    CurrentAttribute& attribute = storage.current_attribute;
    attribute = CurrentAttribute{};
    attribute.name = descriptor.name;
    attribute.relation = name;
    attribute.column = descriptor.result_column;
    attribute.length = descriptor.length;
    // ITOH splits the length word into the HI and LO the attribute entry keeps.
    ITOH(attribute.hi, attribute.lo, descriptor.length);
    attribute.type = descriptor.type;
    attribute.key = 0;
    ATTADD(storage);
  }
  if (storage.status != 0) return false;
  storage.status = before;
  return true;
}

bool ResultRelation::append(Context& ctx, std::span<const Word> row) {
  // Starting from the last stored RowId continues the result's row chain.
  Word id = last_row_;
  ADDDAT(ctx.storage, kResultSlot, id, row, static_cast<Word>(row.size()));
  // ADDDAT leaves the RowId as it was when it stored nothing.
  if (id == last_row_) return false;
  last_row_ = id;
  // The first successful append fixes the chain's head; later appends leave it alone.
  if (first_row_ == 0) first_row_ = id;
  ++count_;
  return true;
}

bool ResultRelation::finish(Context& ctx) {
  StorageState& storage = ctx.storage;
  const bool fault_before = storage_fault(ctx);
  // Stays 1 when LOCREL cannot find the relation, so nothing is written back and the result is
  // false.
  Word status = 1;
  if (LOCREL(storage, name_) == 0) RELGET(storage, status);
  if (status == 0) {
    storage.current_relation.row_count = count_;
    storage.current_relation.first_row = first_row_;
    storage.current_relation.last_row = last_row_;
    RELPUT(storage);
  }
  // After a fault the record reader ends the session; the close decides
  // what becomes of the rows.
  if (fault_before || storage_fault(ctx)) return false;
  commit_database(storage, ctx.platform);
  return status == 0 && !storage_fault(ctx);
}

void warn_skipped_row(Context& ctx, Word row_number, std::string_view why, int& skipped) {
  // Every skip is counted, but only the first kMaxSkipWarnings are written.
  ++skipped;
  if (skipped > kMaxSkipWarnings) return;
  write_message(
      ctx, " -WARNING- ROW " + count_field(row_number, 6) + " IGNORED BECAUSE " + std::string(why));
}

void report_success(Context& ctx, std::string_view operation, Word count, int width) {
  write_message(ctx, " SUCCESSFUL " + std::string(operation) + " OPERATION " +
                         count_field(count, width) + " ROWS GENERATED");
}

std::string count_field(Word value, int width) {
  std::string digits = std::to_string(value);
  // With width 6, the value 42 becomes four spaces then "42", and 1234567 keeps all 7 digits.
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  return digits;
}

}  // namespace zel
