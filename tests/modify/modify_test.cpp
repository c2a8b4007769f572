// The modification commands on real databases: what CHANGE and DELETE leave
// in the relation's entry (row count, first and last row) and in its chain,
// that key-driven and sequential searches still agree afterwards, and a
// random sequence of changes and deletions checked step by step against a
// model of the relation.
#include "modify/modify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "access/condition_table.h"
#include "access/relation_schema.h"
#include "access/row_search.h"
#include "ground/data_type.h"
#include "ground/row_value.h"
#include "services/record_reader.h"
#include "storage/key_index.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

// A row as the search delivers it: its RowId and its words, cut to the length ZLLOOK reports.
struct StoredRow {
  Word id = 0;
  std::vector<Word> words;
};

class ModifyTest : public DatabaseFromScript {
 protected:
  // Runs the modification record that is next in the input, and the ones
  // after it, up to the next record of another kind.
  void modify_next() {
    // LODREC reads the next input record before MODIFY runs on it. A run that ends, for example on
    // end of input, fails the test and shows the output.
    run([&] {
      LODREC(*ctx);
      MODIFY(*ctx);
    });
    ASSERT_FALSE(ended) << output();
  }

  RelationSchema schema_of(const std::string& name) {
    RelationSchema schema;
    // If the relation is not found, the test fails here and a default RelationSchema is returned.
    EXPECT_EQ(read_relation_schema(ctx->storage, make_name8(name), schema), CatalogRead::kFound);
    return schema;
  }

  // The rows the search of TABLE delivers from relation NAME, with their
  // RowIds, in the order delivered.
  std::vector<StoredRow> search(const std::string& name, const ConditionTable& table,
                                Word search_mode = kSearchSequential) {
    std::vector<StoredRow> rows;
    // A nonzero LOCREL result means the relation was not found, and no rows are returned.
    if (LOCREL(ctx->storage, make_name8(name)) != 0) return rows;
    ctx->access.conditions = table;
    ctx->storage.scan.search_mode = search_mode;
    // ZLLOOK fills this buffer with each row in turn, and only the first length words are kept
    // from it.
    std::array<Word, kMaxRowWords> row{};
    for (;;) {
      Word length = 0;
      ZLLOOK(*ctx, row, 1, 0, length);
      // A nonzero status ends the search, whether there are no more rows or an error occurred.
      if (ctx->storage.status != 0) break;
      rows.push_back(
          {ctx->storage.scan.current_row_id, std::vector<Word>(row.begin(), row.begin() + length)});
    }
    return rows;
  }

  std::vector<StoredRow> all_rows(const std::string& name) {
    ConditionTable every_row;
    // A cleared condition table selects every row, and the sequential search delivers them in
    // stored order.
    clear_conditions(every_row);
    return search(name, every_row);
  }

  // ATTRIBUTE EQ VALUE, driven by the attribute's key when KEY_DRIVEN (as
  // WHERE compiles it for a key attribute) or sequential otherwise.
  std::vector<StoredRow> rows_with(const std::string& name, const SchemaAttribute& attribute,
                                   Word value, bool key_driven) {
    ConditionTable table;
    clear_conditions(table);
    // One condition, attribute EQ VALUE. The value and its shape each take one word, starting at
    // position 1 of their pools.
    table.condition_count = 1;
    table.connector[0] = kConnectorAnd;
    table.column[0] = attribute.column;
    table.length_word[0] = attribute.length;
    table.base_type[0] = attribute.element;
    table.op[0] = kOpEq;
    table.value_start[0] = 1;
    table.value_count[0] = 1;
    table.shape_start[0] = 1;
    table.value_pool[0] = value;
    // The value's shape is the attribute's own length word, as for a single INTEGER.
    table.value_shapes[0] = attribute.length;
    // search_key is set only for the key-driven search. The sequential search gets 0, so both
    // searches apply the same condition by different paths.
    table.search_key = key_driven ? attribute.key : 0;
    return search(name, table, key_driven ? kSearchKeyRequested : kSearchSequential);
  }

  static std::string text_of(const StoredRow& row, const SchemaAttribute& attribute) {
    const RowValue value = locate_row_value(row.words, attribute.column, attribute.length);
    // A value that is not present gives a string no stored text can equal, so the comparison fails
    // visibly.
    if (!value.present) return "(missing)";
    return unpack_text(value.words, value.hi);
  }

