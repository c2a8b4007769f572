/*
 * Connects host files to the twelve direct units and moves fixed-length records of words between
 * those files and caller buffers. RIOOPN fills a DirectUnit with a descriptor, a record length and
 * a name. RIOIN, read_record_run and RIOOUT then check that unit through transfer_target, turn
 * record numbers into byte offsets with record_offset, and transfer with pread/pwrite loops,
 * converting words to little-endian bytes on the way. Each routine that reports an IOS declares a
 * FaultNote first, so any failure it returns is also left in the unit's last_fault. Injected
 * faults are consumed before any system call, and RIOOUT hands the finished record to the journal
 * before writing it.
 */
#include "storage/record_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "storage/journal.h"
#include "storage/storage_state.h"

namespace zel {

namespace {

constexpr int kBytesPerWord = 4;

// Zero or negative errno becomes kIosBadRequest. Values above kIosLargestErrno are capped to it,
// so an errno of 95 reads 89 and can never collide with kIosEndOfFile or kIosBadRequest.
Word ios_from_errno(int error) {
  if (error <= 0) return kIosBadRequest;
  return error > kIosLargestErrno ? kIosLargestErrno : static_cast<Word>(error);
}

// The unit must already lie in kFirstDirectUnit..kLastDirectUnit, as both callers check with find
// before calling; unit 30 maps to element 0.
Word& write_count_of(StorageState& storage, int unit) {
  return storage.unit_write_count.count[static_cast<std::size_t>(unit - kFirstDirectUnit)];
}

// Closes only an open descriptor, then resets every connection field. faults and last_fault are
// left alone, so injected faults and the last failure outlive the connection.
void disconnect(DirectUnit& unit) {
  if (unit.connected()) ::close(unit.fd);
  unit.fd = -1;
  unit.record_words = 0;
  unit.file_name.clear();
  unit.created = false;
}

// The words as little-endian bytes and back. On a little-endian host that is
// the words' own memory; elsewhere each word is taken apart byte by byte.
void encode_words(std::span<const Word> words, std::span<unsigned char> bytes) {
  // Chosen at compile time. BYTES must hold words.size() * 4 bytes; every caller sizes it so.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes.data(), words.data(), words.size() * kBytesPerWord);
  } else {
    for (std::size_t index = 0; index < words.size(); ++index) {
      const auto value = static_cast<std::uint32_t>(words[index]);
      for (int byte = 0; byte < kBytesPerWord; ++byte) {
        bytes[index * kBytesPerWord + static_cast<std::size_t>(byte)] =
            static_cast<unsigned char>(value >> (8 * byte));
      }
    }
  }
}

// The inverse of encode_words: the bytes 01 00 00 00 give the word 1.
void decode_words(std::span<const unsigned char> bytes, std::span<Word> words) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(words.data(), bytes.data(), words.size() * kBytesPerWord);
  } else {
    for (std::size_t index = 0; index < words.size(); ++index) {
      std::uint32_t value = 0;
      for (int byte = 0; byte < kBytesPerWord; ++byte) {
        value |= static_cast<std::uint32_t>(
                     bytes[index * kBytesPerWord + static_cast<std::size_t>(byte)])
                 << (8 * byte);
      }
      words[index] = static_cast<Word>(value);
    }
  }
}

// The bytes of one transfer: on the stack for records up to the size of a
// database record, on the heap beyond.
class TransferBytes {
 public:
  // Records up to 4096 bytes (1024 words) use local_; 1025 words or more go to heap_. The bytes
  // start uninitialised, so every user either reads all of them or fills all of them before use.
  explicit TransferBytes(std::size_t size) : size_(size) {
    if (size > local_.size()) heap_.resize(size);
  }
  std::span<unsigned char> bytes() {
    return {size_ <= local_.size() ? local_.data() : heap_.data(), size_};
  }

 private:
  static constexpr std::size_t kLocalBytes = 1024 * kBytesPerWord;
  std::array<unsigned char, kLocalBytes> local_;
  std::vector<unsigned char> heap_;
  std::size_t size_;
};

// The connected unit a transfer of N words of record REC may use, or the IOS
// that refuses it.
struct TransferTarget {
  DirectUnit* unit = nullptr;
  Word ios = 0;
};

