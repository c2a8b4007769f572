// The schema reader over a small catalogue built through the storage
// routines: the entry and the attributes it reads, two schemas held at once,
// the cursors it leaves, relations that are not there and catalogue pages
// that cannot be read.
#include "access/relation_schema.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/attribute_table.h"
#include "storage/catalog_records.h"
#include "storage/database_files.h"
#include "storage/relation_table.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

using testing_support::make_context;
using testing_support::ScratchFolder;

struct AttributeSpec {
  const char* name;
  Word type;
  Word length;
  Word key;
};

// PARTS: NAME TEXT 10, PRICE REAL, GRID DMAT 3 by 4 with a key, NOTE TEXT
// VAR, SIZES IVEC 3. ORDERS: ORDERNO INT with a key, PRICE DOUB.
const std::vector<AttributeSpec> kParts = {
    {"NAME", kTypeTextValue, 1000003, 0},   {"PRICE", kTypeRealValue, 1, 0},
    {"GRID", kTypeDoubleMatrix, 300024, 7}, {"NOTE", kTypeTextValue, 0, 0},
    {"SIZES", kTypeIntVector, 300003, 0},
};
const std::vector<AttributeSpec> kOrders = {
    {"ORDERNO", kTypeInteger, 1, 5},
    {"PRICE", kTypeDouble, 2, 0},
};

class RelationSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ZLOPEN on a name with no files yet reports kStatusNewDatabase; the owner is set, the
    // database marked open and the status cleared by hand so that the catalogue calls in each test
    // start from status 0.
    ZLOPEN(storage(), ctx->platform, make_name8("SCH"));
    ASSERT_EQ(storage().status, kStatusNewDatabase);
    storage().db.owner = make_name8("BOSS");
    storage().db.open = 1;
    storage().status = 0;
  }

  StorageState& storage() { return ctx->storage; }

  // Adds relation NAME with ATTRIBUTES in consecutive columns; ROWS rows
  // said to run from RowId FIRST.
  void define(const std::string& name, const std::vector<AttributeSpec>& attributes, Word rows = 0,
              Word first = 0, const char* modify_password = "NONE") {
    // The next free word of the row; each attribute starts where the one before it ended.
    Word column = 1;
    // ATTNEW is told the relation name and attribute count before any ATTADD of its attributes.
    ATTNEW(storage(), make_name8(name), static_cast<Word>(attributes.size()));
    for (const AttributeSpec& spec : attributes) {
      CurrentAttribute& attribute = storage().current_attribute;
      // Reset to a default value first so that no field set for the previous spec (and not set
      // below) carries over to this one.
      attribute = CurrentAttribute{};
      attribute.name = make_name8(spec.name);
      attribute.relation = make_name8(name);
      attribute.column = column;
      attribute.length = spec.length;
      attribute.type = spec.type;
      attribute.key = spec.key;
      ATTADD(storage());
      // words_in_row turns the length word into row words: NAME's 1000003 moves the column from 1
      // to 4, GRID's 300024 from 5 to 29, and NOTE's 0 still takes one word, from 29 to 30.
      column += words_in_row(spec.length);
    }
    CurrentRelation& relation = storage().current_relation;
    relation = CurrentRelation{};
    relation.name = make_name8(name);
    relation.date = {make_word("26/1"), make_word("2/12")};
    // The column is one past the last word used, so for PARTS 33 - 1 gives a row length of 32.
    relation.row_length = column - 1;
    relation.attribute_count = static_cast<Word>(attributes.size());
    relation.row_count = rows;
    relation.first_row = first;
    // PARTS runs from 2000001 to 2000001 + 12 - 1 = 2000012; a relation with no rows keeps 0 here.
    relation.last_row = rows == 0 ? 0 : first + rows - 1;
    relation.modify_password = make_name8(modify_password);
    // RELADD comes after all the ATTADD calls, once the row length and attribute count are known.
    RELADD(storage());
  }

  // Removes relation NAME as REMOVE does: its entry and its attributes.
  void remove(const std::string& name) {
    // Starts nonzero so that the assertion below proves RELGET set it to 0.
    Word status = 1;
    ASSERT_EQ(LOCREL(storage(), make_name8(name)), 0);
    RELGET(storage(), status);
    ASSERT_EQ(status, 0);
    RELDEL(storage());
    // LOCATT gets an empty attribute name and the relation name; the loop then deletes each
    // attribute that ATTGET yields until ATTGET reports a nonzero status.
    ASSERT_EQ(LOCATT(storage(), Name8{}, make_name8(name)), 0);
    for (ATTGET(storage(), status); status == 0; ATTGET(storage(), status)) {
      // Starts at 1 so that the assertion proves ATTDEL cleared it.
      Word deleted = 1;
      ATTDEL(storage(), deleted);
      ASSERT_EQ(deleted, 0);
    }
  }

  // Writes the catalogue and opens the database again, no page held.
  void reopen() {
    storage().db.changed = 1;
    ZLOPEN(storage(), ctx->platform, make_name8("SCH"));
    // Status 0 rather than kStatusNewDatabase: the files of SCH now exist.
    ASSERT_EQ(storage().status, 0);
  }

  void define_parts_and_orders() {
    // PARTS is defined first, so its five attributes take the first five slots and ORDERS' two
    // take the next two.
    define("PARTS", kParts, 12, 2000001, "SECRET");
    define("ORDERS", kOrders, 3, 3000001);
    reopen();
  }

  static std::vector<std::string> names_of(const RelationSchema& schema) {
    std::vector<std::string> names;
    for (const SchemaAttribute& attribute : schema.attributes) {
      // Names are trimmed so the tests can compare them with plain strings.
      names.push_back(name8_trimmed(attribute.name));
    }
    return names;
  }

  ScratchFolder folder;
  std::unique_ptr<Context> ctx = make_context(folder);
};

