#include "storage/row_storage.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "ground/row_id.h"
#include "storage/block_buffer.h"
#include "storage/record_io.h"
#include "storage/storage_result.h"
#include "storage/storage_state.h"

namespace zel {

namespace {

constexpr Word kPoolFull = 1001;
constexpr Word kBadRow = 1002;
constexpr Word kDataIoBase = 2200;
constexpr int kSlotCount = 3;
// The longest row: link, length and data in one fresh record.
constexpr Word kMaxRowLength = kWordsPerRecord - 2;

struct RowPlace {
  Word word = 0;    // HI
  Word record = 0;  // LO
};

RowPlace split_row_id(Word id) {
  return RowPlace{row_word(id), row_record(id)};
}

Word join_row_id(RowPlace place) {
  return make_row_id(place.word, place.record);
}

// Whether PLACE can hold a row of the file as it stands: a record that
// exists (at most the fill record) and a word where a row can start.
bool names_stored_row(const StorageState& storage, RowPlace place) {
  return zel::names_stored_row(join_row_id(place), storage.data_file.fill_record);
}

// Whether the row at NEXT lies after the row at HERE in the file: links are
// made only to rows appended later, so a link that does not lead forward
// comes from a damaged file.
bool lies_after(RowPlace next, RowPlace here) {
  return next.record > here.record || (next.record == here.record && next.word > here.word);
}

int usable_slot(int slot) {
  return slot >= 1 && slot <= kSlotCount ? slot : 1;
}

bool slot_has_record_block(const StorageState& storage, int slot) {
  return block_size(storage, slot) >= kWordsPerRecord;
}

// The slot (1..3) that holds RECORD, 0 when none does.
int slot_holding(const StorageState& storage, Word record) {
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    if (storage.data_file.slot_record[slot - 1] == record && slot_has_record_block(storage, slot)) {
      return slot;
    }
  }
  return 0;
}

void mark_changed(StorageState& storage, int slot) {
  storage.data_file.slot_changed[slot - 1] = 1;
  storage.db.changed = 1;
}

// Writes the record of SLOT back when it was changed. When the write fails
// (2200 + IOS) the slot keeps its record and its mark.
StorageResult write_back_slot(StorageState& storage, int slot) {
  DataFileState& data = storage.data_file;
  if (data.slot_changed[slot - 1] == 0 || data.slot_record[slot - 1] <= 0 ||
      !slot_has_record_block(storage, slot)) {
    return StorageResult::success();
  }
  Word ios = 0;
  RIOOUT(storage, data.unit, data.slot_record[slot - 1], block_words(storage, slot),
         kWordsPerRecord, ios);
  if (ios == 0) data.slot_changed[slot - 1] = 0;
  return StorageResult::from_io(kDataIoBase, ios);
}

enum class Fetch {
  kRead,    // the record exists: read it
  kCreate,  // a new fill record: write the slot's buffer at once to create it
};

// A record brought into a slot: the slot (1..3) holding it, or 0 and the
// failure that kept it out.
struct [[nodiscard]] HeldRecord {
  int slot = 0;
  StorageResult result;
};

HeldRecord not_held(StorageResult failure) {
  return HeldRecord{0, failure};
}

// Brings RECORD into a slot, preferring the one that already holds it, else
// SLOT: its changed record is written back first (2200 + IOS), its block
// sized to one record (1001), RECORD read into it or, for a new record,
// written from it (2200 + IOS).
HeldRecord bring_record(StorageState& storage, int slot, Word record, Fetch how) {
  if (const int held = slot_holding(storage, record); held != 0) return HeldRecord{held, {}};
  slot = usable_slot(slot);
  if (const StorageResult written = write_back_slot(storage, slot); written.failed()) {
    return not_held(written);
  }
  DataFileState& data = storage.data_file;
  data.slot_record[slot - 1] = 0;
  data.slot_changed[slot - 1] = 0;
  const StorageResult sized = change_block(storage, slot, kWordsPerRecord, 1);
  if (sized.failed()) return not_held(sized);
  if (!slot_has_record_block(storage, slot)) return not_held(StorageResult::fault(kPoolFull));
  Word ios = 0;
  if (how == Fetch::kRead) {
    RIOIN(storage, data.unit, record, block_words(storage, slot), kWordsPerRecord, ios);
  } else {
    RIOOUT(storage, data.unit, record, block_words(storage, slot), kWordsPerRecord, ios);
  }
  if (ios != 0) return not_held(StorageResult::from_io(kDataIoBase, ios));
  data.slot_record[slot - 1] = record;
  return HeldRecord{slot, {}};
}

// BlockBuffer index of word WORD of the record held by SLOT.
Word pool_index(const StorageState& storage, int slot, Word word) {
  return storage.block_directory.start[slot - 1] - 1 + word;
}

Word& pool_word(StorageState& storage, Word index) {
  return storage.block_buffer.words[static_cast<std::size_t>(index - 1)];
}

// The stored length of the row at WORD, cut to what its record can hold.
Word stored_length(StorageState& storage, int slot, Word word) {
  const Word length = pool_word(storage, pool_index(storage, slot, word + 1));
  return std::clamp<Word>(length, 0, kWordsPerRecord - word - 1);
}

// Where the next row of LENGTH words goes: the rest of the fill record, or
// word 1 of a new record when it does not fit there.
RowPlace placement_for(const StorageState& storage, Word length) {
  const DataFileState& data = storage.data_file;
  const Word first_free = data.fill_record == 1 ? 20 : 1;
  const bool damaged_fill = data.next_free_word < first_free || data.fill_record < 1;
  if (damaged_fill || data.next_free_word + length + 1 > kWordsPerRecord) {
    return RowPlace{1, std::max<Word>(data.fill_record, 0) + 1};
  }
  return RowPlace{data.next_free_word, data.fill_record};
}

// Sets the link of the row at TAIL to NEW_ID, keeping its sign; fails when
// the tail's record cannot be had.
StorageResult link_tail(StorageState& storage, int slot, RowPlace tail, Word new_id) {
  const HeldRecord held = bring_record(storage, slot, tail.record, Fetch::kRead);
  if (held.slot == 0) return held.result;
  Word& link = pool_word(storage, pool_index(storage, held.slot, tail.word));
  link = link < 0 ? -new_id : new_id;
  mark_changed(storage, held.slot);
  return StorageResult::success();
}

// A row that starts a new record while SLOT holds the fill record with the
// relation's tail in it: the common step of a LOAD at a record boundary. The
// new record is created from the slot's words as they stand (a full disk
// shows here, before anything changes), the tail is linked and its record
// written once, finished, and the slot then goes on as the new record, its
// words the same as if the new record had been created, written back, read
// and linked the long way. False when the short way does not apply.
bool starts_record_behind_held_tail(const StorageState& storage, int slot, RowPlace tail,
                                    RowPlace place) {
  const DataFileState& data = storage.data_file;
  return place.word == 1 && tail.record != 0 && tail.record == data.fill_record &&
         place.record == tail.record + 1 && data.slot_record[slot - 1] == tail.record &&
         slot_has_record_block(storage, slot);
}

StorageResult add_row_in_new_record(StorageState& storage, int slot, Word& id,
                                    std::span<const Word> data, Word length, RowPlace tail,
                                    RowPlace place) {
  DataFileState& files = storage.data_file;
  const std::span<const Word> words = block_words(storage, slot);
  Word ios = 0;
  RIOOUT(storage, files.unit, place.record, words, kWordsPerRecord, ios);
  if (ios != 0) return StorageResult::from_io(kDataIoBase, ios);
  const Word new_id = join_row_id(place);
  Word& link = pool_word(storage, pool_index(storage, slot, tail.word));
  const Word unlinked = link;
  link = link < 0 ? -new_id : new_id;
  RIOOUT(storage, files.unit, tail.record, words, kWordsPerRecord, ios);
  link = unlinked;
  if (ios != 0) {
    // The new record exists; the row in it is unreachable, as when any
    // other step of linking fails. The slot keeps the unlinked tail.
    files.fill_record = place.record;
    files.next_free_word = place.word + length + 2;
    return StorageResult::from_io(kDataIoBase, ios);
  }
  files.slot_record[slot - 1] = place.record;
  mark_changed(storage, slot);
  const Word row = pool_index(storage, slot, place.word);
  pool_word(storage, row) = 0;
  pool_word(storage, row + 1) = length;
  std::copy_n(data.begin(), length, &pool_word(storage, row + 2));
  files.fill_record = place.record;
  files.next_free_word = place.word + length + 2;
  id = new_id;
  return StorageResult::success();
}

// The steps of ADDDAT.
StorageResult add_row(StorageState& storage, int slot, Word& id, std::span<const Word> data,
                      Word length) {
  if (length < 0 || length > kMaxRowLength || data.size() < static_cast<std::size_t>(length)) {
    return StorageResult::fault(kBadRow);
  }
  const RowPlace tail = split_row_id(id);
  if (tail.record != 0 && !names_stored_row(storage, tail)) return StorageResult::fault(kBadRow);
  const RowPlace place = placement_for(storage, length);
  if (place.record > kMaxDataRecord) return StorageResult::fault(kRecordLimitStatus);
  // The row is stored before the old tail is linked to it, so that a failure
  // on the way never leaves a link to a row that is not there.
  if (starts_record_behind_held_tail(storage, usable_slot(slot), tail, place)) {
    return add_row_in_new_record(storage, usable_slot(slot), id, data, length, tail, place);
  }
  const Fetch how = place.word == 1 ? Fetch::kCreate : Fetch::kRead;
  const HeldRecord held = bring_record(storage, slot, place.record, how);
  if (held.slot == 0) return held.result;
  mark_changed(storage, held.slot);
  const Word row = pool_index(storage, held.slot, place.word);
  pool_word(storage, row) = 0;
  pool_word(storage, row + 1) = length;
  std::copy_n(data.begin(), length, &pool_word(storage, row + 2));
  storage.data_file.fill_record = place.record;
  storage.data_file.next_free_word = place.word + length + 2;

  const Word new_id = join_row_id(place);
  if (tail.record != 0) {
    if (const StorageResult linked = link_tail(storage, slot, tail, new_id); linked.failed()) {
      return linked;
    }
  }
  id = new_id;
  return StorageResult::success();
}

// The steps of GETDAT.
StorageResult get_row(StorageState& storage, int slot, Word& id, Word& kq, Word& length) {
  RowPlace here = split_row_id(id);
  kq = 1;
  length = 0;
  if (!names_stored_row(storage, here)) {
    id = 0;
    return StorageResult::success();
  }
  for (;;) {
    const HeldRecord held = bring_record(storage, slot, here.record, Fetch::kRead);
    if (held.slot == 0) {
      id = kDeletedLastRowLink;  // nothing could be read: nothing to use
      return held.result;
    }
    const Word row = pool_index(storage, held.slot, here.word);
    const Word link = pool_word(storage, row);
    kq = row + 2;
    length = stored_length(storage, held.slot, here.word);
    if (link >= 0) {
      const RowPlace next = split_row_id(link);
      const bool leads_on =
          link == 0 || (lies_after(next, here) && names_stored_row(storage, next));
      id = leads_on ? link : 0;
      return StorageResult::success();
    }
    // No deleted row's link is the most negative word, whose negation does
    // not exist: only a damaged file holds it, and the walk ends there.
    if (link == std::numeric_limits<Word>::min()) {
      id = kDeletedLastRowLink;
      return StorageResult::success();
    }
    const Word next_id = -link;
    storage.scan.current_row_id = next_id;
    const RowPlace next = split_row_id(next_id);
    if (next.record == 0) {
      id = link;
      return StorageResult::success();
    }
    if (!lies_after(next, here) || !names_stored_row(storage, next)) {
      id = kDeletedLastRowLink;
      return StorageResult::success();
    }
    here = next;
  }
}

// The steps of PUTDAT.
StorageResult put_row(StorageState& storage, int slot, Word id, std::span<const Word> data,
                      Word length) {
  const RowPlace place = split_row_id(id);
  if (!names_stored_row(storage, place) || length < 0 ||
      data.size() < static_cast<std::size_t>(length)) {
    return StorageResult::fault(kBadRow);
  }
  const HeldRecord held = bring_record(storage, slot, place.record, Fetch::kRead);
  if (held.slot == 0) return held.result;
  const Word row = pool_index(storage, held.slot, place.word);
  if (pool_word(storage, row + 1) != length ||
      length > stored_length(storage, held.slot, place.word)) {
    return StorageResult::fault(kBadRow);
  }
  std::copy_n(data.begin(), length, &pool_word(storage, row + 2));
  mark_changed(storage, held.slot);
  return StorageResult::success();
}

// The steps of DELDAT.
StorageResult delete_row(StorageState& storage, int slot, Word id) {
  const RowPlace place = split_row_id(id);
  if (!names_stored_row(storage, place)) return StorageResult::fault(kBadRow);
  const HeldRecord held = bring_record(storage, slot, place.record, Fetch::kRead);
  if (held.slot == 0) return held.result;
  Word& link = pool_word(storage, pool_index(storage, held.slot, place.word));
  if (link < 0) return StorageResult::success();
  link = link == 0 ? kDeletedLastRowLink : -link;
  mark_changed(storage, held.slot);
  return StorageResult::success();
}

}  // namespace

