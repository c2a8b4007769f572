#include "storage/key_index.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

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

namespace {

constexpr Word kNoSeparatorPosition = 1003;
constexpr Word kCellPointerBase = 100000;
constexpr int kLowerHalfEntries = kEntriesPerNode / 2;  // 21

enum class KeyOrder { kInteger, kReal };

KeyOrder order_of_type(Word type) {
  return key_uses_integer_order(type) ? KeyOrder::kInteger : KeyOrder::kReal;
}

// A number whose order is the key order of KEY. Reals are mapped so that
// every word has its own place: the order of their values, with -0.0 just
// below +0.0 and not-a-number patterns beyond both ends, so that no stored
// key can be passed over by a descent and missed.
std::int64_t order_value(Word key, KeyOrder order) {
  if (order == KeyOrder::kInteger) return key;
  std::uint32_t bits = static_cast<std::uint32_t>(key);
  bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
  return static_cast<std::int64_t>(bits);
}

bool entry_is_empty(std::span<const Word> entry) {
  return entry[0] == 0 && entry[1] == 0 && entry[2] == 0;
}

bool is_end_entry(std::span<const Word> entry) {
  return entry[0] == kKeyEndWord && entry[2] == 0 && (entry[1] == kLeafEndPointer || entry[1] < 0);
}

// A node record a tree can lead to: one that has been handed out.
bool is_node_record(std::int64_t node, Word next_node) {
  return node >= kFirstNodeRecord && node < next_node && node <= kMaxKeyNodeRecord;
}
bool is_tree_node(const StorageState& storage, std::int64_t node) {
  return is_node_record(node, storage.key_file.next_node);
}

// The 126 words of the node cached at KQ.
std::span<Word> node_words(StorageState& storage, Word kq) {
  return slot_words(storage.key_cache, static_cast<int>((kq - 1) / kEntriesPerNode + 1));
}

// The first entry (1..42) of the node at KQ whose key is the end word or at
// or above KEY in ORDER; 0 when there is none.
int first_entry_at_or_above(StorageState& storage, Word kq, Word key, KeyOrder order) {
  const std::int64_t wanted = order_value(key, order);
  for (int entry = 1; entry <= kEntriesPerNode; ++entry) {
    const std::span<const Word> words = key_entry(storage, kq, entry);
    if (words[0] == kKeyEndWord || order_value(words[0], order) >= wanted) return entry;
  }
  return 0;
}

struct LeafPlace {
  Word node = 0;
  Word kq = 0;
  int entry = 0;
};

// Descends from the root at KeyCursor to the leaf entry for KEY, pushing
// each node record on PATH. False when the tree cannot be followed: a
// pointer to a record that is no node, a node with no place for the key, a
// node that cannot be read, or a path deeper than KeyPath holds.
bool descend(StorageState& storage, Word key, KeyOrder order, KeyPath& path, LeafPlace& place,
             StorageResult& outcome) {
  path.depth = 0;
  std::int64_t node = storage.key_cursor;
  while (path.depth < kMaxKeyPathDepth) {
    if (!is_tree_node(storage, node)) return false;
    Word kq = 0;
    const StorageResult got = get_node(storage, static_cast<Word>(node), kq);
    outcome.note(got);
    if (got.failed()) return false;
    path.node[path.depth++] = static_cast<Word>(node);
    const int entry = first_entry_at_or_above(storage, kq, key, order);
    if (entry == 0) return false;
    const Word pointer = key_entry(storage, kq, entry)[1];
    if (pointer < 0) {
      node = -static_cast<std::int64_t>(pointer);
      continue;
    }
    place = LeafPlace{static_cast<Word>(node), kq, entry};
    return true;
  }
  return false;
}

// Cell pointers: word H of list node R is H x 100000 + R.
Word cell_word(Word pointer) {
  return pointer / kCellPointerBase;
}
Word cell_record(Word pointer) {
  return pointer % kCellPointerBase;
}
// Whether POINTER names a cell of a node record below NEXT_NODE.
bool names_cell_below(Word pointer, Word next_node) {
  return pointer > 0 && cell_word(pointer) >= 1 && cell_word(pointer) < kWordsPerKeyNode &&
         is_node_record(cell_record(pointer), next_node);
}
bool names_cell(const StorageState& storage, Word pointer) {
  return names_cell_below(pointer, storage.key_file.next_node);
}
// Cells are appended, so a link always leads to a later cell: a higher list
// node, or a higher word of the same one. A link that does not is taken as
// the end of the list, so that a damaged file cannot make a walk loop.
bool leads_forward(Word from, Word to) {
  return cell_record(to) > cell_record(from) ||
         (cell_record(to) == cell_record(from) && cell_word(to) > cell_word(from));
}

// The cell at POINTER: its two words in the cache (link, RowId), or an empty
// span when it cannot be had.
std::span<Word> cell_at(StorageState& storage, Word pointer, StorageResult& outcome) {
  if (!names_cell(storage, pointer)) return {};
  Word kq = 0;
  const StorageResult got = get_node(storage, cell_record(pointer), kq);
  outcome.note(got);
  if (got.failed()) return {};
  return node_words(storage, kq).subspan(static_cast<std::size_t>(cell_word(pointer) - 1), 2);
}

// MOTSCN's walk: from the cell NEXT on, the first RowId that is not 0;
// NEXT becomes the link of the cell it came from (0 at the end).
void next_live_occurrence(StorageState& storage, Word& next, Word& row_id, StorageResult& outcome) {
  row_id = 0;
  while (next != 0) {
    const std::span<Word> cell = cell_at(storage, next, outcome);
    if (cell.empty()) {
      next = 0;
      break;
    }
    const Word link = cell[0];
    const Word found = cell[1];
    next = link != 0 && leads_forward(next, link) ? link : 0;
    if (found != 0) {
      row_id = found;
      return;
    }
  }
}

// The lookups: the first live RowId under KEY and where the walk goes on.
void lookup(StorageState& storage, Word key, KeyOrder order, Word& row_id, Word& next,
            StorageResult& outcome) {
  row_id = 0;
  next = 0;
  // A key word equal to the end word is never entered.
  if (key == kKeyEndWord) return;
  KeyPath path;
  LeafPlace place;
  if (!descend(storage, key, order, path, place, outcome)) return;
  const std::span<const Word> entry = key_entry(storage, place.kq, place.entry);
  if (entry[0] != key) return;
  if (entry[2] == 0) {
    row_id = std::max<Word>(entry[1], 0);
    return;
  }
  next = entry[2];
  next_live_occurrence(storage, next, row_id, outcome);
}

// How many list nodes taking CELLS new cells opens.
int list_nodes_needed(const StorageState& storage, int cells) {
  const KeyFileState& file = storage.key_file;
  Word used = file.list_words_used;
  bool usable = is_tree_node(storage, file.list_node);
  int opened = 0;
  for (int cell = 0; cell < cells; ++cell) {
    if (!usable || used < 0 || used > kWordsPerKeyNode - 2) {
      ++opened;
      usable = true;
      used = 0;
    }
    used += 2;
  }
  return opened;
}

// Whether NEEDED node records can still be handed out, every one a record
// that a cell pointer or a node pointer can name.
bool node_records_left(const StorageState& storage, int needed) {
  return needed == 0 ||
         static_cast<std::int64_t>(storage.key_file.next_node) + needed - 1 <= kMaxKeyNodeRecord;
}

// Takes a new cell holding ROW_ID (link 0); POINTER = its cell pointer. A
// full (or unusable) current list node gives way to a new one.
StorageResult take_cell(StorageState& storage, Word row_id, Word& pointer) {
  KeyFileState& file = storage.key_file;
  StorageResult outcome;
  if (list_nodes_needed(storage, 1) != 0) {
    file.list_node = file.next_node;
    file.list_words_used = 0;
    Word kq = 0;
    outcome.note(get_node(storage, file.list_node, kq));  // a new record: zeroed
    file.next_node += 1;
  }
  Word kq = 0;
  outcome.note(get_node(storage, file.list_node, kq));
  const Word word = file.list_words_used + 1;
  const std::span<Word> words = node_words(storage, kq);
  words[word - 1] = 0;
  words[word] = row_id;
  outcome.note(put_node(storage, file.list_node));
  pointer = word * kCellPointerBase + file.list_node;
  file.list_words_used += 2;
  return outcome;
}

// Sets the link of the cell at POINTER to LINK.
StorageResult set_cell_link(StorageState& storage, Word pointer, Word link) {
  StorageResult outcome;
  const std::span<Word> cell = cell_at(storage, pointer, outcome);
  if (cell.empty()) return outcome;
  cell[0] = link;
  outcome.note(put_node(storage, cell_record(pointer)));
  return outcome;
}

// BTADD step 2: one more row under a key that has a leaf entry.
StorageResult add_occurrence(StorageState& storage, const LeafPlace& place, Word row_id) {
  std::array<Word, kWordsPerEntry> entry{};
  std::ranges::copy(key_entry(storage, place.kq, place.entry), entry.begin());
  Word& last_cell = entry[1];
  Word& first_cell = entry[2];
  const int cells = first_cell == 0 ? 2 : 1;
  if (!node_records_left(storage, list_nodes_needed(storage, cells))) {
    return key_io_result(kIosBadRequest);
  }
  StorageResult outcome;
  if (first_cell == 0) {
    // The key gets an occurrence list; its first cell holds the first row.
    Word cell = 0;
    outcome.note(take_cell(storage, last_cell, cell));
    first_cell = cell;
    last_cell = cell;
  }
  Word cell = 0;
  outcome.note(take_cell(storage, row_id, cell));
  outcome.note(set_cell_link(storage, last_cell, cell));
  last_cell = cell;
  Word kq = 0;
  outcome.note(get_node(storage, place.node, kq));
  std::ranges::copy(entry, key_entry(storage, kq, place.entry).begin());
  outcome.note(put_node(storage, place.node));
  return outcome;
}

void put_entry(StorageState& storage, Word kq, int entry, Word key, Word pointer, Word list) {
  const std::span<Word> words = key_entry(storage, kq, entry);
  words[0] = key;
  words[1] = pointer;
  words[2] = list;
}

// BTSERT: inserts (KEY, POINTER, 0) before entry POSITION of the node at the
// end of PATH. Without a split PATH's depth becomes 0. A full node splits:
// its lower 21 entries go to a new node, KEY and POINTER become the
// separator and -(new node) for the parent, and the depth falls by one; a
// split of the root makes a new root (KeyCursor) and leaves the depth 0.
StorageResult insert_entry(StorageState& storage, Word& key, Word& pointer, KeyPath& path,
                           int position) {
  StorageResult outcome;
  const Word node = path.node[path.depth - 1];
  Word kq = 0;
  outcome.note(get_node(storage, node, kq));
  // The node is full when entry 42 is in use. All three words are looked
  // at, not the pointer word alone: a leaf entry whose one occurrence was
  // removed holds pointer 0 too, and moving it out of the node would lose
  // its key, the separator its parent holds for the node.
  const bool full = !entry_is_empty(key_entry(storage, kq, kEntriesPerNode));
  std::array<Word, kWordsPerEntry> kept{};
  std::ranges::copy(key_entry(storage, kq, kEntriesPerNode), kept.begin());
  // Entries POSITION..41 one up, from the top down.
  BTMOVE(storage, kq + kEntriesPerNode - 1, kq + kEntriesPerNode - 2,
         -(kEntriesPerNode - position));
  put_entry(storage, kq, position, key, pointer, 0);
  if (!full) {
    outcome.note(put_node(storage, node));
    path.depth = 0;
    return outcome;
  }
  // 43 entries in order: 1..42 and the kept one. The lower 21 leave.
  const Word lower = storage.key_file.next_node;
  Word lower_kq = 0;
  outcome.note(get_node(storage, lower, lower_kq));
  BTMOVE(storage, lower_kq, kq, kLowerHalfEntries);
  outcome.note(put_node(storage, lower));
  const Word separator = key_entry(storage, kq, kLowerHalfEntries)[0];
  BTMOVE(storage, kq, kq + kLowerHalfEntries, kLowerHalfEntries);
  put_entry(storage, kq, kLowerHalfEntries + 1, kept[0], kept[1], kept[2]);
  for (int entry = kLowerHalfEntries + 2; entry <= kEntriesPerNode; ++entry) {
    put_entry(storage, kq, entry, 0, 0, 0);
  }
  outcome.note(put_node(storage, node));
  storage.key_file.next_node += 1;
  path.depth -= 1;
  key = separator;
  pointer = -lower;
  if (path.depth > 0) return outcome;

  const Word root = storage.key_file.next_node;
  Word root_kq = 0;
  outcome.note(get_node(storage, root, root_kq));
  put_entry(storage, root_kq, 1, separator, -lower, 0);
  put_entry(storage, root_kq, 2, kKeyEndWord, -node, 0);
  REUSE(storage);
  outcome.note(put_node(storage, root));
  storage.key_cursor = root;
  storage.key_file.next_node += 1;
  return outcome;
}

// Node records an insertion into the leaf at the end of PATH takes: one per
// full node from the leaf up, and a new root when the root splits too.
int nodes_for_insertion(StorageState& storage, const KeyPath& path, StorageResult& outcome) {
  int needed = 0;
  for (int level = path.depth; level >= 1; --level) {
    Word kq = 0;
    outcome.note(get_node(storage, path.node[level - 1], kq));
    if (entry_is_empty(key_entry(storage, kq, kEntriesPerNode))) return needed;
    ++needed;
  }
  return needed + 1;
}

StorageResult add_key(StorageState& storage, Word key, Word row_id, Word type) {
  // A key word equal to the end word would read as an end entry: it is not
  // entered, and searches for it scan the relation.
  if (key == kKeyEndWord) return StorageResult::success();
  const KeyOrder order = order_of_type(type);
  StorageResult outcome;
  KeyPath path;
  LeafPlace place;
  if (!descend(storage, key, order, path, place, outcome)) {
    outcome.note(StorageResult::fault(kNoSeparatorPosition));
    return outcome;
  }
  if (key_entry(storage, place.kq, place.entry)[0] == key) {
    outcome.note(add_occurrence(storage, place, row_id));
    return outcome;
  }
  if (!node_records_left(storage, nodes_for_insertion(storage, path, outcome))) {
    outcome.note(key_io_result(kIosBadRequest));
    return outcome;
  }
  Word separator = key;
  Word pointer = row_id;
  outcome.note(insert_entry(storage, separator, pointer, path, place.entry));
  while (path.depth > 0) {
    Word kq = 0;
    outcome.note(get_node(storage, path.node[path.depth - 1], kq));
    const int position = first_entry_at_or_above(storage, kq, separator, order);
    if (position == 0) {
      outcome.note(StorageResult::fault(kNoSeparatorPosition));
      return outcome;
    }
    outcome.note(insert_entry(storage, separator, pointer, path, position));
  }
  return outcome;
}

StorageResult replace_occurrence(StorageState& storage, Word key, Word new_row, Word old_row,
                                 Word type) {
  if (key == kKeyEndWord) return StorageResult::success();
  StorageResult outcome;
  KeyPath path;
  LeafPlace place;
  if (!descend(storage, key, order_of_type(type), path, place, outcome)) return outcome;
  const std::span<Word> entry = key_entry(storage, place.kq, place.entry);
  if (entry[0] != key) return outcome;
  if (entry[2] == 0) {
    if (entry[1] == old_row) {
      entry[1] = new_row;
      outcome.note(put_node(storage, place.node));
    }
    return outcome;
  }
  Word pointer = entry[2];
  while (pointer != 0) {
    const std::span<Word> cell = cell_at(storage, pointer, outcome);
    if (cell.empty()) break;
    if (cell[1] == old_row) {
      cell[1] = new_row;
      outcome.note(put_node(storage, cell_record(pointer)));
      break;
    }
    pointer = cell[0] != 0 && leads_forward(pointer, cell[0]) ? cell[0] : 0;
  }
  return outcome;
}

// The entries of one node, copied out of the cache so that the walk below
// may bring other nodes in.
using NodeEntries = std::array<std::array<Word, kWordsPerEntry>, kEntriesPerNode>;

// The first key, walking the tree below NODE from the low end (or from the
// high end when FROM_TOP), that still has a row: KEY and its first live
// RowId. Removed occurrences and empty entries are passed over.
bool extreme_below(StorageState& storage, std::int64_t node, bool from_top, int depth, Word& key,
                   Word& row_id, StorageResult& outcome) {
  if (depth >= kMaxKeyPathDepth || !is_tree_node(storage, node)) return false;
  Word kq = 0;
  const StorageResult got = get_node(storage, static_cast<Word>(node), kq);
  outcome.note(got);
  if (got.failed()) return false;
  NodeEntries entries{};
  for (int entry = 1; entry <= kEntriesPerNode; ++entry) {
    std::ranges::copy(key_entry(storage, kq, entry), entries[entry - 1].begin());
  }
  int count = 0;  // entries up to and including the end entry
  while (count < kEntriesPerNode && !is_end_entry(entries[count])) ++count;
  if (count < kEntriesPerNode) ++count;
  for (int step = 0; step < count; ++step) {
    const auto& entry = entries[from_top ? count - 1 - step : step];
    if (entry_is_empty(entry)) continue;
    if (entry[1] < 0) {
      if (extreme_below(storage, -static_cast<std::int64_t>(entry[1]), from_top, depth + 1, key,
                        row_id, outcome))
        return true;
      continue;
    }
    if (is_end_entry(entry)) continue;
    Word found = entry[1];
    if (entry[2] != 0) {
      Word next = entry[2];
      next_live_occurrence(storage, next, found, outcome);
    }
    if (found > 0) {
      key = entry[0];
      row_id = found;
      return true;
    }
  }
  return false;
}

}  // namespace

