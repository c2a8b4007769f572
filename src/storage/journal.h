// The rollback journal: what makes every change of a database all or
// nothing. A fourth file beside the database files, named after the
// database with the digit 4 (PARTS4 beside PARTS1..PARTS3), exists only
// while a change is under way; it holds what the database files looked
// like at the last commit.
//
// Protocol (record_io.cpp calls journal_before_write for every record
// write, so nothing reaches files 1..3 past it):
//  - The first write after a commit creates the journal: its header gives
//    the length each file had at the commit (-1: the file did not exist),
//    and is synced, with the folder, before that write is made.
//  - Before a record that lay inside its file at the commit is overwritten
//    for the first time, its old words are appended to the journal and the
//    journal is synced; records past a file's old end need nothing, the
//    old length undoes them.
//  - A commit syncs the files written, then removes the journal (and syncs
//    the folder). Removing the journal is the moment the change happens.
//  - Whoever opens the database next and finds a journal rolls it back:
//    writes the old records back, cuts the files to their old lengths (and
//    removes a file that did not exist, file 1 included: its lock is then
//    taken on the file 1 made anew), syncs, and removes the journal.
//    An entry cut short or failing its checksum ends the journal there: it
//    was not yet synced, so no overwrite followed it. A journal whose
//    header is incomplete was being created, and nothing was written yet;
//    an empty file 1 beside it was made by that session's lock and goes.
//    Rolling back again after an interrupted rollback does no harm.
//
// Journal layout, 32-bit little-endian words like the database files:
//   header (16 words)
//     1-2   "ZELJRNL "               9      record length of file 3 (126)
//     3-4   database name            10-11  old length of file 1 in bytes
//     5     layout version (1)                (low word, high word; -1 -1:
//     6     nonce, seeds the checksums         the file did not exist)
//     7     record length of file 1  12-13  the same for file 2
//     8     record length of file 2  14-15  the same for file 3
//                                    16     checksum of words 1-15
//   then entries, one per record saved:
//     1     file number (1..3)
//     2     record number
//     3     record length of the file in words
//     4     N: old words that follow (fewer than the record length when
//           the file ended inside the record)
//     5..4+N   the old words
//     5+N   checksum of words 1..4+N, seeded with the nonce
//   checksum: 32-bit FNV-1a over the bytes of the words, started from
//   2166136261 XOR the seed (0 for the header).
//   A replacement entry (file number -2, record number, record length and
//   N all 0, then its checksum) says that files 2 and 3 are about to be
//   replaced by whole new files (RELOAD), their committed contents kept
//   under the backup names (digits 7 and 8: PARTS7 for PARTS2, PARTS8 for
//   PARTS3). A rollback first puts the backups back in place.
//
// Replacing files 2 and 3 (replace_data_and_key_files): the new files are
// built under their own names, outside the journal; at the commit, after
// file 1 is written and journaled, the old files are linked to the backup
// names, the replacement entry is appended and synced, and the new files
// are renamed over the old ones. Removing the journal commits the three
// files together; the backups are removed after it. A crash before that
// removal leaves the old database, after it the new one; backups left
// behind by a crash after the commit are removed by the next open.
//
// StorageStatus codes: 14 the database is in use by another session
// (database_lock.h); 2400 + s a failed transfer on the journal; a failed
// sync or rollback of file k gives 2100/2200/2300 + s as for its other
// transfers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ground/packed_text.h"
#include "io/platform.h"
#include "storage/database_lock.h"
#include "storage/record_io.h"
#include "storage/storage_result.h"

namespace zel {

struct StorageState;

inline constexpr Word kStatusDatabaseInUse = 14;
inline constexpr Word kStatusJournalIo = 2400;
inline constexpr int kJournalFileDigit = 4;
// The files RELOAD builds beside the database's own (PARTS5, PARTS6 for
// PARTS), and the backups of files 2 and 3 while they are being replaced
// (PARTS7, PARTS8). An open removes any of them left by a crash (only a
// file that carries the magic word "ZELDATA " or is empty: never a file
// of the user's).
inline constexpr int kNewDataFileDigit = 5;
inline constexpr int kNewKeyFileDigit = 6;
inline constexpr int kDataBackupDigit = 7;
inline constexpr int kKeyBackupDigit = 8;

// The steps by which the file layer changes files on disk.
enum class FileStep {
  kRecordWrite,   // a record written to a direct-access file (or restored)
  kJournalWrite,  // the journal's header or an entry appended
  kSync,          // a file or the folder flushed to disk
  kTruncate,      // a file cut to its old length
  kRemove,        // a file removed (the journal at a commit)
};

struct FileStepEvent {
  FileStep step = FileStep::kRecordWrite;
  std::string_view file;  // the file's name in the working folder ("." the folder)
  int fd = -1;            // the descriptor written or synced; -1 for a removal
  std::int64_t offset = 0;
  std::span<const unsigned char> bytes;  // what a write puts at OFFSET
};

// Called before every step; empty in the program. A crash test's own
// build of the program installs one to stop at a chosen step.
using FileStepHook = std::function<void(const FileStepEvent&)>;

// The journal and lock of the database this session holds.
struct JournalState {
  JournalState() = default;
  JournalState(const JournalState&) = delete;
  JournalState& operator=(const JournalState&) = delete;
  ~JournalState();

