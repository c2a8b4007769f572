#include "schema/load.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "access/integrity_rules.h"
#include "access/relation_schema.h"
#include "access/value_parser.h"
#include "context.h"
#include "ground/date_text.h"
#include "ground/row_value.h"
#include "lexer/item_access.h"
#include "lexer/set_options.h"
#include "schema/element_list.h"
#include "services/messages.h"
#include "services/record_reader.h"
#include "storage/attribute_table.h"
#include "storage/block_buffer.h"
#include "storage/database_files.h"
#include "storage/key_index.h"
#include "storage/record_io.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

constexpr Word kLoadHelpContext = make_word("LOA");
constexpr int kRowBufferBlock = 10;
constexpr int kRowSlot = 1;
constexpr Word kModifyAccess = 2;

// The row buffer as it lies in block 10 now; empty when the block is gone.
std::span<Word> row_buffer(Context& ctx) {
  const Word start = BLKLOC(ctx.storage, kRowBufferBlock);
  if (start == 0 || start - 1 + kMaxRowWords > kBlockBufferWords) return {};
  return std::span<Word>(ctx.storage.block_buffer.words).subspan(start - 1, kMaxRowWords);
}

enum class RowOutcome { kStored, kDropped, kNoAttributes };

// The schema of the relation being loaded. It is read once for each LOAD
// record rather than for every row: finding the attributes walks the
// AttributeTable from its first page, which for a relation defined late
// reads page after page.
struct RowLayout {
  bool gathered = false;
  RelationSchema schema;
};

void gather_layout(Context& ctx, RowLayout& layout) {
  layout.gathered = true;
  // A fault of the catalogue stays in StorageStatus for the record reader;
  // the rows are loaded with the attributes read before it, the row that
  // needs more is dropped.
  (void)read_current_relation_schema(ctx.storage, layout.schema);
}

// A row whose layout cannot lie in the row buffer: only a relation entry
// whose row length is not one leads here.
RowOutcome row_buffer_exceeded(Context& ctx) {
  error_line(ctx, "RELATION ROW LENGTH EXCEEDS" + integer_field(kMaxRowWords, 5));
  return RowOutcome::kDropped;
}

int keyed_attributes(const RowLayout& layout) {
  return static_cast<int>(
      std::count_if(layout.schema.attributes.begin(), layout.schema.attributes.end(),
                    [](const SchemaAttribute& attribute) { return attribute.key != 0; }));
}

// Enters the row NEW_ROW (its data words ROW) into the index of every key
// attribute: the first word of the value is its key; a null value is
// stored in the row but not indexed. A root moved by a split is stored in
// the attribute's entry and in the layout, which the next row uses.
void enter_keys(Context& ctx, RowLayout& layout, std::span<const Word> row, Word new_row) {
  for (SchemaAttribute& attribute : layout.schema.attributes) {
    if (attribute.key == 0) continue;
    const RowValue value = locate_row_value(row, attribute.column, attribute.length);
    if (!value.present || value.words.empty() || value.words[0] == kNullValue) continue;
    ctx.storage.key_cursor = attribute.key;
    BTADD(ctx.storage, value.words[0], new_row, attribute.type);
    if (ctx.storage.key_cursor == attribute.key) continue;
    attribute.key = ctx.storage.key_cursor;
    Word status = 1;
    if (LOCATT(ctx.storage, attribute.name, layout.schema.name) == 0) ATTGET(ctx.storage, status);
    if (status != 0) continue;
    ctx.storage.current_attribute.key = attribute.key;
    ATTPUT(ctx.storage, status);
  }
}

// Tests the row against the rules of the relation when they apply; a row
// that breaks one is reported, with the rule it breaks.
bool row_keeps_the_rules(Context& ctx, std::span<const Word> row) {
  const Word result = rule_broken_by(ctx, row);
  if (result > 0) {
    error_line(ctx, "THE DATA FAILS TO SATISFY THE FOLLOWING RULE");
    write_empty_message_line(ctx);
    print_rule_on_message_unit(ctx, result);
    return false;
  }
  if (result < 0) {
    error_line(ctx, "UNABLE TO PROCESS RULE " + integer_field(-result, 4));
    return false;
  }
  return true;
}