bool key_uses_integer_order(Word type) {
  return type == kTypeInteger || type == kTypeTextValue;
}

bool key_file_has_room(const StorageState& storage, int insertions) {
  return node_records_left(storage, insertions * (kMaxKeyPathDepth + 1));
}

void BTADD(StorageState& storage, Word key, Word row_id, Word type) {
  add_key(storage, key, row_id, type).report_to(storage.status);
}

void BTSERT(StorageState& storage, Word& key, Word& pointer, KeyPath& path, int position) {
  if (path.depth < 1 || path.depth > kMaxKeyPathDepth || position < 1 ||
      position > kEntriesPerNode) {
    return;
  }
  insert_entry(storage, key, pointer, path, position).report_to(storage.status);
}

void BTLKI(StorageState& storage, Word key, Word& row_id, Word& next) {
  StorageResult outcome;
  lookup(storage, key, KeyOrder::kInteger, row_id, next, outcome);
  outcome.report_to(storage.status);
}

void BTLKR(StorageState& storage, Word key, Word& row_id, Word& next) {
  StorageResult outcome;
  lookup(storage, key, KeyOrder::kReal, row_id, next, outcome);
  outcome.report_to(storage.status);
}

void BTLKT(StorageState& storage, std::span<const Word> text, Word& row_id, Word& next) {
  if (text.empty()) {
    row_id = 0;
    next = 0;
    return;
  }
  BTLKI(storage, text[0], row_id, next);
}