TEST_F(RelationSchemaTest, ReadsTheEntryAndEveryAttributeInColumnOrder) {
  define_parts_and_orders();
  RelationSchema schema;
  ASSERT_EQ(read_relation_schema(storage(), make_name8("PARTS"), schema), CatalogRead::kFound);
  EXPECT_EQ(schema.name, make_name8("PARTS"));
  EXPECT_EQ(schema.date, (std::array<Word, 2>{make_word("26/1"), make_word("2/12")}));
  EXPECT_EQ(schema.row_length, 32);
  EXPECT_EQ(schema.attribute_count, 5);
  EXPECT_EQ(schema.row_count, 12);
  EXPECT_EQ(schema.first_row, 2000001);
  EXPECT_EQ(schema.last_row, 2000012);
  // The define helper never sets a read password, yet the schema reads NONE.
  EXPECT_EQ(schema.read_password, make_name8("NONE"));
  EXPECT_EQ(schema.modify_password, make_name8("SECRET"));

  struct Expected {
    const char* name;
    Word column, length, hi, lo, type, shape, element, key;
    bool variable;
  };
  // Scalar types read with shape kBlankWord and element equal to the type; the vector and matrix
  // types give their shape and an element type, e.g. kTypeDoubleMatrix gives kShapeMatrix and
  // kTypeDouble. Length splits into hi and lo, e.g. 300024 into 3 and 24, and NOTE's length 0 is
  // the only variable one.
  const Expected expected[] = {
      {"NAME", 1, 1000003, 10, 3, kTypeTextValue, kBlankWord, kTypeTextValue, 0, false},
      {"PRICE", 4, 1, 0, 1, kTypeRealValue, kBlankWord, kTypeRealValue, 0, false},
      {"GRID", 5, 300024, 3, 24, kTypeDoubleMatrix, kShapeMatrix, kTypeDouble, 7, false},
      {"NOTE", 29, 0, 0, 0, kTypeTextValue, kBlankWord, kTypeTextValue, 0, true},
      {"SIZES", 30, 300003, 3, 3, kTypeIntVector, kShapeVector, kTypeInteger, 0, false},
  };
  ASSERT_EQ(schema.attributes.size(), std::size(expected));
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    const Expected& want = expected[k];
    const SchemaAttribute& got = schema.attributes[k];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, make_name8(want.name));
    // Numbers count from 1 in column order, whatever the slot.
    EXPECT_EQ(got.number, static_cast<Word>(k + 1));
    EXPECT_EQ(got.column, want.column);
    EXPECT_EQ(got.length, want.length);
    EXPECT_EQ(got.hi, want.hi);
    EXPECT_EQ(got.lo, want.lo);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.shape, want.shape);
    EXPECT_EQ(got.element, want.element);
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.variable_length(), want.variable);
    // PARTS was defined first: its attributes hold the first slots.
    EXPECT_EQ(got.slot, kFirstAttributeSlot + static_cast<Word>(k));
  }
}