// Parses the current record into ROW and appends it to the relation.
// WORDS_TOUCHED grows to cover every word of ROW written, so that the next
// row needs to clear only those.
RowOutcome load_row(Context& ctx, RowLayout& layout, std::span<Word> row, Word& words_touched) {
  CurrentRelation& relation = ctx.storage.current_relation;
  const std::vector<SchemaAttribute>& attributes = layout.schema.attributes;
  if (attributes.empty()) return RowOutcome::kNoAttributes;
  const Word item_count = LXITEM(ctx.lexer);
  Word next_item = 1;
  VariablePartWriter variable_part(row, relation.row_length);
  words_touched = std::max(words_touched, std::min(relation.row_length, kMaxRowWords));
  for (Word attribute_number = 1; attribute_number <= relation.attribute_count;
       ++attribute_number) {
    if (attribute_number > static_cast<Word>(attributes.size())) {
      error_line(ctx, "ATTRIBUTE TABLE TOO SHORT");
      return RowOutcome::kDropped;
    }
    const SchemaAttribute& attribute = attributes[attribute_number - 1];
    const Word column = attribute.column;
    if (column < 1 || column > kMaxRowWords) {
      // A column outside the row cannot hold a value.
      error_line(ctx, "RELATION ROW LENGTH EXCEEDS" + integer_field(kMaxRowWords, 5));
      return RowOutcome::kDropped;
    }
    Word error = kValueOk;
    Word hi = attribute.hi;
    if (attribute.lo != 0) {
      Word words = attribute.lo;
      PARVAL(ctx, next_item, row.subspan(column - 1), attribute.type, words, hi, 0, error);
      if (error != kValueOk) return RowOutcome::kDropped;
      words_touched = std::max(words_touched, std::min(column - 1 + words, kMaxRowWords));
    } else {
      // The value goes to the variable part behind a two-word header (its
      // words and HI); the fixed part keeps its position.
      Word words = 0;
      PARVAL(ctx, next_item, variable_part.next_data(), attribute.type, words, hi,
             variable_part.words_used_before_data(), error);
      if (error != kValueOk) return RowOutcome::kDropped;
      if (!variable_part.finish_value(column, words, hi)) return row_buffer_exceeded(ctx);
      words_touched = std::max(words_touched, variable_part.row_length());
    }
  }
  const Word row_length = variable_part.row_length();
  if (row_length < 0 || row_length > kMaxRowWords) return row_buffer_exceeded(ctx);
  if (next_item <= item_count) {
    error_line(ctx, "TOO MANY ITEMS ON RECORD");
    return RowOutcome::kDropped;
  }
  // A row is stored only when every key of it can be entered: a row missing
  // from a key would be missed by every search through that key.
  if (!key_file_has_room(ctx.storage, keyed_attributes(layout))) {
    ctx.storage.status = kStatusKeyIo + kIosBadRequest;
    return RowOutcome::kDropped;
  }
  // The row goes out of a copy: the row routines (and the searches of the
  // rules) may move blocks of the BlockBuffer while they bring a record into
  // a slot.
  std::array<Word, kMaxRowWords> stored;  // only its first ROW_LENGTH words are used
  std::copy_n(row.begin(), row_length, stored.begin());
  if (!row_keeps_the_rules(ctx, std::span<const Word>(stored.data(), row_length))) {
    return RowOutcome::kDropped;
  }
  // ADDDAT leaves the RowId unchanged when it stores nothing (a full file, an
  // I/O failure): the relation entry then stays as it was, so its row count
  // and chain never name a row that is not there.
  Word new_row = relation.last_row;
  ADDDAT(ctx.storage, kRowSlot, new_row, std::span<const Word>(stored.data(), row_length),
         row_length);
  if (new_row == relation.last_row) return RowOutcome::kDropped;
  relation.last_row = new_row;
  relation.row_count += 1;
  if (relation.first_row == 0) relation.first_row = relation.last_row;
  RELPUT(ctx.storage);
  enter_keys(ctx, layout, std::span<const Word>(stored.data(), row_length), new_row);
  return RowOutcome::kStored;
}

bool is_one_item_keyword(const Context& ctx, std::string_view keyword, int full_length) {
  return LXITEM(ctx.lexer) <= 1 && keyword_at(ctx.lexer, 1, keyword, full_length);
}

bool row_buffer_defined(const Context& ctx) {
  return ctx.storage.block_directory.start[kRowBufferBlock - 1] != 0;
}

