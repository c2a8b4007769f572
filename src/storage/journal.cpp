#include "storage/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <set>
#include <utility>

#include "storage/database_files.h"
#include "storage/storage_state.h"

namespace zel {

namespace {

constexpr int kBytesPerWord = 4;
constexpr int kHeaderWords = 16;
constexpr int kEntryHeadWords = 4;
constexpr Word kLayoutVersion = 1;
constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;
const Name8 kJournalMagic = make_name8("ZELJRNL ");
constexpr std::array<Word, 3> kFileIoBase{kStatusCatalogIo, kStatusDataIo, kStatusKeyIo};
constexpr std::array<Word, 3> kFileRecordWords{kWordsPerRecord, kWordsPerRecord, kWordsPerKeyNode};
// The file number of the replacement entry.
constexpr Word kReplacementEntry = -2;
// The backups of files 2 and 3 while they are replaced.
constexpr std::array<int, 2> kBackupFileDigits{kDataBackupDigit, kKeyBackupDigit};
constexpr std::array<int, 2> kNewFileDigits{kNewDataFileDigit, kNewKeyFileDigit};
constexpr std::array<int, 2> kReplacedUnits{kDataUnit, kKeyUnit};
const Name8 kDatabaseMagic = make_name8("ZELDATA ");

Word ios_from_errno(int error) {
  if (error <= 0) return kIosBadRequest;
  return error > kIosLargestErrno ? kIosLargestErrno : static_cast<Word>(error);
}

// Little-endian words in a byte vector.
void append_word(std::vector<unsigned char>& bytes, Word word) {
  const auto value = static_cast<std::uint32_t>(word);
  for (int byte = 0; byte < kBytesPerWord; ++byte)
    bytes.push_back(static_cast<unsigned char>(value >> (8 * byte)));
}
Word word_in(std::span<const unsigned char> bytes, std::size_t word_index) {
  std::uint32_t value = 0;
  for (int byte = 0; byte < kBytesPerWord; ++byte)
    value |= static_cast<std::uint32_t>(bytes[word_index * kBytesPerWord + byte]) << (8 * byte);
  return static_cast<Word>(value);
}

Word checksum(std::span<const unsigned char> bytes, Word seed) {
  std::uint32_t hash = kFnvOffset ^ static_cast<std::uint32_t>(seed);
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return static_cast<Word>(hash);
}

std::int64_t join_length(Word low, Word high) {
  return static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
      static_cast<std::uint32_t>(low));
}

std::string path_in(const JournalState& journal, const std::string& name) {
  return journal.folder + "/" + name;
}

void before(const JournalState& journal, FileStep step, std::string_view file, int fd,
            std::int64_t offset = 0, std::span<const unsigned char> bytes = {}) {
  if (journal.before_step) journal.before_step(FileStepEvent{step, file, fd, offset, bytes});
}

// pwrite of all BYTES at OFFSET, resuming after partial writes.
Word write_fully(int fd, std::span<const unsigned char> bytes, std::int64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (written < 0) {
      if (errno == EINTR) continue;
      return ios_from_errno(errno);
    }
    if (written == 0) return ios_from_errno(ENOSPC);
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

// Reads up to BYTES.size() bytes at OFFSET; the count read comes back in GOT.
Word read_fully(int fd, std::span<unsigned char> bytes, std::int64_t offset, std::size_t& got) {
  got = 0;
  while (got < bytes.size()) {
    const ssize_t read = ::pread(fd, bytes.data() + got, bytes.size() - got,
                                 static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
    if (read < 0) {
      if (errno == EINTR) continue;
      return ios_from_errno(errno);
    }
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return 0;
}

Word sync_descriptor(const JournalState& journal, std::string_view file, int fd) {
  before(journal, FileStep::kSync, file, fd);
  return ::fdatasync(fd) == 0 ? 0 : ios_from_errno(errno);
}

// Syncs the folder, so that files created and removed stay so. Folders
// that cannot be synced (some file systems refuse) are left as they are.
void sync_folder(const JournalState& journal) {
  const int fd = ::open(journal.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  before(journal, FileStep::kSync, ".", fd);
  ::fsync(fd);
  ::close(fd);
}

Word sync_file(const JournalState& journal, const std::string& name) {
  const int fd = ::open(path_in(journal, name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : ios_from_errno(errno);
  const Word ios = sync_descriptor(journal, name, fd);
  ::close(fd);
  return ios;
}

Word remove_file(const JournalState& journal, const std::string& name) {
  before(journal, FileStep::kRemove, name, -1);
  if (::unlink(path_in(journal, name).c_str()) == 0 || errno == ENOENT) return 0;
  return ios_from_errno(errno);
}

// Forgets the change under way (the journal file stays as it is).
void end_change(JournalState& journal) {
  if (journal.fd >= 0) ::close(journal.fd);
  journal.fd = -1;
  journal.journal_bytes = 0;
  for (auto& saved : journal.saved) saved.clear();
  journal.written = {};
  journal.replaced = false;
}

// The length of file NAME in bytes, -1 when it does not exist.
Word file_length(const JournalState& journal, const std::string& name, std::int64_t& length) {
  struct stat info {};
  if (::stat(path_in(journal, name).c_str(), &info) != 0) {
    if (errno != ENOENT) return ios_from_errno(errno);
    length = -1;
    return 0;
  }
  length = info.st_size;
  return 0;
}

// Creates the journal with the files' present lengths: the first write
// since the last commit is about to be made.
Word begin_change(StorageState& storage, JournalState& journal) {
  for (std::size_t file = 0; file < 3; ++file) {
    if (const Word ios = file_length(journal, journal.file_names[file], journal.old_length[file]);
        ios != 0) {
      return ios;
    }
    if (file == 0 && journal.file1_made) journal.old_length[file] = -1;
    journal.record_words[file] = kFileRecordWords[file];
  }
  journal.nonce = static_cast<Word>(std::random_device{}());
  std::vector<unsigned char> header;
  append_word(header, kJournalMagic.w[0]);
  append_word(header, kJournalMagic.w[1]);
  append_word(header, storage.db.name.w[0]);
  append_word(header, storage.db.name.w[1]);
  append_word(header, kLayoutVersion);
  append_word(header, journal.nonce);
  for (Word words : journal.record_words) append_word(header, words);
  for (std::int64_t length : journal.old_length) {
    const auto bits = static_cast<std::uint64_t>(length);
    append_word(header, static_cast<Word>(static_cast<std::uint32_t>(bits)));
    append_word(header, static_cast<Word>(static_cast<std::uint32_t>(bits >> 32)));
  }
  append_word(header, checksum(header, 0));

  const int fd = ::open(path_in(journal, journal.journal_name).c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return ios_from_errno(errno);
  journal.fd = fd;
  before(journal, FileStep::kJournalWrite, journal.journal_name, fd, 0, header);
  Word ios = write_fully(fd, header, 0);
  if (ios == 0) ios = sync_descriptor(journal, journal.journal_name, fd);
  if (ios != 0) {
    end_change(journal);
    return ios;
  }
  sync_folder(journal);
  journal.journal_bytes = static_cast<std::int64_t>(header.size());
  return 0;
}

// The journal entry holding the old words of record REC of FILE (0..2)
// (appended to ENTRIES); false when it needs none: the record is new, or
// its old words are in the journal already.
Word old_record_entry(const JournalState& journal, std::size_t file, const DirectUnit& unit,
                      Word rec, std::vector<unsigned char>& entries, bool& needed) {
  needed = false;
  const std::int64_t record_bytes = static_cast<std::int64_t>(unit.record_words) * kBytesPerWord;
  const std::int64_t start = static_cast<std::int64_t>(rec - 1) * record_bytes;
  if (rec < 1 || start >= journal.old_length[file]) return 0;
  const std::vector<bool>& saved = journal.saved[file];
  const auto index = static_cast<std::size_t>(rec - 1);
  if (index < saved.size() && saved[index]) return 0;

  const std::int64_t old_bytes = std::min(record_bytes, journal.old_length[file] - start);
  const auto old_words = static_cast<Word>((old_bytes + kBytesPerWord - 1) / kBytesPerWord);
  // The entry is built in place at the end of ENTRIES: its head, the old
  // words read straight behind it, its checksum.
  const std::size_t entry_start = entries.size();
  append_word(entries, static_cast<Word>(file + 1));
  append_word(entries, rec);
  append_word(entries, unit.record_words);
  append_word(entries, old_words);
  const std::size_t old_start = entries.size();
  entries.resize(old_start + static_cast<std::size_t>(old_words) * kBytesPerWord, 0);
  std::size_t got = 0;
  const std::span<unsigned char> old(entries.data() + old_start,
                                     static_cast<std::size_t>(old_bytes));
  if (const Word ios = read_fully(unit.fd, old, start, got); ios != 0) {
    entries.resize(entry_start);
    return ios;
  }
  append_word(entries, checksum(std::span<const unsigned char>(entries).subspan(entry_start),
                                journal.nonce));
  needed = true;
  return 0;
}

// Appends ENTRIES (the entries of the records RECORDS of FILE) to the
// journal and syncs it; only then do those records count as saved.
Word append_entries(JournalState& journal, std::size_t file,
                    const std::vector<unsigned char>& entries, const std::vector<Word>& records) {
  if (records.empty()) return 0;
  before(journal, FileStep::kJournalWrite, journal.journal_name, journal.fd, journal.journal_bytes,
         entries);
  Word ios = write_fully(journal.fd, entries, journal.journal_bytes);
  if (ios == 0) ios = sync_descriptor(journal, journal.journal_name, journal.fd);
  if (ios != 0) return ios;
  journal.journal_bytes += static_cast<std::int64_t>(entries.size());
  std::vector<bool>& saved = journal.saved[file];
  for (const Word rec : records) {
    const auto index = static_cast<std::size_t>(rec - 1);
    if (saved.size() <= index) saved.resize(index + 1, false);
    saved[index] = true;
  }
  return 0;
}

// Appends the old words of record REC of FILE (0..2) to the journal and
// syncs it, unless they are there already or the record is new.
Word save_old_record(JournalState& journal, std::size_t file, const DirectUnit& unit, Word rec) {
  std::vector<unsigned char> entry;
  bool needed = false;
  if (const Word ios = old_record_entry(journal, file, unit, rec, entry, needed); ios != 0) {
    return ios;
  }
  if (!needed) return 0;
  return append_entries(journal, file, entry, {rec});
}

// Whether UNIT_NUMBER is connected to file 1, 2 or 3 of the database the
// journal guards; FILE is then its index (0..2).
bool guards_unit(const JournalState& journal, int unit_number, const DirectUnit& unit,
                 std::size_t& file) {
  const int index = unit_number - kCatalogUnit;
  if (!journal.armed || index < 0 || index >= 3) return false;
  file = static_cast<std::size_t>(index);
  return unit.file_name == journal.file_names[file];
}

// A journal read back: its header and where its intact entries lie.
struct ReadJournal {
  bool valid = false;
  Word nonce = 0;
  std::array<Word, 3> record_words{};
  std::array<std::int64_t, 3> old_length{};
  struct Entry {
    std::size_t file = 0;  // 0..2
    Word rec = 0;
    std::span<const unsigned char> old;
  };
  std::vector<Entry> entries;
  bool replaced = false;  // files 2 and 3 were being replaced
};

ReadJournal parse_journal(std::span<const unsigned char> bytes) {
  ReadJournal journal;
  const std::size_t header_bytes = kHeaderWords * kBytesPerWord;
  if (bytes.size() < header_bytes) return journal;
  const auto header = bytes.first(header_bytes);
  if (word_in(header, 0) != kJournalMagic.w[0] || word_in(header, 1) != kJournalMagic.w[1] ||
      word_in(header, 4) != kLayoutVersion ||
      word_in(header, kHeaderWords - 1) !=
          checksum(header.first(header_bytes - kBytesPerWord), 0)) {
    return journal;
  }
  journal.nonce = word_in(header, 5);
  for (std::size_t file = 0; file < 3; ++file) {
    journal.record_words[file] = word_in(header, 6 + file);
    journal.old_length[file] =
        join_length(word_in(header, 9 + 2 * file), word_in(header, 10 + 2 * file));
    if (journal.record_words[file] != kFileRecordWords[file] || journal.old_length[file] < -1)
      return journal;
  }
  journal.valid = true;
  std::size_t at = header_bytes;
  for (;;) {
    const auto rest = bytes.subspan(at);
    if (rest.size() < (kEntryHeadWords + 1) * kBytesPerWord) break;
    const Word file = word_in(rest, 0);
    const Word rec = word_in(rest, 1);
    const Word record_words = word_in(rest, 2);
    const Word old_words = word_in(rest, 3);
    if (file == kReplacementEntry && rec == 0 && record_words == 0 && old_words == 0) {
      const auto body = rest.first(kEntryHeadWords * kBytesPerWord);
      if (word_in(rest, kEntryHeadWords) != checksum(body, journal.nonce)) break;
      journal.replaced = true;
      at += (kEntryHeadWords + 1) * kBytesPerWord;
      continue;
    }
    if (file < 1 || file > 3 || rec < 1 || record_words != journal.record_words[file - 1] ||
        old_words < 0 || old_words > record_words) {
      break;
    }
    const std::size_t entry_words = kEntryHeadWords + static_cast<std::size_t>(old_words) + 1;
    if (rest.size() < entry_words * kBytesPerWord) break;
    const auto body = rest.first((entry_words - 1) * kBytesPerWord);
    if (word_in(rest, entry_words - 1) != checksum(body, journal.nonce)) break;
    journal.entries.push_back(
        {static_cast<std::size_t>(file - 1), rec, body.subspan(kEntryHeadWords * kBytesPerWord)});
    at += entry_words * kBytesPerWord;
  }
  return journal;
}

Word read_whole_file(int fd, std::vector<unsigned char>& bytes) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return ios_from_errno(errno);
  bytes.assign(static_cast<std::size_t>(info.st_size), 0);
  std::size_t got = 0;
  const Word ios = read_fully(fd, bytes, 0, got);
  bytes.resize(got);
  return ios;
}

// Puts the backup BACKUP back as file NAME; nothing when there is no
// backup (a rollback interrupted after it had done so).
Word restore_backup(const JournalState& journal, const std::string& backup,
                    const std::string& name) {
  struct stat info {};
  if (::stat(path_in(journal, backup).c_str(), &info) != 0)
    return errno == ENOENT ? 0 : ios_from_errno(errno);
  before(journal, FileStep::kRemove, name, -1);
  if (::rename(path_in(journal, backup).c_str(), path_in(journal, name).c_str()) != 0)
    return ios_from_errno(errno);
  return 0;
}

// Whether the file NAME carries the magic word of a database file: only
// such a file is taken for a backup left behind, never a file of the user's.
bool holds_database_magic(const JournalState& journal, const std::string& name) {
  const int fd = ::open(path_in(journal, name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<unsigned char, 4 * kBytesPerWord> head{};
  std::size_t got = 0;
  const Word ios = read_fully(fd, head, 0, got);
  ::close(fd);
  return ios == 0 && got == head.size() && word_in(head, 2) == kDatabaseMagic.w[0] &&
         word_in(head, 3) == kDatabaseMagic.w[1];
}

bool is_empty_file(const JournalState& journal, const std::string& name) {
  struct stat info {};
  return ::stat(path_in(journal, name).c_str(), &info) == 0 && info.st_size == 0;
}

// Removes the backups a commit left behind (a crash after it) and the new
// files of a RELOAD that never reached its commit (empty when it stopped
// before their first record).
void remove_stale_backups(const JournalState& journal) {
  bool removed = false;
  for (const auto& names : {journal.backup_names, journal.new_file_names}) {
    for (const std::string& name : names) {
      if (name.empty()) continue;
      if (!holds_database_magic(journal, name) && !is_empty_file(journal, name)) continue;
      removed |= remove_file(journal, name) == 0;
    }
  }
  if (removed) sync_folder(journal);
}

// Rolls back the journal on disk, if there is one. FILE1_REMOVED: file 1
// did not exist at the last commit and is gone again (the lock on it with
// it).
StorageResult recover(JournalState& journal, bool& file1_removed) {
  file1_removed = false;
  const std::string journal_path = path_in(journal, journal.journal_name);
  const int journal_fd = ::open(journal_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (journal_fd < 0) {
    if (errno == ENOENT) return StorageResult::success();
    return StorageResult::fault(kStatusJournalIo + ios_from_errno(errno));
  }
  std::vector<unsigned char> bytes;
  const Word read_ios = read_whole_file(journal_fd, bytes);
  ::close(journal_fd);
  if (read_ios != 0) return StorageResult::fault(kStatusJournalIo + read_ios);
  const ReadJournal read = parse_journal(bytes);

  if (read.valid) {
    std::array<int, 3> fds{-1, -1, -1};
    StorageResult outcome;
    // Files 2 and 3 replaced in this change come back from their backups
    // first; the records journaled for them then apply to those.
    if (read.replaced) {
      for (std::size_t backup = 0; backup < 2; ++backup) {
        const std::string& name = journal.file_names[backup + 1];
        if (const Word ios = restore_backup(journal, journal.backup_names[backup], name); ios != 0)
          return StorageResult::fault(kFileIoBase[backup + 1] + ios);
      }
      sync_folder(journal);
    }
    for (std::size_t file = 0; file < 3; ++file) {
      fds[file] = ::open(path_in(journal, journal.file_names[file]).c_str(), O_RDWR | O_CLOEXEC);
      if (fds[file] < 0 && errno != ENOENT) {
        outcome.note(StorageResult::fault(kFileIoBase[file] + ios_from_errno(errno)));
      }
    }
    // Each record is journaled once per change; should one appear twice,
    // the first entry holds the older words.
    std::set<std::pair<std::size_t, Word>> restored;
    for (const ReadJournal::Entry& entry : read.entries) {
      if (fds[entry.file] < 0 || !restored.insert({entry.file, entry.rec}).second) continue;
      const std::int64_t offset =
          static_cast<std::int64_t>(entry.rec - 1) * read.record_words[entry.file] * kBytesPerWord;
      // Words past the old end of the file (the file ended inside the
      // record) are cut off below.
      before(journal, FileStep::kRecordWrite, journal.file_names[entry.file], fds[entry.file],
             offset, entry.old);
      if (const Word ios = write_fully(fds[entry.file], entry.old, offset); ios != 0)
        outcome.note(StorageResult::fault(kFileIoBase[entry.file] + ios));
    }
    for (std::size_t file = 0; file < 3; ++file) {
      const std::string& name = journal.file_names[file];
      std::int64_t length = read.old_length[file];
      if (length < 0) {
        if (fds[file] >= 0) ::close(fds[file]);
        fds[file] = -1;
        if (const Word ios = remove_file(journal, name); ios != 0)
          outcome.note(StorageResult::fault(kFileIoBase[file] + ios));
        if (file == 0) file1_removed = true;
        continue;
      }
      if (fds[file] < 0) continue;
      struct stat info {};
      if (::fstat(fds[file], &info) == 0 && info.st_size > length) {
        before(journal, FileStep::kTruncate, name, fds[file], length);
        if (::ftruncate(fds[file], static_cast<off_t>(length)) != 0)
          outcome.note(StorageResult::fault(kFileIoBase[file] + ios_from_errno(errno)));
      }
      if (const Word ios = sync_descriptor(journal, name, fds[file]); ios != 0)
        outcome.note(StorageResult::fault(kFileIoBase[file] + ios));
      ::close(fds[file]);
      fds[file] = -1;
    }
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
    // A rollback that failed keeps its journal, to be tried again.
    if (outcome.failed()) return outcome;
    sync_folder(journal);
  } else {
    // The journal was being made when its session stopped, before any
    // write: an empty file 1 beside it was made by that session's lock, and
    // goes before the journal, which alone could tell.
    const std::string& name = journal.file_names[0];
    struct stat info {};
    if (::stat(path_in(journal, name).c_str(), &info) == 0 && info.st_size == 0) {
      if (const Word ios = remove_file(journal, name); ios != 0)
        return StorageResult::fault(kStatusCatalogIo + ios);
      sync_folder(journal);
      file1_removed = true;
    }
  }
  if (const Word ios = remove_file(journal, journal.journal_name); ios != 0)
    return StorageResult::fault(kStatusJournalIo + ios);
  sync_folder(journal);
  return StorageResult::success();
}

}  // namespace

JournalState::~JournalState() {
  if (fd >= 0) ::close(fd);
}

Word journal_before_write(StorageState& storage, int unit_number, const DirectUnit& unit, Word rec,
                          std::span<const unsigned char> bytes, std::int64_t offset) {
  JournalState& journal = storage.journal;
  std::size_t index = 0;
  if (guards_unit(journal, unit_number, unit, index)) {
    if (journal.fd < 0) {
      if (const Word ios = begin_change(storage, journal); ios != 0) return ios;
    }
    if (const Word ios = save_old_record(journal, index, unit, rec); ios != 0) return ios;
    journal.written[index] = true;
  }
  before(journal, FileStep::kRecordWrite, unit.file_name, unit.fd, offset, bytes);
  return 0;
}

StorageResult journal_records_ahead(StorageState& storage, int unit_number,
                                    std::span<const Word> records) {
  JournalState& journal = storage.journal;
  const DirectUnit* unit = storage.direct_units.find(unit_number);
  std::size_t index = 0;
  if (unit == nullptr || !unit->connected() || !guards_unit(journal, unit_number, *unit, index)) {
    return {};
  }
  const Word base = kFileIoBase[index];
  if (journal.fd < 0) {
    if (const Word ios = begin_change(storage, journal); ios != 0)
      return StorageResult::fault(base + ios);
  }
  std::vector<unsigned char> entries;
  entries.reserve(
      records.size() *
      (static_cast<std::size_t>(unit->record_words + kEntryHeadWords + 1) * kBytesPerWord));
  std::vector<Word> saved_now;
  for (const Word rec : records) {
    bool needed = false;
    if (const Word ios = old_record_entry(journal, index, *unit, rec, entries, needed); ios != 0) {
      return StorageResult::fault(base + ios);
    }
    if (needed) saved_now.push_back(rec);
  }
  if (const Word ios = append_entries(journal, index, entries, saved_now); ios != 0) {
    return StorageResult::fault(kStatusJournalIo + ios);
  }
  return {};
}

StorageResult claim_database(StorageState& storage, const Platform& platform, const Name8& dbname,
                             bool& file1_new) {
  JournalState& journal = storage.journal;
  file1_new = false;
  std::array<std::string, 3> names;
  for (std::size_t file = 0; file < 3; ++file)
    names[file] = host_file_name(storage.file_set.names[file]);
  const std::string journal_name = host_file_name(database_file_name(dbname, kJournalFileDigit));
  if (names[0].empty() || journal_name.empty()) {
    // No file can bear this name: the open fails on its own, untouched.
    release_database(storage);
    return StorageResult::success();
  }
  const std::string lock_path = platform.path_of(names[0]).string();
  if (!journal.lock.held() || journal.lock.path() != lock_path) {
    release_database(storage);
    bool created = false;
    const LockOutcome locked = journal.lock.acquire(lock_path, LockMode::kExclusive, created);
    if (locked == LockOutcome::kInUse) return StorageResult::fault(kStatusDatabaseInUse);
    // A file 1 that cannot even be created fails the open by itself.
    if (locked == LockOutcome::kNoFile) return StorageResult::success();
    file1_new = created;
  }
  end_change(journal);
  journal.folder = platform.working_dir.string();
  journal.file_names = names;
  journal.journal_name = journal_name;
  for (std::size_t backup = 0; backup < 2; ++backup) {
    journal.backup_names[backup] =
        host_file_name(database_file_name(dbname, kBackupFileDigits[backup]));
    journal.new_file_names[backup] =
        host_file_name(database_file_name(dbname, kNewFileDigits[backup]));
  }
  bool file1_removed = false;
  if (const StorageResult recovered = recover(journal, file1_removed); recovered.failed()) {
    release_database(storage);
    return recovered;
  }
  remove_stale_backups(journal);
  if (file1_removed) {
    // The rollback removed the locked file 1: lock the one made now.
    bool created = false;
    const LockOutcome locked = journal.lock.acquire(lock_path, LockMode::kExclusive, created);
    if (locked == LockOutcome::kInUse) {
      release_database(storage);
      return StorageResult::fault(kStatusDatabaseInUse);
    }
    file1_new = created;
  }
  // File 1 made by this lock did not exist at the last commit: the journal
  // says so, and a rollback removes it again.
  journal.file1_made = file1_new;
  journal.armed = true;
  return StorageResult::success();
}

StorageResult commit_journal(StorageState& storage) {
  JournalState& journal = storage.journal;
  if (journal.fd < 0) return StorageResult::success();
  for (std::size_t file = 0; file < 3; ++file) {
    if (!journal.written[file]) continue;
    if (const Word ios = sync_file(journal, journal.file_names[file]); ios != 0)
      return StorageResult::fault(kFileIoBase[file] + ios);
  }
  sync_folder(journal);
  if (const Word ios = remove_file(journal, journal.journal_name); ios != 0)
    return StorageResult::fault(kStatusJournalIo + ios);
  sync_folder(journal);
  end_change(journal);
  journal.file1_made = false;
  return StorageResult::success();
}

StorageResult replace_data_and_key_files(StorageState& storage) {
  JournalState& journal = storage.journal;
  if (!journal.armed) return StorageResult::fault(kStatusJournalIo + kIosBadRequest);
  if (journal.fd < 0) {
    if (const Word ios = begin_change(storage, journal); ios != 0)
      return StorageResult::fault(kStatusJournalIo + ios);
  }
  // The new files reach the disk before anything names them.
  std::array<DirectUnit*, 2> units{};
  for (std::size_t file = 0; file < 2; ++file) {
    units[file] = storage.direct_units.find(kReplacedUnits[file]);
    const Word base = kFileIoBase[file + 1];
    if (units[file] == nullptr || !units[file]->connected())
      return StorageResult::fault(base + kIosBadRequest);
    if (const Word ios = sync_descriptor(journal, units[file]->file_name, units[file]->fd);
        ios != 0)
      return StorageResult::fault(base + ios);
  }
  // The committed files stay reachable under the backup names.
  for (std::size_t file = 0; file < 2; ++file) {
    const Word base = kFileIoBase[file + 1];
    const std::string backup = path_in(journal, journal.backup_names[file]);
    if (::access(backup.c_str(), F_OK) == 0) {
      if (!holds_database_magic(journal, journal.backup_names[file]))
        return StorageResult::fault(base + ios_from_errno(EEXIST));
      if (const Word ios = remove_file(journal, journal.backup_names[file]); ios != 0)
        return StorageResult::fault(base + ios);
    }
    if (::link(path_in(journal, journal.file_names[file + 1]).c_str(), backup.c_str()) != 0)
      return StorageResult::fault(base + ios_from_errno(errno));
  }
  sync_folder(journal);
  std::vector<unsigned char> entry;
  append_word(entry, kReplacementEntry);
  for (int word = 1; word < kEntryHeadWords; ++word) append_word(entry, 0);
  append_word(entry, checksum(entry, journal.nonce));
  before(journal, FileStep::kJournalWrite, journal.journal_name, journal.fd, journal.journal_bytes,
         entry);
  Word ios = write_fully(journal.fd, entry, journal.journal_bytes);
  if (ios == 0) ios = sync_descriptor(journal, journal.journal_name, journal.fd);
  if (ios != 0) return StorageResult::fault(kStatusJournalIo + ios);
  journal.journal_bytes += static_cast<std::int64_t>(entry.size());
  journal.replaced = true;
  for (std::size_t file = 0; file < 2; ++file) {
    const std::string& name = journal.file_names[file + 1];
    before(journal, FileStep::kRemove, units[file]->file_name, -1);
    if (::rename(path_in(journal, units[file]->file_name).c_str(),
                 path_in(journal, name).c_str()) != 0) {
      return StorageResult::fault(kFileIoBase[file + 1] + ios_from_errno(errno));
    }
    units[file]->file_name = name;
  }
  sync_folder(journal);
  return StorageResult::success();
}

void remove_replaced_backups(StorageState& storage) {
  const JournalState& journal = storage.journal;
  for (const std::string& backup : journal.backup_names) {
    if (!backup.empty()) remove_file(journal, backup);
  }
  sync_folder(journal);
}

StorageResult roll_back_journal(StorageState& storage) {
  JournalState& journal = storage.journal;
  if (journal.fd < 0) return StorageResult::success();
  end_change(journal);
  bool file1_removed = false;
  return recover(journal, file1_removed);
}

void release_database(StorageState& storage) {
  JournalState& journal = storage.journal;
  end_change(journal);
  journal.armed = false;
  journal.file1_made = false;
  journal.lock.release();
}

bool database_in_use(const StorageState& storage, const Platform& platform, const Name8& dbname) {
  const std::string name = host_file_name(database_file_name(dbname, 1));
  if (name.empty()) return false;
  const std::string path = platform.path_of(name).string();
  if (storage.journal.lock.held() && storage.journal.lock.path() == path) return false;
  return locked_elsewhere(path, LockMode::kExclusive);
}

}  // namespace zel
