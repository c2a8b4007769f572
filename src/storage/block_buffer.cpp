/*
 * Manages the BlockDirectory over the single BlockBuffer pool. define_block appends a zeroed block
 * at next_free, change_block resizes a block in place by sliding every word behind it, and BLKCLR
 * removes a block and closes the gap. After each move, shift_blocks_behind corrects the recorded
 * start of every block that lay behind the changed one, so the blocks stay packed with no gaps.
 * BLKCLN writes changed DataFile slots 1-3 back before emptying the pool.
 */
#include "storage/block_buffer.h"

#include <algorithm>
#include <cstdint>

#include "storage/record_io.h"
#include "storage/storage_state.h"

namespace zel {

namespace {

// kPoolFull also covers a bad block number and a negative size; kDataIoBase + IOS reports a failed
// DataFile write.
constexpr Word kPoolFull = 1001;
constexpr Word kBlockUndefined = 1002;
constexpr Word kDataIoBase = 2200;

bool valid_block_number(int ib) {
  return ib >= 1 && ib <= kMaxBlocks;
}

bool is_defined(const BlockDirectory& dir, int ib) {
  return valid_block_number(ib) && dir.start[ib - 1] != 0;
}

// LEN x NUM without overflow; negative when either is negative.
std::int64_t requested_size(Word len, Word num) {
  // The 64-bit product lets fits reject a size too large for a Word before it is narrowed.
  return static_cast<std::int64_t>(len) * static_cast<std::int64_t>(num);
}

// Whether SIZE more words fit: the pool never uses its last word, so next
// free + SIZE must stay at or below the capacity.
bool fits(const BlockDirectory& dir, std::int64_t extra) {
  // With next_free at 4601, 8 more words give 4609 and are refused; a negative EXTRA, which is a
  // shrink, always fits.
  return static_cast<std::int64_t>(dir.next_free) + extra <= dir.capacity;
}

// Word I (1-based) of the pool.
Word* pool_word(BlockBuffer& pool, Word index) {
  return pool.words.data() + (index - 1);
}

// Moves the words FROM .. next_free-1 so that they start at TO, in the
// direction that is safe for the overlap.
void move_tail(BlockBuffer& pool, const BlockDirectory& dir, Word from, Word to) {
  const Word count = dir.next_free - from;
  if (count <= 0 || from == to) return;
  // A move upward copies from the top down (negative count), so no source word is overwritten
  // before it is read. For example, moving words 110..149 to 115 copies word 149 to 154 first.
  BLKMOV(pool_word(pool, to), pool_word(pool, from), to > from ? -count : count);
}

// Moves the start of every block that lies behind block IB by DELTA.
void shift_blocks_behind(BlockDirectory& dir, int ib, Word old_start, Word delta) {
  for (int block = 0; block < kMaxBlocks; ++block) {
    if (block == ib - 1 || dir.start[block] == 0) continue;
    const bool behind =
        dir.start[block] > old_start ||
        (dir.start[block] == old_start && dir.defined_order[block] > dir.defined_order[ib - 1]);
    if (behind) dir.start[block] += delta;
  }
}

}  // namespace

StorageResult define_block(StorageState& storage, int ib, Word len, Word num) {
  BlockDirectory& dir = storage.block_directory;
  if (!valid_block_number(ib)) return StorageResult::fault(kPoolFull);
  // Releasing the block first returns its words to the pool before the fit check, so a failed
  // redefinition leaves the block undefined.
  if (is_defined(dir, ib)) BLKCLR(storage, ib);
  const std::int64_t size = requested_size(len, num);
  if (size < 0 || !fits(dir, size)) return StorageResult::fault(kPoolFull);
  const Word words = static_cast<Word>(size);
  // Words past next_free can still hold old data, because a shrink or a release moves words down
  // without clearing the old tail, so the new block is zeroed here.
  ZEROIT(pool_word(storage.block_buffer, dir.next_free), words);
  dir.start[ib - 1] = dir.next_free;
  dir.element_length[ib - 1] = len;
  dir.element_count[ib - 1] = num;
  dir.defined_order[ib - 1] = dir.next_order++;
  dir.next_free += words;
  dir.highest = std::max<Word>(dir.highest, ib);
  return StorageResult::success();
}

StorageResult change_block(StorageState& storage, int ib, Word len, Word num) {
  BlockDirectory& dir = storage.block_directory;
  if (!is_defined(dir, ib)) return define_block(storage, ib, len, num);
  const Word old_size = block_size(storage, ib);
  const std::int64_t new_size = requested_size(len, num);
  if (new_size == old_size) return StorageResult::success();
  const std::int64_t delta64 = new_size - old_size;
  // A negative new size is refused even when it is smaller than the old one, before anything
  // moves.
  if (new_size < 0 || !fits(dir, delta64)) return StorageResult::fault(kPoolFull);
  const Word delta = static_cast<Word>(delta64);
  const Word start = dir.start[ib - 1];
  // The tail moves first to open the space. For example, a 10-word block at 100 growing to 15
  // moves words 110 onward to 115, then zeroes 110..114.
  move_tail(storage.block_buffer, dir, start + old_size, start + static_cast<Word>(new_size));
  if (delta > 0) ZEROIT(pool_word(storage.block_buffer, start + old_size), delta);
  dir.element_length[ib - 1] = len;
  dir.element_count[ib - 1] = num;
  // Only the blocks behind this one shift by delta; this block's start stays where it is.
  shift_blocks_behind(dir, ib, start, delta);
  dir.next_free += delta;
  return StorageResult::success();
}

void BLKDEF(StorageState& storage, int ib, Word len, Word num) {
  define_block(storage, ib, len, num).report_to(storage.status);
}

void BLKCHG(StorageState& storage, int ib, Word len, Word num) {
  change_block(storage, ib, len, num).report_to(storage.status);
}

void BLKCLR(StorageState& storage, int ib) {
  BlockDirectory& dir = storage.block_directory;
  if (!is_defined(dir, ib)) return;
  const Word size = block_size(storage, ib);
  const Word start = dir.start[ib - 1];
  ZEROIT(pool_word(storage.block_buffer, start), size);
  move_tail(storage.block_buffer, dir, start + size, start);
  dir.start[ib - 1] = 0;
  shift_blocks_behind(dir, ib, start, -size);
  dir.next_free -= size;
  if (ib == dir.highest) dir.highest -= 1;
}

Word BLKLOC(StorageState& storage, int ib) {
  if (!is_defined(storage.block_directory, ib)) {
    storage.status = kBlockUndefined;
    return 0;
  }
  return storage.block_directory.start[ib - 1];
}

void BLKCLN(StorageState& storage) {
  DataFileState& data = storage.data_file;
  StorageResult outcome;
  for (int slot = 1; slot <= 3; ++slot) {
    const std::span<Word> record = block_words(storage, slot);
    // Only a changed slot that holds a record, and whose block still has a whole record's words,
    // is written back. Every slot's flags are cleared either way, even after a failed write.
    if (data.slot_changed[slot - 1] != 0 && data.slot_record[slot - 1] > 0 &&
        record.size() >= static_cast<std::size_t>(kWordsPerRecord)) {
      Word ios = 0;
      RIOOUT(storage, data.unit, data.slot_record[slot - 1], record, kWordsPerRecord, ios);
      outcome.note(StorageResult::from_io(kDataIoBase, ios));
    }
    data.slot_changed[slot - 1] = 0;
    data.slot_record[slot - 1] = 0;
  }
  BlockDirectory& dir = storage.block_directory;
  dir.start.fill(0);
  dir.element_length.fill(0);
  dir.element_count.fill(0);
  dir.defined_order.fill(0);
  dir.next_order = 1;
  dir.next_free = 1;
  dir.highest = 0;
  storage.block_buffer.words.fill(0);
  outcome.report_to(storage.status);
}

void BLKMOV(Word* to, const Word* from, Word n) {
  if (n >= 0) {
    for (Word i = 0; i < n; ++i) to[i] = from[i];
  } else {
    // A negative N counts from the last element, -N-1, down to 0, the order a move to a higher
    // place needs.
    for (Word i = -n - 1; i >= 0; --i) to[i] = from[i];
  }
}

void ZEROIT(Word* a, Word n) {
  for (Word i = 0; i < n; ++i) a[i] = 0;
}

Word block_size(const StorageState& storage, int ib) {
  const BlockDirectory& dir = storage.block_directory;
  if (!is_defined(dir, ib)) return 0;
  return dir.element_length[ib - 1] * dir.element_count[ib - 1];
}

std::span<Word> block_words(StorageState& storage, int ib) {
  if (!is_defined(storage.block_directory, ib)) return {};
  // The directory's start is 1-based, so one is subtracted for the span offset.
  return std::span<Word>(storage.block_buffer.words)
      .subspan(static_cast<std::size_t>(storage.block_directory.start[ib - 1] - 1),
               static_cast<std::size_t>(block_size(storage, ib)));
}

}  // namespace zel
