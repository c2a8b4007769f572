// The in-memory records of the catalogue: the RelationTable and
// AttributeTable page buffers with their cursors, and the current relation
// and attribute entries that commands read and change.
//
// Both tables live in 1024-word pages (records) of the CatalogFile; record 1
// is the FileHeader, so relation slots start at 74 (page 2, index 1) and
// attribute slots at 227 (page 3, index 1). Slot S of a table with E entries
// a page lies on page (S - 1) / E + 1 at index (S - 1) mod E + 1. The pages
// of the two tables interleave in the file; the paging they share is in
// catalog_pages.h.
//
// Relation page:                      Attribute page:
//   word 1       page link              word 1          page link
//   words 2-1023 73 entries of 14       words 2-1018    113 entries of 9
//   word 1024    0                      words 1019-1024 unused
// The page link is the first slot of the next page of the table, 0 on the
// last page.
//
// RelationEntry (14 words):           AttributeEntry (9 words):
//   1      link (>0 live, <0 deleted,   1    link (as for relations)
//          0 never used)                2-3  attribute name
//   2-3    relation name                4-5  relation name
//   4-5    date of the last change      6    column in the fixed part
//   6      row length                   7    length (PackedPair HI*100000+LO)
//   7      number of attributes         8    DataType
//   8      number of rows               9    key: root node record, 0 = none
//   9      RowId of the first row
//   10     RowId of the last row
//   11-12  read password
//   13-14  modify password
#pragma once

#include <array>

#include "storage/database_files.h"

namespace zel {

inline constexpr Word kRelationsPerPage = 73;
inline constexpr Word kAttributesPerPage = 113;
inline constexpr Word kFirstRelationSlot = 74;
inline constexpr Word kFirstAttributeSlot = 227;
inline constexpr int kWordsPerRelationEntry = 14;
inline constexpr int kWordsPerAttributeEntry = 9;

struct RelationTableState {
  std::array<Word, kWordsPerRecord> page{};
  Name8 search_name{};
  Word cursor = 0;
  Word next_free_slot = kFirstRelationSlot;
  Word page_changed = 0;
  Word entries_per_page = kRelationsPerPage;
};

struct CurrentRelation {
  Name8 name{};
  std::array<Word, 2> date{kBlankWord, kBlankWord};
  Name8 read_password = make_name8("NONE");
  Name8 modify_password = make_name8("NONE");
  Word row_length = 0;
  Word attribute_count = 0;
  Word row_count = 0;
  Word first_row = 0;
  Word last_row = 0;
};

struct AttributeTableState {
  std::array<Word, kWordsPerRecord> page{};
  Name8 search_attribute{};
  Name8 search_relation{};
  Word unused = 0;
  Word cursor = 0;
  Word last_returned = 0;
  Word next_free_slot = kFirstAttributeSlot;
  Word page_changed = 0;
  Word entries_per_page = kAttributesPerPage;
};

struct CurrentAttribute {
  Name8 name{};
  Name8 relation{};
  Word column = 0;
  Word length = 0;  // PackedPair HI * 100000 + LO
  Word hi = 0;
  Word lo = 0;
  Word type = kBlankWord;
  Word key = 0;
  std::array<Word, 2> spare{};
};

}  // namespace zel
