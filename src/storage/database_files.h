// The database file set and the state of the open database.
//
// A database is three direct-access files of 32-bit little-endian words:
//   file 1 (unit 31) CatalogFile, records of 1024 words
//   file 2 (unit 32) DataFile,    records of 1024 words
//   file 3 (unit 33) KeyFile,     records of  126 words
// StorageStatus (Context::storage_status) is 0 on success, or one of the
// codes 10, 11, 12, 15, 90, 1001, 1002, 2100+s, 2200+s, 2300+s.
#pragma once

#include <array>

#include "lexer/packed_text.h"

namespace zel {

inline constexpr int kCatalogUnit = 31;
inline constexpr int kDataUnit = 32;
inline constexpr int kKeyUnit = 33;
inline constexpr int kScratchUnit = 30;
inline constexpr int kWordsPerRecord = 1024;
inline constexpr int kWordsPerKeyNode = 126;
inline constexpr Word kMaxAttributeWords = 1021;
inline constexpr Word kNullValue = make_word("-0- ");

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
  Word next_free_word = 20;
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

}  // namespace zel

namespace zel {

struct Context;

// The name of file K (1..3) of the database DBNAME.
Name8 database_file_name(const Name8& dbname, int k);
// ZLOPEN: closes any open database, resets the storage engine and opens
// DBNAME; outcome in StorageStatus and DatabaseState::open.
void ZLOPEN(Context& ctx, const Name8& dbname);
// ZLCLOS: closes the open database, writing back what changed.
void ZLCLOS(Context& ctx);
// ZLDBGT: access query; ISTAT = 0 (always available).
void ZLDBGT(Context& ctx, const Name8& dbname, Word& istat);
// ZLDBLK: lock request; StorageStatus = 0 (always granted).
void ZLDBLK(Context& ctx, const Name8& dbname);
// ZLDBPT: release; does nothing.
void ZLDBPT(Context& ctx);
// The storage engine's part of the start-up reset: DatabaseState flags,
// file states, catalogue tables, block buffer, row cursor, key cache.
void reset_storage(Context& ctx);

}  // namespace zel
