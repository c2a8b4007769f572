#include "storage/catalog_pages.h"

#include <algorithm>

#include "storage/record_io.h"

namespace zel {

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

}  // namespace zel
