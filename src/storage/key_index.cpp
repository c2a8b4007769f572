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

void set_key_io_failure(StorageState& storage, Word ios) {
  if (ios != 0) storage.status = kKeyIoBase + ios;
}

// Writes the node of SLOT to its record when it is marked changed. False
// (status set, mark kept) when the write failed.
bool write_back_slot(StorageState& storage, int slot) {
  KeyNodeCache& cache = storage.key_cache;
  if (cache.changed[slot - 1] == 0 || !names_node_record(cache.node[slot - 1])) {
    cache.changed[slot - 1] = 0;
    return true;
  }
  Word ios = 0;
  RIOOUT(storage, storage.key_file.unit, cache.node[slot - 1], slot_words(cache, slot),
         kWordsPerKeyNode, ios);
  set_key_io_failure(storage, ios);
  if (ios != 0) return false;
  cache.changed[slot - 1] = 0;
  return true;
}

// A slot for a node not in the cache: a free one while there are, else a
// victim, written first when changed.
int take_slot(StorageState& storage) {
  KeyNodeCache& cache = storage.key_cache;
  const Word capacity = std::clamp<Word>(cache.capacity, 1, kNodeCacheSlots);
  if (cache.slots_in_use < capacity) return ++cache.slots_in_use;
  const int victim = choose_victim(cache);
  const int slot = victim != 0 ? victim : 1;
  if (write_back_slot(storage, slot)) return slot;
  // The victim could not be written: an unchanged slot loses nothing. Only
  // when every other slot is changed too is the victim's node given up.
  for (int other = 1; other <= cache.slots_in_use; ++other) {
    if (other != cache.last_used && cache.changed[other - 1] == 0) return other;
  }
  return slot;
}

// Fills SLOT with node record NODE from the file, creating the record when
// it is new. The slot is left zeroed and holding no record when NODE cannot
// be had without harm to the file.
void load_node(StorageState& storage, int slot, Word node) {
  KeyNodeCache& cache = storage.key_cache;
  const std::span<Word> words = slot_words(cache, slot);
  cache.changed[slot - 1] = 0;
  cache.node[slot - 1] = 0;
  if (!names_node_record(node)) {
    std::fill(words.begin(), words.end(), 0);
    set_key_io_failure(storage, kIosBadRequest);
    return;
  }
  Word ios = 0;
  if (node < storage.key_file.next_node) {
    RIOIN(storage, storage.key_file.unit, node, words, kWordsPerKeyNode, ios);
    if (ios == 0) {
      cache.node[slot - 1] = node;
      return;
    }
    std::fill(words.begin(), words.end(), 0);
    if (ios != kIosEndOfFile) {
      // The record is there but unreadable: writing zeros over it would
      // destroy what a later attempt might still read.
      set_key_io_failure(storage, ios);
      return;
    }
  } else {
    std::fill(words.begin(), words.end(), 0);
  }
  RIOOUT(storage, storage.key_file.unit, node, words, kWordsPerKeyNode, ios);
  set_key_io_failure(storage, ios);
  cache.node[slot - 1] = node;
}

}  // namespace

void BTINIT(StorageState& storage, Word& root) {
  const Word node = storage.key_file.next_node;
  if (!names_node_record(node)) {
    set_key_io_failure(storage, kIosBadRequest);
    root = 0;
    return;
  }
  Word kq = 0;
  BTGET(storage, node, kq);
  const std::span<Word> end_entry = key_entry(storage, kq, 1);
  end_entry[0] = kKeyEndWord;
  end_entry[1] = kLeafEndPointer;
  end_entry[2] = 0;
  BTPUT(storage, node);
  storage.key_file.next_node = node + 1;
  root = node;
}

void BTGET(StorageState& storage, Word node, Word& kq) {
  KeyNodeCache& cache = storage.key_cache;
  int slot = names_node_record(node) ? slot_holding(cache, node) : 0;
  if (slot == 0) {
    slot = take_slot(storage);
    load_node(storage, slot, node);
  }
  Word& count = cache.use_count[slot - 1];
  if (count < std::numeric_limits<Word>::max()) ++count;
  cache.last_used = slot;
  kq = entry_index_of_slot(slot);
}

void BTPUT(StorageState& storage, Word node) {
  KeyNodeCache& cache = storage.key_cache;
  const int slot = names_node_record(node) ? slot_holding(cache, node) : 0;
  if (slot == 0) {
    storage.status = kNodeNotCached;
    return;
  }
  cache.changed[slot - 1] = 1;
  storage.db.changed = 1;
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

void write_changed_key_nodes(StorageState& storage) {
  // A failed write leaves its status and mark; the other nodes are still written.
  for (int slot = 1; slot <= storage.key_cache.slots_in_use; ++slot) write_back_slot(storage, slot);
}

}  // namespace zel