void ADDDAT(StorageState& storage, int slot, Word& id, std::span<const Word> data, Word length) {
  add_row(storage, slot, id, data, length).report_to(storage.status);
}

void GETDAT(StorageState& storage, int slot, Word& id, Word& kq, Word& length) {
  get_row(storage, slot, id, kq, length).report_to(storage.status);
}

void PUTDAT(StorageState& storage, int slot, Word id, std::span<const Word> data, Word length) {
  put_row(storage, slot, id, data, length).report_to(storage.status);
}

void DELDAT(StorageState& storage, int slot, Word id) {
  delete_row(storage, slot, id).report_to(storage.status);
}

void PTRS(Word& v3, Word& v4, Word& entry, Word n, std::span<const Word> table, Word& v6,
          Word& v7) {
  constexpr Word kEntryWords = 7;
  const Word entries_in_table = static_cast<Word>(table.size() / kEntryWords);
  const Word last = std::min(n, entries_in_table);
  for (Word k = std::max<Word>(entry, 1); k <= last; ++k) {
    const auto word = [&](int w) { return table[static_cast<std::size_t>((k - 1) * 7 + w - 1)]; };
    if (word(3) != 0 && word(4) != 0) {
      v3 = word(3);
      v4 = word(4);
      v6 = split_row_id(word(6)).record;
      v7 = word(7);
      entry = k + 1;
      return;
    }
  }
  entry = 0;
  v6 = 0;
}

