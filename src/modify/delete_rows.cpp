#include "modify/delete_rows.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "access/condition_table.h"
#include "access/row_search.h"
#include "access/where_clause.h"
#include "context.h"
#include "ground/data_type.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "io/interrupts.h"
#include "lexer/item_access.h"
#include "modify/row_upkeep.h"
#include "services/messages.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

constexpr Word kStorageFaultThreshold = 1000;

void report_count(Context& ctx, Word deleted, const Name8& relation) {
  write_message(
      ctx, "  " + integer_field(deleted, 6) + " ROWS DELETED IN RELATION " + name8_text(relation));
}

// Stores what REMOVER did in the relation's entry; a storage fault of the
// search stays in StorageStatus, anything else is cleared.
void finish(Context& ctx, const RelationSchema& schema, const RowRemover& remover) {
  const Word search_status = ctx.storage.status;
  if (remover.removed() > 0) {
    (void)store_relation_rows(ctx, schema.name,
                              {remover.first_row(), schema.last_row, remover.removed(), false});
  }
  if (search_status > kStorageFaultThreshold) {
    ctx.storage.status = search_status;
  } else if (ctx.storage.status <= kStorageFaultThreshold) {
    ctx.storage.status = 0;
  }
  report_count(ctx, remover.removed(), schema.name);
}

// ---------------------------------------------------------------------------
// DELETE DUPLICATES: what two rows are compared on.

class RowComparison {
 public:
  // Whole rows.
  RowComparison() = default;
  // Only the attributes named.
  explicit RowComparison(std::vector<const SchemaAttribute*> attributes)
      : whole_rows_(false), attributes_(std::move(attributes)) {}

  // The words ROW is compared on, in one sequence: two rows are duplicates
  // when their sequences are equal.
  void compared_words(std::span<const Word> row, std::vector<Word>& out) const {
    out.clear();
    if (whole_rows_) {
      out.push_back(static_cast<Word>(row.size()));
      out.insert(out.end(), row.begin(), row.end());
      return;
    }
    for (const SchemaAttribute* attribute : attributes_) {
      const RowValue value = locate_row_value(row, attribute->column, attribute->length);
      // A value that does not lie in the row compares as a marker no value
      // can give.
      out.push_back(value.present ? static_cast<Word>(value.words.size()) : -1);
      if (attribute->variable_length()) out.push_back(value.hi);
      out.insert(out.end(), value.words.begin(), value.words.end());
    }
  }

 private:
  bool whole_rows_ = true;
  std::vector<const SchemaAttribute*> attributes_;
};

