#include "storage/attribute_table.h"

#include "storage/storage_state.h"

namespace zel {

namespace {

// Word offsets (0-based) within an AttributeEntry.
constexpr int kLink = 0;
constexpr int kName = 1;
constexpr int kRelation = 3;
constexpr int kColumn = 5;
constexpr int kLength = 6;
constexpr int kType = 7;
constexpr int kKey = 8;

constexpr Word kReadMode = 1;
constexpr Word kModifyMode = 2;

const Name8 kBlankName{};
const Name8 kZeroName{{0, 0}};

CatalogPageBuffer attribute_buffer(StorageState& storage) {
  return {storage.attribute_table.page, storage.attribute_table.page_changed,
          storage.catalog_file.attribute_page, kAttributesPerPage};
}

bool valid_index(Word index) {
  return index >= 1 && index <= kAttributesPerPage;
}

Word& entry_word(AttributeTableState& table, Word index, int offset) {
  return table.page[static_cast<std::size_t>(kWordsPerAttributeEntry * (index - 1) + 1 + offset)];
}

Name8 entry_name(AttributeTableState& table, Word index, int offset) {
  return Name8{{entry_word(table, index, offset), entry_word(table, index, offset + 1)}};
}

void put_entry_name(AttributeTableState& table, Word index, int offset, const Name8& name) {
  entry_word(table, index, offset) = name.w[0];
  entry_word(table, index, offset + 1) = name.w[1];
}

void entry_to_current(StorageState& storage, Word index) {
  AttributeTableState& table = storage.attribute_table;
  CurrentAttribute& current = storage.current_attribute;
  current.name = entry_name(table, index, kName);
  current.relation = entry_name(table, index, kRelation);
  current.column = entry_word(table, index, kColumn);
  current.length = entry_word(table, index, kLength);
  ITOH(current.hi, current.lo, current.length);
  current.type = entry_word(table, index, kType);
  current.key = entry_word(table, index, kKey);
}

void current_to_entry(StorageState& storage, Word index) {
  AttributeTableState& table = storage.attribute_table;
  const CurrentAttribute& current = storage.current_attribute;
  put_entry_name(table, index, kName, current.name);
  put_entry_name(table, index, kRelation, current.relation);
  entry_word(table, index, kColumn) = current.column;
  entry_word(table, index, kLength) = current.length;
  entry_word(table, index, kType) = current.type;
  entry_word(table, index, kKey) = current.key;
}

// The steps of ATTPAG.
StorageResult attribute_page(StorageState& storage, Word& slot) {
  return load_catalog_page(storage, attribute_buffer(storage), slot);
}

// Follows the page link of the current page; false at the end of the table
// (or on a link that does not lead forward, in a damaged file). A failure of
// the paging is noted in OUTCOME.
bool follow_page_link(StorageState& storage, Word& index, StorageResult& outcome) {
  const Word link = storage.attribute_table.page[0];
  const Word current_page = storage.catalog_file.attribute_page;
  if (link <= 0) return false;
  const Word next_page = (link - 1) / kAttributesPerPage + 1;
  if (next_page <= current_page || next_page > storage.catalog_file.record_count + 1) return false;
  index = link;
  outcome.note(attribute_page(storage, index));
  return storage.catalog_file.attribute_page == next_page;
}

enum class Verdict { kSkip, kTake, kEnd };

// Walks the table from INDEX of the current page; the first entry that
// VERDICT takes is returned (0: the table or the search ended). Failures of
// the pages it reads are noted in OUTCOME.
template <typename Judge>
Word walk_attributes(StorageState& storage, Word index, StorageResult& outcome, Judge verdict) {
  if (storage.catalog_file.attribute_page == 0 || index < 1) return 0;
  while (true) {
    if (index > kAttributesPerPage) {
      if (!follow_page_link(storage, index, outcome)) return 0;
      continue;
    }
    switch (verdict(index)) {
      case Verdict::kTake:
        return index;
      case Verdict::kEnd:
        return 0;
      case Verdict::kSkip:
        ++index;
        break;
    }
  }
}

// The index of the table's first slot, its page made current; a failure of
// the paging is noted in OUTCOME.
Word first_slot_index(StorageState& storage, StorageResult& outcome) {
  Word index = kFirstAttributeSlot;
  outcome.note(attribute_page(storage, index));
  return index;
}

}  // namespace

void ATTPAG(StorageState& storage, Word& slot) {
  attribute_page(storage, slot).report_to(storage.status);
}

int LOCATT(StorageState& storage, const Name8& aname, const Name8& rname) {
  AttributeTableState& table = storage.attribute_table;
  StorageResult outcome;
  Word found = 0;
  if (rname != kBlankName) {
    table.search_relation = rname;
    const Word first = first_slot_index(storage, outcome);
    found = walk_attributes(storage, first, outcome, [&](Word index) {
      if (entry_word(table, index, kLink) < 0 || entry_name(table, index, kRelation) != rname) {
        return Verdict::kSkip;
      }
      return aname == kBlankName || entry_name(table, index, kName) == aname ? Verdict::kTake
                                                                             : Verdict::kSkip;
    });
  } else if (aname != kBlankName) {
    table.search_relation = kBlankName;
    const Word first = first_slot_index(storage, outcome);
    found = walk_attributes(storage, first, outcome, [&](Word index) {
      if (entry_word(table, index, kLink) < 0) return Verdict::kSkip;
      return entry_name(table, index, kName) == aname ? Verdict::kTake : Verdict::kSkip;
    });
  }
  outcome.report_to(storage.status);
  table.last_returned = 0;
  if (found == 0) {
    table.search_attribute = kZeroName;
    table.search_relation = kZeroName;
    table.cursor = 0;
    return 1;
  }
  table.search_attribute = aname;
  table.cursor = found;
  return 0;
}

void ATTGET(StorageState& storage, Word& status) {
  AttributeTableState& table = storage.attribute_table;
  StorageResult outcome;
  Word found = 0;
  if (table.cursor != 0) {
    const Name8 wanted = table.search_attribute;
    const Name8 relation = table.search_relation;
    if (relation == kBlankName) {
      found = walk_attributes(storage, table.cursor, outcome, [&](Word index) {
        if (entry_word(table, index, kLink) < 0) return Verdict::kSkip;
        return entry_name(table, index, kName) == wanted ? Verdict::kTake : Verdict::kSkip;
      });
    } else {
      // Deleted entries are not skipped here: they belong only to removed
      // relations, whose runs lie before those of any later relation of
      // the same name.
      found = walk_attributes(storage, table.cursor, outcome, [&](Word index) {
        if (entry_name(table, index, kRelation) != relation) return Verdict::kEnd;
        return wanted == kBlankName || entry_name(table, index, kName) == wanted ? Verdict::kTake
                                                                                 : Verdict::kSkip;
      });
    }
  }
  outcome.report_to(storage.status);
  if (found == 0) {
    status = 1;
    table.cursor = 0;
    table.last_returned = 0;
    return;
  }
  entry_to_current(storage, found);
  table.last_returned = found;
  table.cursor = found + 1;
  status = 0;
}

void ATTPUT(StorageState& storage, Word& status) {
  AttributeTableState& table = storage.attribute_table;
  if (!valid_index(table.last_returned) || storage.catalog_file.attribute_page == 0) {
    status = 1;
    return;
  }
  current_to_entry(storage, table.last_returned);
  table.page_changed = 1;
  storage.db.changed = 1;
  status = 0;
}

void ATTADD(StorageState& storage) {
  AttributeTableState& table = storage.attribute_table;
  const Word slot = table.next_free_slot;
  Word index = slot;
  StorageResult outcome = attribute_page(storage, index);
  table.next_free_slot = slot + 1;
  if (index == kAttributesPerPage) {
    table.next_free_slot = storage.catalog_file.record_count * kAttributesPerPage + 1;
  }
  table.cursor = 0;
  table.last_returned = 0;
  if (!valid_index(index)) {
    outcome.report_to(storage.status);
    return;
  }
  entry_word(table, index, kLink) = table.next_free_slot;
  current_to_entry(storage, index);
  table.page_changed = 1;
  storage.db.changed = 1;
  if (index >= kAttributesPerPage) {
    table.page[0] = table.next_free_slot;
    Word next_slot = table.next_free_slot;
    outcome.note(attribute_page(storage, next_slot));
  }
  outcome.report_to(storage.status);
}

void ATTNEW(StorageState& storage, const Name8&, Word n) {
  AttributeTableState& table = storage.attribute_table;
  Word index = table.next_free_slot;
  attribute_page(storage, index).report_to(storage.status);
  if (index + n > kAttributesPerPage) {
    table.next_free_slot = storage.catalog_file.record_count * kAttributesPerPage + 1;
    table.page[0] = table.next_free_slot;
    table.page_changed = 1;
  }
}

void ATTDEL(StorageState& storage, Word& status) {
  AttributeTableState& table = storage.attribute_table;
  if (!valid_index(table.last_returned) || storage.catalog_file.attribute_page == 0) {
    status = 1;
    return;
  }
  Word& link = entry_word(table, table.last_returned, kLink);
  link = -link;
  table.page_changed = 1;
  status = 0;
}

int LOCPRM(StorageState& storage, const Name8& rname, Word mode) {
  const CurrentRelation& relation = storage.current_relation;
  const Name8& user = storage.db.user_password;
  const Name8& none = storage.system_constants.no_password;
  bool permitted = false;
  if (rname == relation.name) {
    const bool is_owner = storage.db.owner == user;
    // Knowing the modify password also lets a user read, but only a password
    // that is set: "NONE" is the marker of no password, and a user who gave
    // none must not pass a read password through it.
    const bool knows_modify_password =
        relation.modify_password != none && relation.modify_password == user;
    if (mode == kReadMode) {
      permitted = relation.read_password == none || relation.read_password == user ||
                  knows_modify_password || is_owner;
    } else if (mode == kModifyMode) {
      permitted = relation.modify_password == none || knows_modify_password || is_owner;
    }
  }
  storage.status = permitted ? 0 : kStatusAccessRefused;
  return permitted ? 0 : 1;
}

}  // namespace zel
