// The database file set and the state of the open database.
//
// A database is three direct-access files of 32-bit little-endian words
// (doc/file_format.md has every word):
//   file 1 (unit 31) CatalogFile, records of 1024 words
//   file 2 (unit 32) DataFile,    records of 1024 words
//   file 3 (unit 33) KeyFile,     records of  126 words
// Record 1 of each file is its FileHeader:
//   words 1-2  database name        words 7-8   date of the last change
//   words 3-4  "ZELDATA "           words 9-10  time of the last change
//   words 5-6  owner
//   file 1: 11 record count, 12 next relation slot, 13 next attribute slot
//   file 2: 11 record length (1024), 12 fill record, 13 next free word
//   file 3: 11 node length (126), 12 next node record, 13 current list node,
//           14 words used in it
// The three headers carry one date and time, stamped at every close after a
// change; a set whose stamps differ is refused.
//
// Every change reaches the files inside a transaction of the rollback
// journal (journal.h): ZLOPEN locks the database and rolls back what a
// session that did not commit left; the close and commit_database commit.
//
// StorageStatus (StorageState::status) is 0 on success, or one of the
// codes 10, 11, 12, 14, 15, 17, 90, 1001, 1002, 1003, 1004, 1005, 2100+s,
// 2200+s, 2300+s, 2400+s (s: the IOS of record_io.h; 2400 the journal). It
// is sticky: each routine says when it sets it, and most leave it untouched
// when they succeed. Inside the storage engine the steps return a
// StorageResult (storage_result.h) and the routines below copy it into the
// word at their boundary.
#pragma once

#include <array>
#include <string>

#include "ground/data_type.h"
#include "ground/packed_text.h"
#include "ground/row_id.h"
#include "io/platform.h"

namespace zel {

inline constexpr int kCatalogUnit = 31;
inline constexpr int kDataUnit = 32;
inline constexpr int kKeyUnit = 33;
inline constexpr int kScratchUnit = 30;
inline constexpr int kWordsPerKeyNode = 126;
inline constexpr Word kMaxAttributeWords = kMaxRowWords;
inline constexpr Word kNullValue = make_word("-0- ");

// StorageStatus codes of opening a database.
inline constexpr Word kStatusNotADatabase = 10;
// open_database_read_only: a change was left unfinished (a rollback journal
// lies beside the files); only a session that may write can roll it back.
inline constexpr Word kStatusUnfinishedChange = 16;
inline constexpr Word kStatusNameMismatch = 11;
inline constexpr Word kStatusIncompatibleFiles = 12;
inline constexpr Word kStatusNewDatabase = 15;
// A catalogue that lists relations stands beside a missing or empty data or
// key file: the set is damaged, and nothing is created or written.
inline constexpr Word kStatusDamagedFiles = 17;
inline constexpr Word kStatusAccessRefused = 90;
// StorageStatus = base + IOS for an I/O failure on each file.
inline constexpr Word kStatusCatalogIo = 2100;
inline constexpr Word kStatusDataIo = 2200;
inline constexpr Word kStatusKeyIo = 2300;

// Where the rows of record 1 of the DataFile start.
inline constexpr Word kFirstRowWord = 20;

// The open database. Flags are 0/1 words.
struct DatabaseState {
  Name8 name = make_name8("-0-");
  Name8 user_password = make_name8("NONE");
  Name8 activity = make_name8("BEGIN");
  Name8 owner = make_name8("NONE");
  std::array<Word, 2> date{kBlankWord, kBlankWord};
  std::array<Word, 2> time{kBlankWord, kBlankWord};
  float tolerance = 0.0f;
  Word help_context = kBlankWord;
  Word open = 0;
  Word changed = 0;
  Word rule_checking = 1;      // CHECK / NOCHECK
  Word percent_tolerance = 0;  // TOLERANCE ... PERCENT
  Word modify_flag = 0;        // owned by the modification commands
};

// The no-password marker, the null marker and the other system constants.
struct SystemConstants {
  Name8 no_password = make_name8("NONE");
  Name8 blank_name{};
  Word blank_word = kBlankWord;
  Word large_number = 999999999;
  Word null_marker = kNullValue;
  Word chars_per_word = 4;
  Word max_attribute_words = kMaxAttributeWords;
  Word end_marker = make_word("*END");
};

struct CatalogFileState {
  Word unit = kCatalogUnit;
  Word record_length = kWordsPerRecord;
  Word record_count = 0;
  Word attribute_page = 0;  // record held in the attribute page buffer, 0 = none
  Word relation_page = 0;   // record held in the relation page buffer, 0 = none
};

struct DataFileState {
  Word unit = kDataUnit;
  Word record_length = kWordsPerRecord;
  Word fill_record = 1;
  Word next_free_word = kFirstRowWord;
  std::array<Word, 3> slot_record{};  // record held by block slot 1..3, 0 = none
  std::array<Word, 3> slot_changed{};
};

struct KeyFileState {
  Word unit = kKeyUnit;
  Word node_length = kWordsPerKeyNode;
  Word next_node = 2;
  Word list_node = 0;
  Word list_words_used = kWordsPerKeyNode + 1;
};

// Records written to each of the units 30..41 since it was opened.
struct UnitWriteCount {
  std::array<Word, 12> count{};
};

// The three file names of the open database, and which of them the last
// ZLOPEN created (so that an OPEN of a database that does not exist can
// remove exactly those again).
struct DatabaseFileSet {
  std::array<Name8, 3> names{};
  std::array<bool, 3> created_by_open{};
  // After a StorageStatus 17: the file (1, 2 or 3) found missing, empty or
  // damaged.
  int damaged_file = 0;
  bool damaged_file_missing = false;
  // What the check of the set found in the damaged file (file_check.h);
  // empty when the file is missing or empty.
  std::string damage_found;
};

}  // namespace zel