void MOTSCN(StorageState& storage, Word& next, Word& row_id) {
  StorageResult outcome;
  next_live_occurrence(storage, next, row_id, outcome);
  outcome.report_to(storage.status);
}

void BTREP(StorageState& storage, Word key, Word new_row, Word old_row, Word type) {
  replace_occurrence(storage, key, new_row, old_row, type).report_to(storage.status);
}

bool key_extreme(StorageState& storage, bool largest, Word& key, Word& row_id) {
  StorageResult outcome;
  key = 0;
  row_id = 0;
  const bool found = extreme_below(storage, storage.key_cursor, largest, 0, key, row_id, outcome);
  outcome.report_to(storage.status);
  return found;
}

namespace {

// The walk of one tree for survey_key_tree.
class KeyTreeWalk {
 public:
  KeyTreeWalk(std::span<const Word> file, Word next_node, KeyOrder order, KeyFileMarks& marks,
              KeyTreeSurvey& survey)
      : file_(file), next_node_(next_node), order_(order), marks_(marks), survey_(survey) {}

  // Walks the subtree at NODE, whose keys must lie above LOW (when given)
  // and at or below HIGH (when given).
  bool subtree(std::int64_t node, int depth, std::optional<std::int64_t> low,
               std::optional<std::int64_t> high) {
    if (depth >= kMaxKeyPathDepth || !is_node_record(node, next_node_) ||
        !marks_.claim_node(static_cast<Word>(node))) {
      return false;
    }
    const std::span<const Word> words = node_of(static_cast<Word>(node));
    std::optional<std::int64_t> previous = low;
    for (int entry = 1; entry <= kEntriesPerNode; ++entry) {
      const std::span<const Word> e =
          words.subspan(static_cast<std::size_t>((entry - 1) * kWordsPerEntry), kWordsPerEntry);
      if (e[0] == kKeyEndWord) {
        if (!is_end_entry(e)) return false;
        if (e[1] == kLeafEndPointer) return true;
        return subtree(-static_cast<std::int64_t>(e[1]), depth + 1, previous, high);
      }
      const std::int64_t key = order_value(e[0], order_);
      if ((previous && key <= *previous) || (high && key > *high)) return false;
      if (e[1] < 0) {
        if (e[2] != 0 || !subtree(-static_cast<std::int64_t>(e[1]), depth + 1, previous, key)) {
          return false;
        }
      } else if (!leaf_entry(e)) {
        return false;
      }
      // The lower half of a split keeps no end entry: it ends with the key
      // that leads to it, and no descent reads the entries after that one.
      if (high && key == *high) return true;
      previous = key;
    }
    return false;  // no end entry: a descent could find no place
  }