  static Word word_of(const StoredRow& row, const SchemaAttribute& attribute) {
    // Columns count from 1; at() throws if the row is shorter than the column.
    return row.words.at(static_cast<std::size_t>(attribute.column - 1));
  }
};

// ---------------------------------------------------------------------------
// The relation's entry after CHANGE and DELETE.

constexpr const char* kNotesScript =
    "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nNOTE TEXT VAR\nRELATIONS\n"
    "ITEMS WITH ID NOTE\nEND\nUSER BOSS\nLOAD ITEMS\n1 \"A\"\n2 \"BB\"\n3 \"CCC\"\nEND\n";

TEST_F(ModifyTest, GrownRowMovesToTheEndAndTheEntryFollowsIt) {
  build(kNotesScript);
  // "A" takes one word and "A LONGER NOTE" takes four, so the new value cannot fit in place.
  open("SHOP", "CHANGE NOTE TO \"A LONGER NOTE\" IN ITEMS WHERE ID EQ 1\nBLANK\n", "BOSS");
  const std::vector<StoredRow> before = all_rows("ITEMS");
  ASSERT_EQ(before.size(), 3u);
  modify_next();
  EXPECT_NE(output_since_open().find("      1 ROWS CHANGED IN RELATION ITEMS"), std::string::npos)
      << output_since_open();

  const RelationSchema schema = schema_of("ITEMS");
  const std::vector<StoredRow> after = all_rows("ITEMS");
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(schema.row_count, 3);
  // The second row is the first now; the moved row is the last, at a new
  // RowId, changed once.
  EXPECT_EQ(schema.first_row, before[1].id);
  EXPECT_EQ(after[0].id, before[1].id);
  EXPECT_EQ(after[1].id, before[2].id);
  EXPECT_EQ(schema.last_row, after[2].id);
  EXPECT_NE(after[2].id, before[0].id);
  const SchemaAttribute& note = *schema.attribute(make_name8("NOTE"));
  EXPECT_EQ(text_of(after[2], note), "A LONGER NOTE");
  EXPECT_EQ(word_of(after[2], *schema.attribute(make_name8("ID"))), 1);
  // Each command is committed as it finishes, so the changed flag is clear once MODIFY returns.
  EXPECT_EQ(ctx->storage.db.changed, 0) << "each command is committed";
}

