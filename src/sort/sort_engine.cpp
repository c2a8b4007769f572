/*
 * Sorts records of words by a list of typed keys. add() gathers each record into words_, with an
 * Entry holding a 64-bit prefix of its first two keys. When the gathered bytes pass memory_bytes,
 * they are sorted and appended to the SortFile as one run. finish() sorts in memory when no run
 * was written. Otherwise it writes the rest as a last run and merges groups of runs, alternating
 * between ZZ98 and ZZ99, until at most merge_order runs remain. next() then delivers either from
 * the sorted entries or by a heap merge of RunReaders over those runs. Each key becomes an
 * unsigned rank, so every comparison is an integer compare.
 */
#include "sort/sort_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace zel {

namespace {

constexpr Word kNullMarker = make_word("-0- ");
// A key's place in the order as 33 bits: 0 for a null, 2^32 + the key's
// unsigned rank for a value; a descending key counts down from the top.
constexpr std::uint64_t kValueBit = std::uint64_t{1} << 32;
// 2^33 - 1. A descending rank is this minus the ascending rank. So a null (0) becomes the top and
// sorts last, and a value 2^32 + r becomes 2^32 - 1 - r, still below it.
constexpr std::uint64_t kRankTop = (kValueBit << 1) - 1;
// The bytes each Entry adds to the memory count in add(): two 64-bit fields.
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kMinRunBufferWords = 1024;
// RunWriter buffers this many bytes before it writes.
constexpr std::size_t kWriteBufferBytes = std::size_t{1} << 20;
// How many entries ahead next() prefetches in the in-memory path.
constexpr std::size_t kReadAhead = 32;
// From this many records on the gathered records are ordered by a radix
// sort of their prefixes.
constexpr std::size_t kRadixThreshold = 2048;

std::uint32_t real_rank(Word word) {
  std::uint32_t bits = static_cast<std::uint32_t>(word);
  if (bits == 0x80000000u) bits = 0;  // -0.0 equals 0.0
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Byte-swaps the word so that its first character becomes the most significant byte. The bytes
// 0x41,0x42,0x43,0x44 (lowest first) give 0x41424344.
std::uint32_t text_rank(Word word) {
  // The first character sits in the lowest byte.
  const auto bits = static_cast<std::uint32_t>(word);
  return (bits >> 24) | ((bits >> 8) & 0xFF00u) | ((bits << 8) & 0xFF0000u) | (bits << 24);
}

std::uint32_t value_rank(Word type, Word word) {
  switch (type) {
    case kSortKeyReal:
    case kSortKeyDouble:
      return real_rank(word);
    case kSortKeyText:
      return text_rank(word);
    default:
      // Integers, and any type code not listed, get the sign bit flipped: -1 (0xFFFFFFFF) gives
      // 0x7FFFFFFF, below 0, which gives 0x80000000.
      return static_cast<std::uint32_t>(word) ^ 0x80000000u;
  }
}

// The key's rank is 0 for a null, or kValueBit plus the value rank. A descending key then mirrors
// it from kRankTop.
std::uint64_t key_rank(const SortKey& key, std::span<const Word> record) {
  // An offset outside the record leaves the rank 0, so a short record ranks as null.
  const bool present = key.offset >= 1 && key.offset <= static_cast<Word>(record.size());
  std::uint64_t rank = 0;
  if (present) {
    const Word word = record[static_cast<std::size_t>(key.offset - 1)];
    // The marker is null only in a value_start key. Anywhere else it ranks as an ordinary word of
    // its type.
    if (!(key.value_start && word == kNullMarker)) rank = kValueBit | value_rank(key.type, word);
  }
  return key.ascending ? rank : kRankTop - rank;
}

// Writes all of DATA at OFFSET; false on any failure.
bool write_fully(int fd, const char* data, std::size_t bytes, std::uint64_t offset) {
  // pwrite at an explicit offset, looping over partial writes. EINTR is retried, and a write of
  // zero bytes counts as failure, so the loop cannot spin.
  while (bytes > 0) {
    const ssize_t done = ::pwrite(fd, data, bytes, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    bytes -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

}  // namespace

// Decides by the first key whose ranks differ. Both the in-memory sort and the merge use it when
// prefixes tie.
int compare_sort_records(std::span<const SortKey> keys, std::span<const Word> a,
                         std::span<const Word> b) {
  for (const SortKey& key : keys) {
    const std::uint64_t rank_a = key_rank(key, a);
    const std::uint64_t rank_b = key_rank(key, b);
    if (rank_a != rank_b) return rank_a < rank_b ? -1 : 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Runs on disk: records as their word count followed by their words.

class SortEngine::RunWriter {
 public:
  RunWriter(SortEngine& engine, ScratchFile& file) : engine_(engine), file_(file) {
    buffer_.reserve(kWriteBufferBytes);
  }
  // Stores the word count and then the words. The buffer is flushed once it reaches 1 MiB, so one
  // call may write many records.
  bool put(std::span<const Word> record) {
    const Word count = static_cast<Word>(record.size());
    append(&count, sizeof count);
    append(record.data(), record.size_bytes());
    return buffer_.size() < kWriteBufferBytes || flush();
  }
  bool flush() {
    if (buffer_.empty()) return true;
    const std::int64_t capacity = engine_.limits_.write_capacity_bytes;
    // The bytes are counted before the capacity check, so a refused write still counts toward the
    // limit.
    engine_.bytes_written_ += static_cast<std::int64_t>(buffer_.size());
    if (capacity >= 0 && engine_.bytes_written_ > capacity) return false;
    // Appends at file_.size, the engine's own count of bytes written, not the descriptor's
    // position.
    if (!write_fully(file_.fd, buffer_.data(), buffer_.size(), file_.size)) return false;
    file_.size += buffer_.size();
    buffer_.clear();
    return true;
  }

 private:
  void append(const void* data, std::size_t bytes) {
    const auto* chars = static_cast<const char*>(data);
    buffer_.insert(buffer_.end(), chars, chars + bytes);
  }

  SortEngine& engine_;
  ScratchFile& file_;
  std::vector<char> buffer_;
};

// Reads one run's byte range of a file through a word buffer, one record at a time.
class SortEngine::RunReader {
 public:
  RunReader(int fd, const Run& run, std::size_t buffer_words)
      : fd_(fd), offset_(run.offset), end_(run.offset + run.bytes), buffer_(buffer_words) {}

  // Moves to the next record; false at the end of the run or on a fault
  // (faulted() tells which).
  bool advance() {
    // Skips the current record (its count word and its words) before reading the next. On the
    // first call position_ and filled_ are both 0, so nothing is skipped.
    if (position_ < filled_) {
      const auto count = static_cast<std::size_t>(buffer_[position_]);
      position_ += 1 + count;
    }
    if (!ensure(1)) return false;
    const Word count = buffer_[position_];
    // A negative count, or a run ending inside a record, is a fault rather than an end.
    if (count < 0 || !ensure(1 + static_cast<std::size_t>(count))) {
      fault_ = true;
      return false;
    }
    // current_ points into buffer_. The next advance() may move or resize the buffer, so it is
    // valid only until then.
    current_ =
        std::span<const Word>(buffer_).subspan(position_ + 1, static_cast<std::size_t>(count));
    return true;
  }
  std::span<const Word> current() const { return current_; }
  // prefix_of(current()), cached so that heap comparisons need not recompute it.
  std::uint64_t prefix = 0;
  bool faulted() const { return fault_; }

 private:
  // At least WORDS words from position_ on in the buffer; false at the end
  // of the run (a record cut short is a fault).
  bool ensure(std::size_t words) {
    // Moves the unread words to the front, then grows the buffer if one record needs more words
    // than it holds.
    if (filled_ - position_ >= words) return true;
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(position_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(filled_), buffer_.begin());
    filled_ -= position_;
    position_ = 0;
    if (words > buffer_.size()) buffer_.resize(words);
    while (filled_ < words) {
      const std::uint64_t left = end_ - offset_;
      if (left == 0) {
        // The run ends cleanly only when no partial record is left buffered.
        if (filled_ != 0) fault_ = true;
        return false;
      }
      const std::size_t room = (buffer_.size() - filled_) * sizeof(Word);
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(room, left));
      const ssize_t got = ::pread(fd_, buffer_.data() + filled_, want, static_cast<off_t>(offset_));
      if (got < 0 && errno == EINTR) continue;
      // A read of zero bytes, or one that is not a whole number of words, is a fault.
      if (got <= 0 || got % static_cast<ssize_t>(sizeof(Word)) != 0) {
        fault_ = true;
        return false;
      }
      offset_ += static_cast<std::uint64_t>(got);
      filled_ += static_cast<std::size_t>(got) / sizeof(Word);
    }
    return true;
  }

  int fd_;
  std::uint64_t offset_;
  std::uint64_t end_;
  std::vector<Word> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  std::span<const Word> current_;
  bool fault_ = false;
};

// ---------------------------------------------------------------------------

SortEngine::SortEngine() = default;

// Deletes every file the engine made.
SortEngine::~SortEngine() {
  discard();
}

int SortEngine::open(const std::filesystem::path& folder, std::vector<SortKey> keys,
                     const SortLimits& limits) {
  // Deletes the files of the previous sort first. The statistics of the last sort are reset only
  // here.
  discard();
  runs_written_ = 0;
  merge_passes_ = 0;
  keys_ = std::move(keys);
  limits_ = limits;
  // With an order of at least 2, each merge pass reduces the number of runs.
  limits_.merge_order = std::max(limits_.merge_order, 2);
  // The prefix holds a single key's full 33-bit rank. So with at most one key, equal prefixes mean
  // equal records and no full compare is needed.
  prefix_decides_ = keys_.size() <= 1;
  sort_file_.path = folder / kSortFileName;
  scratch_[0].path = folder / kFirstScratchName;
  scratch_[1].path = folder / kSecondScratchName;
  // make_scratch clears errno first, so a failure that sets none still returns EIO.
  if (!make_scratch(sort_file_)) return errno != 0 ? errno : EIO;
  return 0;
}

// O_TRUNC empties a file left by an earlier sort. made marks the file for unlink in close_files().
bool SortEngine::make_scratch(ScratchFile& file) {
  errno = 0;
  const int fd = ::open(file.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  file.fd = fd;
  file.made = true;
  file.size = 0;
  return true;
}

std::uint64_t SortEngine::prefix_of(std::span<const Word> record) const {
  if (keys_.empty()) return 0;
  // The first key's rank fills bits 31 to 63. The second key's rank, shifted right by 2, fills
  // bits 0 to 30 and loses its low two bits, so prefixes may tie where the keys differ.
  std::uint64_t prefix = key_rank(keys_[0], record) << 31;
  if (keys_.size() > 1) prefix |= key_rank(keys_[1], record) >> 2;
  return prefix;
}

std::span<const Word> SortEngine::gathered_record(std::uint64_t start) const {
  const auto count = static_cast<std::size_t>(words_[start]);
  return std::span<const Word>(words_).subspan(static_cast<std::size_t>(start) + 1, count);
}

// Compares prefixes first, and the full keys only on a tie when there is more than one key.
bool SortEngine::entry_less(const Entry& a, const Entry& b) const {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  if (prefix_decides_) return false;
  return compare_sort_records(keys_, gathered_record(a.start), gathered_record(b.start)) < 0;
}

bool SortEngine::add(std::span<const Word> record) {
  const auto count = static_cast<Word>(record.size());
  // record_count_ is 0 after open() or discard(), so this takes the length of the first record.
  if (record_count_ == 0) first_length_ = count;
  fixed_length_ = fixed_length_ && count == first_length_;
  longest_record_ = std::max(longest_record_, count);
  ++record_count_;
  total_words_ += count;
  entries_.push_back(Entry{prefix_of(record), words_.size()});
  words_.push_back(count);
  words_.insert(words_.end(), record.begin(), record.end());
  const std::size_t held = words_.size() * sizeof(Word) + entries_.size() * kEntryBytes;
  // A run is written only once at least two entries are held. A single record larger than the
  // limit stays in memory until the next add.
  if (held > limits_.memory_bytes && entries_.size() > 1) return write_gathered_run();
  return true;
}

// Entries by their prefix alone: a least-significant-digit radix sort, a
// byte a pass, passing over the bytes every prefix shares.
void SortEngine::radix_sort_by_prefix(std::vector<Entry>& entries) {
  // A stable byte-at-a-time sort, least significant byte first. All eight byte histograms come
  // from one pass over the entries.
  constexpr int kPrefixBytes = 8;
  std::array<std::array<std::size_t, 256>, kPrefixBytes> counts{};
  for (const auto& entry : entries) {
    for (int byte = 0; byte < kPrefixBytes; ++byte)
      ++counts[byte][(entry.prefix >> (8 * byte)) & 0xFF];
  }
  std::vector<Entry> other(entries.size());
  for (int byte = 0; byte < kPrefixBytes; ++byte) {
    auto& count = counts[byte];
    // When one bucket holds every entry, all prefixes share this byte and the pass is skipped.
    // This also skips every pass for an empty vector.
    if (std::find(count.begin(), count.end(), entries.size()) != count.end()) continue;
    std::size_t place = 0;
    // Turns counts into start positions: counts 2,0,3 become 0,2,2.
    for (std::size_t& slot : count) place += std::exchange(slot, place);
    for (const auto& entry : entries) other[count[(entry.prefix >> (8 * byte)) & 0xFF]++] = entry;
    // The swap leaves the pass's result in ENTRIES, ready for the next pass.
    entries.swap(other);
  }
}

void SortEngine::sort_gathered() {
  // Below kRadixThreshold, a comparison sort on entry_less. Otherwise a radix sort, followed by a
  // full-key sort of each group of equal prefixes.
  if (entries_.size() < kRadixThreshold) {
    std::sort(entries_.begin(), entries_.end(),
              [this](const Entry& a, const Entry& b) { return entry_less(a, b); });
    return;
  }
  radix_sort_by_prefix(entries_);
  if (prefix_decides_) return;
  // Entries of one prefix are then put in order on the whole of their keys.
  auto first = entries_.begin();
  while (first != entries_.end()) {
    auto last = first + 1;
    while (last != entries_.end() && last->prefix == first->prefix) ++last;
    if (last - first > 1) {
      std::sort(first, last, [this](const Entry& a, const Entry& b) {
        return compare_sort_records(keys_, gathered_record(a.start), gathered_record(b.start)) < 0;
      });
    }
    first = last;
  }
}

// Sorts the gathered records and appends them to the SortFile after the runs already there, then
// frees the gathered memory.
bool SortEngine::write_gathered_run() {
  sort_gathered();
  runs_file_ = &sort_file_;
  const Run run{sort_file_.size, 0};
  RunWriter writer(*this, sort_file_);
  for (const Entry& entry : entries_) {
    if (!writer.put(gathered_record(entry.start))) return false;
  }
  if (!writer.flush()) return false;
  runs_.push_back(Run{run.offset, sort_file_.size - run.offset});
  ++runs_written_;
  words_.clear();
  entries_.clear();
  return true;
}

bool SortEngine::heap_less(std::size_t a, std::size_t b) const {
  const RunReader& reader_a = readers_[a];
  const RunReader& reader_b = readers_[b];
  if (reader_a.prefix != reader_b.prefix) return reader_a.prefix < reader_b.prefix;
  if (prefix_decides_) return false;
  return compare_sort_records(keys_, reader_a.current(), reader_b.current()) < 0;
}

// The buffer of each run being merged: an equal share of the memory, but
// never less than the longest record.
static std::size_t run_buffer_words(const SortLimits& limits, Word longest) {
  // The memory is divided among merge_order readers plus one. With 256 MiB and order 32, that is
  // 268435456 / 4 / 33 = 2033601 words. The +1 leaves room for the count word.
  const std::size_t share =
      limits.memory_bytes / sizeof(Word) / static_cast<std::size_t>(limits.merge_order + 1);
  return std::max({share, kMinRunBufferWords, static_cast<std::size_t>(longest) + 1});
}

bool SortEngine::start_merge(int fd, std::span<const Run> runs) {
  readers_.clear();
  heap_.clear();
  advance_pending_ = -1;
  const std::size_t buffer_words = run_buffer_words(limits_, longest_record_);
  // Every reader shares one descriptor, which works because reads go through pread at each
  // reader's own offset.
  for (const Run& run : runs) readers_.emplace_back(fd, run, buffer_words);
  for (std::size_t reader = 0; reader < readers_.size(); ++reader) {
    // An empty run never enters the heap, and a fault at its first record fails the whole merge.
    if (readers_[reader].advance()) {
      readers_[reader].prefix = prefix_of(readers_[reader].current());
      heap_.push_back(reader);
    } else if (readers_[reader].faulted()) {
      return false;
    }
  }
  std::make_heap(heap_.begin(), heap_.end(),
                 [this](std::size_t a, std::size_t b) { return heap_less(b, a); });
  return true;
}

// The smallest current record of the runs being merged. The run it came
// from moves on at the next call, so that RECORD stays valid until then.
SortEngine::Next SortEngine::take_smallest(std::span<const Word>& record) {
  const auto greater = [this](std::size_t a, std::size_t b) { return heap_less(b, a); };
  // The reader that gave the last record is still at heap_.back() after pop_heap. If it has
  // another record, push_heap puts it back in place; if not, pop_back drops it.
  if (advance_pending_ >= 0) {
    RunReader& reader = readers_[static_cast<std::size_t>(advance_pending_)];
    advance_pending_ = -1;
    if (reader.advance()) {
      reader.prefix = prefix_of(reader.current());
      std::push_heap(heap_.begin(), heap_.end(), greater);
    } else {
      if (reader.faulted()) return Next::kFault;
      heap_.pop_back();
    }
  }
  if (heap_.empty()) return Next::kEnd;
  std::pop_heap(heap_.begin(), heap_.end(), greater);
  advance_pending_ = static_cast<std::ptrdiff_t>(heap_.back());
  record = readers_[heap_.back()].current();
  return Next::kRecord;
}

// Merges each group of merge_order consecutive runs of FROM into one run of TO. For example, 70
// runs at order 32 give 3 runs. TO is created on first use and truncated before writing.
bool SortEngine::merge_pass(ScratchFile& from, ScratchFile& to) {
  if (to.fd < 0 && !make_scratch(to)) return false;
  if (::ftruncate(to.fd, 0) != 0) return false;
  to.size = 0;
  std::vector<Run> merged;
  const auto order = static_cast<std::size_t>(limits_.merge_order);
  RunWriter writer(*this, to);
  for (std::size_t first = 0; first < runs_.size(); first += order) {
    const std::size_t count = std::min(order, runs_.size() - first);
    if (!start_merge(from.fd, std::span<const Run>(runs_).subspan(first, count))) return false;
    const std::uint64_t start = to.size;
    std::span<const Word> record;
    for (Next next = take_smallest(record); next != Next::kEnd; next = take_smallest(record)) {
      if (next == Next::kFault || !writer.put(record)) return false;
    }
    if (!writer.flush()) return false;
    merged.push_back(Run{start, to.size - start});
  }
  readers_.clear();
  runs_ = std::move(merged);
  runs_file_ = &to;
  ++merge_passes_;
  return true;
}

bool SortEngine::finish() {
  delivered_ = 0;
  // When no run was written, the records stay in memory and next() reads them from entries_ in
  // order.
  if (runs_.empty()) {
    sort_gathered();
    return true;
  }
  if (!entries_.empty() && !write_gathered_run()) return false;
  // Assigning empty vectors frees the gathered memory before merging.
  words_ = {};
  entries_ = {};
  while (runs_.size() > static_cast<std::size_t>(limits_.merge_order)) {
    // The first pass reads the SortFile and writes ZZ98. Later passes alternate between ZZ98 and
    // ZZ99.
    ScratchFile& to = runs_file_ == &scratch_[0] ? scratch_[1] : scratch_[0];
    if (!merge_pass(*runs_file_, to)) return false;
  }
  // The final merge is not written out. merging_ makes next() merge as it delivers.
  merging_ = start_merge(runs_file_->fd, runs_);
  return merging_;
}

SortEngine::Next SortEngine::next(std::span<const Word>& record) {
  record = {};
  if (!merging_) {
    if (delivered_ >= entries_.size()) return Next::kEnd;
    // The records lie in the order they came: fetching ahead hides the
    // wait for memory of reading them in sorted order.
    if (delivered_ + kReadAhead < entries_.size()) {
      // A compiler builtin: it hints a load of a record about to be delivered and has no other
      // effect.
      __builtin_prefetch(&words_[entries_[delivered_ + kReadAhead].start]);
    }
    record = gathered_record(entries_[delivered_++].start);
    return Next::kRecord;
  }
  const Next next = take_smallest(record);
  if (next == Next::kRecord) ++delivered_;
  return next;
}

void SortEngine::close_files() {
  for (ScratchFile* file : {&sort_file_, &scratch_[0], &scratch_[1]}) {
    if (file->fd >= 0) ::close(file->fd);
    file->fd = -1;
    // Only files this engine created are unlinked. A file of the same name whose open failed is
    // left alone.
    if (file->made) ::unlink(file->path.c_str());
    file->made = false;
    file->size = 0;
  }
}

// runs_written_ and merge_passes_ are left unchanged, so they still describe the last sort.
void SortEngine::discard() {
  readers_.clear();
  heap_.clear();
  close_files();
  words_ = {};
  entries_ = {};
  runs_.clear();
  runs_file_ = nullptr;
  merging_ = false;
  advance_pending_ = -1;
  delivered_ = 0;
  bytes_written_ = 0;
  record_count_ = 0;
  total_words_ = 0;
  longest_record_ = 0;
  first_length_ = 0;
  fixed_length_ = true;
}

}  // namespace zel