  // Set from ZLOPEN's lock until the database is released: writes to the
  // units of files 1..3 are journaled.
  bool armed = false;
  std::string folder;                     // the working folder's path
  std::array<std::string, 3> file_names;  // files 1..3, as units know them
  std::string journal_name;
  DatabaseLock lock;
  // File 1 was made by the lock (or emptied by a rollback) and has not been
  // committed since: the journal gives its old length as -1.
  bool file1_made = false;

  // The change under way: the journal is open (fd >= 0) from the first
  // write after a commit until the next commit.
  int fd = -1;
  std::int64_t journal_bytes = 0;
  Word nonce = 0;
  std::array<Word, 3> record_words{};
  std::array<std::int64_t, 3> old_length{};  // -1: absent at the commit
  std::array<std::vector<bool>, 3> saved;    // records whose old words are journaled
  std::array<bool, 3> written{};             // files written since the commit
  // Files 2 and 3 have been replaced in this change (their backups exist).
  bool replaced = false;
  std::array<std::string, 2> backup_names;    // of files 2 and 3
  std::array<std::string, 2> new_file_names;  // RELOAD's new files 2 and 3

  FileStepHook before_step;
};

// The journal's hook in RIOOUT: called before record REC (BYTES at OFFSET)
// is written to the file connected to UNIT. Journals the old record when
// the journal is armed and the unit holds file 1, 2 or 3. Returns the IOS
// that refuses the write (the journal could not be made safe), or 0.
Word journal_before_write(StorageState& storage, int unit_number, const DirectUnit& unit, Word rec,
                          std::span<const unsigned char> bytes, std::int64_t offset);

// Journals ahead, with one sync, the old words of the records RECORDS of
// the database file connected to UNIT_NUMBER (31..33) that a command is
// about to overwrite, so that their writes need no sync each. Records past
// the file's old end and records saved already are passed over; a unit
// that holds no file of the database needs nothing. A record counts as
// saved only once the sync succeeded. Fails with 2100/2200/2300 + s (the
// old words could not be read) or 2400 + s (the journal could not be
// written or synced); the writes then journal their records one by one.
StorageResult journal_records_ahead(StorageState& storage, int unit_number,
                                    std::span<const Word> records);
// Takes hold of the database whose file names ZLOPEN has put in
// storage.file_set: locks file 1 exclusively (creating it when missing),
// rolls back a journal left by a session that did not commit, and arms the
// journal. A lock this session holds on the same file is kept. FILE1_NEW:
// file 1 was created here (also anew, after a rollback removed it: the
// database did not exist at its last commit). Fails with 14 (in use; nothing is held or
// created then) or the code of a rollback that failed (the lock is given up
// and the journal kept for the next attempt).
StorageResult claim_database(StorageState& storage, const Platform& platform, const Name8& dbname,
                             bool& file1_new);
// Commits what was written since the last commit: syncs those files and the
// folder, removes the journal. Nothing to do when nothing was written.
StorageResult commit_journal(StorageState& storage);
// Puts the files connected to the units of files 2 and 3 in place of the
// database's files 2 and 3, inside the change under way (begun when none
// is): syncs them, keeps the old files under the backup names, journals the
// replacement and renames the new files; the units then know the files by
// the database's names. The commit that follows makes it final, a rollback
// undoes it. Fails with 2200+s / 2300+s (a sync, link or rename of that
// file) or 2400+s (the journal); the change is then to be rolled back.
StorageResult replace_data_and_key_files(StorageState& storage);
// Removes the backups of files 2 and 3 after the commit of a replacement.
void remove_replaced_backups(StorageState& storage);
// Undoes what was written since the last commit, now (the journal as for a
// session that did not commit).
StorageResult roll_back_journal(StorageState& storage);
// Gives up the database: the journal is closed (a change not committed
// stays in it for the next open to roll back) and the lock released.
void release_database(StorageState& storage);
// Whether the database DBNAME is held by another session (this session's
// own hold does not count).
bool database_in_use(const StorageState& storage, const Platform& platform, const Name8& dbname);

}  // namespace zel
