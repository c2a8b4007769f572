// The sort engine: puts records of words in the order of a list of keys,
// in memory when they fit and through sorted runs and merges on disk when
// they do not. The sort driver (sort_driver.h) feeds it and reads it back;
// it knows nothing of relations or rows.
//
// Order. Each key is one word of the record (1-based offset) compared by
// type, the first key that differs deciding, a descending key reversed:
//   integer  as a signed 32-bit number
//   real     as a 32-bit real (-0.0 equals 0.0)
//   double   as a real too: a DOUBLE element holds its value as a 32-bit
//            real in its first word (ground/row_value.h), which is the key
//   text     four characters compared in order by their unsigned codes
//            (blank 32 before digits, upper case before lower case)
// A key that starts a value (value_start) and holds the null marker "-0- "
// is null: a null sorts before every value ascending and after every value
// descending, whatever the type. A key word beyond the record's end counts
// as null. Records equal on every key come back in no defined order.
//
// Files, in the folder given to open():
//   SORTFIL.DAT  the SortFile: the sorted runs formed when the records do
//                not fit in memory (each record as its word count and its
//                words, 32-bit little-endian); stays empty when they fit
//   ZZ98, ZZ99   scratch files of the merge passes, made only when there
//                are more runs than the merge order
// Every file the engine made is deleted by discard(), by the next open()
// and by the destructor, after a failure as after success. A file of those
// names that the engine did not make (an open that failed) is left alone.
//
// Memory: records are gathered until they take more than
// SortLimits::memory_bytes (record words plus a 16-byte entry each, and
// while they are sorted as much again for the entries); then the gathered
// records are sorted and written as one run. Each run being merged reads
// through an equal share of that memory. The last merge is not written
// out: next() merges the remaining runs as it delivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "ground/packed_text.h"

namespace zel {

inline constexpr const char* kSortFileName = "SORTFIL.DAT";
inline constexpr const char* kFirstScratchName = "ZZ98";
inline constexpr const char* kSecondScratchName = "ZZ99";

// Key types (the codes of SortControl).
inline constexpr Word kSortKeyInteger = 1;
inline constexpr Word kSortKeyReal = 2;
inline constexpr Word kSortKeyDouble = 3;
inline constexpr Word kSortKeyText = 4;

struct SortKey {
  Word offset = 1;  // word of the record, 1-based
  bool ascending = true;
  Word type = kSortKeyInteger;
  bool value_start = true;  // the first word of a value, where a null shows
};

struct SortLimits {
  // Bytes of records (and their entries) held in memory before a run is
  // written to disk.
  std::size_t memory_bytes = std::size_t{256} << 20;
  // Runs merged at once; more runs than this take merge passes first.
  int merge_order = 32;
  // Bytes the engine may write to its files in one sort; -1 = no limit. A
  // write beyond it fails as on a full disk (tests use it).
  std::int64_t write_capacity_bytes = -1;
};

// Compares two records on KEYS: negative, 0 or positive.
int compare_sort_records(std::span<const SortKey> keys, std::span<const Word> a,
                         std::span<const Word> b);

class SortEngine {
 public:
  SortEngine();
  SortEngine(const SortEngine&) = delete;
  SortEngine& operator=(const SortEngine&) = delete;
  ~SortEngine();

  // Starts a sort on KEYS: discards any sort under way, then creates an
  // empty SortFile in FOLDER. 0, or the system's error number when the
  // SortFile cannot be made (nothing is then made or deleted).
  [[nodiscard]] int open(const std::filesystem::path& folder, std::vector<SortKey> keys,
                         const SortLimits& limits);
  // Adds one record. False on a write fault (the sort is then of no use).
  [[nodiscard]] bool add(std::span<const Word> record);
  // Puts the records in order after the last add(). False on a read or
  // write fault.
  [[nodiscard]] bool finish();

  enum class Next { kRecord, kEnd, kFault };
  // The next record in order; RECORD stays valid until the next call.
  Next next(std::span<const Word>& record);

  // Closes and deletes every file of the sort, frees its memory.
  void discard();

  std::int64_t record_count() const { return record_count_; }
  std::int64_t total_words() const { return total_words_; }
  Word longest_record() const { return longest_record_; }
  bool fixed_length() const { return fixed_length_; }
  // How the last sort went (kept after discard): the runs written (0 = in
  // memory) and the merge passes made before the last merge.
  std::size_t runs_written() const { return runs_written_; }
  int merge_passes() const { return merge_passes_; }

 private:
  // A gathered record: the order of its first keys as one number (see
  // prefix_of), and where it lies.
  struct Entry {
    std::uint64_t prefix;
    std::uint64_t start;  // index in words_ of the record's word count
  };
  struct Run {
    std::uint64_t offset;  // bytes into its file
    std::uint64_t bytes;
  };
  struct ScratchFile {
    std::filesystem::path path;
    int fd = -1;
    bool made = false;
    std::uint64_t size = 0;  // bytes written
  };
  class RunReader;
  class RunWriter;

  std::uint64_t prefix_of(std::span<const Word> record) const;
  std::span<const Word> gathered_record(std::uint64_t start) const;
  bool entry_less(const Entry& a, const Entry& b) const;
  static void radix_sort_by_prefix(std::vector<Entry>& entries);
  void sort_gathered();
  bool write_gathered_run();
  bool make_scratch(ScratchFile& file);
  bool start_merge(int fd, std::span<const Run> runs);
  Next take_smallest(std::span<const Word>& record);
  bool merge_pass(ScratchFile& from, ScratchFile& to);
  bool heap_less(std::size_t a, std::size_t b) const;
  void close_files();

  std::vector<SortKey> keys_;
  SortLimits limits_;
  bool prefix_decides_ = false;  // the prefix holds the whole of every key

  std::vector<Word> words_;  // gathered records: word count, then the words
  std::vector<Entry> entries_;
  std::size_t delivered_ = 0;

  ScratchFile sort_file_;
  ScratchFile scratch_[2];
  ScratchFile* runs_file_ = nullptr;  // the file holding runs_
  std::vector<Run> runs_;
  std::vector<RunReader> readers_;
  std::vector<std::size_t> heap_;  // reader indexes, the smallest first
  std::ptrdiff_t advance_pending_ = -1;
  bool merging_ = false;
  std::int64_t bytes_written_ = 0;

  std::int64_t record_count_ = 0;
  std::int64_t total_words_ = 0;
  Word longest_record_ = 0;
  Word first_length_ = 0;
  bool fixed_length_ = true;
  std::size_t runs_written_ = 0;
  int merge_passes_ = 0;
};

}  // namespace zel