// Refuses an unknown or unconnected unit, REC below 1, and N outside 0..record_words or larger
// than the buffer. read_record_run passes N = 0, so only the unit and REC are tested for it.
TransferTarget transfer_target(StorageState& storage, int unit_number, Word rec, int n,
                               std::size_t buffer_words) {
  DirectUnit* unit = storage.direct_units.find(unit_number);
  if (unit == nullptr || !unit->connected() || rec < 1 || n < 0 || n > unit->record_words ||
      static_cast<std::size_t>(n) > buffer_words) {
    return {nullptr, kIosBadRequest};
  }
  return {unit, 0};
}

// The multiplication is done in off_t from the first factor on. For example, REC 3 with 256-word
// records gives 2 * 256 * 4 = 2048.
off_t record_offset(const DirectUnit& unit, Word rec) {
  return static_cast<off_t>(rec - 1) * unit.record_words * kBytesPerWord;
}

// pwrite of the whole buffer, resuming after partial writes.
Word write_all(int fd, std::span<const unsigned char> bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (written < 0) {
      // A call interrupted by a signal is retried at the same position.
      if (errno == EINTR) continue;
      return ios_from_errno(errno);
    }
    // A write of zero bytes is reported as no space, so the loop cannot spin without progress.
    if (written == 0) return ios_from_errno(ENOSPC);
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

// pread of the whole buffer; a read that meets the end of the file first
// fails with kIosEndOfFile.
Word read_all(int fd, std::span<unsigned char> bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got =
        ::pread(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return ios_from_errno(errno);
    }
    // Meeting the end before the buffer is full makes a partly present record an end-of-file
    // failure; bytes already read stay in the buffer.
    if (got == 0) return kIosEndOfFile;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

// SIZE is written only when fstat succeeds.
Word file_size(int fd, off_t& size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return ios_from_errno(errno);
  size = info.st_size;
  return 0;
}

// Notes the IOS of a routine on its unit when the routine ends with a
// failure, whichever way it returns.
class FaultNote {
 public:
  // Keeps a reference to the caller's IOS and reads it in the destructor, so the value noted is
  // the final one set before any return. A unit outside the range gives nullptr, and nothing is
  // noted.
  FaultNote(StorageState& storage, int unit, IoOperation operation, const Word& ios)
      : unit_(storage.direct_units.find(unit)), operation_(operation), ios_(ios) {}
  ~FaultNote() {
    if (unit_ != nullptr && ios_ != 0) unit_->last_fault = IoFault{operation_, ios_};
  }
  FaultNote(const FaultNote&) = delete;
  FaultNote& operator=(const FaultNote&) = delete;

 private:
  DirectUnit* unit_;
  IoOperation operation_;
  const Word& ios_;
};

}  // namespace

// The string_view of length 2 puts the NUL byte itself into the search set; a plain "\0/" literal
// would end at the NUL.
std::string host_file_name(const Name8& name) {
  std::string text = name8_trimmed(name);
  if (text.find_first_of(std::string_view("\0/", 2)) != std::string::npos) return {};
  return text;
}

DirectUnits::~DirectUnits() {
  for (DirectUnit& unit : units_) disconnect(unit);
}

DirectUnit* DirectUnits::find(int unit) {
  if (unit < kFirstDirectUnit || unit > kLastDirectUnit) return nullptr;
  return &units_[static_cast<std::size_t>(unit - kFirstDirectUnit)];
}

const DirectUnit* DirectUnits::find(int unit) const {
  if (unit < kFirstDirectUnit || unit > kLastDirectUnit) return nullptr;
  return &units_[static_cast<std::size_t>(unit - kFirstDirectUnit)];
}

void RIOOPN(StorageState& storage, const Platform& platform, const Name8& name, int unit_number,
            int lenw, Word& ios) {
  // Declared before any check, so every early return below is also noted on the unit.
  const FaultNote note(storage, unit_number, IoOperation::kOpen, ios);
  DirectUnit* unit = storage.direct_units.find(unit_number);
  if (unit == nullptr) {
    ios = kIosBadRequest;
    return;
  }
  // Reset before anything can fail, so the count is zero whether or not the open succeeds.
  write_count_of(storage, unit_number) = 0;
  // Disconnecting before validating means a failed RIOOPN leaves the unit unconnected.
  disconnect(*unit);
  const std::string file_name = host_file_name(name);
  if (file_name.empty() || lenw < 1) {
    ios = kIosBadRequest;
    return;
  }
  // Each attempt uses up one injected failure without touching the file.
  if (unit->faults.failing_opens > 0) {
    --unit->faults.failing_opens;
    ios = ios_from_errno(EACCES);
    return;
  }
  const std::string path = platform.path_of(file_name).string();
  // An existing file is tried first. Read-only storage opens it O_RDONLY and never goes on to
  // create one.
  int fd = ::open(path.c_str(), (storage.read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  bool created = false;
  if (fd < 0 && errno == ENOENT && !storage.read_only) {
    // O_EXCL: the file is ours only when this call made it.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    created = fd >= 0;
    // Another creator made the file between the two opens; it is opened as it is, and created
    // stays false.
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) {
    ios = ios_from_errno(errno);
    return;
  }
  unit->fd = fd;
  unit->record_words = lenw;
  unit->file_name = file_name;
  unit->created = created;
  ios = 0;
}

void RIOIN(StorageState& storage, int unit_number, Word rec, std::span<Word> buf, int n,
           Word& ios) {
  const FaultNote note(storage, unit_number, IoOperation::kRead, ios);
  const TransferTarget target = transfer_target(storage, unit_number, rec, n, buf.size());
  if (target.unit == nullptr) {
    ios = target.ios;
    return;
  }
  DirectUnit& unit = *target.unit;
  if (unit.faults.failing_reads > 0) {
    --unit.faults.failing_reads;
    ios = ios_from_errno(EIO);
    return;
  }
  const off_t offset = record_offset(unit, rec);
  if (n == 0) {
    // A record that starts at the end of the file is beyond it even when
    // nothing is read; for N > 0 the read itself meets the end.
    off_t size = 0;
    if (const Word status = file_size(unit.fd, size); status != 0) {
      ios = status;
      return;
    }
    ios = offset >= size ? kIosEndOfFile : 0;
    return;
  }
  // The byte count is computed in size_t, and n lies within 0..record_words, as checked above.
  TransferBytes transfer(static_cast<std::size_t>(n) * kBytesPerWord);
  ios = read_all(unit.fd, transfer.bytes(), offset);
  // Words are decoded only after a complete read, and only the first N, so BUF is untouched on
  // failure.
  if (ios == 0) decode_words(transfer.bytes(), buf.first(static_cast<std::size_t>(n)));
}

void read_record_run(StorageState& storage, int unit_number, Word rec, int count,
                     std::span<Word> buf, Word& ios) {
  const FaultNote note(storage, unit_number, IoOperation::kRead, ios);
  const TransferTarget target = transfer_target(storage, unit_number, rec, 0, buf.size());
  if (target.unit == nullptr || count < 1) {
    ios = kIosBadRequest;
    return;
  }
  DirectUnit& unit = *target.unit;
  // COUNT 64 with 1024-word records gives 65536 words. The product is in size_t and is tested
  // against the buffer before any read.
  const std::size_t words = static_cast<std::size_t>(count) * unit.record_words;
  if (words > buf.size()) {
    ios = kIosBadRequest;
    return;
  }
  if (unit.faults.failing_reads > 0) {
    --unit.faults.failing_reads;
    ios = ios_from_errno(EIO);
    return;
  }
  // Reading straight into BUF means a failed read may leave part of BUF overwritten.
  if constexpr (std::endian::native == std::endian::little) {
    // The file's words are the host's: they are read into place.
    const std::span<unsigned char> bytes(reinterpret_cast<unsigned char*>(buf.data()),
                                         words * kBytesPerWord);
    ios = read_all(unit.fd, bytes, record_offset(unit, rec));
  } else {
    TransferBytes transfer(words * kBytesPerWord);
    ios = read_all(unit.fd, transfer.bytes(), record_offset(unit, rec));
    if (ios == 0) decode_words(transfer.bytes(), buf.first(words));
  }
}

void RIOOUT(StorageState& storage, int unit_number, Word rec, std::span<const Word> buf, int n,
            Word& ios) {
  const FaultNote note(storage, unit_number, IoOperation::kWrite, ios);
  if (storage.direct_units.find(unit_number) == nullptr) {
    ios = kIosBadRequest;
    return;
  }
  if (storage.read_only) {
    ios = ios_from_errno(EROFS);
    return;
  }
  // The count rises even when the write then fails. After RIOOPN the count is 0, so a first RIOOUT
  // with REC 0 writes record 1.
  Word& write_count = write_count_of(storage, unit_number);
  ++write_count;
  if (rec == 0) rec = write_count;
  const TransferTarget target = transfer_target(storage, unit_number, rec, n, buf.size());
  if (target.unit == nullptr) {
    ios = target.ios;
    return;
  }
  DirectUnit& unit = *target.unit;
  // While writes_before_failing is positive, each write lowers it and goes on; after that, each
  // write uses up one failing_writes and fails. With 1 failing and 2 before: writes 1 and 2
  // succeed, write 3 fails, write 4 succeeds.
  if (unit.faults.failing_writes > 0 && unit.faults.writes_before_failing > 0) {
    --unit.faults.writes_before_failing;
  } else if (unit.faults.failing_writes > 0) {
    --unit.faults.failing_writes;
    ios = ios_from_errno(EIO);
    return;
  }
  const off_t offset = record_offset(unit, rec);
  const std::size_t record_bytes = static_cast<std::size_t>(unit.record_words) * kBytesPerWord;
  // Only a write whose end lies past both the current size and the capacity fails. With a
  // 4096-byte file, a capacity of 8192 and a 4096-byte record at offset 8192, the end is 12288 and
  // the write is refused.
  if (unit.faults.capacity_bytes) {
    off_t size = 0;
    if (const Word status = file_size(unit.fd, size); status != 0) {
      ios = status;
      return;
    }
    const auto end = static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(record_bytes);
    if (end > size && end > *unit.faults.capacity_bytes) {
      ios = ios_from_errno(ENOSPC);
      return;
    }
  }
  TransferBytes transfer(record_bytes);
  const std::span<unsigned char> bytes = transfer.bytes();
  const std::size_t data_bytes = static_cast<std::size_t>(n) * kBytesPerWord;
  encode_words(buf.first(static_cast<std::size_t>(n)), bytes.first(data_bytes));
  // Zeroes the words past N; data_bytes never exceeds record_bytes because N <= record_words.
  std::memset(bytes.data() + data_bytes, 0, record_bytes - data_bytes);
  // The journal saves the record's old words first (journal.h).
  ios = journal_before_write(storage, unit_number, unit, rec, bytes, offset);
  // A journal failure returns before pwrite, so the file is left as it was.
  if (ios != 0) return;
  ios = write_all(unit.fd, bytes, offset);
}

bool unit_holds_data(StorageState& storage, int unit_number) {
  const DirectUnit* unit = storage.direct_units.find(unit_number);
  if (unit == nullptr || !unit->connected()) return false;
  off_t size = 0;
  // A failing fstat counts as holding data, so a file whose size cannot be read is not taken for a
  // new one.
  return file_size(unit->fd, size) != 0 || size > 0;
}

void RIOCLS(StorageState& storage, int unit_number) {
  // A unit outside the range is ignored.
  if (DirectUnit* unit = storage.direct_units.find(unit_number)) disconnect(*unit);
}

void DROPF(StorageState& storage, const Platform& platform, const Name8& name) {
  const std::string file_name = host_file_name(name);
  // An unusable name or read-only storage deletes nothing.
  if (file_name.empty() || storage.read_only) return;
  for (int unit_number = kFirstDirectUnit; unit_number <= kLastDirectUnit; ++unit_number) {
    DirectUnit* unit = storage.direct_units.find(unit_number);
    // find cannot return nullptr inside the range. Every unit on the file is disconnected before
    // the unlink, whose result is ignored.
    if (unit->connected() && unit->file_name == file_name) disconnect(*unit);
  }
  const std::string path = platform.path_of(file_name).string();
  ::unlink(path.c_str());
}

}  // namespace zel