TEST_F(ModifyTest, ShorterValueStaysInPlace) {
  build(kNotesScript);
  // "X" needs no more words than "CCC", so the row is rewritten where it lies.
  open("SHOP", "CHANGE NOTE TO \"X\" IN ITEMS WHERE ID EQ 3\nBLANK\n", "BOSS");
  const std::vector<StoredRow> before = all_rows("ITEMS");
  modify_next();
  const std::vector<StoredRow> after = all_rows("ITEMS");
  ASSERT_EQ(after.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(after[k].id, before[k].id);
  EXPECT_EQ(after[2].words.size(), before[2].words.size()) << "the row keeps its length";
  EXPECT_EQ(text_of(after[2], *schema_of("ITEMS").attribute(make_name8("NOTE"))), "X");
}

TEST_F(ModifyTest, DeletingTheFirstRowsMovesTheFirstRowId) {
  build(kNotesScript);
  // The first command removes rows 1 and 2. The second then removes the only row left, row 3.
  open("SHOP",
       "DELETE ROWS FROM ITEMS WHERE ID LT 3\nBLANK\nDELETE ROWS FROM ITEMS WHERE ID GT 0\n"
       "BLANK\n",
       "BOSS");
  const std::vector<StoredRow> before = all_rows("ITEMS");
  modify_next();
  RelationSchema schema = schema_of("ITEMS");
  EXPECT_EQ(schema.row_count, 1);
  // With row 3 alone left, it is both the first and the last row.
  EXPECT_EQ(schema.first_row, before[2].id);
  EXPECT_EQ(schema.last_row, before[2].id);
  ASSERT_EQ(all_rows("ITEMS").size(), 1u);

  modify_next();
  schema = schema_of("ITEMS");
  EXPECT_EQ(schema.row_count, 0);
  // An empty relation has a first RowId of 0.
  EXPECT_EQ(schema.first_row, 0);
  EXPECT_TRUE(all_rows("ITEMS").empty());
  EXPECT_NE(output_since_open().find("      2 ROWS DELETED IN RELATION ITEMS"), std::string::npos);
  EXPECT_NE(output_since_open().find("      1 ROWS DELETED IN RELATION ITEMS"), std::string::npos);
}

TEST_F(ModifyTest, OfThreeEqualRowsTheLastStays) {
  build(
      "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nNAME TEXT 8\nRELATIONS\n"
      "R WITH ID NAME\nEND\nUSER BOSS\nLOAD R\n1 A\n2 A\n3 B\n4 A\nEND\n");
  // NAME is A in rows 1, 2 and 4. Rows 1 and 2 go, and the last A, row 4, stays beside the B in
  // row 3.
  open("SHOP", "DELETE DUPLICATES NAME FROM R\nBLANK\n", "BOSS");
  const std::vector<StoredRow> before = all_rows("R");
  modify_next();
  const RelationSchema schema = schema_of("R");
  const std::vector<StoredRow> after = all_rows("R");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].id, before[2].id);
  EXPECT_EQ(after[1].id, before[3].id);
  EXPECT_EQ(schema.row_count, 2);
  EXPECT_EQ(schema.first_row, before[2].id);
  EXPECT_NE(output_since_open().find("      2 ROWS DELETED IN RELATION R"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Key maintenance, through the key index itself.

constexpr const char* kKeyedScript =
    "DEFINE KEYS\nOWNER BOSS\nATTRIBUTES\nK INTEGER KEY\nV INTEGER\nT TEXT VAR\nRELATIONS\n"
    "R WITH K V T\nEND\nUSER BOSS\nLOAD R\n1 10 \"A\"\n2 20 \"B\"\n3 30 \"C\"\n2 40 \"D\"\nEND\n";

// Printed when the KeyMaintenance tests skip because the key index is empty after LOAD.
constexpr const char* kNoTrees =
    "the key index is empty after LOAD: BTADD, BTLKI, MOTSCN and LOAD's key step are not built";

class KeyMaintenance : public ModifyTest {
 protected:
  // The RowIds stored under KEY in the index of attribute NAME of R.
  std::vector<Word> index_entries(const std::string& name, Word key) {
    const RelationSchema schema = schema_of("R");
    const SchemaAttribute* attribute = schema.attribute(make_name8(name));
    std::vector<Word> ids;
    // An attribute that is missing or has no key index gives an empty list.
    if (attribute == nullptr || attribute->key == 0) return ids;
    ctx->storage.key_cursor = attribute->key;
    Word row_id = 0;
    Word next = 0;
    BTLKI(ctx->storage, key, row_id, next);
    while (row_id != 0 && ids.size() < 100) {
      ids.push_back(row_id);
      if (next == 0) break;
      MOTSCN(ctx->storage, next, row_id);
    }
    return ids;
  }

  // Whether LOAD entered the rows into the key index (the tree routines
  // BTADD, BTLKI and MOTSCN and LOAD's key step are built).
  bool trees_built() { return !index_entries("K", 1).empty(); }
};

TEST_F(KeyMaintenance, ChangedKeyLeavesItsOldEntryForTheNewOne) {
  build(kKeyedScript);
  // V equal to 30 picks the third row, whose key is 3.
  open("KEYS", "CHANGE K TO 7 IN R WHERE V EQ 30\nBLANK\n", "BOSS");
  if (!trees_built()) GTEST_SKIP() << kNoTrees;
  const std::vector<StoredRow> before = all_rows("R");
  modify_next();
  EXPECT_TRUE(index_entries("K", 3).empty());
  EXPECT_EQ(index_entries("K", 7), std::vector<Word>{before[2].id});
}

TEST_F(KeyMaintenance, AnUnchangedKeyWordLeavesTheIndexAlone) {
  build(kKeyedScript);
  // The second row already has K equal to 2, so its key word does not change.
  open("KEYS", "CHANGE K TO 2 IN R WHERE V EQ 20\nBLANK\n", "BOSS");
  if (!trees_built()) GTEST_SKIP() << kNoTrees;
  const std::vector<StoredRow> before = all_rows("R");
  modify_next();
  // Taken out and entered again, the row would follow the other one.
  EXPECT_EQ(index_entries("K", 2), (std::vector<Word>{before[1].id, before[3].id}));
}

TEST_F(KeyMaintenance, DeletedRowsAreNoLongerFoundThroughTheirKey) {
  build(kKeyedScript);
  // Of the two rows with key 2, only the fourth, with V equal to 40, remains.
  open("KEYS", "DELETE ROWS FROM R WHERE V EQ 20\nBLANK\n", "BOSS");
  if (!trees_built()) GTEST_SKIP() << kNoTrees;
  const std::vector<StoredRow> before = all_rows("R");
  modify_next();
  EXPECT_EQ(index_entries("K", 2), std::vector<Word>{before[3].id});
}

TEST_F(KeyMaintenance, KeysOfAMovedRowFollowItToItsNewRowId) {
  build(kKeyedScript);
  // The longer T does not fit, so the second row moves to the end and becomes last_row.
  open("KEYS", "CHANGE T TO \"A MUCH LONGER TEXT\" IN R WHERE V EQ 20\nBLANK\n", "BOSS");
  if (!trees_built()) GTEST_SKIP() << kNoTrees;
  const std::vector<StoredRow> before = all_rows("R");
  modify_next();
  const RelationSchema schema = schema_of("R");
  EXPECT_EQ(index_entries("K", 2), (std::vector<Word>{schema.last_row, before[3].id}))
      << "the moved row keeps its place in the occurrence list under its new RowId";
  EXPECT_NE(schema.last_row, before[1].id);
}

// ---------------------------------------------------------------------------
// A random sequence of changes and deletions against a model.

struct ModelRow {
  Word k = 0;
  Word v = 0;
  std::string t;
  Word t_words = 0;  // words in the stored header of T
};

Word words_for_text(const std::string& text) {
  // Four characters to a word, rounded up: 13 characters give 4 words and 1 character gives 1.
  return static_cast<Word>((text.size() + 3) / 4);
}

struct Step {
  std::string command;
  std::string count_line;  // the count line the command must write
};

// Applies one random command to the model and returns it with the count line
// it must write.
Step random_step(std::mt19937& random, std::vector<ModelRow>& rows) {
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // The count is right-aligned in six columns, so 12 becomes four blanks and then 12. Counts stay
  // under 61, because the relation holds 60 rows.
  const auto count_line = [](int count, const char* what) {
    const std::string number = std::to_string(count);
    return std::string(6 - number.size(), ' ') + number + " ROWS " + what + " IN RELATION R";
  };
  int count = 0;
  // There are five kinds of step: cases 0 to 3 and the default.
  switch (pick(0, 4)) {
    case 0: {  // a value, rows found through the key
      // Keys 0 to 6 are the keys the loaded rows use. A key whose rows were all deleted gives a
      // count of 0.
      const Word k = pick(0, 6);
      const Word v = pick(100, 999);
      for (ModelRow& row : rows) {
        if (row.k != k) continue;
        row.v = v;
        ++count;
      }
      return {"CHANGE V TO " + std::to_string(v) + " IN R WHERE K EQ " + std::to_string(k),
              count_line(count, "CHANGED")};
    }
    case 1: {  // the key itself
      const Word low = pick(0, 999);
      const Word k = pick(0, 6);
      for (ModelRow& row : rows) {
        // The model skips rows outside the inclusive range low to low + 150, the same range GE and
        // LE select.
        if (row.v < low || row.v > low + 150) continue;
        row.k = k;
        ++count;
      }
      return {"CHANGE K TO " + std::to_string(k) + " IN R WHERE V GE " + std::to_string(low) +
                  " AND V LE " + std::to_string(low + 150),
              count_line(count, "CHANGED")};
    }
    case 2: {  // a text that may grow: grown rows go to the end in search order
      const Word low = pick(0, 999);
      const std::string text(static_cast<std::size_t>(pick(1, 24)),
                             static_cast<char>('A' + pick(0, 25)));
      std::vector<ModelRow> kept;
      std::vector<ModelRow> moved;
      for (ModelRow row : rows) {
        const bool selected = row.v >= low && row.v <= low + 200;
        if (selected) {
          ++count;
          const Word words = words_for_text(text);
          row.t = text;
          // A text needing more words than the stored header holds moves the row to the end. Moved
          // rows keep their order among themselves.
          if (words > row.t_words) {
            row.t_words = words;
            moved.push_back(row);
            continue;
          }
          // Otherwise the model records the new, smaller count, so a later longer text measured
          // against it moves the row.
          row.t_words = words;
        }
        kept.push_back(row);
      }
      kept.insert(kept.end(), moved.begin(), moved.end());
      rows = kept;
      return {"CHANGE T TO \"" + text + "\" IN R WHERE V GE " + std::to_string(low) + " AND V LE " +
                  std::to_string(low + 200),
              count_line(count, "CHANGED")};
    }
    case 3: {  // rows found through the key
      const Word k = pick(0, 6);
      // erase_if returns the number of rows removed, which is the count DELETE must report.
      count =
          static_cast<int>(std::erase_if(rows, [&](const ModelRow& row) { return row.k == k; }));
      return {"DELETE ROWS FROM R WHERE K EQ " + std::to_string(k), count_line(count, "DELETED")};
    }
    default: {
      const Word v = pick(0, 999);
      // The bounds are strict, matching LT and GT: rows strictly between v - 60 and v are removed.
      count = static_cast<int>(
          std::erase_if(rows, [&](const ModelRow& row) { return row.v < v && row.v > v - 60; }));
      return {"DELETE TUPLES IN R WHERE V LT " + std::to_string(v) + " AND V GT " +
                  std::to_string(v - 60),
              count_line(count, "DELETED")};
    }
  }
}

TEST_F(ModifyTest, RandomChangesAndDeletionsKeepTheRelationWhole) {
  // A fixed seed makes the rows and the 40 commands the same on every run.
  std::mt19937 random(20261213);
  std::vector<ModelRow> model;
  std::string script =
      "DEFINE PROP\nOWNER BOSS\nATTRIBUTES\nK INTEGER KEY\nV INTEGER\nT TEXT VAR\nRELATIONS\n"
      "R WITH K V T\nEND\nUSER BOSS\nLOAD R\n";
  for (int n = 0; n < 60; ++n) {
    // K cycles through 0 to 6, and T holds 1 to 9 letters, so headers of one to three words occur.
    ModelRow row{n % 7, static_cast<Word>(std::uniform_int_distribution<int>(0, 999)(random)),
                 std::string(static_cast<std::size_t>(n % 9 + 1), 'T'), 0};
    row.t_words = words_for_text(row.t);
    script += std::to_string(row.k) + " " + std::to_string(row.v) + " \"" + row.t + "\"\n";
    model.push_back(row);
  }
  build(script + "END\n");

  constexpr int kSteps = 40;
  std::vector<Step> steps;
  std::vector<std::vector<ModelRow>> expected;
  std::string input;
  // All steps are drawn before the database is opened, because the commands form its input. Each
  // model snapshot is stored as the expected state after its step.
  for (int s = 0; s < kSteps; ++s) {
    steps.push_back(random_step(random, model));
    expected.push_back(model);
    input += steps.back().command + "\nBLANK\n";
  }
  open("PROP", input, "BOSS");

  for (int s = 0; s < kSteps; ++s) {
    SCOPED_TRACE(steps[s].command);
    // The count line is searched for only in the output this step writes, so a line from an
    // earlier step cannot satisfy it.
    const std::size_t output_before = output().size();
    modify_next();
    EXPECT_NE(output().find(steps[s].count_line, output_before), std::string::npos)
        << output().substr(output_before);

    const RelationSchema schema = schema_of("R");
    const SchemaAttribute& k = *schema.attribute(make_name8("K"));
    const SchemaAttribute& v = *schema.attribute(make_name8("V"));
    const SchemaAttribute& t = *schema.attribute(make_name8("T"));
    const std::vector<StoredRow> rows = all_rows("R");
    const std::vector<ModelRow>& want = expected[s];
    EXPECT_EQ(schema.row_count, static_cast<Word>(rows.size()));
    ASSERT_EQ(rows.size(), want.size());
    // Search order must match model order row by row, which holds because the model appends moved
    // rows at the end.
    for (std::size_t r = 0; r < rows.size(); ++r) {
      EXPECT_EQ(word_of(rows[r], k), want[r].k) << "row " << r;
      EXPECT_EQ(word_of(rows[r], v), want[r].v) << "row " << r;
      EXPECT_EQ(text_of(rows[r], t), want[r].t) << "row " << r;
    }
    for (Word key = 0; key <= 6; ++key) {
      std::vector<Word> through_key;
      std::vector<Word> sequential;
      for (const StoredRow& row : rows_with("R", k, key, true)) through_key.push_back(row.id);
      for (const StoredRow& row : rows_with("R", k, key, false)) sequential.push_back(row.id);
      // The two searches may deliver rows in different orders, so only the sorted RowId sets are
      // compared.
      std::sort(through_key.begin(), through_key.end());
      std::sort(sequential.begin(), sequential.end());
      EXPECT_EQ(through_key, sequential) << "key " << key;
    }
  }
}

}  // namespace
}  // namespace zel