 private:
  std::span<const Word> node_of(Word record) const {
    return file_.subspan(static_cast<std::size_t>(record - 1) * kWordsPerKeyNode, kWordsPerKeyNode);
  }

  void count(Word key, Word row_id) {
    ++survey_.occurrences;
    survey_.digest += key_occurrence_digest(key, row_id);
  }

  // A leaf entry: one RowId, or an occurrence list from its first cell
  // (the list word) forward to its last (the pointer word).
  bool leaf_entry(std::span<const Word> e) {
    if (e[2] == 0) {
      if (e[1] != 0) count(e[0], e[1]);
      return true;
    }
    Word cell = e[2];
    for (;;) {
      if (!names_cell_below(cell, next_node_) || !marks_.claim_list_node(cell_record(cell)) ||
          !marks_.claim_cell(cell_record(cell), cell_word(cell))) {
        return false;
      }
      const std::span<const Word> words = node_of(cell_record(cell));
      const Word link = words[static_cast<std::size_t>(cell_word(cell) - 1)];
      const Word row_id = words[static_cast<std::size_t>(cell_word(cell))];
      if (row_id < 0) return false;
      if (row_id != 0) count(e[0], row_id);
      if (link == 0) return cell == e[1];
      if (!leads_forward(cell, link)) return false;
      cell = link;
    }
  }

