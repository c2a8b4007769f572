#include "maint/reload.h"

#include <algorithm>
#include <span>
#include <vector>

#include "access/relation_schema.h"
#include "context.h"
#include "ground/row_id.h"
#include "maint/build_key.h"
#include "services/messages.h"
#include "storage/attribute_table.h"
#include "storage/block_buffer.h"
#include "storage/database_files.h"
#include "storage/key_index.h"
#include "storage/record_io.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

// The block that holds the output record being filled.
constexpr int kOutputBlock = 4;
constexpr int kReadSlot = 1;
constexpr Word kRowHeadWords = 2;  // link and length
constexpr Name8 kFileMagic = constant_name8("ZELDATA ");

constexpr const char* kStoppedMessage = " -ERROR- RELOAD STOPPED - THE DATABASE IS AS IT WAS";
constexpr const char* kKeysRemovedMessage =
    " -WARNING- KEYS NOT YET REBUILT ARE REMOVED - BUILD KEY MAKES THEM AGAIN";

// Where the next packed row goes.
struct PackedFile {
  Word fill_record = 1;
  Word next_free_word = kFirstRowWord;
};

bool status_ok(const StorageState& storage) {
  return storage.status == 0;
}

bool write_output_record(StorageState& storage, Word record) {
  Word ios = 0;
  RIOOUT(storage, kPackedDataUnit, record, block_words(storage, kOutputBlock), kWordsPerRecord,
         ios);
  if (ios != 0) StorageResult::from_io(kStatusDataIo, ios).report_to(storage.status);
  return ios == 0;
}

// Copies the live rows of the relation in CurrentRelation behind the rows
// copied so far, and gives it its new chain and row count.
bool pack_relation(StorageState& storage, PackedFile& packed) {
  CurrentRelation& relation = storage.current_relation;
  const Word old_fill_record = storage.data_file.fill_record;
  Word new_first = 0;
  Word new_last = 0;
  Word previous_word = 0;  // where the previous copied row starts in the output block
  Word rows = 0;
  Word id = relation.first_row;
  while (id > 0 && names_stored_row(id, old_fill_record)) {
    Word index = 0;
    Word length = 0;
    GETDAT(storage, kReadSlot, id, index, length);
    if (!status_ok(storage)) return false;
    if (id < 0) break;
    if (length < 0 || length + kRowHeadWords > kWordsPerRecord) {
      storage.status = kStatusDataIo + kIosBadRequest;
      return false;
    }
    Word word = packed.next_free_word;
    Word record = packed.fill_record;
    if (word + length + 1 > kWordsPerRecord) {
      word = 1;
      ++record;
    }
    const Word new_id = make_row_id(word, record);
    std::span<Word> out = block_words(storage, kOutputBlock);
    // The previous row lies in the record still held: the output record
    // changes only below.
    if (previous_word != 0) out[static_cast<std::size_t>(previous_word - 1)] = new_id;
    if (record != packed.fill_record) {
      if (!write_output_record(storage, packed.fill_record)) return false;
      std::fill(out.begin(), out.end(), 0);
      packed.fill_record = record;
    }
    const std::span<const Word> row = row_words(storage, index, length);
    out[static_cast<std::size_t>(word - 1)] = 0;
    out[static_cast<std::size_t>(word)] = length;
    std::copy(row.begin(), row.end(), out.begin() + word + 1);
    previous_word = word;
    packed.next_free_word = word + length + kRowHeadWords;
    if (new_first == 0) new_first = new_id;
    new_last = new_id;
    ++rows;
  }
  relation.first_row = new_first;
  relation.last_row = new_last;
  relation.row_count = rows;
  RELPUT(storage);
  return true;
}

// Writes the packed data file through its own unit, relation after
// relation in catalogue order.
bool pack_rows(StorageState& storage, const Platform& platform, const Name8& file_name,
               PackedFile& packed) {
  Word ios = 0;
  RIOOPN(storage, platform, file_name, kPackedDataUnit, kWordsPerRecord, ios);
  if (ios != 0) {
    StorageResult::from_io(kStatusDataIo, ios).report_to(storage.status);
    return false;
  }
  BLKDEF(storage, kOutputBlock, kWordsPerRecord, 1);
  if (!status_ok(storage)) return false;
  // The magic word marks the file as the system's from its first record
  // on, so that an open after a crash knows it for RELOAD's and removes it.
  const std::span<Word> header = block_words(storage, kOutputBlock);
  header[2] = kFileMagic.w[0];
  header[3] = kFileMagic.w[1];
  LOCREL(storage, Name8{});
  for (;;) {
    Word end = 0;
    RELGET(storage, end);
    if (!status_ok(storage)) return false;
    if (end != 0) break;
    if (!pack_relation(storage, packed)) return false;
  }
  return write_output_record(storage, packed.fill_record);
}

// Makes the packed file the data file of the session: its unit, fill
// record and next free word; no slot holds a record of the old file.
bool use_packed_file(StorageState& storage, const Platform& platform, const Name8& file_name,
                     const PackedFile& packed) {
  BLKCLN(storage);
  RIOCLS(storage, kPackedDataUnit);
  if (!status_ok(storage)) return false;
  Word ios = 0;
  RIOOPN(storage, platform, file_name, kDataUnit, kWordsPerRecord, ios);
  if (ios != 0) {
    StorageResult::from_io(kStatusDataIo, ios).report_to(storage.status);
    return false;
  }
  DataFileState& data = storage.data_file;
  data.fill_record = packed.fill_record;
  data.next_free_word = packed.next_free_word;
  data.slot_record = {};
  data.slot_changed = {};
  return true;
}