namespace {

// Records of the DataFile read a run at a time for a walk that only goes
// forward: one transfer per run instead of one per record.
class ForwardRecordReader {
 public:
  explicit ForwardRecordReader(StorageState& storage) : storage_(storage) {}

  // The words of RECORD (at most the fill record), or an empty span when
  // the read failed (OUTCOME says how).
  std::span<const Word> record(Word record, StorageResult& outcome) {
    if (record < first_ || record >= first_ + count_) {
      const Word fill = storage_.data_file.fill_record;
      const int count = static_cast<int>(std::min<Word>(kRunRecords, fill - record + 1));
      if (count < 1) return {};
      words_.resize(static_cast<std::size_t>(kRunRecords) * kWordsPerRecord);
      Word ios = 0;
      read_record_run(storage_, kDataUnit, record, count, words_, ios);
      if (ios != 0) {
        count_ = 0;
        outcome.note(StorageResult::from_io(kDataIoBase, ios));
        return {};
      }
      first_ = record;
      count_ = count;
    }
    return std::span<const Word>(words_).subspan(
        static_cast<std::size_t>(record - first_) * kWordsPerRecord, kWordsPerRecord);
  }

 private:
  static constexpr Word kRunRecords = 64;
  StorageState& storage_;
  std::vector<Word> words_;
  Word first_ = 0;
  Word count_ = 0;
};

}  // namespace

