// Record-level I/O on direct-access files: fixed-length records of 32-bit
// little-endian words, addressed by unit number (30..41). Every other file
// user of the system (database files, sort files, RELOAD) goes through these
// routines. RIOOUT hands every write to the rollback journal first
// (journal.h), which saves the old words of a database file's record.
//
// Contract:
//  - A record of LENW words is LENW * 4 bytes; record REC starts at byte
//    (REC - 1) * LENW * 4. Words are little-endian whatever the host.
//  - Every failure is a non-zero IOS, never an exception or an abort:
//      IOS = errno of the failed system call (1..89; larger values read 89),
//      kIosEndOfFile when a record lies (partly) beyond the end of the file,
//      kIosBadRequest for a unit that is not connected, a record number
//      below 1, a word count outside 0..LENW or beyond the buffer, or a file
//      name that is empty or holds a NUL byte or a '/'.
//  - Files are resolved in the working folder, and only there.
//    The catalogue, data and key routines add 2100, 2200 or 2300 to it.
//  - Files are created with mode 0600: the catalogue holds passwords.
//  - A StorageState marked read_only (a database opened only to be read)
//    opens files for reading and never creates one; every RIOOUT fails
//    with the IOS of EROFS and DROPF deletes nothing.
//  - A write always replaces the whole record: words N+1..LENW are written
//    as zeros, so every record in a file is complete.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ground/packed_text.h"
#include "io/platform.h"

namespace zel {

struct StorageState;

inline constexpr int kFirstDirectUnit = 30;
inline constexpr int kLastDirectUnit = 41;
inline constexpr int kDirectUnitCount = kLastDirectUnit - kFirstDirectUnit + 1;

inline constexpr Word kIosEndOfFile = 90;
inline constexpr Word kIosBadRequest = 91;
inline constexpr Word kIosLargestErrno = 89;

// Faults a test injects into one unit. They belong to the unit number, not
// to the connection, so they survive RIOOPN/RIOCLS and can be set before the
// routine under test opens the unit.
struct InjectedFaults {
  int failing_opens = 0;   // the next N opens fail with EACCES
  int failing_reads = 0;   // the next N reads fail with EIO
  int failing_writes = 0;  // the next N writes fail with EIO
  // ... once this many writes more have succeeded (a fault at a later step)
  int writes_before_failing = 0;
  // When set, a write that would make the file longer than this fails with
  // ENOSPC (a full disk); writes inside the current size still succeed.
  std::optional<std::int64_t> capacity_bytes;
};

// The last transfer of a unit that failed, kept so that a StorageStatus
// 2100+s can be told as "could not open / read / write FILE: reason".
enum class IoOperation { kNone, kOpen, kRead, kWrite };
struct IoFault {
  IoOperation operation = IoOperation::kNone;
  Word ios = 0;
};

// One direct-access unit: its connection and its injected faults.
struct DirectUnit {
  int fd = -1;  // -1: not connected
  Word record_words = 0;
  std::string file_name;  // as given to RIOOPN, trailing blanks removed
  bool created = false;   // the last RIOOPN created the file
  InjectedFaults faults;
  IoFault last_fault;  // set by every RIOOPN, RIOIN, RIOOUT that fails

  bool connected() const { return fd >= 0; }
};

// The files connected to the units 30..41. Owns the descriptors: they are
// closed when the session's context ends.
class DirectUnits {
 public:
  DirectUnits() = default;
  DirectUnits(const DirectUnits&) = delete;
  DirectUnits& operator=(const DirectUnits&) = delete;
  ~DirectUnits();

  // The unit record for UNIT, or nullptr outside 30..41.
  DirectUnit* find(int unit);
  const DirectUnit* find(int unit) const;

 private:
  std::array<DirectUnit, kDirectUnitCount> units_{};
};

// The host file name of a Name8: trailing blanks removed; empty when the
// name cannot name a file of the working folder (all blanks, a NUL byte, or
// a '/' that would lead out of the folder).
std::string host_file_name(const Name8& name);

// RIOOPN: connects the file NAME (trailing blanks removed, resolved in the
// working folder) to UNIT with records of LENW words, creating it empty when
// missing. A unit already connected is disconnected first. While
// StorageState::read_only is set the file is connected for reading and a
// missing file is a failure; RIOOUT then refuses every write
// (kIosBadRequest) and DROPF removes nothing. IOS = 0 or the
// failure; UnitWriteCount of UNIT = 0 either way.
void RIOOPN(StorageState& storage, const Platform& platform, const Name8& name, int unit, int lenw,
            Word& ios);
// RIOIN: words 1..N of record REC into BUF(1..N). IOS = kIosEndOfFile when
// the N words lie beyond the end of the file; a record before the end that
// was never written reads as zeros. BUF is left unchanged on failure.
void RIOIN(StorageState& storage, int unit, Word rec, std::span<Word> buf, int n, Word& ios);
// Reads COUNT whole records from REC on into BUF (COUNT x LENW words) with
// one transfer: for a reader that walks a file from front to back. IOS as
// RIOIN; a run reaching past the end of the file is kIosEndOfFile. After a
// failure the words of BUF are not to be used.
void read_record_run(StorageState& storage, int unit, Word rec, int count, std::span<Word> buf,
                     Word& ios);
// RIOOUT: adds 1 to UnitWriteCount of UNIT, then writes BUF(1..N) as record
// REC, or, when REC = 0, as record number UnitWriteCount.
void RIOOUT(StorageState& storage, int unit, Word rec, std::span<const Word> buf, int n, Word& ios);
// Whether UNIT is connected to a file that holds at least one byte: a read
// that fails on such a file is a fault, not a new file.
bool unit_holds_data(StorageState& storage, int unit);
// RIOCLS: disconnects UNIT (nothing when not connected).
void RIOCLS(StorageState& storage, int unit);
// DROPF: deletes the file NAME if it exists, disconnecting the unit it is
// connected to. A missing file or a failure changes nothing and reports
// nothing.
void DROPF(StorageState& storage, const Platform& platform, const Name8& name);

}  // namespace zel