TEST_F(RelationSchemaTest, TwoSchemasAreHeldAtOnceAndTheCursorIsOnTheLastRead) {
  define_parts_and_orders();
  RelationSchema parts;
  RelationSchema orders;
  ASSERT_EQ(read_relation_schema(storage(), make_name8("PARTS"), parts), CatalogRead::kFound);
  ASSERT_EQ(read_relation_schema(storage(), make_name8("ORDERS"), orders), CatalogRead::kFound);
  EXPECT_EQ(names_of(parts), (std::vector<std::string>{"NAME", "PRICE", "GRID", "NOTE", "SIZES"}));
  EXPECT_EQ(names_of(orders), (std::vector<std::string>{"ORDERNO", "PRICE"}));
  // The same name resolves within each schema to that relation's own attribute.
  EXPECT_EQ(parts.attribute(make_name8("PRICE"))->type, kTypeRealValue);
  EXPECT_EQ(orders.attribute(make_name8("PRICE"))->type, kTypeDouble);
  // PARTS holds slot offsets 0 to 4 and ORDERNO offset 5, so ORDERS' PRICE is at offset 6.
  EXPECT_EQ(orders.attribute(make_name8("PRICE"))->slot, kFirstAttributeSlot + 6);

  // The last read leaves ORDERS current, its scan set up and the relation
  // cursor on its entry, so that RELPUT changes ORDERS and nothing else.
  EXPECT_EQ(storage().current_relation.name, make_name8("ORDERS"));
  // The scan starts at ORDERS' first row, 3000001, with nothing examined yet.
  EXPECT_EQ(storage().scan.next_row_id, 3000001);
  EXPECT_EQ(storage().scan.rows_examined, 0);
  // RELPUT writes the changed count back through the cursor; rereading shows ORDERS at 4 and PARTS
  // still at 12.
  storage().current_relation.row_count = 4;
  RELPUT(storage());
  RelationSchema again;
  ASSERT_EQ(read_relation_schema(storage(), make_name8("ORDERS"), again), CatalogRead::kFound);
  EXPECT_EQ(again.row_count, 4);
  ASSERT_EQ(read_relation_schema(storage(), make_name8("PARTS"), again), CatalogRead::kFound);
  EXPECT_EQ(again.row_count, 12);
}

TEST_F(RelationSchemaTest, AttributesAreLookedUpByNameAndByNumber) {
  define_parts_and_orders();
  RelationSchema schema;
  ASSERT_EQ(read_relation_schema(storage(), make_name8("PARTS"), schema), CatalogRead::kFound);
  struct ByName {
    const char* name;
    Word number;  // 0 = none
  };
  // Only an exact name of this relation matches: a prefix, a longer name, lower case, the empty
  // name and ORDERS' ORDERNO all give nullptr.
  const ByName by_name[] = {{"NAME", 1}, {"SIZES", 5}, {"GRID", 3}, {"ORDERNO", 0},
                            {"NAM", 0},  {"name", 0},  {"", 0},     {"NAMEX", 0}};
  for (const ByName& c : by_name) {
    SCOPED_TRACE(c.name);
    const SchemaAttribute* found = schema.attribute(make_name8(c.name));
    if (c.number == 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->number, c.number);
    }
  }
  struct ByNumber {
    Word number;
    const char* name;  // nullptr = none
  };
  // Valid numbers run from 1 to the attribute count, 5 here; 0, 6 and -1 give nullptr.
  const ByNumber by_number[] = {
      {1, "NAME"}, {5, "SIZES"}, {0, nullptr}, {6, nullptr}, {-1, nullptr}};
  for (const ByNumber& c : by_number) {
    SCOPED_TRACE(c.number);
    const SchemaAttribute* found = schema.attribute(c.number);
    if (c.name == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->name, make_name8(c.name));
    }
  }
}