std::uint64_t hash_of(const std::vector<Word>& words) {
  std::uint64_t hash = 1469598103934665603ull;
  for (const Word word : words) {
    hash ^= static_cast<std::uint32_t>(word);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Reads the live row ID into OUT; false when it cannot be read.
bool read_row(StorageState& storage, Word id, std::vector<Word>& out) {
  Word link = id;
  Word index = 0;
  Word length = 0;
  GETDAT(storage, kModifySlot, link, index, length);
  if (storage.status != 0 || link < 0) return false;
  const std::span<const Word> words = row_words(storage, index, length);
  out.assign(words.begin(), words.end());
  return true;
}

struct ChainRow {
  Word id = 0;
  std::uint64_t hash = 0;
};

// The live rows of the relation in chain order, each with the hash of the
// words it is compared on.
bool walk_chain(Context& ctx, const RelationSchema& schema, const RowComparison& comparison,
                std::vector<ChainRow>& rows) {
  StorageState& storage = ctx.storage;
  std::vector<Word> compared;
  Word next = schema.first_row;
  while (next > 0 && names_stored_row(next, storage.data_file.fill_record)) {
    storage.scan.current_row_id = next;
    Word index = 0;
    Word length = 0;
    GETDAT(storage, kModifySlot, next, index, length);
    if (storage.status != 0) return false;
    if (next < 0) break;  // nothing live was left
    comparison.compared_words(row_words(storage, index, length), compared);
    rows.push_back({storage.scan.current_row_id, hash_of(compared)});
  }
  return true;
}

bool interrupted(Context& ctx) {
  if (end_requested()) return true;
  if (!take_cancel()) return false;
  write_message(ctx, kInterruptedMessage);
  return true;
}

// Whether a row after position AT in ROWS, among those LATER of the same
// hash, compares equal to OUTER (whose compared words are OUTER_WORDS).
bool has_later_duplicate(Context& ctx, const RowComparison& comparison,
                         const std::vector<ChainRow>& rows, const std::vector<std::uint32_t>& later,
                         std::size_t from, const std::vector<Word>& outer_words) {
  std::vector<Word> inner;
  std::vector<Word> inner_words;
  for (std::size_t k = from; k < later.size(); ++k) {
    if (!read_row(ctx.storage, rows[later[k]].id, inner)) return false;
    comparison.compared_words(inner, inner_words);
    if (inner_words == outer_words) return true;
  }
  return false;
}

}  // namespace

void DELETE(Context& ctx, const RelationSchema& schema, int relation_item) {
  RowRemover remover(schema);
  const int where_item = find_keyword(ctx.lexer, relation_item + 1, LXITEM(ctx.lexer), "WHERE");
  if (where_item == 0) {
    error_line(ctx, "A WHERE CLAUSE IS REQUIRED ON A DELETE COMMAND");
    return report_count(ctx, 0, schema.name);
  }
  Word item = where_item;
  WHERE(ctx, item);
  if (ctx.storage.status != 0 || ctx.storage.current_relation.row_count <= 0) {
    if (ctx.storage.status <= kStorageFaultThreshold) ctx.storage.status = 0;
    return report_count(ctx, 0, schema.name);
  }
  if (!journal_rows_ahead(ctx, schema.name)) return finish(ctx, schema, remover);
  std::array<Word, kMaxRowWords> row{};
  for (;;) {
    Word length = 0;
    ZLLOOK(ctx, row, kModifySlot, 0, length);
    if (ctx.storage.status != 0) break;
    const std::span<const Word> words =
        std::span<const Word>(row).first(std::min<std::size_t>(length, row.size()));
    if (!remover.remove(ctx.storage, ctx.storage.scan.current_row_id, words)) break;
  }
  finish(ctx, schema, remover);
}

void DELDUP(Context& ctx, const RelationSchema& schema) {
  const int n = LXITEM(ctx.lexer);
  RowComparison comparison;
  // Attribute names stand between DUPLICATES and the relation keyword.
  if (n - 2 >= 3 && !keyword_at(ctx.lexer, 3, "FROM", 4)) {
    std::vector<const SchemaAttribute*> attributes;
    for (int item = 3; item <= n - 2; ++item) {
      const Name8 name = item_name8(ctx.lexer, item);
      const SchemaAttribute* attribute = schema.attribute(name);
      if (attribute == nullptr) {
        WARN(ctx, kMsgAttributeNotInRelation, name, schema.name);
        return;
      }
      attributes.push_back(attribute);
    }
    comparison = RowComparison(std::move(attributes));
  }
  RowRemover remover(schema);
  if (schema.row_count < 2) return finish(ctx, schema, remover);

  std::vector<ChainRow> rows;
  if (!walk_chain(ctx, schema, comparison, rows)) return finish(ctx, schema, remover);
  // Rows of one hash, in chain order; a row is deleted when a later row of
  // its hash compares equal to it.
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> by_hash;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    by_hash[rows[k].hash].push_back(static_cast<std::uint32_t>(k));
  }
  std::unordered_map<std::uint64_t, std::size_t> seen;  // rows of each hash passed so far
  std::vector<Word> outer;
  std::vector<Word> outer_words;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (interrupted(ctx)) break;
    const std::vector<std::uint32_t>& same_hash = by_hash[rows[k].hash];
    const std::size_t later_from = ++seen[rows[k].hash];
    if (later_from >= same_hash.size()) continue;
    if (!read_row(ctx.storage, rows[k].id, outer)) break;
    comparison.compared_words(outer, outer_words);
    if (!has_later_duplicate(ctx, comparison, rows, same_hash, later_from, outer_words)) {
      if (ctx.storage.status != 0) break;
      continue;
    }
    if (!remover.remove(ctx.storage, rows[k].id, outer)) break;
  }
  finish(ctx, schema, remover);
}

}  // namespace zel
