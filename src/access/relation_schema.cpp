/*
 * Reads catalogue entries into RelationSchema values, and looks attributes up in them by name or
 * by 1-based number. Every read goes through watched_read, which clears StorageStatus beforehand
 * so that a fault raised by LOCREL, RELGET, LOCATT or ATTGET shows up as kStorageFault. A clean
 * read gets its earlier status back. Schemas are filled by copying the entry from CurrentRelation
 * and then running ATTGET until it stops, copying each CurrentAttribute in turn.
 */
#include "access/relation_schema.h"

#include "storage/attribute_table.h"
#include "storage/relation_table.h"
#include "storage/storage_state.h"

namespace zel {

namespace {

// Runs READ with StorageStatus cleared, so that a fault of the catalogue
// routines inside it shows; without one StorageStatus gets back the value it
// had before. READ returns whether it found what it looked for.
template <typename Read>
CatalogRead watched_read(StorageState& storage, Read read) {
  const Word before = storage.status;
  storage.status = 0;
  const bool found = read();
  // Any nonzero status left by READ counts as a fault, even if READ reported a find.
  if (storage.status != 0) return CatalogRead::kStorageFault;
  storage.status = before;
  return found ? CatalogRead::kFound : CatalogRead::kNotFound;
}

// The entry ATTGET has just put into CurrentAttribute.
SchemaAttribute fetched_attribute(const StorageState& storage, Word number) {
  const CurrentAttribute& current = storage.current_attribute;
  SchemaAttribute attribute;
  attribute.name = current.name;
  attribute.number = number;
  attribute.column = current.column;
  attribute.length = current.length;
  attribute.hi = current.hi;
  attribute.lo = current.lo;
  attribute.type = current.type;
  TYPER(current.type, attribute.shape, attribute.element);
  attribute.key = current.key;
  // The catalogue slot of the entry is computed from its page and its position in the page: (page
  // - 1) * kAttributesPerPage + last_returned.
  attribute.slot = (storage.catalog_file.attribute_page - 1) * kAttributesPerPage +
                   storage.attribute_table.last_returned;
  return attribute;
}

// The relation's part of SCHEMA from the entry CurrentRelation holds.
void take_relation_entry(const StorageState& storage, RelationSchema& schema) {
  const CurrentRelation& entry = storage.current_relation;
  // The schema is reset first, so no attributes from a previous read remain.
  schema = RelationSchema{};
  schema.name = entry.name;
  schema.date = entry.date;
  schema.row_length = entry.row_length;
  schema.attribute_count = entry.attribute_count;
  schema.row_count = entry.row_count;
  schema.first_row = entry.first_row;
  schema.last_row = entry.last_row;
  schema.read_password = entry.read_password;
  schema.modify_password = entry.modify_password;
}

// LOCATT with a blank attribute name, then ATTGET to the end of the run.
void read_attributes(StorageState& storage, RelationSchema& schema) {
  // A blank attribute name starts the run at the relation's first attribute. The run ends at the
  // first nonzero ATTGET status, which is not treated as a fault.
  if (LOCATT(storage, Name8{}, schema.name) != 0) return;
  for (;;) {
    Word status = 0;
    ATTGET(storage, status);
    if (status != 0) return;
    // Attributes are numbered from 1 in the order ATTGET returns them. attribute(Word) relies on
    // this numbering.
    const Word number = static_cast<Word>(schema.attributes.size()) + 1;
    schema.attributes.push_back(fetched_attribute(storage, number));
  }
}

}  // namespace

const SchemaAttribute* RelationSchema::attribute(const Name8& attribute_name) const {
  // A blank name never matches, even if an attribute with a blank name is stored.
  if (attribute_name == Name8{}) return nullptr;
  for (const SchemaAttribute& candidate : attributes) {
    if (candidate.name == attribute_name) return &candidate;
  }
  return nullptr;
}

const SchemaAttribute* RelationSchema::attribute(Word number) const {
  // Numbers outside 1..size return null, so a 0 from find_attribute_of_any_relation finds nothing
  // here.
  if (number < 1 || number > static_cast<Word>(attributes.size())) return nullptr;
  return &attributes[static_cast<std::size_t>(number - 1)];
}

CatalogRead read_relation_schema(StorageState& storage, const Name8& name, RelationSchema& schema) {
  schema = RelationSchema{};
  // A blank relation name is answered kNotFound without touching the catalogue.
  if (name == Name8{}) return CatalogRead::kNotFound;
  return watched_read(storage, [&] {
    if (LOCREL(storage, name) != 0) return false;
    Word status = 0;
    RELGET(storage, status);
    if (status != 0) return false;
    take_relation_entry(storage, schema);
    read_attributes(storage, schema);
    return true;
  });
}

CatalogRead read_current_relation_schema(StorageState& storage, RelationSchema& schema) {
  // This uses the entry that CurrentRelation already holds. It reports kFound unless the attribute
  // reads fault.
  take_relation_entry(storage, schema);
  return watched_read(storage, [&] {
    read_attributes(storage, schema);
    return true;
  });
}

CatalogRead find_attribute_of_any_relation(StorageState& storage, const Name8& name,
                                           SchemaAttribute& attribute) {
  return watched_read(storage, [&] {
    // A blank relation name is passed to LOCATT, and the first attribute found with NAME is taken.
    if (LOCATT(storage, name, Name8{}) != 0) return false;
    Word status = 0;
    ATTGET(storage, status);
    if (status != 0) return false;
    // The attribute gets number 0, because its position within its relation is not counted here.
    attribute = fetched_attribute(storage, 0);
    return true;
  });
}

}  // namespace zel