TEST_F(RelationSchemaTest, ARelationThatIsNotThereIsNotFoundAndTheStatusStays) {
  define_parts_and_orders();
  for (const char* name : {"NOWHERE", "PART", "PARTSX", "parts", ""}) {
    SCOPED_TRACE(name);
    // A status preset before the read must come out unchanged, found or not.
    storage().status = kStatusNewDatabase;  // any status a read finds must stay
    RelationSchema schema;
    // Preloaded so that the check below shows a not-found read clears the schema's name.
    schema.name = make_name8("STALE");
    EXPECT_EQ(read_relation_schema(storage(), make_name8(name), schema), CatalogRead::kNotFound);
    EXPECT_EQ(schema.name, Name8{});
    EXPECT_TRUE(schema.attributes.empty());
    EXPECT_EQ(storage().status, kStatusNewDatabase);
  }
  storage().status = kStatusNewDatabase;
  RelationSchema schema;
  EXPECT_EQ(read_relation_schema(storage(), make_name8("PARTS"), schema), CatalogRead::kFound);
  EXPECT_EQ(storage().status, kStatusNewDatabase);
}

TEST_F(RelationSchemaTest, TheCurrentRelationsSchemaLeavesARunningSearchAlone) {
  define_parts_and_orders();
  // Makes PARTS the current relation, which read_current_relation_schema then describes.
  ASSERT_EQ(LOCREL(storage(), make_name8("PARTS")), 0);
  // A search under way, as WHERE and the first probe leave it.
  ScanState& scan = storage().scan;
  // Values that no fresh scan would hold, so any reset of the scan by the read would show.
  scan.rows_examined = 3;
  scan.rows_returned = 2;
  scan.current_row_id = 2000003;
  scan.next_row_id = 2000004;
  scan.search_mode = kSearchKeyUnderWay;
  const ScanState before = scan;
  const Word cursor = storage().relation_table.cursor;

  RelationSchema schema;
  ASSERT_EQ(read_current_relation_schema(storage(), schema), CatalogRead::kFound);
  EXPECT_EQ(names_of(schema), (std::vector<std::string>{"NAME", "PRICE", "GRID", "NOTE", "SIZES"}));
  EXPECT_EQ(schema.row_count, 12);
  EXPECT_EQ(schema.modify_password, make_name8("SECRET"));
  // The relation cursor and every scan field checked must come out as they went in.
  EXPECT_EQ(storage().relation_table.cursor, cursor);
  EXPECT_EQ(scan.rows_examined, before.rows_examined);
  EXPECT_EQ(scan.rows_returned, before.rows_returned);
  EXPECT_EQ(scan.current_row_id, before.current_row_id);
  EXPECT_EQ(scan.next_row_id, before.next_row_id);
  EXPECT_EQ(scan.search_mode, before.search_mode);
}

TEST_F(RelationSchemaTest, ARemovedAndRedefinedRelationShowsOnlyItsLiveAttributes) {
  // OLD is defined before PARTS and ORDERS and then removed, so A and B held slots ahead of the
  // later definition.
  define("OLD", {{"A", kTypeInteger, 1, 0}, {"B", kTypeInteger, 1, 0}});
  define_parts_and_orders();
  remove("OLD");
  define("OLD", {{"C", kTypeRealValue, 1, 0}});
  reopen();
  RelationSchema schema;
  ASSERT_EQ(read_relation_schema(storage(), make_name8("OLD"), schema), CatalogRead::kFound);
  // Only the redefinition's attribute is read, not A or B, and the count matches.
  EXPECT_EQ(names_of(schema), (std::vector<std::string>{"C"}));
  EXPECT_EQ(schema.attributes[0].type, kTypeRealValue);
  EXPECT_EQ(schema.attribute_count, 1);
}