StorageResult survey_row_chain(StorageState& storage, Word first, Word last, Word row_length,
                               Word most, ChainSurvey& survey, ChainRowVisitor* visitor) {
  survey = ChainSurvey{};
  const DataFileState& data = storage.data_file;
  // A row of record 1 lies after its header.
  const auto stored_row = [&](RowPlace place) {
    return names_stored_row(storage, place) && (place.record > 1 || place.word >= kFirstRowWord);
  };
  RowPlace here = split_row_id(first);
  if (!stored_row(here)) {
    survey.broken = true;
    return StorageResult::success();
  }
  ForwardRecordReader reader(storage);
  StorageResult outcome;
  // Each step leads forward in the file, so the walk ends.
  for (;;) {
    const std::span<const Word> record = reader.record(here.record, outcome);
    if (record.empty()) return outcome;
    const std::size_t at = static_cast<std::size_t>(here.word - 1);
    const Word link = record[at];
    // A row's length word lies in its record: a row starts at most at the
    // record's next-to-last word.
    const std::int64_t length = at + 1 < record.size() ? record[at + 1] : -1;
    const std::int64_t end = here.word + length + 2;  // the word after the row
    const bool fits = length >= row_length && end <= kWordsPerRecord + 1 &&
                      (here.record < data.fill_record || end <= data.next_free_word);
    if (!fits || link == std::numeric_limits<Word>::min()) {
      survey.broken = true;
      return StorageResult::success();
    }
    if (link >= 0) {
      if (++survey.live_rows > most) return StorageResult::success();
      if (visitor != nullptr) {
        visitor->visit(join_row_id(here), record.subspan(at + 2, static_cast<std::size_t>(length)));
      }
    }
    const Word next_id = link >= 0 ? link : -link;
    if (next_id == 0 || next_id == -kDeletedLastRowLink) {
      survey.broken = join_row_id(here) != last;
      return StorageResult::success();
    }
    const RowPlace next = split_row_id(next_id);
    if (!stored_row(next) || !lies_after(next, here)) {
      survey.broken = true;
      return StorageResult::success();
    }
    here = next;
  }
}

std::span<const Word> row_words(const StorageState& storage, Word kq, Word length) {
  const std::span<const Word> pool(storage.block_buffer.words);
  if (kq < 1 || kq > kBlockBufferWords || length <= 0) return {};
  const std::size_t first = static_cast<std::size_t>(kq - 1);
  return pool.subspan(first,
                      std::min<std::size_t>(static_cast<std::size_t>(length), pool.size() - first));
}

}  // namespace zel