struct KeyedAttribute {
  Name8 relation{};
  Name8 attribute{};
  Word column = 0;
  Word length_words = 0;
  Word type = kBlankWord;
};

bool collect_keyed_attributes(StorageState& storage, std::vector<KeyedAttribute>& keyed) {
  std::vector<Name8> relations;
  LOCREL(storage, Name8{});
  for (;;) {
    Word end = 0;
    RELGET(storage, end);
    if (!status_ok(storage)) return false;
    if (end != 0) break;
    relations.push_back(storage.current_relation.name);
  }
  for (const Name8& name : relations) {
    RelationSchema schema;
    if (read_relation_schema(storage, name, schema) == CatalogRead::kStorageFault) return false;
    for (const SchemaAttribute& attribute : schema.attributes) {
      if (attribute.key == 0) continue;
      keyed.push_back({name, attribute.name, attribute.column, attribute.lo, attribute.type});
    }
  }
  return true;
}

// Sets the key word of ATTRIBUTE of its relation.
bool store_key(StorageState& storage, const KeyedAttribute& attribute, Word key) {
  if (LOCATT(storage, attribute.attribute, attribute.relation) != 0) return status_ok(storage);
  Word end = 0;
  ATTGET(storage, end);
  if (end != 0) return status_ok(storage);
  storage.current_attribute.key = key;
  ATTPUT(storage, end);
  return status_ok(storage);
}

// Rebuilds every key index from the packed rows into the new key file.
bool rebuild_keys(Context& ctx) {
  StorageState& storage = ctx.storage;
  std::vector<KeyedAttribute> keyed;
  if (!collect_keyed_attributes(storage, keyed)) return false;
  for (std::size_t index = 0; index < keyed.size(); ++index) {
    const KeyedAttribute& attribute = keyed[index];
    LOCREL(storage, attribute.relation);
    Word root = 0;
    BTINIT(storage, root);
    if (!status_ok(storage) || root == 0) return false;
    storage.key_cursor = root;
    if (!store_key(storage, attribute, root)) return false;
    LOCREL(storage, attribute.relation);
    const bool loaded =
        load_key_index(ctx, attribute.column, attribute.length_words, attribute.type);
    if (!status_ok(storage)) return false;
    if (!loaded) {
      // A key left empty or naming a tree of the old key file would make
      // searches miss rows: the keys not rebuilt are removed instead.
      for (std::size_t rest = index; rest < keyed.size(); ++rest) {
        if (!store_key(storage, keyed[rest], 0)) return false;
      }
      write_message(ctx, kKeysRemovedMessage);
      return true;
    }
    if (!store_key(storage, attribute, storage.key_cursor)) return false;
  }
  return true;
}

// After a failure: what was written is rolled back and the database opened
// again as it was, with the session's own settings.
void reopen_after_failure(Context& ctx, const Name8& packed_name, const Name8& keys_name) {
  StorageState& storage = ctx.storage;
  const Word status = storage.status;
  if (status != 0) WARN(ctx, status, storage.db.name);
  write_message(ctx, kStoppedMessage);
  RIOCLS(storage, kPackedDataUnit);
  roll_back_journal(storage).report_to(storage.status);
  const DatabaseState kept = storage.db;
  storage.db.changed = 0;
  ZLOPEN(storage, ctx.platform, kept.name);
  DatabaseState& db = storage.db;
  db.user_password = kept.user_password;
  db.tolerance = kept.tolerance;
  db.percent_tolerance = kept.percent_tolerance;
  db.rule_checking = kept.rule_checking;
  DROPF(storage, ctx.platform, packed_name);
  DROPF(storage, ctx.platform, keys_name);
}

}  // namespace

void RELOAD(Context& ctx) {
  StorageState& storage = ctx.storage;
  const Name8 dbname = storage.db.name;
  ZLDBLK(storage, ctx.platform, dbname);
  if (!status_ok(storage)) {
    WARN(ctx, storage.status, dbname);
    return;
  }
  // What is pending is committed first: RELOAD's change stands alone.
  commit_database(storage, ctx.platform);
  if (!status_ok(storage)) {
    WARN(ctx, storage.status, dbname);
    return;
  }
  storage.db.changed = 1;
  const Name8 packed_name = database_file_name(dbname, kNewDataFileDigit);
  const Name8 keys_name = database_file_name(dbname, kNewKeyFileDigit);
  DROPF(storage, ctx.platform, packed_name);
  DROPF(storage, ctx.platform, keys_name);

  PackedFile packed;
  const bool done = pack_rows(storage, ctx.platform, packed_name, packed) &&
                    use_packed_file(storage, ctx.platform, packed_name, packed) &&
                    (start_new_key_file(storage, ctx.platform, keys_name), status_ok(storage)) &&
                    rebuild_keys(ctx) && commit_replaced_files(storage, ctx.platform);
  if (!done) {
    reopen_after_failure(ctx, packed_name, keys_name);
    return;
  }
  LOCREL(storage, Name8{});
}

}  // namespace zel