TEST_F(RelationSchemaTest, AttributesThatStartANewPageAreReadWhole) {
  // 104 filler attributes leave index 105 free: ten more do not fit.
  std::vector<std::string> filler_names;
  std::vector<AttributeSpec> filler;
  // The names are all built before any c_str() is taken, since each AttributeSpec keeps only a
  // pointer into these strings; growing filler_names afterwards could leave those pointers
  // dangling.
  for (int k = 1; k <= 104; ++k) filler_names.push_back("F" + std::to_string(k));
  for (const std::string& name : filler_names) filler.push_back({name.c_str(), kTypeInteger, 1, 0});
  define("FILL", filler);
  std::vector<std::string> next_names;
  std::vector<AttributeSpec> next;
  for (int k = 1; k <= 10; ++k) next_names.push_back("N" + std::to_string(k));
  for (const std::string& name : next_names) next.push_back({name.c_str(), kTypeInteger, 1, 0});
  define("NEXT", next);
  reopen();

  RelationSchema schema;
  ASSERT_EQ(read_relation_schema(storage(), make_name8("NEXT"), schema), CatalogRead::kFound);
  EXPECT_EQ(names_of(schema), next_names);
  // Ten one-word integers fill columns 1 to 10.
  EXPECT_EQ(schema.attributes.back().column, 10);
  // The first slot of a page after page 3 (pages 2 and 3 hold the tables).
  EXPECT_EQ((schema.attributes.front().slot - 1) % kAttributesPerPage, 0);
  // That slot lies past the first page of attribute slots.
  EXPECT_GT(schema.attributes.front().slot, kFirstAttributeSlot + kAttributesPerPage - 1);
  ASSERT_EQ(read_relation_schema(storage(), make_name8("FILL"), schema), CatalogRead::kFound);
  // FILL still reads all 104 attributes from its own slots.
  EXPECT_EQ(schema.attributes.size(), 104u);
}

TEST_F(RelationSchemaTest, AnAttributeOfAnyRelationIsTheFirstLiveOneInSlotOrder) {
  define_parts_and_orders();
  SchemaAttribute attribute;
  ASSERT_EQ(find_attribute_of_any_relation(storage(), make_name8("PRICE"), attribute),
            CatalogRead::kFound);
  EXPECT_EQ(attribute.type, kTypeRealValue);  // PARTS was defined first
  EXPECT_EQ(attribute.column, 4);
  // Number 0: found outside any relation's schema, so no position is given.
  EXPECT_EQ(attribute.number, 0);
  // PRICE is PARTS' second attribute, one slot past the first.
  EXPECT_EQ(attribute.slot, kFirstAttributeSlot + 1);
  for (const char* name : {"NOWHERE", ""}) {
    // A fresh attribute shows that a not-found search leaves the output untouched.
    SchemaAttribute untouched;
    EXPECT_EQ(find_attribute_of_any_relation(storage(), make_name8(name), untouched),
              CatalogRead::kNotFound)
        << name;
    EXPECT_EQ(untouched.name, Name8{});
  }
  remove("PARTS");
  // With PARTS gone, the first live PRICE is ORDERS', a DOUB of length 2.
  ASSERT_EQ(find_attribute_of_any_relation(storage(), make_name8("PRICE"), attribute),
            CatalogRead::kFound);
  EXPECT_EQ(attribute.type, kTypeDouble);
  EXPECT_EQ(attribute.length, 2);
  // GRID belonged only to PARTS, so nothing is found now.
  EXPECT_EQ(find_attribute_of_any_relation(storage(), make_name8("GRID"), attribute),
            CatalogRead::kNotFound);
}