// HELP asked for among the data records shows its text from the help
// database and then reopens the user's database: the relation cursor is
// reset and the BlockBuffer emptied. The relation entry (written back with
// every row) is fetched again and the row buffer defined again, so that the
// rows that follow are counted and chained like the rows before.
bool relation_and_buffer_in_place(Context& ctx, const Name8& relation_name, RowLayout& layout) {
  if (ctx.storage.relation_table.cursor == 0) {
    Word status = 1;
    if (LOCREL(ctx.storage, relation_name) == 0) RELGET(ctx.storage, status);
    if (status != 0) return false;
    layout.gathered = false;
  }
  if (!row_buffer_defined(ctx)) {
    ctx.storage.status = 0;
    BLKDEF(ctx.storage, kRowBufferBlock, 1, kMaxRowWords);
    if (ctx.storage.status != 0) return false;
  }
  return true;
}

}  // namespace

void LOADIT(Context& ctx) {
  const Name8 relation_name = ctx.storage.current_relation.name;
  Word words_touched = kMaxRowWords;  // the buffer's content is unknown at first
  RowLayout layout;
  for (;;) {
    LODREC(ctx);
    ctx.storage.db.help_context = kLoadHelpContext;
    if (!relation_and_buffer_in_place(ctx, relation_name, layout)) return;
    const Word item_count = LXITEM(ctx.lexer);
    if (item_count <= 2 && keyword_at(ctx.lexer, 1, "LOAD", 4)) return;
    if (is_one_item_keyword(ctx, "CHECK", 5)) {
      ctx.storage.db.rule_checking = 1;
      continue;
    }
    if (is_one_item_keyword(ctx, "NOCHECK", 7)) {
      ctx.storage.db.rule_checking = 0;
      continue;
    }
    if (is_one_item_keyword(ctx, "END", 3)) return;

    const std::span<Word> row = row_buffer(ctx);
    if (row.empty()) return;
    std::fill_n(row.begin(), std::min(words_touched, kMaxRowWords), 0);
    words_touched = 0;
    if (!layout.gathered) gather_layout(ctx, layout);
    if (load_row(ctx, layout, row, words_touched) == RowOutcome::kNoAttributes) return;
  }
}

void DBLOAD(Context& ctx) {
  ZLDBLK(ctx.storage, ctx.platform, ctx.storage.db.name);
  const bool locked = ctx.storage.status == 0;
  if (!locked) WARN(ctx, ctx.storage.status, ctx.storage.db.name);
  if (locked) {
    LXSET(ctx.lexer, kOptionPrompt, kLoadPrompt);
    write_empty_message_line(ctx);
    write_message(ctx, " BEGIN -ZEL- DATA LOADING");
  }
  while (locked) {
    if (keyword_at(ctx.lexer, 1, "END", 3)) break;
    if (!keyword_at(ctx.lexer, 1, "LOAD", 4)) {
      error_line(ctx, "UNRECOGNIZED LOAD COMMAND - RETYPE IT");
      LODREC(ctx);
      continue;
    }
    if (LXITEM(ctx.lexer) != 2) {
      error_line(ctx, "MISSING RELATION NAME ON LOAD COMMAND");
      LODREC(ctx);
      continue;
    }
    const Name8 name = item_name8(ctx.lexer, 2);
    if (!gather_rules(ctx, name)) break;
    Word status = 1;
    if (LOCREL(ctx.storage, name) == 0) RELGET(ctx.storage, status);
    if (status != 0) {
      WARN(ctx, kMsgNotARelation, name);
      LODREC(ctx);
      continue;
    }
    if (LOCPRM(ctx.storage, name, kModifyAccess) != 0) {
      WARN(ctx, kMsgUnauthorizedAccess, name);
      break;
    }
    ctx.storage.status = 0;
    BLKDEF(ctx.storage, kRowBufferBlock, 1, kMaxRowWords);
    // Without a row buffer nothing can be loaded; the storage fault left in
    // StorageStatus ends the run at the next record read.
    if (ctx.storage.status != 0) break;
    LOADIT(ctx);
    std::array<Word, 2> today{};
    ZLDATE(ctx.platform.now(), today);
    ctx.storage.current_relation.date = today;
    RELPUT(ctx.storage);
    BLKCLR(ctx.storage, kRowBufferBlock);
  }
  // The rows loaded reach the files together, or not at all.
  commit_database(ctx.storage, ctx.platform);
  write_message(ctx, " END -ZEL- DATA LOADING");
  LXSET(ctx.lexer, kOptionPrompt, kCommandPrompt);
}

}  // namespace zel
