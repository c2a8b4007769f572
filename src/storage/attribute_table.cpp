/*
 * Reads, searches and changes the attribute entries of the catalogue through CatalogTablePages,
 * one page in the buffer at a time. LOCATT starts a search and leaves the search names and a
 * cursor in AttributeTableState. Each ATTGET resumes the walk at that cursor, copies the entry
 * into CurrentAttribute and records it as last_returned; ATTPUT and ATTDEL then act on that entry.
 * ATTNEW keeps the next relation's attributes on one page, and ATTADD appends each one.
 */
#include "storage/attribute_table.h"

#include "storage/catalog_pages.h"
#include "storage/storage_state.h"

namespace zel {

namespace {

// Word offsets (0-based) within an AttributeEntry.
constexpr int kLink = 0;
// Each name takes two words (Name8), so an entry spans offsets 0 to 8: link, attribute name,
// relation name, column, packed length, type and key.
constexpr int kName = 1;
constexpr int kRelation = 3;
constexpr int kColumn = 5;
constexpr int kLength = 6;
constexpr int kType = 7;
constexpr int kKey = 8;

constexpr Word kReadMode = 1;
constexpr Word kModifyMode = 2;

// kBlankName, the default Name8, is the wildcard of LOCATT and ATTGET; kZeroName is what a failed
// LOCATT leaves as both search names.
const Name8 kBlankName{};
const Name8 kZeroName{{0, 0}};

struct AttributeLayout {
  static constexpr auto table = &StorageState::attribute_table;
  static constexpr auto held_page = &CatalogFileState::attribute_page;
  static constexpr Word entries_per_page = kAttributesPerPage;
  static constexpr int words_per_entry = kWordsPerAttributeEntry;
  static constexpr Word first_slot = kFirstAttributeSlot;
};
using AttributePages = CatalogTablePages<AttributeLayout>;
static_assert(AttributePages::kLink == kLink);

// An entry never used (link 0) ends its page: a relation whose attributes
// did not fit on a page left the rest of it unused, and whatever words lie
// there belong to no relation. The zero words of such an entry would
// otherwise read as an attribute of a relation whose name is zero words,
// and the words after it as attributes no check of the file has looked at.
bool ends_page(const AttributePages& pages, Word index) {
  return pages.entry_word(index, kLink) == 0;
}

void entry_to_current(StorageState& storage, Word index) {
  const AttributePages pages(storage);
  CurrentAttribute& current = storage.current_attribute;
  current.name = pages.entry_name(index, kName);
  current.relation = pages.entry_name(index, kRelation);
  current.column = pages.entry_word(index, kColumn);
  current.length = pages.entry_word(index, kLength);
  // Only reading an entry fills hi and lo; current_to_entry writes back only the length word, so a
  // change to hi or lo alone is not stored.
  ITOH(current.hi, current.lo, current.length);
  current.type = pages.entry_word(index, kType);
  current.key = pages.entry_word(index, kKey);
}

void current_to_entry(StorageState& storage, Word index) {
  const AttributePages pages(storage);
  const CurrentAttribute& current = storage.current_attribute;
  pages.put_entry_name(index, kName, current.name);
  pages.put_entry_name(index, kRelation, current.relation);
  pages.entry_word(index, kColumn) = current.column;
  pages.entry_word(index, kLength) = current.length;
  pages.entry_word(index, kType) = current.type;
  pages.entry_word(index, kKey) = current.key;
}

}  // namespace

void ATTPAG(StorageState& storage, Word& slot) {
  AttributePages(storage).load(slot).report_to(storage.status);
}

int LOCATT(StorageState& storage, const Name8& aname, const Name8& rname) {
  AttributeTableState& table = storage.attribute_table;
  const AttributePages pages(storage);
  StorageResult outcome;
  Word found = 0;
  // Entries with a negative link are skipped, so a removed relation of the same name is not found;
  // a blank attribute name takes the first live entry of the run.
  if (rname != kBlankName) {
    table.search_relation = rname;
    const Word first = pages.first_slot_index(outcome);
    found = pages.walk(first, outcome, [&](Word index) {
      if (ends_page(pages, index)) return CatalogVerdict::kRestOfPage;
      if (pages.entry_word(index, kLink) < 0 || pages.entry_name(index, kRelation) != rname) {
        return CatalogVerdict::kSkip;
      }
      return aname == kBlankName || pages.entry_name(index, kName) == aname ? CatalogVerdict::kTake
                                                                            : CatalogVerdict::kSkip;
    });
  } else if (aname != kBlankName) {
    table.search_relation = kBlankName;
    const Word first = pages.first_slot_index(outcome);
    found = pages.walk(first, outcome, [&](Word index) {
      if (ends_page(pages, index)) return CatalogVerdict::kRestOfPage;
      if (pages.entry_word(index, kLink) < 0) return CatalogVerdict::kSkip;
      return pages.entry_name(index, kName) == aname ? CatalogVerdict::kTake
                                                     : CatalogVerdict::kSkip;
    });
  }
  outcome.report_to(storage.status);
  // Clearing last_returned makes an ATTPUT or ATTDEL before the next ATTGET give status 1.
  table.last_returned = 0;
  if (found == 0) {
    table.search_attribute = kZeroName;
    table.search_relation = kZeroName;
    table.cursor = 0;
    return 1;
  }
  table.search_attribute = aname;
  // The cursor is the found entry itself, so the next ATTGET judges it by the same names and
  // returns it first.
  table.cursor = found;
  return 0;
}

void ATTGET(StorageState& storage, Word& status) {
  AttributeTableState& table = storage.attribute_table;
  const AttributePages pages(storage);
  StorageResult outcome;
  Word found = 0;
  if (table.cursor != 0) {
    const Name8 wanted = table.search_attribute;
    const Name8 relation = table.search_relation;
    // The relation that LOCATT saved chooses the walk: blank means an attribute-only search across
    // every page.
    if (relation == kBlankName) {
      found = pages.walk(table.cursor, outcome, [&](Word index) {
        if (ends_page(pages, index)) return CatalogVerdict::kRestOfPage;
        if (pages.entry_word(index, kLink) < 0) return CatalogVerdict::kSkip;
        return pages.entry_name(index, kName) == wanted ? CatalogVerdict::kTake
                                                        : CatalogVerdict::kSkip;
      });
    } else {
      // Deleted entries are not skipped here: they belong only to removed
      // relations, whose runs lie before those of any later relation of
      // the same name.
      found = pages.walk(table.cursor, outcome, [&](Word index) {
        // The first entry of another relation, or the end of the used part of the page, ends the
        // search, because a relation's attributes lie in one consecutive run on one page.
        if (ends_page(pages, index) || pages.entry_name(index, kRelation) != relation) {
          return CatalogVerdict::kEnd;
        }
        return wanted == kBlankName || pages.entry_name(index, kName) == wanted
                   ? CatalogVerdict::kTake
                   : CatalogVerdict::kSkip;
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
  // An index past the page's last entry makes the next walk follow the page link.
  table.cursor = found + 1;
  status = 0;
}

void ATTPUT(StorageState& storage, Word& status) {
  AttributeTableState& table = storage.attribute_table;
  const AttributePages pages(storage);
  // holds_entry checks only the index range and that some page is held; the entry written is at
  // that index of the page now in the buffer.
  if (!pages.holds_entry(table.last_returned)) {
    status = 1;
    return;
  }
  current_to_entry(storage, table.last_returned);
  pages.mark_page_changed();
  storage.db.changed = 1;
  status = 0;
}

void ATTADD(StorageState& storage) {
  AttributeTableState& table = storage.attribute_table;
  StorageResult outcome;
  AttributePages(storage).append(outcome, [&](Word at) { current_to_entry(storage, at); });
  // append may bring another page into the buffer, so the cursor and last_returned no longer match
  // the buffer's page and are reset.
  table.cursor = 0;
  table.last_returned = 0;
  outcome.report_to(storage.status);
}

void ATTNEW(StorageState& storage, const Name8&, Word n) {
  const AttributePages pages(storage);
  Word index = storage.attribute_table.next_free_slot;
  pages.load(index).report_to(storage.status);
  // If the N attributes would run past the page's end (for example index 100 with N 20 gives 120,
  // over 113), the next free slot moves to a new page after the file and this page links to it.
  // The unused entries left behind keep link 0, which ends_page reads as the end of the page.
  if (index + n > kAttributesPerPage) {
    storage.attribute_table.next_free_slot = pages.slot_after_file();
    pages.page_link() = storage.attribute_table.next_free_slot;
    pages.mark_page_changed();
  }
}

void ATTDEL(StorageState& storage, Word& status) {
  const AttributePages pages(storage);
  const Word last_returned = storage.attribute_table.last_returned;
  if (!pages.holds_entry(last_returned)) {
    status = 1;
    return;
  }
  // Only the link is negated. LOCATT and the attribute-only ATTGET skip the entry, but ATTGET
  // walking a relation's run does not.
  pages.mark_deleted(last_returned);
  status = 0;
}

int LOCPRM(StorageState& storage, const Name8& rname, Word mode) {
  const CurrentRelation& relation = storage.current_relation;
  const Name8& user = storage.db.user_password;
  const Name8& none = storage.system_constants.no_password;
  bool permitted = false;
  // Only the relation held in CurrentRelation can be permitted; any other name is refused.
  if (rname == relation.name) {
    const bool is_owner = storage.db.owner == user;
    // Knowing the modify password also lets a user read, but only a password
    // that is set: "NONE" is the marker of no password, and a user who gave
    // none must not pass a read password through it.
    const bool knows_modify_password =
        relation.modify_password != none && relation.modify_password == user;
    // A mode other than read or modify leaves permitted false, so the request is refused.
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