TEST_F(RelationSchemaTest, AnUnreadableCataloguePageIsAFaultResult) {
  define_parts_and_orders();
  struct Case {
    const char* what;
    // A held relation page means only the attribute page is read, so the single failing read hits
    // that one.
    bool relation_page_held;  // only the attribute page is read then
    bool entry_read;
  };
  const Case cases[] = {{"relation page", false, false}, {"attribute page", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reopening each round leaves no page held from the case before.
    reopen();
    if (c.relation_page_held) {
      ASSERT_EQ(LOCREL(storage(), make_name8("ORDERS")), 0);
    }
    // Makes the next read of the catalogue unit fail, with EIO judging by the status the test
    // expects.
    storage().direct_units.find(kCatalogUnit)->faults.failing_reads = 1;
    storage().status = kStatusNewDatabase;
    RelationSchema schema;
    EXPECT_EQ(read_relation_schema(storage(), make_name8("PARTS"), schema),
              CatalogRead::kStorageFault);
    EXPECT_EQ(storage().status, kStatusCatalogIo + EIO);
    EXPECT_TRUE(schema.attributes.empty());
    // When the relation page was already held, the entry is read before the attribute page fails,
    // so the name is filled but no attributes are.
    EXPECT_EQ(schema.name, c.entry_read ? make_name8("PARTS") : Name8{});
  }

  reopen();
  ASSERT_EQ(LOCREL(storage(), make_name8("PARTS")), 0);
  storage().direct_units.find(kCatalogUnit)->faults.failing_reads = 1;
  RelationSchema schema;
  EXPECT_EQ(read_current_relation_schema(storage(), schema), CatalogRead::kStorageFault);
  EXPECT_EQ(storage().status, kStatusCatalogIo + EIO);
  // The entry comes from the current relation, not from a page read, so the row count is there
  // even though the attributes could not be read.
  EXPECT_EQ(schema.row_count, 12);
  EXPECT_TRUE(schema.attributes.empty());

  reopen();
  storage().direct_units.find(kCatalogUnit)->faults.failing_reads = 1;
  SchemaAttribute attribute;
  EXPECT_EQ(find_attribute_of_any_relation(storage(), make_name8("PRICE"), attribute),
            CatalogRead::kStorageFault);
  EXPECT_EQ(storage().status, kStatusCatalogIo + EIO);
  EXPECT_EQ(attribute.name, Name8{});

  // The fault passed: the same reads succeed.
  storage().status = 0;
  EXPECT_EQ(read_relation_schema(storage(), make_name8("PARTS"), schema), CatalogRead::kFound);
  EXPECT_EQ(schema.attributes.size(), kParts.size());
}

TEST_F(RelationSchemaTest, CataloguePagesOfRandomWordsGiveResultsNotCrashes) {
  define_parts_and_orders();
  ZLCLOS(storage(), ctx->platform);
  const std::vector<unsigned char> good = folder.bytes_of("SCH1");
  // A fixed seed, so each run damages the same bytes in the same way.
  std::uint32_t seed = 4711;
  const auto next_random = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // Dropping the low 8 bits of this linear congruential step avoids its least random bits.
    return seed >> 8;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<unsigned char> bad = good;
    // The relation and attribute pages only: a damaged header is refused at
    // open.
    for (int flip = 0; flip < 30; ++flip) {
      // Offsets run from 4096 to 4096 + 8191 = 12287, the second and third 4096-byte blocks of
      // SCH1, leaving the first block as it was.
      const std::size_t at = 4096 + next_random() % (2 * 4096);
      bad[at] = static_cast<unsigned char>(next_random());
    }
    folder.write_bytes("SCH1", bad);
    ZLOPEN(storage(), ctx->platform, make_name8("SCH"));
    // The untouched first block lets the open succeed in every round.
    ASSERT_EQ(storage().status, 0);
    for (const char* name : {"PARTS", "ORDERS"}) {
      RelationSchema schema;
      const CatalogRead read = read_relation_schema(storage(), make_name8(name), schema);
      // Every page can be read, so damaged contents give found or not found, never a storage
      // fault.
      EXPECT_NE(read, CatalogRead::kStorageFault);  // every page is readable
      for (std::size_t k = 0; k < schema.attributes.size(); ++k) {
        // Whatever is read, numbers stay consecutive from 1 and lookup by number returns that very
        // element.
        EXPECT_EQ(schema.attributes[k].number, static_cast<Word>(k + 1));
        EXPECT_EQ(schema.attribute(static_cast<Word>(k + 1)), &schema.attributes[k]);
      }
    }
    SchemaAttribute attribute;
    (void)find_attribute_of_any_relation(storage(), make_name8("PRICE"), attribute);
    // Closed so that the next round's write_bytes and ZLOPEN start from a closed database.
    ZLCLOS(storage(), ctx->platform);
  }
}

}  // namespace
}  // namespace zel
