#include "storage/key_index.h"

#include <algorithm>
#include <limits>

#include "storage/record_io.h"
#include "storage/storage_state.h"

namespace zel {

namespace {

constexpr Word kNodeNotCached = 1004;
constexpr Word kKeyIoBase = 2300;
constexpr Word kFirstNodeRecord = 2;  // record 1 is the FileHeader
constexpr Word kLeafEndPointer = 1;
constexpr Word kCacheEntries = kNodeCacheSlots * kEntriesPerNode;

bool names_node_record(Word node) {
  return node >= kFirstNodeRecord && node <= kMaxKeyNodeRecord;
}

std::span<Word> slot_words(KeyNodeCache& cache, int slot) {
  return std::span<Word>(cache.words)
      .subspan(static_cast<std::size_t>(slot - 1) * kWordsPerKeyNode, kWordsPerKeyNode);
}

Word entry_index_of_slot(int slot) {
  return (slot - 1) * kEntriesPerNode + 1;
}

// The slot (1..20) holding NODE, 0 when none does.
int slot_holding(const KeyNodeCache& cache, Word node) {
  for (int slot = 1; slot <= cache.slots_in_use; ++slot) {
    if (cache.node[slot - 1] == node) return slot;
  }
  return 0;
}

// The slot to reuse when all are in use: never the slot used last; the
// first with use count 0, else the smallest count, the later slot on a tie.
int choose_victim(const KeyNodeCache& cache) {
  int victim = 0;
  for (int slot = 1; slot <= cache.slots_in_use; ++slot) {
    if (slot == cache.last_used) continue;
    const Word count = cache.use_count[slot - 1];
    if (count == 0) return slot;
    if (victim == 0 || count <= cache.use_count[victim - 1]) victim = slot;
  }
  return victim;
}

StorageResult key_io_result(Word ios) {
  return StorageResult::from_io(kKeyIoBase, ios);
}

// Writes the node of SLOT to its record when it is marked changed. On a
// failed write (2300 + IOS) the mark is kept.
StorageResult write_back_slot(StorageState& storage, int slot) {
  KeyNodeCache& cache = storage.key_cache;
  if (cache.changed[slot - 1] == 0 || !names_node_record(cache.node[slot - 1])) {
    cache.changed[slot - 1] = 0;
    return StorageResult::success();
  }
  Word ios = 0;
  RIOOUT(storage, storage.key_file.unit, cache.node[slot - 1], slot_words(cache, slot),
         kWordsPerKeyNode, ios);
  if (ios == 0) cache.changed[slot - 1] = 0;
  return key_io_result(ios);
}

// A slot for a node not in the cache: a free one while there are, else a
// victim, written first when changed. SLOT is always set; the result is the
// failure of the victim's write, also when another slot could be taken.
StorageResult take_slot(StorageState& storage, int& slot) {
  KeyNodeCache& cache = storage.key_cache;
  const Word capacity = std::clamp<Word>(cache.capacity, 1, kNodeCacheSlots);
  if (cache.slots_in_use < capacity) {
    slot = ++cache.slots_in_use;
    return StorageResult::success();
  }
  const int victim = choose_victim(cache);
  slot = victim != 0 ? victim : 1;
  const StorageResult written = write_back_slot(storage, slot);
  if (written.ok()) return written;
  // The victim could not be written: an unchanged slot loses nothing. Only
  // when every other slot is changed too is the victim's node given up.
  for (int other = 1; other <= cache.slots_in_use; ++other) {
    if (other != cache.last_used && cache.changed[other - 1] == 0) {
      slot = other;
      break;
    }
  }
  return written;
}

// Fills SLOT with node record NODE from the file, creating the record when
// it is new. The slot is left zeroed and holding no record when NODE cannot
// be had without harm to the file.
StorageResult load_node(StorageState& storage, int slot, Word node) {
  KeyNodeCache& cache = storage.key_cache;
  const std::span<Word> words = slot_words(cache, slot);
  cache.changed[slot - 1] = 0;
  cache.node[slot - 1] = 0;
  if (!names_node_record(node)) {
    std::fill(words.begin(), words.end(), 0);
    return key_io_result(kIosBadRequest);
  }
  Word ios = 0;
  if (node < storage.key_file.next_node) {
    RIOIN(storage, storage.key_file.unit, node, words, kWordsPerKeyNode, ios);
    if (ios == 0) {
      cache.node[slot - 1] = node;
      return StorageResult::success();
    }
    std::fill(words.begin(), words.end(), 0);
    if (ios != kIosEndOfFile) {
      // The record is there but unreadable: writing zeros over it would
      // destroy what a later attempt might still read.
      return key_io_result(ios);
    }
  } else {
    std::fill(words.begin(), words.end(), 0);
  }
  RIOOUT(storage, storage.key_file.unit, node, words, kWordsPerKeyNode, ios);
  cache.node[slot - 1] = node;
  return key_io_result(ios);
}

// The steps of BTGET: success, or the last failure (2300 + IOS).
StorageResult get_node(StorageState& storage, Word node, Word& kq) {
  KeyNodeCache& cache = storage.key_cache;
  StorageResult outcome;
  int slot = names_node_record(node) ? slot_holding(cache, node) : 0;
  if (slot == 0) {
    outcome.note(take_slot(storage, slot));
    outcome.note(load_node(storage, slot, node));
  }
  Word& count = cache.use_count[slot - 1];
  if (count < std::numeric_limits<Word>::max()) ++count;
  cache.last_used = slot;
  kq = entry_index_of_slot(slot);
  return outcome;
}

// The steps of BTPUT: success, or 1004 when NODE is not cached.
StorageResult put_node(StorageState& storage, Word node) {
  KeyNodeCache& cache = storage.key_cache;
  const int slot = names_node_record(node) ? slot_holding(cache, node) : 0;
  if (slot == 0) return StorageResult::fault(kNodeNotCached);
  cache.changed[slot - 1] = 1;
  storage.db.changed = 1;
  return StorageResult::success();
}

// The steps of BTINIT: success, or the last failure of its BTGET and BTPUT
// (2391 when no node record is left).
StorageResult init_tree(StorageState& storage, Word& root) {
  const Word node = storage.key_file.next_node;
  if (!names_node_record(node)) {
    root = 0;
    return key_io_result(kIosBadRequest);
  }
  Word kq = 0;
  StorageResult outcome = get_node(storage, node, kq);
  const std::span<Word> end_entry = key_entry(storage, kq, 1);
  end_entry[0] = kKeyEndWord;
  end_entry[1] = kLeafEndPointer;
  end_entry[2] = 0;
  outcome.note(put_node(storage, node));
  storage.key_file.next_node = node + 1;
  root = node;
  return outcome;
}

}  // namespace

void BTINIT(StorageState& storage, Word& root) {
  init_tree(storage, root).report_to(storage.status);
}

void BTGET(StorageState& storage, Word node, Word& kq) {
  get_node(storage, node, kq).report_to(storage.status);
}

void BTPUT(StorageState& storage, Word node) {
  put_node(storage, node).report_to(storage.status);
}

void REUSE(StorageState& storage) {
  KeyNodeCache& cache = storage.key_cache;
  for (int slot = 1; slot <= cache.slots_in_use; ++slot) cache.use_count[slot - 1] = 0;
}

void BTMOVE(StorageState& storage, Word to, Word from, Word n) {
  const Word step = n < 0 ? -1 : 1;
  const Word count = n < 0 ? -n : n;
  for (Word k = 0; k < count; ++k) {
    const std::span<Word> target = key_entry(storage, to + k * step, 1);
    const std::span<Word> source = key_entry(storage, from + k * step, 1);
    if (target.empty() || source.empty()) continue;
    std::copy(source.begin(), source.end(), target.begin());
  }
}

std::span<Word> key_entry(StorageState& storage, Word kq, int entry) {
  const long long index = static_cast<long long>(kq) + entry - 1;
  if (index < 1 || index > kCacheEntries) return {};
  return std::span<Word>(storage.key_cache.words)
      .subspan(static_cast<std::size_t>(index - 1) * kWordsPerEntry, kWordsPerEntry);
}

StorageResult write_changed_key_nodes(StorageState& storage) {
  // A failed write keeps its mark; the other nodes are still written.
  StorageResult outcome;
  for (int slot = 1; slot <= storage.key_cache.slots_in_use; ++slot) {
    outcome.note(write_back_slot(storage, slot));
  }
  return outcome;
}

// The tree routines are being built; until then a tree stays empty and
// every lookup finds nothing.
void BTADD(StorageState&, Word, Word, Word) {}
void BTLKI(StorageState&, Word, Word& row_id, Word& next) {
  row_id = 0;
  next = 0;
}
void BTLKR(StorageState&, Word, Word& row_id, Word& next) {
  row_id = 0;
  next = 0;
}
void BTLKT(StorageState&, std::span<const Word>, Word& row_id, Word& next) {
  row_id = 0;
  next = 0;
}
void MOTSCN(StorageState&, Word& next, Word& row_id) {
  next = 0;
  row_id = 0;
}
void BTREP(StorageState&, Word, Word, Word, Word) {}

}  // namespace zel
