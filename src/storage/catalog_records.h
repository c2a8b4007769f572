// The in-memory records of the catalogue: the RelationTable and
// AttributeTable page buffers with their cursors, and the current relation
// and attribute entries that commands read and change.
#pragma once

#include <array>

#include "storage/database_files.h"

namespace zel {

inline constexpr Word kRelationsPerPage = 73;
inline constexpr Word kAttributesPerPage = 113;
inline constexpr Word kFirstRelationSlot = 74;
inline constexpr Word kFirstAttributeSlot = 227;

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
