#include "storage/database_files.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

#include "ground/date_text.h"
#include "storage/block_buffer.h"
#include "storage/file_check.h"
#include "storage/journal.h"
#include "storage/key_index.h"
#include "storage/record_io.h"
#include "storage/storage_result.h"
#include "storage/storage_state.h"

namespace zel {

namespace {

// FileHeader word numbers (1-based), common to the three files.
constexpr int kHeaderName = 1;
constexpr int kHeaderMagic = 3;
constexpr int kHeaderOwner = 5;
constexpr int kHeaderDate = 7;
constexpr int kHeaderTime = 9;
// FileHeader words 11..14, whose meaning depends on the file.
constexpr int kHeaderWord11 = 11;
constexpr int kHeaderWord12 = 12;
constexpr int kHeaderWord13 = 13;
constexpr int kHeaderWord14 = 14;

const Name8 kMagicWord = make_name8("ZELDATA ");
// Words 1-2 of a rollback journal (journal.h).
const Name8 kJournalMagicWord = make_name8("ZELJRNL ");
constexpr std::size_t kBytesPerWordInFile = 4;

// Word INDEX (0-based) of little-endian words held in BYTES.
Word word_from_bytes(std::span<const char> bytes, std::size_t index) {
  std::uint32_t value = 0;
  for (std::size_t byte = 0; byte < kBytesPerWordInFile; ++byte) {
    value |= static_cast<std::uint32_t>(
                 static_cast<unsigned char>(bytes[index * kBytesPerWordInFile + byte]))
             << (8 * byte);
  }
  return static_cast<Word>(value);
}
const Name8 kReloadScratchFile = make_name8("ZZZELZZ");

Word& word_at(std::span<Word> record, int word_number) {
  return record[static_cast<std::size_t>(word_number - 1)];
}
Word word_of(std::span<const Word> record, int word_number) {
  return record[static_cast<std::size_t>(word_number - 1)];
}

Name8 name_at(std::span<const Word> record, int word_number) {
  return Name8{{word_of(record, word_number), word_of(record, word_number + 1)}};
}
void put_name(std::span<Word> record, int word_number, const Name8& name) {
  word_at(record, word_number) = name.w[0];
  word_at(record, word_number + 1) = name.w[1];
}
void put_pair(std::span<Word> record, int word_number, const std::array<Word, 2>& pair) {
  word_at(record, word_number) = pair[0];
  word_at(record, word_number + 1) = pair[1];
}
std::array<Word, 2> pair_at(std::span<const Word> record, int word_number) {
  return {word_of(record, word_number), word_of(record, word_number + 1)};
}

// Words 1-10 of a FileHeader from DatabaseState.
void put_stamp(const DatabaseState& db, std::span<Word> record) {
  put_name(record, kHeaderName, db.name);
  put_name(record, kHeaderMagic, kMagicWord);
  put_name(record, kHeaderOwner, db.owner);
  put_pair(record, kHeaderDate, db.date);
  put_pair(record, kHeaderTime, db.time);
}

// Whether words 1-10 of file 2's or file 3's header agree with file 1's, as
// loaded into DatabaseState.
bool stamp_matches(const DatabaseState& db, std::span<const Word> record) {
  return name_at(record, kHeaderName) == db.name && name_at(record, kHeaderMagic) == kMagicWord &&
         name_at(record, kHeaderOwner) == db.owner && pair_at(record, kHeaderDate) == db.date &&
         pair_at(record, kHeaderTime) == db.time;
}

// The first 1024 words of block SLOT (1..3), or an empty span when the
// block is not defined as at least one record.
std::span<Word> slot_block(StorageState& storage, int slot) {
  const std::span<Word> block = block_words(storage, slot);
  if (block.size() < static_cast<std::size_t>(kWordsPerRecord)) return {};
  return block.first(kWordsPerRecord);
}

// A read of record 1 failed. On an empty file (one just created) or a file
// that could not be connected that means a new database; on a file that
// holds data it is a fault, and the file must not be overwritten.
bool header_read_means_new_file(StorageState& storage, int unit) {
  return !unit_holds_data(storage, unit);
}

// The status for a file holding data whose record 1 cannot be read: too
// short to hold a header is REFUSED_CODE, any other failure an I/O status.
Word unreadable_header_status(Word ios, Word refused_code, Word io_base) {
  return ios == kIosEndOfFile ? refused_code : io_base + ios;
}

// A file the open does not accept: the database is not open, and STATUS is
// the result of the file's open step.
StorageResult refuse_open(StorageState& storage, Word status) {
  storage.db.open = 0;
  return StorageResult::fault(status);
}

// Whether the catalogue that F1OPN accepted lists relations: its data and
// key files then hold what they describe and may not be made anew.
bool catalog_lists_relations(const StorageState& storage) {
  return storage.db.open != 0 && storage.relation_table.next_free_slot > kFirstRelationSlot;
}

// File FILE (2 or 3) of a catalogue that lists relations is missing (when
// MISSING) or empty: the set is damaged.
StorageResult refuse_damaged_set(StorageState& storage, int file, bool missing) {
  // Nothing of an earlier connection may stay on the unit of a file that
  // this open does not connect.
  if (missing) RIOCLS(storage, file == 2 ? kDataUnit : kKeyUnit);
  storage.file_set.damaged_file = file;
  storage.file_set.damaged_file_missing = missing;
  return refuse_open(storage, kStatusDamagedFiles);
}

// The check before a data or key file is connected (and created when
// missing): a catalogue that lists relations needs the file to exist.
bool file_missing(const Platform& platform, const Name8& fname) {
  std::error_code error;
  const bool exists = std::filesystem::exists(platform.path_of(name8_trimmed(fname)), error);
  return !exists && !error;
}

// Whether the file FNAME exists and holds at least one byte.
bool file_holds_bytes(const Platform& platform, const Name8& fname) {
  std::error_code error;
  const auto size = std::filesystem::file_size(platform.path_of(name8_trimmed(fname)), error);
  return !error && size > 0;
}

// ZLOPEN goes on to the next file after a file that opened or was created.
bool open_may_go_on(StorageResult step) {
  return step.ok() || step.code() == kStatusNewDatabase;
}

void rebuild_data_header(const StorageState& storage, std::span<Word> record) {
  put_stamp(storage.db, record);
  word_at(record, kHeaderWord11) = storage.data_file.record_length;
  word_at(record, kHeaderWord12) = storage.data_file.fill_record;
  word_at(record, kHeaderWord13) = storage.data_file.next_free_word;
}

StorageResult write_data_record(StorageState& storage, Word rec, std::span<const Word> record) {
  Word ios = 0;
  RIOOUT(storage, kDataUnit, rec, record, kWordsPerRecord, ios);
  return StorageResult::from_io(kStatusDataIo, ios);
}

// Values that no file written by the system holds and that later routines
// could not work with.
bool catalog_counters_valid(Word record_count, Word next_relation, Word next_attribute) {
  return record_count >= 1 && next_relation >= 74 && next_attribute >= 227;
}
bool data_counters_valid(Word record_length, Word fill_record, Word next_free_word) {
  return record_length == kWordsPerRecord && fill_record >= 1 && next_free_word >= 1 &&
         next_free_word <= kWordsPerRecord + 1;
}
bool key_counters_valid(Word node_length, Word next_node, Word list_node, Word words_used) {
  return node_length == kWordsPerKeyNode && next_node >= 2 && list_node >= 0 && words_used >= 0;
}

}  // namespace

Name8 database_file_name(const Name8& dbname, int k) {
  std::array<Word, 2> text{dbname.w[0], dbname.w[1]};
  int cut = 7;
  for (int position = 1; position <= 7; ++position) {
    if (char_at(text, position) == ' ') {
      cut = position;
      break;
    }
  }
  Name8 file_name;  // blank
  std::span<Word> out(file_name.w);
  STRMOV(std::span<const Word>(text), 1, cut - 1, out, 1);
  PUTT(out, cut, char_word(static_cast<char>('0' + k)));
  return file_name;
}

void reset_storage(StorageState& storage) {
  DatabaseState& db = storage.db;
  db.open = 0;
  db.changed = 0;
  db.owner = make_name8("NONE");
  db.tolerance = 0.0f;
  db.percent_tolerance = 0;
  db.rule_checking = 1;
  storage.catalog_file = CatalogFileState{};
  storage.data_file = DataFileState{};
  storage.key_file = KeyFileState{};
  storage.relation_table = RelationTableState{};
  storage.attribute_table = AttributeTableState{};
  storage.block_buffer = BlockBuffer{};
  storage.block_directory = BlockDirectory{};
  storage.scan = ScanState{};
  storage.key_cache = KeyNodeCache{};
  storage.key_cursor = 0;
}

namespace {

// The steps of F1OPN. The result is StorageStatus as F1OPN leaves it: 0
// (open), 15 (a new database), or the code that refuses the file.
StorageResult open_catalog_file(StorageState& storage, const Platform& platform,
                                const Name8& fname) {
  CatalogFileState& catalog = storage.catalog_file;
  RelationTableState& relations = storage.relation_table;
  Word ios = 0;
  // A file that cannot be connected fails the read below as well, and so
  // ends as a new database (15), never with 2100 + IOS.
  RIOOPN(storage, platform, fname, kCatalogUnit, kWordsPerRecord, ios);
  std::span<Word> page(relations.page);
  RIOIN(storage, kCatalogUnit, 1, page, kWordsPerRecord, ios);
  catalog.relation_page = 0;
  catalog.attribute_page = 0;
  if (ios != 0 && !header_read_means_new_file(storage, kCatalogUnit)) {
    return refuse_open(storage,
                       unreadable_header_status(ios, kStatusNotADatabase, kStatusCatalogIo));
  }
  // The lock makes a missing file 1 (ZLOPEN notes it as created already).
  const bool made_by_this_open =
      storage.file_set.created_by_open[0] || storage.direct_units.find(kCatalogUnit)->created;
  if (ios != 0 && !made_by_this_open && file_holds_bytes(platform, storage.file_set.names[1])) {
    // An empty catalogue beside a data file that holds rows is not a new
    // database: the set is damaged, and the catalogue is not made anew.
    return refuse_damaged_set(storage, 1, false);
  }
  if (ios != 0) {
    // The zero record 1 marks the file as created; its header is written
    // by F1CLO, so a failure here is not reported over the 15.
    std::fill(page.begin(), page.end(), 0);
    RIOOUT(storage, kCatalogUnit, 1, page, kWordsPerRecord, ios);
    catalog.record_count = 1;
    relations.next_free_slot = kFirstRelationSlot;
    storage.attribute_table.next_free_slot = kFirstAttributeSlot;
    return refuse_open(storage, kStatusNewDatabase);
  }
  if (name_at(page, kHeaderMagic) != kMagicWord) return refuse_open(storage, kStatusNotADatabase);
  if (name_at(page, kHeaderName) != storage.db.name) {
    return refuse_open(storage, kStatusNameMismatch);
  }
  if (!catalog_counters_valid(word_at(page, kHeaderWord11), word_at(page, kHeaderWord12),
                              word_at(page, kHeaderWord13))) {
    return refuse_open(storage, kStatusNotADatabase);
  }
  storage.db.owner = name_at(page, kHeaderOwner);
  storage.db.date = pair_at(page, kHeaderDate);
  storage.db.time = pair_at(page, kHeaderTime);
  catalog.record_count = word_at(page, kHeaderWord11);
  relations.next_free_slot = word_at(page, kHeaderWord12);
  storage.attribute_table.next_free_slot = word_at(page, kHeaderWord13);
  storage.db.open = 1;
  return StorageResult::success();
}

// The steps of F2OPN: success, or the last failure (2200 + IOS, 12).
StorageResult open_data_file(StorageState& storage, const Platform& platform, const Name8& fname) {
  DataFileState& data = storage.data_file;
  const bool needs_rows = catalog_lists_relations(storage);
  if (needs_rows && file_missing(platform, fname)) return refuse_damaged_set(storage, 2, true);
  Word ios = 0;
  RIOOPN(storage, platform, fname, kDataUnit, kWordsPerRecord, ios);
  if (ios != 0) return refuse_open(storage, StorageResult::from_io(kStatusDataIo, ios).code());
  StorageResult outcome;

  // Record 1 goes into block 1, which slot 1 then holds; should the pool
  // have no room for it, a local record serves and slot 1 stays empty. The
  // pool's shortage is no fault of the file and is not reported.
  std::array<Word, kWordsPerRecord> local_record{};
  std::span<Word> record;
  if (define_block(storage, 1, kWordsPerRecord, 1).ok()) record = slot_block(storage, 1);
  const bool in_block = !record.empty();
  if (!in_block) record = local_record;

  RIOIN(storage, kDataUnit, 1, record, kWordsPerRecord, ios);
  if (ios != 0 && !header_read_means_new_file(storage, kDataUnit)) {
    return refuse_open(storage,
                       unreadable_header_status(ios, kStatusIncompatibleFiles, kStatusDataIo));
  }
  if (ios != 0 && needs_rows) return refuse_damaged_set(storage, 2, false);
  if (ios != 0) {
    data.fill_record = 1;
    data.next_free_word = kFirstRowWord;
    std::fill(record.begin(), record.end(), 0);
    rebuild_data_header(storage, record);
    outcome.note(write_data_record(storage, 1, record));
  } else {
    if (!stamp_matches(storage.db, record) ||
        !data_counters_valid(word_at(record, kHeaderWord11), word_at(record, kHeaderWord12),
                             word_at(record, kHeaderWord13))) {
      return refuse_open(storage, kStatusIncompatibleFiles);
    }
    data.record_length = word_at(record, kHeaderWord11);
    data.fill_record = word_at(record, kHeaderWord12);
    data.next_free_word = word_at(record, kHeaderWord13);
  }
  data.slot_record = {in_block ? 1 : 0, 0, 0};
  data.slot_changed = {0, 0, 0};
  return outcome;
}

// The steps of F3OPN: success, or the last failure (2300 + IOS, 12).
StorageResult open_key_file(StorageState& storage, const Platform& platform, const Name8& fname) {
  KeyFileState& keys = storage.key_file;
  const bool needs_keys = catalog_lists_relations(storage);
  if (needs_keys && file_missing(platform, fname)) return refuse_damaged_set(storage, 3, true);
  Word ios = 0;
  RIOOPN(storage, platform, fname, kKeyUnit, kWordsPerKeyNode, ios);
  if (ios != 0) return refuse_open(storage, StorageResult::from_io(kStatusKeyIo, ios).code());
  StorageResult outcome;
  // The node cache is emptied below, so record 1 is read into a node of its
  // own rather than into the cache.
  std::array<Word, kWordsPerKeyNode> node_words{};
  const std::span<Word> node(node_words);
  RIOIN(storage, kKeyUnit, 1, node, kWordsPerKeyNode, ios);
  if (ios != 0 && !header_read_means_new_file(storage, kKeyUnit)) {
    return refuse_open(storage,
                       unreadable_header_status(ios, kStatusIncompatibleFiles, kStatusKeyIo));
  }
  if (ios != 0 && needs_keys) return refuse_damaged_set(storage, 3, false);
  if (ios != 0) {
    keys.next_node = 2;
    keys.list_node = 0;
    keys.list_words_used = kWordsPerKeyNode + 1;
    std::fill(node.begin(), node.end(), 0);
    put_stamp(storage.db, node);
    word_at(node, kHeaderWord11) = keys.node_length;
    word_at(node, kHeaderWord12) = keys.next_node;
    word_at(node, kHeaderWord13) = keys.list_node;
    word_at(node, kHeaderWord14) = keys.list_words_used;
    RIOOUT(storage, kKeyUnit, 1, node, kWordsPerKeyNode, ios);
    outcome.note(StorageResult::from_io(kStatusKeyIo, ios));
    storage.key_cursor = 0;
  } else {
    if (!stamp_matches(storage.db, node) ||
        !key_counters_valid(word_at(node, kHeaderWord11), word_at(node, kHeaderWord12),
                            word_at(node, kHeaderWord13), word_at(node, kHeaderWord14))) {
      return refuse_open(storage, kStatusIncompatibleFiles);
    }
    keys.node_length = word_at(node, kHeaderWord11);
    keys.next_node = word_at(node, kHeaderWord12);
    keys.list_node = word_at(node, kHeaderWord13);
    keys.list_words_used = word_at(node, kHeaderWord14);
  }
  storage.key_cache = KeyNodeCache{};
  return outcome;
}

// What the write-back of a file leaves of its buffers: released (the close)
// or held, unchanged, for the session to go on with (a commit).
enum class Buffers { kRelease, kKeep };

// The steps of F1CLO: success, or the last write that failed (2100 + IOS).
StorageResult close_catalog_file(StorageState& storage, Buffers buffers = Buffers::kRelease) {
  CatalogFileState& catalog = storage.catalog_file;
  RelationTableState& relations = storage.relation_table;
  AttributeTableState& attributes = storage.attribute_table;
  StorageResult outcome;
  Word ios = 0;
  if (relations.page_changed != 0 && catalog.relation_page > 0) {
    RIOOUT(storage, kCatalogUnit, catalog.relation_page, relations.page, kWordsPerRecord, ios);
    outcome.note(StorageResult::from_io(kStatusCatalogIo, ios));
  }
  if (attributes.page_changed != 0 && catalog.attribute_page > 0) {
    RIOOUT(storage, kCatalogUnit, catalog.attribute_page, attributes.page, kWordsPerRecord, ios);
    outcome.note(StorageResult::from_io(kStatusCatalogIo, ios));
  }
  // Pages kept after a failed write keep their mark, to be written again.
  if (buffers == Buffers::kKeep && outcome.failed()) return outcome;
  relations.page_changed = 0;
  attributes.page_changed = 0;
  std::array<Word, kWordsPerRecord> kept_header{};
  std::span<Word> header(kept_header);
  if (buffers == Buffers::kRelease) {
    catalog.relation_page = 0;
    catalog.attribute_page = 0;
    header = relations.page;
  }
  std::fill(header.begin(), header.end(), 0);
  put_stamp(storage.db, header);
  word_at(header, kHeaderWord11) = catalog.record_count;
  word_at(header, kHeaderWord12) = relations.next_free_slot;
  word_at(header, kHeaderWord13) = attributes.next_free_slot;
  RIOOUT(storage, kCatalogUnit, 1, header, kWordsPerRecord, ios);
  outcome.note(StorageResult::from_io(kStatusCatalogIo, ios));
  return outcome;
}

// The steps of F2CLO: success, or the last failure (2200 + IOS). Kept
// buffers stay in their slots, unchanged once written.
StorageResult close_data_file(StorageState& storage, Buffers buffers = Buffers::kRelease) {
  DataFileState& data = storage.data_file;
  StorageResult outcome;
  bool header_written = false;
  for (int slot = 1; slot <= 3; ++slot) {
    const auto index = static_cast<std::size_t>(slot - 1);
    const Word rec = data.slot_record[index];
    if (rec == 0) continue;
    std::span<Word> record = slot_block(storage, slot);
    if (rec == 1) {
      if (!record.empty()) {
        rebuild_data_header(storage, record);
        const StorageResult written = write_data_record(storage, 1, record);
        outcome.note(written);
        header_written = true;
        if (buffers == Buffers::kKeep && written.failed()) continue;
      }
      if (buffers == Buffers::kKeep) {
        data.slot_changed[index] = 0;
        continue;
      }
      data.slot_record[index] = 0;
      data.slot_changed[index] = 0;
    } else if (data.slot_changed[index] != 0 && buffers == Buffers::kKeep) {
      if (record.empty()) continue;
      const StorageResult written = write_data_record(storage, rec, record);
      outcome.note(written);
      if (written.ok()) data.slot_changed[index] = 0;
    } else if (data.slot_changed[index] != 0) {
      if (!record.empty()) outcome.note(write_data_record(storage, rec, record));
      data.slot_record[index] = 0;
      data.slot_changed[index] = 0;
      BLKCLR(storage, slot);
    }
  }
  if (header_written) return outcome;
  // No slot held record 1: read it, rebuild its header and write it back.
  // A record 1 that cannot be read is not written: its rows would be lost.
  std::array<Word, kWordsPerRecord> record{};
  Word ios = 0;
  RIOIN(storage, kDataUnit, 1, record, kWordsPerRecord, ios);
  if (ios != 0) {
    outcome.note(StorageResult::from_io(kStatusDataIo, ios));
    return outcome;
  }
  rebuild_data_header(storage, record);
  outcome.note(write_data_record(storage, 1, record));
  return outcome;
}

// The steps of F3CLO: success, or the last write that failed (2300 + IOS).
StorageResult close_key_file(StorageState& storage) {
  StorageResult outcome = write_changed_key_nodes(storage);
  const KeyFileState& keys = storage.key_file;
  std::array<Word, kWordsPerKeyNode> node_words{};
  const std::span<Word> node(node_words);
  put_stamp(storage.db, node);
  word_at(node, kHeaderWord11) = keys.node_length;
  word_at(node, kHeaderWord12) = keys.next_node;
  word_at(node, kHeaderWord13) = keys.list_node;
  word_at(node, kHeaderWord14) = keys.list_words_used;
  Word ios = 0;
  RIOOUT(storage, kKeyUnit, 1, node, kWordsPerKeyNode, ios);
  outcome.note(StorageResult::from_io(kStatusKeyIo, ios));
  return outcome;
}

// Whether the close keeps the database lock, for an open of the same
// database that follows at once.
enum class Lock { kRelease, kKeep };

// The commit after a write-back: only a write-back that wholly succeeded is
// committed; after a failure the journal stays, and the next open rolls the
// database back to its last commit.
StorageResult commit_after(StorageState& storage, StorageResult written) {
  if (written.failed()) return written;
  return commit_journal(storage);
}

// The steps of ZLCLOS: success, or the last failure of the three closes or
// of the commit.
StorageResult close_database(StorageState& storage, const Platform& platform,
                             Lock lock = Lock::kRelease) {
  DROPF(storage, platform, kReloadScratchFile);
  StorageResult outcome;
  const bool was_open = storage.db.open != 0;
  storage.db.open = 0;
  if (was_open && storage.db.changed != 0) {
    ZLDATE(platform.now(), storage.db.date);
    ZLTIME(platform.now(), storage.db.time);
    outcome.note(close_catalog_file(storage));
    outcome.note(close_data_file(storage));
    outcome.note(close_key_file(storage));
    storage.db.open = 0;
    storage.db.changed = 0;
  }
  // What was written without being part of an open database (the files a
  // new database's open made) is committed as well.
  outcome = commit_after(storage, outcome);
  if (was_open) {
    for (int unit : {kCatalogUnit, kDataUnit, kKeyUnit}) RIOCLS(storage, unit);
  }
  if (lock == Lock::kRelease) release_database(storage);
  return outcome;
}

// Whatever F1OPN concluded, a refused set is not open: a later close must
// not stamp files that do not belong together. What the open wrote is kept,
// and the database given up.
void refuse_opened_set(StorageState& storage) {
  storage.db.open = 0;
  storage.db.changed = 0;
  commit_journal(storage).report_to(storage.status);
  release_database(storage);
}

}  // namespace

void ZLOPEN(StorageState& storage, const Platform& platform, const Name8& dbname) {
  storage.status = 0;
  const Lock lock =
      database_file_name(dbname, 1) == storage.file_set.names[0] ? Lock::kKeep : Lock::kRelease;
  if (storage.db.open != 0 || storage.journal.armed) {
    // The previous database could not be written back: say so rather than
    // let the open below report success over it.
    const StorageResult closed = close_database(storage, platform, lock);
    closed.report_to(storage.status);
    if (closed.failed()) return;
  }
  reset_storage(storage);
  storage.db.name = dbname;
  ZLDATE(platform.now(), storage.db.date);
  ZLTIME(platform.now(), storage.db.time);
  DatabaseFileSet& files = storage.file_set;
  files.created_by_open = {};
  files.damaged_file = 0;
  files.damaged_file_missing = false;
  files.damage_found.clear();
  for (int k = 1; k <= 3; ++k)
    files.names[static_cast<std::size_t>(k - 1)] = database_file_name(dbname, k);

  // The lock comes first, then what a session that did not commit left is
  // undone, before a word of the files is read.
  bool file1_new = false;
  if (const StorageResult claimed = claim_database(storage, platform, dbname, file1_new);
      claimed.failed()) {
    claimed.report_to(storage.status);
    return;
  }

  // StorageStatus keeps the 15 of a new catalogue while files 2 and 3 are
  // created; a file that is refused puts its own code there and ends the open.
  files.created_by_open[0] = file1_new;
  using OpenStep = StorageResult (*)(StorageState&, const Platform&, const Name8&);
  constexpr OpenStep kSteps[] = {open_catalog_file, open_data_file, open_key_file};
  constexpr int kUnits[] = {kCatalogUnit, kDataUnit, kKeyUnit};
  for (std::size_t file = 0; file < 3; ++file) {
    const StorageResult step = kSteps[file](storage, platform, files.names[file]);
    step.report_to(storage.status);
    files.created_by_open[file] = storage.direct_units.find(kUnits[file])->created;
    if (file == 0 && file1_new) files.created_by_open[file] = true;
    if (!open_may_go_on(step)) {
      refuse_opened_set(storage);
      return;
    }
  }
}

void release_read_only_database(StorageState& storage) {
  for (int unit : {kCatalogUnit, kDataUnit, kKeyUnit}) RIOCLS(storage, unit);
  storage.journal.lock.release();
  storage.db.open = 0;
  storage.db.changed = 0;
  storage.read_only = false;
}

void open_database_read_only(StorageState& storage, const Platform& platform, const Name8& dbname) {
  if (storage.read_only) release_read_only_database(storage);
  reset_storage(storage);
  storage.read_only = true;
  storage.status = 0;
  storage.db.name = dbname;
  DatabaseFileSet& files = storage.file_set;
  files.created_by_open = {};
  files.damaged_file = 0;
  files.damaged_file_missing = false;
  for (int k = 1; k <= 3; ++k)
    files.names[static_cast<std::size_t>(k - 1)] = database_file_name(dbname, k);
  const auto path_of_file = [&](const Name8& name) {
    return platform.path_of(name8_trimmed(name)).string();
  };
  const auto refuse = [&](Word status) {
    release_read_only_database(storage);
    storage.status = status;
  };

  switch (storage.journal.lock.acquire_existing(path_of_file(files.names[0]), LockMode::kShared)) {
    case LockOutcome::kGranted:
      break;
    case LockOutcome::kInUse:
      return refuse(kStatusDatabaseInUse);
    case LockOutcome::kNoFile:
      return refuse(kStatusNewDatabase);
  }
  // Under the shared lock no session changes the files; a journal is what
  // a session that did not commit left.
  std::error_code error;
  if (std::filesystem::exists(path_of_file(database_file_name(dbname, kJournalFileDigit)), error))
    return refuse(kStatusUnfinishedChange);
  // A file that is missing or empty would be made anew by an open that may
  // write; here it refuses the database before any file is connected.
  for (int k = 1; k <= 3; ++k) {
    const std::string path = path_of_file(files.names[static_cast<std::size_t>(k - 1)]);
    const bool missing = !std::filesystem::exists(path, error);
    const bool empty = !missing && std::filesystem::file_size(path, error) == 0;
    if (!missing && !empty && !error) continue;
    if (k == 1) return refuse(kStatusNewDatabase);
    files.damaged_file = k;
    files.damaged_file_missing = missing;
    return refuse(kStatusDamagedFiles);
  }
  using OpenStep = StorageResult (*)(StorageState&, const Platform&, const Name8&);
  constexpr OpenStep kSteps[] = {open_catalog_file, open_data_file, open_key_file};
  for (std::size_t file = 0; file < 3; ++file) {
    const StorageResult step = kSteps[file](storage, platform, files.names[file]);
    if (step.failed() || step.code() != 0) return refuse(step.code());
  }
  storage.db.open = 1;
}

void open_database_for_reading(StorageState& storage, const Platform& platform,
                               const Name8& dbname) {
  storage.status = 0;
  if (storage.db.open != 0 || storage.journal.armed) {
    close_database(storage, platform).report_to(storage.status);
    if (storage.status != 0) return;
  }
  open_database_read_only(storage, platform, dbname);
}

void check_opened_database(StorageState& storage) {
  if (storage.db.open == 0 || storage.db.changed != 0) return;
  FileDamage damage;
  const StorageResult checked = check_database_files(storage, damage);
  if (checked.ok() && damage.file == 0) return;
  if (checked.failed()) {
    checked.report_to(storage.status);
  } else {
    storage.status = kStatusDamagedFiles;
    storage.file_set.damaged_file = damage.file;
    storage.file_set.damage_found = damage.what;
  }
  if (storage.read_only) {
    const Word status = storage.status;
    release_read_only_database(storage);
    storage.status = status;
    return;
  }
  for (int unit : {kCatalogUnit, kDataUnit, kKeyUnit}) RIOCLS(storage, unit);
  refuse_opened_set(storage);
}

void ZLCLOS(StorageState& storage, const Platform& platform) {
  storage.status = close_database(storage, platform).code();
}

void commit_database(StorageState& storage, const Platform& platform) {
  if (storage.db.open == 0) return;
  StorageResult outcome;
  if (storage.db.changed != 0) {
    ZLDATE(platform.now(), storage.db.date);
    ZLTIME(platform.now(), storage.db.time);
    outcome.note(close_catalog_file(storage, Buffers::kKeep));
    outcome.note(close_data_file(storage, Buffers::kKeep));
    outcome.note(close_key_file(storage));
    if (outcome.ok()) storage.db.changed = 0;
  }
  commit_after(storage, outcome).report_to(storage.status);
}

void drop_files_created_by_open(StorageState& storage, const Platform& platform) {
  // What the open wrote is undone first, so that a file it did not create
  // is left as it was.
  if (storage.db.open == 0) roll_back_journal(storage).report_to(storage.status);
  DatabaseFileSet& files = storage.file_set;
  for (std::size_t file = 0; file < 3; ++file) {
    if (files.created_by_open[file]) DROPF(storage, platform, files.names[file]);
    files.created_by_open[file] = false;
  }
  if (storage.db.open == 0) release_database(storage);
}

void start_new_key_file(StorageState& storage, const Platform& platform, const Name8& fname) {
  Word ios = 0;
  RIOOPN(storage, platform, fname, kKeyUnit, kWordsPerKeyNode, ios);
  if (ios != 0) {
    StorageResult::from_io(kStatusKeyIo, ios).report_to(storage.status);
    return;
  }
  KeyFileState& keys = storage.key_file;
  keys.next_node = 2;
  keys.list_node = 0;
  keys.list_words_used = kWordsPerKeyNode + 1;
  storage.key_cache = KeyNodeCache{};
  storage.key_cursor = 0;
  close_key_file(storage).report_to(storage.status);
}

bool commit_replaced_files(StorageState& storage, const Platform& platform) {
  ZLDATE(platform.now(), storage.db.date);
  ZLTIME(platform.now(), storage.db.time);
  StorageResult outcome;
  outcome.note(close_catalog_file(storage, Buffers::kKeep));
  outcome.note(close_data_file(storage, Buffers::kKeep));
  outcome.note(close_key_file(storage));
  if (outcome.ok()) outcome = replace_data_and_key_files(storage);
  if (outcome.ok()) outcome = commit_journal(storage);
  if (outcome.failed()) {
    outcome.report_to(storage.status);
    roll_back_journal(storage).report_to(storage.status);
    return false;
  }
  storage.db.changed = 0;
  remove_replaced_backups(storage);
  return true;
}

void F1OPN(StorageState& storage, const Platform& platform, const Name8& fname) {
  storage.status = open_catalog_file(storage, platform, fname).code();
}

void F2OPN(StorageState& storage, const Platform& platform, const Name8& fname) {
  open_data_file(storage, platform, fname).report_to(storage.status);
}

void F3OPN(StorageState& storage, const Platform& platform, const Name8& fname) {
  open_key_file(storage, platform, fname).report_to(storage.status);
}

void F1CLO(StorageState& storage) {
  close_catalog_file(storage).report_to(storage.status);
}

void F2CLO(StorageState& storage) {
  close_data_file(storage).report_to(storage.status);
}

void F3CLO(StorageState& storage) {
  close_key_file(storage).report_to(storage.status);
}

bool is_database_file(const StorageState& storage, const Platform& platform, const Name8& name) {
  const std::string file_name = name8_trimmed(name);
  for (int unit_number = kFirstDirectUnit; unit_number <= kLastDirectUnit; ++unit_number) {
    const DirectUnit* unit = storage.direct_units.find(unit_number);
    if (unit->connected() && unit->file_name == file_name) return true;
  }
  // The journal of the open database, even before it exists.
  if (!storage.journal.journal_name.empty() && storage.journal.journal_name == file_name)
    return true;
  // Only a regular file is read (opening a pipe to read could wait forever);
  // words 1-4 of its record 1 are the name and the magic word of a database
  // file, or words 1-2 the magic word of a journal.
  std::error_code error;
  const std::filesystem::path path = platform.path_of(file_name);
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::array<char, 4 * kBytesPerWordInFile> start{};
  std::ifstream file(path, std::ios::binary);
  if (!file.read(start.data(), static_cast<std::streamsize>(start.size()))) return false;
  const Name8 magic{{word_from_bytes(start, 2), word_from_bytes(start, 3)}};
  const Name8 journal_magic{{word_from_bytes(start, 0), word_from_bytes(start, 1)}};
  return magic == kMagicWord || journal_magic == kJournalMagicWord;
}

void ZLDBGT(StorageState& storage, const Platform& platform, const Name8& dbname, Word& istat) {
  istat = database_in_use(storage, platform, dbname) ? kStatusDatabaseInUse : 0;
}

void ZLDBLK(StorageState& storage, const Platform& platform, const Name8& dbname) {
  storage.status = database_in_use(storage, platform, dbname) ? kStatusDatabaseInUse : 0;
}

void ZLDBPT(StorageState& storage) {
  if (storage.db.open == 0) release_database(storage);
}

}  // namespace zel
