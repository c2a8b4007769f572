// The schema of a relation as one value: its RelationEntry and its
// attributes in the order of their definition (which is their column
// order), read from the catalogue once. CurrentRelation and CurrentAttribute
// hold one entry each and change with every search; a schema stays as it was
// read, so a command can hold the schemas of two relations at once (JOIN,
// INTERSECT and SUBTRACT do).
//
// The schema is read through LOCREL, RELGET, LOCATT and ATTGET and leaves
// the catalogue cursors, CurrentRelation, CurrentAttribute and the ScanState
// as those routines leave them. A read reports what became of it:
//   kFound         read whole; StorageStatus as it was before the read;
//   kNotFound      no such relation (or attribute); StorageStatus as before;
//   kStorageFault  a page of the CatalogFile could not be read or written:
//                  StorageStatus holds 2100 + s as the storage routines set
//                  it, and the schema holds what was read before the fault.
#pragma once

#include <array>
#include <vector>

#include "ground/data_type.h"
#include "ground/packed_text.h"

namespace zel {

struct StorageState;

// One attribute of a relation, as its AttributeEntry gives it.
struct SchemaAttribute {
  Name8 name{};
  Word number = 0;  // its place among the relation's attributes, from 1 (0 = not known)
  Word column = 0;  // its first word in the fixed part of a row
  Word length = 0;  // length word: PackedPair HI * 100000 + LO
  Word hi = 0;      // characters of a TEXT, elements of a vector, rows of a matrix
  Word lo = 0;      // words of the value; 0 = variable length
  Word type = kBlankWord;
  Word shape = kBlankWord;    // blank, "VEC " or "MAT " (TYPER)
  Word element = kBlankWord;  // "INT ", "REAL", "DOUB", "TEXT" or "NONE" (TYPER)
  Word key = 0;               // record of the root of its KeyIndex; 0 = no key
  Word slot = 0;              // catalogue slot of its AttributeEntry

  bool variable_length() const { return lo == 0; }
};

// A relation's entry and its attributes.
struct RelationSchema {
  Name8 name{};
  std::array<Word, 2> date{kBlankWord, kBlankWord};  // of the last change of its definition
  Word row_length = 0;                               // words in the fixed part of a row
  Word attribute_count = 0;                          // as the entry gives it
  Word row_count = 0;
  Word first_row = 0;  // RowId; 0 = no rows
  Word last_row = 0;
  Name8 read_password{};  // as stored; "NONE" = no password
  Name8 modify_password{};
  std::vector<SchemaAttribute> attributes;  // as the AttributeTable holds them

  // The first attribute named NAME; nullptr when there is none (a blank
  // name names no attribute).
  const SchemaAttribute* attribute(const Name8& attribute_name) const;
  // Attribute NUMBER (1 = the first); nullptr outside 1..attributes.
  const SchemaAttribute* attribute(Word number) const;
};

enum class CatalogRead { kFound, kNotFound, kStorageFault };

// The schema of relation NAME: LOCREL and RELGET, so that CurrentRelation
// holds its entry, the relation cursor is on that entry (a RELPUT writes to
// it) and the ScanState is set for a scan from its first row; then its
// attributes. A blank name names no relation: kNotFound, nothing searched.
[[nodiscard]] CatalogRead read_relation_schema(StorageState& storage, const Name8& name,
                                               RelationSchema& schema);

// The schema of the relation held in CurrentRelation (fetched by LOCREL
// earlier): the entry as CurrentRelation holds it now, and its attributes.
// Only the AttributeTable is searched: the relation cursor and the ScanState
// of a search under way stay as they are. kFound also for a relation with no
// attributes.
[[nodiscard]] CatalogRead read_current_relation_schema(StorageState& storage,
                                                       RelationSchema& schema);

// The first live attribute named NAME of any relation, in slot order
// (LOCATT with a blank relation name, then ATTGET); its number is not known.
// ATTRIBUTE is set only when the entry is found, also when kStorageFault
// tells of a page write-back that failed on the way.
[[nodiscard]] CatalogRead find_attribute_of_any_relation(StorageState& storage, const Name8& name,
                                                         SchemaAttribute& attribute);

}  // namespace zel
