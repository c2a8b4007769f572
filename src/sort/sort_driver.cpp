#include "sort/sort_driver.h"

#include <algorithm>
#include <vector>

#include "access/row_search.h"
#include "context.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "io/interrupts.h"
#include "services/messages.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

constexpr Word kNullMarker = make_word("-0- ");
// A key pair as it is sorted: key word, RowId, and its place in the chain.
constexpr std::size_t kPairRecordWords = 3;
constexpr Word kPairOrdinalWord = 3;

enum class Collected { kDone, kWriteFault, kSearchEnded };

}  // namespace

std::vector<SortKey> sort_keys_of(const SortControl& control, Word mode) {
  std::vector<SortKey> keys;
  const int count = std::clamp<Word>(control.key_count, 0, kMaxSortKeys);
  for (int k = 0; k < (mode == kSortKeyPairsMode ? std::min(count, 1) : count); ++k) {
    SortKey key;
    key.offset = mode == kSortKeyPairsMode ? 1 : control.key_offset[k];
    key.ascending = control.key_direction[k] != 0;
    key.type = control.key_type[k];
    key.value_start = control.key_value_word[k] <= 1;
    keys.push_back(key);
  }
  if (mode == kSortKeyPairsMode && !keys.empty()) {
    // Rows of equal key keep the order of the chain: the key's list of
    // rows then names them in the order a scan finds them.
    SortKey chain_order;
    chain_order.offset = kPairOrdinalWord;
    chain_order.ascending = true;
    chain_order.type = kSortKeyInteger;
    keys.push_back(chain_order);
  }
  return keys;
}

namespace {

// The rows of the current search, one at a time: false at its end, and
// SEARCH_ENDED when it ended otherwise than by running out of rows.
bool next_search_row(Context& ctx, std::span<const Word>& row, bool& search_ended) {
  Word index = 0;
  Word length = 0;
  ZLLOOK(ctx, index, 1, length);
  if (ctx.storage.status != 0) {
    search_ended = ctx.storage.status != kNoMoreRows;
    return false;
  }
  const std::span<const Word> buffer(ctx.storage.block_buffer.words);
  if (index < 1 || length < 0 || index - 1 + length > static_cast<Word>(buffer.size())) {
    return false;
  }
  row = buffer.subspan(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(length));
  return true;
}

Collected collect_search(Context& ctx, Word mode) {
  const SortControl& control = ctx.sort.control;
  std::vector<Word> value(static_cast<std::size_t>(std::max<Word>(control.value_words, 0)));
  std::span<const Word> row;
  bool search_ended = false;
  while (next_search_row(ctx, row, search_ended)) {
    std::span<const Word> record = row;
    if (mode == kSortTallyMode) {
      const auto start = static_cast<std::size_t>(std::max<Word>(control.value_column, 1) - 1);
      if (start + value.size() <= row.size()) {
        record = row.subspan(start, value.size());
      } else {
        std::fill(value.begin(), value.end(), kBlankWord);
        if (!value.empty()) value[0] = kNullMarker;
        record = value;
      }
    }
    if (!ctx.sort.engine.add(record)) return Collected::kWriteFault;
  }
  return search_ended ? Collected::kSearchEnded : Collected::kDone;
}

Word pair_key_word(const SortControl& control, std::span<const Word> row) {
  const Word column = control.key_offset[0];
  if (control.pair_key_variable != 0) {
    const RowValue value = locate_variable_value(row, column);
    return value.present && !value.words.empty() ? value.words[0] : kNullMarker;
  }
  if (column < 1 || column > static_cast<Word>(row.size())) return kNullMarker;
  return row[static_cast<std::size_t>(column - 1)];
}

// Every live row of the current relation along its chain. GETDAT tells the
// RowId of the live row it read through the ScanState, which is kept as it
// was for the search of the caller.
Collected collect_key_pairs(Context& ctx) {
  StorageState& storage = ctx.storage;
  const ScanState kept_scan = storage.scan;
  Collected outcome = Collected::kDone;
  Word ordinal = 0;
  Word id = storage.current_relation.first_row;
  storage.status = 0;  // GETDAT leaves it untouched on success
  while (id > 0 && names_stored_row(id, storage.data_file.fill_record)) {
    storage.scan.current_row_id = id;
    Word index = 0;
    Word length = 0;
    GETDAT(storage, 1, id, index, length);
    if (storage.status != 0) {
      outcome = Collected::kSearchEnded;
      break;
    }
    if (id < 0) break;  // nothing live was left
    const std::span<const Word> row = row_words(storage, index, length);
    const std::array<Word, kPairRecordWords> pair{pair_key_word(ctx.sort.control, row),
                                                  storage.scan.current_row_id, ++ordinal};
    if (!ctx.sort.engine.add(pair)) {
      outcome = Collected::kWriteFault;
      break;
    }
  }
  storage.scan = kept_scan;
  return outcome;
}

void report_sort_io_fault(Context& ctx) {
  write_message(ctx, " -ERROR- SORT I/O");
}

}  // namespace