namespace zel {

struct StorageState;

// The name of file K (1..3) of the database DBNAME: the name up to its first
// blank (at most 6 characters) followed by the digit K.
Name8 database_file_name(const Name8& dbname, int k);

// ZLOPEN: closes any open database (as ZLCLOS), resets the storage engine,
// names DatabaseState and the file set after DBNAME, stamps it with the
// time of day, locks the database and rolls back a journal left by a
// session that did not commit (journal.h), and opens the files in turn (as
// F1OPN, F2OPN, F3OPN), going on after a file that opened or was created.
// Always sets StorageStatus:
//   0:  open flag 1, the headers loaded;
//   15: a new database; the missing files were created (file 1 a zero
//       record 1, files 2 and 3 fresh headers); open 0, the lock held;
//   14: another session holds the database; nothing is opened or created;
//   17: the catalogue lists relations but file 2 or 3 is missing or empty
//       (DatabaseFileSet says which); it is neither created nor written;
//   10, 11, 12, 2100+s..: the code of the file that was refused (or could
//       not be created), or of a rollback that failed; open flag 0, nothing
//       is written later, the lock given up.
// When the close of the previous database fails, its status is left and
// nothing is reset or opened. Reopening the database that is open keeps
// its lock throughout.
void ZLOPEN(StorageState& storage, const Platform& platform, const Name8& dbname);
// Opens the database DBNAME to be read only, beside any number of other
// readers (a shared lock on file 1): for a program that reads a database
// out and must never change it. Nothing is created, written or removed,
// and a journal is not rolled back (StorageState::read_only is set until
// release_read_only_database). StorageStatus:
//   0:  open flag 1, the headers loaded;
//   15: there is no such database (file 1 missing or empty);
//   14: a session holds the database;
//   16: a rollback journal lies beside the files (kStatusUnfinishedChange);
//   17: file 2 or 3 is missing or empty (DatabaseFileSet says which);
//   10, 11, 12, 2100+s..: as ZLOPEN.
// On any status but 0 nothing is held.
void open_database_read_only(StorageState& storage, const Platform& platform, const Name8& dbname);
// Gives up a database opened by open_database_read_only: the files are
// disconnected and the lock released; nothing is written.
void release_read_only_database(StorageState& storage);
// The check of the file set that every command opening an existing
// database makes after ZLOPEN or open_database_read_only, before anything
// reads it (file_check.h): a set that fails it is given up without a word
// written (a read-only one released); open flag 0; StorageStatus 17 with
// DatabaseFileSet saying which file and what was found, or the read failure
// (2100+s ...) that stopped the check. Nothing when no database is open or
// it was changed since it was opened.
void check_opened_database(StorageState& storage);
// ZLCLOS: deletes the RELOAD scratch file; when a database is open and was
// changed, stamps DatabaseState with the time of day and writes back all
// three files (F1CLO, F2CLO, F3CLO, each run even when one before failed);
// commits (journal.h) when every write succeeded; disconnects the files and
// releases the lock; open and changed flags 0. Always sets StorageStatus:
// 0, or the code of the last write that failed (2100+s, 2200+s, 2300+s) or
// of the commit (those, or 2400+s). After a failure the journal stays, and
// the next open rolls the database back to its last commit.
void ZLCLOS(StorageState& storage, const Platform& platform);
// The commit of an open database that stays open (the end of LOAD, and of
// every command that changes the database): when it was changed, stamps it
// with the time of day and writes back the three files as the close does,
// keeping the catalogue pages, data slots and key nodes in memory, then
// commits (journal.h); changed flag 0. Nothing when no database is open or
// nothing changed. A failure sets StorageStatus (as ZLCLOS) and leaves the
// change to be rolled back.
void commit_database(StorageState& storage, const Platform& platform);
// Removes the files of the file set that the last ZLOPEN created (and only
// those), after rolling back what that open wrote, and gives the database
// up. The OPEN command calls it after reporting a database that does not
// exist (it is safe after any open that left the database closed); DEFINE
// keeps the files it opened on purpose.
void drop_files_created_by_open(StorageState& storage, const Platform& platform);

// RELOAD's two steps on the file set.
// Connects a new, empty KeyFile named FNAME on the KeyFile's unit in place
// of the database's own (which stays as it is on disk): a fresh header is
// written, the node counters start anew, the node cache and KeyCursor are
// emptied. StorageStatus 2300+s when it cannot be made; untouched else.
void start_new_key_file(StorageState& storage, const Platform& platform, const Name8& fname);
// The commit of a database whose units of files 2 and 3 are connected to
// new files built beside the database's own: stamps and writes back the
// three files as commit_database does, then puts the new files in place of
// files 2 and 3 and commits, all together or not at all (journal.h). False,
// with StorageStatus set, when anything failed: the change is then rolled
// back on disk (the old database is intact) and the session must open the
// database again before it goes on.
bool commit_replaced_files(StorageState& storage, const Platform& platform);
// Opens the database DBNAME only to read it, as HELP reads the help
// database: closes a database this storage held open first (committing it),
// then open_database_read_only, with its statuses. ZLCLOS closes it.
void open_database_for_reading(StorageState& storage, const Platform& platform,
                               const Name8& dbname);

// F1OPN: connects the CatalogFile and loads its header into DatabaseState
// (owner, date, time), CatalogFileState and the next free slots of both
// catalogue tables; no page is held afterwards. Always sets StorageStatus:
// 0 and open flag 1; 15 (a new file, now holding a zero record 1; open 0);
// 10 or 11 (not this database; open 0); 2100+s (a file that holds data
// whose record 1 cannot be read; open 0). A file that cannot be connected
// counts as new: 15.
void F1OPN(StorageState& storage, const Platform& platform, const Name8& fname);
// F2OPN: connects the DataFile, reads record 1 into block 1 (held by slot
// 1; the other slots empty) and loads the fill record and next free word; a
// new file gets a fresh header written at once. Compares the header's stamp
// with DatabaseState. StorageStatus: 12 for a file that does not belong to
// the set (open flag 0), 17 when the catalogue F1OPN accepted lists
// relations and the file is missing (it is not created) or empty (nothing
// is written to it), 2200+s for the last transfer that failed (a file that
// cannot be connected ends F2OPN at once), and untouched on success, so
// that a 15 of F1OPN survives.
void F2OPN(StorageState& storage, const Platform& platform, const Name8& fname);
// F3OPN: the same for the KeyFile: loads the node counters into
// KeyFileState (a new file: node 2, no list node, 127 words used, KeyCursor
// 0) and empties the node cache. StorageStatus: 12 (open flag 0), 17,
// 2300+s, or untouched on success.
void F3OPN(StorageState& storage, const Platform& platform, const Name8& fname);
// F1CLO: writes back the changed catalogue page buffers (both are left
// unheld and unchanged) and writes record 1 with the stamp of DatabaseState,
// the record count and the next free slots. F2CLO: rebuilds record 1's
// header in the slot that holds it (else reads record 1, and writes nothing
// when it cannot be read), writes the changed slots and empties them.
// F3CLO: writes the changed cached nodes and record 1 with the node
// counters. Each goes on after a failed write; StorageStatus = the base
// (2100, 2200, 2300) + s of the last failure, untouched when none failed.
void F1CLO(StorageState& storage);
void F2CLO(StorageState& storage);
void F3CLO(StorageState& storage);

// Whether the file NAME (trailing blanks removed) of the working folder is a
// file the system must not overwrite as text: a file connected to one of
// the direct-access units (the open database's files, the sort and scratch
// files), the open database's rollback journal, or an existing file whose
// record 1 carries the magic word "ZELDATA " in words 3-4 (any database's
// file) or "ZELJRNL " in words 1-2 (any journal).
bool is_database_file(const StorageState& storage, const Platform& platform, const Name8& name);

// ZLDBGT: access query; ISTAT = 0 when DBNAME is free (or held by this
// session), 14 when another session holds it (database_lock.h).
void ZLDBGT(StorageState& storage, const Platform& platform, const Name8& dbname, Word& istat);
// ZLDBLK: lock request; StorageStatus = 0 when DBNAME is free (or held by
// this session), 14 when another session holds it. The lock itself is
// taken by ZLOPEN, which refuses with 14 as well.
void ZLDBLK(StorageState& storage, const Platform& platform, const Name8& dbname);
// ZLDBPT: release; gives up the lock when no database is open (an open
// database keeps it until it is closed).
void ZLDBPT(StorageState& storage);

// The storage engine's part of the start-up reset: DatabaseState flags
// (open 0, changed 0, owner NONE, tolerance 0, percent 0, rule checking 1),
// file states, catalogue tables, block buffer, row cursor, key cache.
void reset_storage(StorageState& storage);

}  // namespace zel