  std::span<const Word> file_;
  Word next_node_;
  KeyOrder order_;
  KeyFileMarks& marks_;
  KeyTreeSurvey& survey_;
};

}  // namespace

KeyFileMarks::KeyFileMarks(Word next_node)
    : kind_(static_cast<std::size_t>(std::max<Word>(next_node, 1)), kFree),
      cells_(static_cast<std::size_t>(std::max<Word>(next_node, 1)) * kWordsPerKeyNode, false) {}

bool KeyFileMarks::claim_node(Word record) {
  if (record < 0 || static_cast<std::size_t>(record) >= kind_.size()) return false;
  auto& kind = kind_[static_cast<std::size_t>(record)];
  if (kind != kFree) return false;
  kind = kTreeNode;
  return true;
}

bool KeyFileMarks::claim_list_node(Word record) {
  if (record < 0 || static_cast<std::size_t>(record) >= kind_.size()) return false;
  auto& kind = kind_[static_cast<std::size_t>(record)];
  if (kind == kTreeNode) return false;
  kind = kListNode;
  return true;
}

bool KeyFileMarks::claim_cell(Word record, Word word) {
  const std::size_t at =
      static_cast<std::size_t>(record) * kWordsPerKeyNode + static_cast<std::size_t>(word);
  if (record < 0 || word < 0 || word >= kWordsPerKeyNode || at >= cells_.size() || cells_[at]) {
    return false;
  }
  cells_[at] = true;
  return true;
}

std::uint64_t key_occurrence_digest(Word key, Word row_id) {
  // The finaliser of splitmix64: every input bit reaches every output bit,
  // so that sums of the terms of two different sets differ but by chance.
  std::uint64_t x =
      (std::uint64_t{static_cast<std::uint32_t>(key)} << 32) | static_cast<std::uint32_t>(row_id);
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

void survey_key_tree(std::span<const Word> file, Word next_node, Word root, Word type,
                     KeyFileMarks& marks, KeyTreeSurvey& survey) {
  survey = KeyTreeSurvey{};
  if (file.size() < static_cast<std::size_t>(std::max<Word>(next_node - 1, 0)) * kWordsPerKeyNode) {
    survey.broken = true;
    return;
  }
  KeyTreeWalk walk(file, next_node, order_of_type(type), marks, survey);
  survey.broken = !walk.subtree(root, 0, std::nullopt, std::nullopt);
}

}  // namespace zel
