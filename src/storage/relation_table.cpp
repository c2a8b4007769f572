#include "storage/relation_table.h"

#include <algorithm>

#include "storage/record_io.h"
#include "storage/storage_state.h"

namespace zel {

namespace {

// Word offsets (0-based) within a RelationEntry.
constexpr int kLink = 0;
constexpr int kName = 1;
constexpr int kDate = 3;
constexpr int kRowLength = 5;
constexpr int kAttributeCount = 6;
constexpr int kRowCount = 7;
constexpr int kFirstRow = 8;
constexpr int kLastRow = 9;
constexpr int kReadPassword = 10;
constexpr int kModifyPassword = 12;

const Name8 kBlankName{};
const Name8 kRuleRelations[] = {make_name8("ZLRULRRC"), make_name8("ZLRULRDT")};

CatalogPageBuffer relation_buffer(StorageState& storage) {
  return {storage.relation_table.page, storage.relation_table.page_changed,
          storage.catalog_file.relation_page, kRelationsPerPage};
}

bool valid_index(Word index) {
  return index >= 1 && index <= kRelationsPerPage;
}

// Word OFFSET of entry INDEX (1..73) of the page.
Word& entry_word(RelationTableState& table, Word index, int offset) {
  return table.page[static_cast<std::size_t>(kWordsPerRelationEntry * (index - 1) + 1 + offset)];
}

Name8 entry_name(RelationTableState& table, Word index, int offset) {
  return Name8{{entry_word(table, index, offset), entry_word(table, index, offset + 1)}};
}

void put_entry_name(RelationTableState& table, Word index, int offset, const Name8& name) {
  entry_word(table, index, offset) = name.w[0];
  entry_word(table, index, offset + 1) = name.w[1];
}

void entry_to_current(StorageState& storage, Word index) {
  RelationTableState& table = storage.relation_table;
  CurrentRelation& current = storage.current_relation;
  current.name = entry_name(table, index, kName);
  current.date = {entry_word(table, index, kDate), entry_word(table, index, kDate + 1)};
  current.read_password = entry_name(table, index, kReadPassword);
  current.modify_password = entry_name(table, index, kModifyPassword);
  current.row_length = entry_word(table, index, kRowLength);
  current.attribute_count = entry_word(table, index, kAttributeCount);
  current.row_count = entry_word(table, index, kRowCount);
  current.first_row = entry_word(table, index, kFirstRow);
  current.last_row = entry_word(table, index, kLastRow);
}

void current_to_entry(StorageState& storage, Word index) {
  RelationTableState& table = storage.relation_table;
  const CurrentRelation& current = storage.current_relation;
  put_entry_name(table, index, kName, current.name);
  entry_word(table, index, kDate) = current.date[0];
  entry_word(table, index, kDate + 1) = current.date[1];
  put_entry_name(table, index, kReadPassword, current.read_password);
  put_entry_name(table, index, kModifyPassword, current.modify_password);
  entry_word(table, index, kRowLength) = current.row_length;
  entry_word(table, index, kAttributeCount) = current.attribute_count;
  entry_word(table, index, kRowCount) = current.row_count;
  entry_word(table, index, kFirstRow) = current.first_row;
  entry_word(table, index, kLastRow) = current.last_row;
}

// The steps of RELPAG.
StorageResult relation_page(StorageState& storage, Word& slot) {
  return load_catalog_page(storage, relation_buffer(storage), slot);
}

// Follows the page link of the current page. False at the end of the table;
// a link that does not lead forward to a page of the file (a damaged file)
// ends the table too, so a walk can never loop. A failure of the paging is
// noted in OUTCOME.
bool follow_page_link(StorageState& storage, Word& index, StorageResult& outcome) {
  const Word link = storage.relation_table.page[0];
  const Word current_page = storage.catalog_file.relation_page;
  if (link <= 0) return false;
  const Word next_page = (link - 1) / kRelationsPerPage + 1;
  if (next_page <= current_page || next_page > storage.catalog_file.record_count + 1) return false;
  index = link;
  outcome.note(relation_page(storage, index));
  return storage.catalog_file.relation_page == next_page;
}

// The walk shared by LOCREL and RELGET: from INDEX of the current page, the
// first live entry named NAME (any entry when NAME is blank). 0 = none.
// Failures of the pages it reads are noted in OUTCOME.
Word find_relation(StorageState& storage, Word index, const Name8& name, StorageResult& outcome) {
  RelationTableState& table = storage.relation_table;
  if (storage.catalog_file.relation_page == 0 || index < 1) return 0;
  while (true) {
    if (index > kRelationsPerPage) {
      if (!follow_page_link(storage, index, outcome)) return 0;
      continue;
    }
    const Word link = entry_word(table, index, kLink);
    if (link == 0) return 0;
    if (link > 0 && (name == kBlankName || entry_name(table, index, kName) == name)) return index;
    ++index;
  }
}

// The steps of RELGET.
StorageResult next_relation(StorageState& storage, Word& status) {
  RelationTableState& table = storage.relation_table;
  StorageResult outcome;
  const Word found = find_relation(storage, table.cursor + 1, table.search_name, outcome);
  if (found == 0) {
    table.cursor = 0;
    status = 1;
    return outcome;
  }
  table.cursor = found;
  entry_to_current(storage, found);
  status = 0;
  return outcome;
}

}  // namespace

StorageResult load_catalog_page(StorageState& storage, CatalogPageBuffer buffer, Word& slot) {
  if (slot < 1) slot = 1;  // never reached by the tables' own slots (74 and 227 up)
  const Word page = (slot - 1) / buffer.entries_per_page + 1;
  const Word index = slot - (page - 1) * buffer.entries_per_page;
  slot = index;
  if (page == buffer.held_record) return StorageResult::success();
  StorageResult outcome;
  Word ios = 0;
  if (buffer.page_changed != 0 && buffer.held_record > 0) {
    RIOOUT(storage, kCatalogUnit, buffer.held_record, buffer.page, kWordsPerRecord, ios);
    outcome.note(StorageResult::from_io(kStatusCatalogIo, ios));
  }
  buffer.page_changed = 0;
  CatalogFileState& catalog = storage.catalog_file;
  if (page <= catalog.record_count) {
    RIOIN(storage, kCatalogUnit, page, buffer.page, kWordsPerRecord, ios);
    if (ios == 0) {
      buffer.held_record = page;
      return outcome;
    }
    // A page of the file that cannot be read is reported, and not replaced
    // by an empty one: that would lose the entries it holds.
    outcome.note(StorageResult::from_io(kStatusCatalogIo, ios));
    buffer.page.fill(0);
    buffer.held_record = 0;
    return outcome;
  }
  buffer.page.fill(0);
  RIOOUT(storage, kCatalogUnit, page, buffer.page, kWordsPerRecord, ios);
  outcome.note(StorageResult::from_io(kStatusCatalogIo, ios));
  catalog.record_count = std::max(catalog.record_count, page);
  buffer.held_record = page;
  return outcome;
}

void RELPAG(StorageState& storage, Word& slot) {
  relation_page(storage, slot).report_to(storage.status);
}

int LOCREL(StorageState& storage, const Name8& rname) {
  RelationTableState& table = storage.relation_table;
  Word index = kFirstRelationSlot;
  StorageResult outcome = relation_page(storage, index);
  table.search_name = rname;
  const Word found = find_relation(storage, index, rname, outcome);
  outcome.report_to(storage.status);
  if (found == 0) {
    table.cursor = 0;
    return 1;
  }
  table.cursor = found - 1;
  entry_to_current(storage, found);
  ScanState& scan = storage.scan;
  scan.rows_examined = 0;
  scan.rows_returned = 0;
  scan.current_row_id = storage.current_relation.first_row;
  scan.next_row_id = storage.current_relation.first_row;
  scan.search_mode = 0;
  scan.occurrence_position = 0;
  return 0;
}

void RELGET(StorageState& storage, Word& status) {
  next_relation(storage, status).report_to(storage.status);
}

void RELPUT(StorageState& storage) {
  RelationTableState& table = storage.relation_table;
  if (!valid_index(table.cursor) || storage.catalog_file.relation_page == 0) return;
  current_to_entry(storage, table.cursor);
  table.page_changed = 1;
  storage.db.changed = 1;
}

void RELADD(StorageState& storage) {
  RelationTableState& table = storage.relation_table;
  const Word slot = table.next_free_slot;
  Word index = slot;
  StorageResult outcome = relation_page(storage, index);
  table.next_free_slot = slot + 1;
  if (index == kRelationsPerPage) {
    table.next_free_slot = storage.catalog_file.record_count * kRelationsPerPage + 1;
  }
  if (!valid_index(index)) {
    outcome.report_to(storage.status);
    return;
  }
  entry_word(table, index, kLink) = table.next_free_slot;
  current_to_entry(storage, index);
  table.page_changed = 1;
  storage.db.changed = 1;
  table.cursor = 0;
  if (index >= kRelationsPerPage) {
    table.page[0] = table.next_free_slot;
    Word next_slot = table.next_free_slot;
    outcome.note(relation_page(storage, next_slot));
  }
  outcome.report_to(storage.status);
}

void RELDEL(StorageState& storage) {
  RelationTableState& table = storage.relation_table;
  if (!valid_index(table.cursor) || storage.catalog_file.relation_page == 0) return;
  Word& link = entry_word(table, table.cursor, kLink);
  link = -link;
  table.page_changed = 1;
}

void CHKREL(StorageState& storage, Word& visible, Word, Word& status, const Name8& userpw) {
  visible = 1;
  next_relation(storage, status).report_to(storage.status);
  if (status != 0) {
    visible = 0;
    return;
  }
  const CurrentRelation& relation = storage.current_relation;
  for (const Name8& rule_relation : kRuleRelations) {
    if (relation.name == rule_relation) {
      visible = 0;
      return;
    }
  }
  const bool permitted = userpw == storage.db.owner ||
                         relation.modify_password == storage.system_constants.no_password ||
                         relation.modify_password == userpw;
  visible = permitted ? 1 : 0;
}

}  // namespace zel