void SORT(Context& ctx, Word mode, Word& status) {
  SortControl& control = ctx.sort.control;
  SortEngine& engine = ctx.sort.engine;
  status = 0;
  ctx.sort.mode = mode;
  control.record_count = 0;
  control.total_words = 0;
  control.longest_record = 0;
  control.record_length = 0;
  control.records_delivered = 0;
  control.fixed_length = 1;

  const int open_status =
      engine.open(ctx.platform.working_dir, sort_keys_of(control, mode), ctx.sort.limits);
  if (open_status != 0) {
    write_message(ctx, mode == kSortKeyPairsMode ? " ERROR -- COULD NOT OPEN SORTFIL.DAT"
                                                 : " ERROR FROM SORT ROUTINE OPENING SORTFIL.DAT");
    status = open_status;
    return;
  }
  const Collected collected =
      mode == kSortKeyPairsMode ? collect_key_pairs(ctx) : collect_search(ctx, mode);
  if (collected == Collected::kWriteFault) report_sort_io_fault(ctx);
  const bool sorted = collected == Collected::kDone && SWCON(ctx);
  if (!sorted) {
    engine.discard();
    status = 1;
    return;
  }
  ctx.storage.status = 0;
  control.record_count = static_cast<Word>(engine.record_count());
  control.total_words = static_cast<Word>(std::min<std::int64_t>(engine.total_words(), 0x7FFFFFFF));
  control.longest_record = engine.longest_record();
  control.fixed_length = engine.fixed_length() ? 1 : 0;
  control.record_length = engine.fixed_length() ? engine.longest_record() : 0;
  if (control.record_count == 0) write_message(ctx, " -WARNING- NO ROWS AVAILABLE TO SORT");
}

bool SWCON(Context& ctx) {
  if (ctx.sort.engine.finish()) return true;
  report_sort_io_fault(ctx);
  return false;
}

namespace {

// A report read from the sort stops at an interrupt as the row search
// does: Ctrl-C with its warning, an end request silently (it stays pending
// for the record reader). BUILD KEY's pairs are read to the end, so that the
// key holds every row.
bool report_interrupted(Context& ctx) {
  if (ctx.sort.mode == kSortKeyPairsMode) return false;
  if (end_requested()) return true;
  if (!take_cancel()) return false;
  write_message(ctx, kInterruptedMessage);
  return true;
}

}  // namespace

bool GTSORT(Context& ctx, std::span<const Word>& record) {
  if (report_interrupted(ctx)) {
    record = {};
    ctx.sort.engine.discard();
    ctx.storage.status = kSearchInterrupted;
    return false;
  }
  switch (ctx.sort.engine.next(record)) {
    case SortEngine::Next::kRecord:
      // A pair goes out without its place in the chain.
      if (ctx.sort.mode == kSortKeyPairsMode && record.size() == kPairRecordWords) {
        record = record.first(2);
      }
      ++ctx.sort.control.records_delivered;
      ctx.storage.status = 0;
      return true;
    case SortEngine::Next::kFault:
      report_sort_io_fault(ctx);
      break;
    case SortEngine::Next::kEnd:
      break;
  }
  record = {};
  ctx.sort.engine.discard();
  ctx.storage.status = -1;
  return false;
}

void release_sort(Context& ctx) {
  ctx.sort.engine.discard();
}

}  // namespace zel
