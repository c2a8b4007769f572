/*
 * Keeps the catalogue's relation entries through CatalogTablePages and supplies only the entry
 * layout: word offsets, plus RelationLayout, which binds the pages to StorageState::relation_table
 * and the held relation page. entry_to_current and current_to_entry copy between an entry and
 * CurrentRelation. find_relation drives the page walk with one verdict per entry, and the public
 * routines move the cursor of RelationTableState around these helpers. LOCREL stores the search
 * name for later RELGET calls and leaves the cursor one before its hit, so the next RELGET returns
 * that same entry. Page failures are gathered in a StorageResult and reported to StorageStatus by
 * RELPAG, LOCREL, RELGET, RELADD and CHKREL.
 */
#include "storage/relation_table.h"

#include "storage/catalog_pages.h"
#include "storage/storage_state.h"

namespace zel {

namespace {

// Word offsets (0-based) within a RelationEntry.
constexpr int kLink = 0;
// Names, dates and passwords take two words each: name 1..2, date 3..4, read password 10..11 and
// modify password 12..13.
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

// Compile-time parameters for CatalogTablePages: which table state and held page it uses, and the
// page geometry.
struct RelationLayout {
  static constexpr auto table = &StorageState::relation_table;
  static constexpr auto held_page = &CatalogFileState::relation_page;
  static constexpr Word entries_per_page = kRelationsPerPage;
  static constexpr int words_per_entry = kWordsPerRelationEntry;
  static constexpr Word first_slot = kFirstRelationSlot;
};
using RelationPages = CatalogTablePages<RelationLayout>;
// Ties the local link offset to the one the pages template uses, so walk, mark_deleted and
// find_relation read the same word.
static_assert(RelationPages::kLink == kLink);

void entry_to_current(StorageState& storage, Word index) {
  const RelationPages pages(storage);
  CurrentRelation& current = storage.current_relation;
  current.name = pages.entry_name(index, kName);
  current.date = {pages.entry_word(index, kDate), pages.entry_word(index, kDate + 1)};
  current.read_password = pages.entry_name(index, kReadPassword);
  current.modify_password = pages.entry_name(index, kModifyPassword);
  current.row_length = pages.entry_word(index, kRowLength);
  current.attribute_count = pages.entry_word(index, kAttributeCount);
  current.row_count = pages.entry_word(index, kRowCount);
  current.first_row = pages.entry_word(index, kFirstRow);
  current.last_row = pages.entry_word(index, kLastRow);
}

void current_to_entry(StorageState& storage, Word index) {
  const RelationPages pages(storage);
  const CurrentRelation& current = storage.current_relation;
  pages.put_entry_name(index, kName, current.name);
  pages.entry_word(index, kDate) = current.date[0];
  pages.entry_word(index, kDate + 1) = current.date[1];
  pages.put_entry_name(index, kReadPassword, current.read_password);
  pages.put_entry_name(index, kModifyPassword, current.modify_password);
  pages.entry_word(index, kRowLength) = current.row_length;
  pages.entry_word(index, kAttributeCount) = current.attribute_count;
  pages.entry_word(index, kRowCount) = current.row_count;
  pages.entry_word(index, kFirstRow) = current.first_row;
  pages.entry_word(index, kLastRow) = current.last_row;
}

// The walk shared by LOCREL and RELGET: from INDEX of the current page, the
// first live entry named NAME (any entry when NAME is blank); an entry never
// used ends the table. 0 = none. Failures of the pages it reads are noted in
// OUTCOME.
Word find_relation(StorageState& storage, Word index, const Name8& name, StorageResult& outcome) {
  const RelationPages pages(storage);
  // A link of 0 marks an entry never used and ends the walk, a negative link marks a deleted entry
  // that is skipped, and a positive link is taken when the name matches. With links 5, -7, 9, 0
  // and a blank name, the first entry is taken.
  return pages.walk(index, outcome, [&](Word at) {
    const Word link = pages.entry_word(at, kLink);
    if (link == 0) return CatalogVerdict::kEnd;
    if (link > 0 && (name == kBlankName || pages.entry_name(at, kName) == name)) {
      return CatalogVerdict::kTake;
    }
    return CatalogVerdict::kSkip;
  });
}

// The steps of RELGET.
StorageResult next_relation(StorageState& storage, Word& status) {
  RelationTableState& table = storage.relation_table;
  StorageResult outcome;
  // The search starts one past the cursor. At the end the cursor returns to 0 and STATUS is 1.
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

void RELPAG(StorageState& storage, Word& slot) {
  RelationPages(storage).load(slot).report_to(storage.status);
}

int LOCREL(StorageState& storage, const Name8& rname) {
  RelationTableState& table = storage.relation_table;
  StorageResult outcome;
  // Failures while finding the first slot go into the same outcome as the walk.
  const Word first = RelationPages(storage).first_slot_index(outcome);
  table.search_name = rname;
  const Word found = find_relation(storage, first, rname, outcome);
  outcome.report_to(storage.status);
  if (found == 0) {
    table.cursor = 0;
    return 1;
  }
  // The cursor is one before the hit, so the following RELGET returns the found entry itself.
  table.cursor = found - 1;
  entry_to_current(storage, found);
  // The scan is reset so that a row walk begins at the relation's first row.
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
  const RelationPages pages(storage);
  // Without a held entry at the cursor, for example cursor 0, nothing is written or marked.
  if (!pages.holds_entry(table.cursor)) return;
  current_to_entry(storage, table.cursor);
  pages.mark_page_changed();
  storage.db.changed = 1;
}

void RELADD(StorageState& storage) {
  StorageResult outcome;
  const Word index =
      RelationPages(storage).append(outcome, [&](Word at) { current_to_entry(storage, at); });
  // The cursor is reset only when the append produced an entry.
  if (index != 0) storage.relation_table.cursor = 0;
  outcome.report_to(storage.status);
}

void RELDEL(StorageState& storage) {
  const RelationPages pages(storage);
  const Word cursor = storage.relation_table.cursor;
  if (!pages.holds_entry(cursor)) return;
  pages.mark_deleted(cursor);
}

// The third argument is ignored. VISIBLE is 0 whenever RELGET finds nothing.
void CHKREL(StorageState& storage, Word& visible, Word, Word& status, const Name8& userpw) {
  visible = 1;
  next_relation(storage, status).report_to(storage.status);
  if (status != 0) {
    visible = 0;
    return;
  }
  const CurrentRelation& relation = storage.current_relation;
  if (is_rule_relation(relation.name)) {
    visible = 0;
    return;
  }
  // Whoever may change a relation sees it, provided he may also read it: a
  // read password holds against a user who merely finds no modify password
  // set, as it does for every search (LOCPRM).
  const Name8& none = storage.system_constants.no_password;
  // Only a modify password that is actually set can be known, so a USERPW equal to the no-password
  // value never counts. With a read password R and no modify password, another user may modify but
  // not read, and is hidden.
  const bool knows_modify_password =
      relation.modify_password != none && relation.modify_password == userpw;
  const bool may_modify = relation.modify_password == none || knows_modify_password;
  const bool may_read =
      relation.read_password == none || relation.read_password == userpw || knows_modify_password;
  // The owner's password sees every relation except the rule relations, which have already
  // returned above.
  const bool permitted = userpw == storage.db.owner || (may_modify && may_read);
  visible = permitted ? 1 : 0;
}

}  // namespace zel
