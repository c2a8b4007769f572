// The state of the storage engine: the open database, its three files, the
// catalogue cursors and current entries, the block buffer pool, the key node
// cache and the row search cursor. Every storage routine takes this record
// (and, where it reaches the host's files or clock, the platform); nothing in
// the storage engine sees the rest of the session.
//
// `status` is the StorageStatus word of the system: 0 on success, else the
// code of the last fault (database_files.h lists them). Routines set it at
// their boundary, as each one's contract says; the helpers inside the engine
// return their own StorageResult (storage_result.h) and never judge a step
// by comparing the word before and after it.
#pragma once

#include "ground/packed_text.h"
#include "storage/block_buffer.h"
#include "storage/catalog_records.h"
#include "storage/database_files.h"
#include "storage/journal.h"
#include "storage/key_index.h"
#include "storage/record_io.h"

namespace zel {

// The state of the current search (8 words). LOCREL resets it for a scan
// from the relation's first row; WHERE may then set search_mode to 2.
struct ScanState {
  // Rows fetched and tested so far; the row number ROWS conditions compare.
  Word rows_examined = 0;
  // Rows delivered so far; compared with the row limit.
  Word rows_returned = 0;
  // RowId of the row being examined (set before each fetch); commands that
  // replace or delete the row just delivered use it.
  Word current_row_id = 0;
  // RowId of the next row to fetch.
  Word next_row_id = 0;
  // 0 sequential, 1 rows from the sort file, 2 key search requested, 3 key
  // search under way.
  Word search_mode = 0;
  // Where MOTSCN finds the next row with the same key value; 0 = none.
  Word occurrence_position = 0;
  Word spare7 = make_word("-0- ");  // holds the null marker, never searched
  Word spare8 = 0;
};

inline constexpr Word kSearchSequential = 0;
inline constexpr Word kSearchFromSortFile = 1;
inline constexpr Word kSearchKeyRequested = 2;
inline constexpr Word kSearchKeyUnderWay = 3;

struct StorageState {
  SystemConstants system_constants;
  DatabaseState db;
  DatabaseFileSet file_set;
  Word status = 0;  // StorageStatus
  CatalogFileState catalog_file;
  DataFileState data_file;
  KeyFileState key_file;
  UnitWriteCount unit_write_count;
  DirectUnits direct_units;
  JournalState journal;  // the rollback journal and the database lock
  RelationTableState relation_table;
  CurrentRelation current_relation;
  AttributeTableState attribute_table;
  CurrentAttribute current_attribute;
  BlockBuffer block_buffer;
  BlockDirectory block_directory;
  KeyNodeCache key_cache;
  Word key_cursor = 0;
  ScanState scan;
  // Set by open_database_for_reading: files are opened only to be read,
  // and nothing is created, written or deleted (record_io.h).
  bool read_only = false;
};

}  // namespace zel
