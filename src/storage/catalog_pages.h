// The paging the RelationTable and the AttributeTable share: both keep
// fixed-size entries in 1024-word pages of the CatalogFile, one page
// buffered at a time, the pages of a table chained by the page link in word
// 1 (layouts in catalog_records.h).
//
// CatalogTablePages<Layout> is a typed view of one table in its page
// buffer, built for the length of one routine: it holds a reference to the
// storage state and nothing else; Layout names, at compile time, the
// table's state (page buffer, page_changed, next_free_slot), the field of
// CatalogFileState holding its buffered record, its entries per page, its
// entry size and its first slot.
#pragma once

#include <array>
#include <cstddef>

#include "storage/catalog_records.h"
#include "storage/storage_result.h"
#include "storage/storage_state.h"

namespace zel {

// One page buffer of the catalogue with the record it holds.
struct CatalogPageBuffer {
  std::array<Word, kWordsPerRecord>& page;
  Word& page_changed;
  Word& held_record;  // in CatalogFileState, 0 = none
  Word entries_per_page;
};

// The slot paging shared by RELPAG and ATTPAG: makes the page holding SLOT
// the buffer's page (writing a changed page back first, creating a page
// beyond the end of the file) and turns SLOT into its index in the page.
// The result is 2100 + IOS of the last transfer that failed (the write-back,
// the read or the creating write); StorageStatus is left alone. A page of
// the file that cannot be read is neither held nor overwritten: the buffer
// reads as an empty page.
StorageResult load_catalog_page(StorageState& storage, CatalogPageBuffer buffer, Word& slot);

// What a table walk makes of one entry: pass over it, take it, end the
// walk without a find, or pass over it and the rest of its page.
enum class CatalogVerdict { kSkip, kTake, kEnd, kRestOfPage };

// Layout provides:
//   static constexpr auto table;      // &StorageState::relation_table, ...
//   static constexpr auto held_page;  // &CatalogFileState::relation_page, ...
//   static constexpr Word entries_per_page;
//   static constexpr int words_per_entry;
//   static constexpr Word first_slot;
// Entry INDEX runs from 1 to entries_per_page; OFFSET is 0-based within the
// entry, whose word 0 is the link (>0 live, <0 deleted, 0 never used).
template <typename Layout>
class CatalogTablePages {
 public:
  static constexpr Word kEntriesPerPage = Layout::entries_per_page;
  static constexpr int kWordsPerEntry = Layout::words_per_entry;
  static constexpr int kLink = 0;
  static_assert(kEntriesPerPage * kWordsPerEntry + 1 <= kWordsPerRecord);

  explicit CatalogTablePages(StorageState& storage) : storage_(storage) {}

  // The steps of RELPAG / ATTPAG (see load_catalog_page).
  StorageResult load(Word& slot) const {
    auto& table = storage_.*Layout::table;
    return load_catalog_page(
        storage_,
        {table.page, table.page_changed, storage_.catalog_file.*Layout::held_page, kEntriesPerPage},
        slot);
  }

  // The record the buffer holds, 0 = none.
  Word held_page() const { return storage_.catalog_file.*Layout::held_page; }

  static bool valid_index(Word index) { return index >= 1 && index <= kEntriesPerPage; }

  // Whether INDEX is an entry of a page the buffer holds: what a routine
  // that changes the entry at its cursor needs.
  bool holds_entry(Word index) const { return valid_index(index) && held_page() != 0; }

  // Word 1 of the page: the first slot of the table's next page, 0 on the
  // last page.
  Word& page_link() const { return (storage_.*Layout::table).page[0]; }

  Word& entry_word(Word index, int offset) const {
    return (storage_.*Layout::table)
        .page[static_cast<std::size_t>(kWordsPerEntry * (index - 1) + 1 + offset)];
  }

  Name8 entry_name(Word index, int offset) const {
    return Name8{{entry_word(index, offset), entry_word(index, offset + 1)}};
  }

  void put_entry_name(Word index, int offset, const Name8& name) const {
    entry_word(index, offset) = name.w[0];
    entry_word(index, offset + 1) = name.w[1];
  }

  void mark_page_changed() const { (storage_.*Layout::table).page_changed = 1; }

  // Negates the link of entry INDEX (deleted) and marks the page changed.
  void mark_deleted(Word index) const {
    Word& link = entry_word(index, kLink);
    link = -link;
    mark_page_changed();
  }

  // The first slot of a page after the last record of the file.
  Word slot_after_file() const { return storage_.catalog_file.record_count * kEntriesPerPage + 1; }

  // The index of the table's first slot, its page made current; a failure
  // of the paging is noted in OUTCOME.
  Word first_slot_index(StorageResult& outcome) const {
    Word index = Layout::first_slot;
    outcome.note(load(index));
    return index;
  }

  // Follows the page link of the current page, INDEX becoming the index of
  // the next page's first entry. False at the end of the table; a link that
  // does not lead forward to a page of the file (a damaged file) ends the
  // table too, so a walk can never loop. A failure of the paging is noted in
  // OUTCOME.
  bool follow_page_link(Word& index, StorageResult& outcome) const {
    const Word link = page_link();
    const Word current_page = held_page();
    if (link <= 0) return false;
    const Word next_page = (link - 1) / kEntriesPerPage + 1;
    if (next_page <= current_page || next_page > storage_.catalog_file.record_count + 1) {
      return false;
    }
    index = link;
    outcome.note(load(index));
    return held_page() == next_page;
  }

  // Walks the table from INDEX of the current page, across page links; the
  // first entry VERDICT (called with an entry index) takes is returned, 0
  // when the table or the search ended. Failures of the pages it reads are
  // noted in OUTCOME.
  template <typename Judge>
  Word walk(Word index, StorageResult& outcome, Judge verdict) const {
    if (held_page() == 0 || index < 1) return 0;
    while (true) {
      if (index > kEntriesPerPage) {
        if (!follow_page_link(index, outcome)) return 0;
        continue;
      }
      switch (verdict(index)) {
        case CatalogVerdict::kTake:
          return index;
        case CatalogVerdict::kEnd:
          return 0;
        case CatalogVerdict::kSkip:
          ++index;
          break;
        case CatalogVerdict::kRestOfPage:
          index = kEntriesPerPage + 1;
          break;
      }
    }
  }

  // The append shared by RELADD and ATTADD: pages to the table's next free
  // slot and advances it (to the first slot after the file when this slot
  // ends its page), gives the entry that slot as its link and has FILL
  // (called with the index) write the rest; marks the page and the database
  // changed. A slot that ends its page also becomes the page link, and the
  // next page is created at once. Returns the index written (0 when none);
  // failures of the paging are noted in OUTCOME.
  template <typename Fill>
  Word append(StorageResult& outcome, Fill fill) const {
    auto& table = storage_.*Layout::table;
    const Word slot = table.next_free_slot;
    Word index = slot;
    outcome.note(load(index));
    table.next_free_slot = slot + 1;
    if (index == kEntriesPerPage) table.next_free_slot = slot_after_file();
    if (!valid_index(index)) return 0;
    entry_word(index, kLink) = table.next_free_slot;
    fill(index);
    table.page_changed = 1;
    storage_.db.changed = 1;
    if (index >= kEntriesPerPage) {
      page_link() = table.next_free_slot;
      Word next_slot = table.next_free_slot;
      outcome.note(load(next_slot));
    }
    return index;
  }

 private:
  StorageState& storage_;
};

}  // namespace zel
