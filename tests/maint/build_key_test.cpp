// BUILD KEY and the key indexes that LOAD and BUILD KEY maintain, checked
// against the rows themselves: random relations are loaded, keyed in their
// definition and later, loaded again, and every index must answer exactly
// what a scan of the rows answers; the searches of SELECT must deliver the
// same rows through a key as without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "access/relation_schema.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "schema/load.h"
#include "services/record_reader.h"
#include "storage/key_index.h"
#include "storage/row_storage.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

// The END word as an INT value: never entered in a tree.
constexpr Word kEndAsInteger = 1145980202;

using KeyedDatabase = DatabaseFromScript;

// The rows of the open relation RELATION in chain order: RowId and words.
std::vector<std::pair<Word, std::vector<Word>>> rows_of(Context& ctx, const Name8& relation) {
  StorageState& storage = ctx.storage;
  RelationSchema schema;
  EXPECT_EQ(read_relation_schema(storage, relation, schema), CatalogRead::kFound);
  std::vector<std::pair<Word, std::vector<Word>>> rows;
  Word id = schema.first_row;
  while (id > 0 && names_stored_row(id, storage.data_file.fill_record)) {
    storage.scan.current_row_id = id;
    Word index = 0;
    Word length = 0;
    GETDAT(storage, 1, id, index, length);
    if (storage.status != 0 || id < 0) break;
    const std::span<const Word> words = row_words(storage, index, length);
    rows.emplace_back(storage.scan.current_row_id, std::vector<Word>(words.begin(), words.end()));
  }
  return rows;
}

// Every RowId the index of ATTRIBUTE gives for KEY, in its order.
std::vector<Word> index_answer(Context& ctx, const SchemaAttribute& attribute, Word key) {
  StorageState& storage = ctx.storage;
  storage.key_cursor = attribute.key;
  Word row_id = 0;
  Word next = 0;
  if (key_uses_integer_order(attribute.type)) {
    BTLKI(storage, key, row_id, next);
  } else {
    BTLKR(storage, key, row_id, next);
  }
  std::vector<Word> found;
  for (int guard = 0; row_id != 0 && guard < 100000; ++guard) {
    found.push_back(row_id);
    if (next == 0) break;
    MOTSCN(storage, next, row_id);
  }
  return found;
}

// Compares, for every keyed attribute of RELATION and every key word the
// rows hold (and one they do not), the index's answer with a scan's: the
// rows whose key word it is, in row order; null and end-word values are in
// no index.
void expect_indexes_agree_with_a_scan(Context& ctx, const Name8& relation) {
  const auto rows = rows_of(ctx, relation);
  RelationSchema schema;
  ASSERT_EQ(read_relation_schema(ctx.storage, relation, schema), CatalogRead::kFound);
  for (const SchemaAttribute& attribute : schema.attributes) {
    if (attribute.key == 0) continue;
    std::map<Word, std::vector<Word>> scan;
    for (const auto& [id, words] : rows) {
      const RowValue value = locate_row_value(words, attribute.column, attribute.length);
      if (!value.present || value.words.empty()) continue;
      scan[value.words[0]].push_back(id);
    }
    scan[123456] = {};
    for (const auto& [key, ids] : scan) {
      const bool indexed = key != kNullValue && key != kKeyEndWord;
      EXPECT_EQ(index_answer(ctx, attribute, key), indexed ? ids : std::vector<Word>{})
          << name8_text(attribute.name) << " key word " << key;
    }
  }
  EXPECT_EQ(ctx.storage.status, 0);
}

struct RandomRelation {
  std::string define;
  std::vector<std::string> rows;
  std::vector<std::string> int_values;
  std::vector<std::string> text_values;
  std::vector<std::string> real_values;
};

RandomRelation random_relation(std::mt19937& random, const std::string& database, int rows) {
  const std::vector<std::string> ints = {
      "-3", "-1", "0", "1", "2", "7", "99999", "-0-", std::to_string(kEndAsInteger)};
  const std::vector<std::string> texts = {"AB",    "ABC", "ABCDEFGH", "*END",
                                          "*ENDX", "ZZ",  "-0-",      "a"};
  const std::vector<std::string> reals = {"-1.5", "0.0", "0.5", "2.25", "-0-", "1.0E10", "-2.0"};
  const std::vector<std::string> vars = {"RED", "GREENISH", "BLUE", "-0-", "REDDER"};
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  RandomRelation r;
  r.define = "DEFINE " + database +
             "\nOWNER BOSS\nATTRIBUTES\nN INTEGER\nA INTEGER KEY\nT TEXT 8 KEY\nX REAL KEY\n"
             "B INTEGER\nC TEXT 8\nV TEXT VAR\nRELATIONS\nR WITH N A T X B C V\nEND\n";
  for (int n = 1; n <= rows; ++n) {
    std::ostringstream row;
    row << n << ' ' << pick(ints) << ' ' << pick(texts) << ' ' << pick(reals) << ' ' << pick(ints)
        << ' ' << pick(texts) << ' ' << pick(vars);
    r.rows.push_back(row.str());
  }
  r.int_values = ints;
  r.text_values = texts;
  r.real_values = reals;
  return r;
}

std::string load_block(const std::vector<std::string>& rows, std::size_t from, std::size_t to) {
  std::string block = "LOAD R\n";
  for (std::size_t k = from; k < to && k < rows.size(); ++k) block += rows[k] + "\n";
  return block + "END\n";
}

// SELECTs through a key and the same ones without (a last condition joined
// by OR uses no key), as two scripts whose reports must be equal.
void searches(const RandomRelation& r, std::string& keyed, std::string& scanned) {
  const auto add = [&](const std::string& attribute, const std::string& value) {
    if (value == "-0-") return;
    keyed += "SELECT N FROM R WHERE " + attribute + " EQ " + value + "\n";
    scanned += "SELECT N FROM R WHERE " + attribute + " EQ " + value + " OR N EQ -1\n";
  };
  for (const std::string& v : r.int_values) {
    add("A", v);
    add("B", v);
  }
  for (const std::string& v : r.text_values) {
    add("T", "\"" + v + "\"");
    add("C", "\"" + v + "\"");
  }
  for (const std::string& v : r.real_values) add("X", v);
  for (const char* v : {"RED", "GREENISH", "BLUE", "GREE"}) add("V", v);
}

class KeyedSearches : public DatabaseFromScript {
 protected:
  // Runs the SELECTs of KEYED and of SCANNED in two sessions on DATABASE
  // and expects the same reports; the database is left open.
  void expect_same_reports(const std::string& database, const std::string& keyed,
                           const std::string& scanned, int round) {
    open(database, keyed + "EXIT\n");
    run_command_mode();
    const std::string through_keys = output_since_open();
    open(database, scanned + "EXIT\n");
    run_command_mode();
    EXPECT_EQ(through_keys, output_since_open()) << "round " << round;
    EXPECT_EQ(through_keys.find("SYSTEM ERROR"), std::string::npos);
    // Some searches found rows.
    EXPECT_NE(through_keys.find("--------"), std::string::npos);
    open(database);
  }
};

TEST_F(KeyedSearches, IndexesAnswerAsAScanDoesBeforeAndAfterBuildKeyAndMoreLoading) {
  std::mt19937 random(20261212);
  for (int round = 0; round < 4; ++round) {
    const std::string database = "KEYS" + std::to_string(round);
    const int rows = std::uniform_int_distribution<int>(30, 100)(random);
    const RandomRelation r = random_relation(random, database, rows);
    std::string keyed;
    std::string scanned;
    searches(r, keyed, scanned);

    // Before BUILD KEY: A, T and X keyed, B, C and V searched row by row.
    build(r.define + "OPEN " + database + "\n" + load_block(r.rows, 0, r.rows.size() / 2));
    expect_same_reports(database, keyed, scanned, round);
    expect_indexes_agree_with_a_scan(*ctx, make_name8("R"));
    ZLCLOS(ctx->storage, ctx->platform);

    // BUILD KEY on B, C and V, then the second half of the rows.
    build("OPEN " + database +
          "\nBUILD KEY FOR B IN R\nBUILD KEY FOR C IN R\nBUILD KEY FOR V IN R\n" +
          load_block(r.rows, r.rows.size() / 2, r.rows.size()));
    expect_same_reports(database, keyed, scanned, round);
    expect_indexes_agree_with_a_scan(*ctx, make_name8("R"));
    ZLCLOS(ctx->storage, ctx->platform);
  }
}

TEST_F(KeyedDatabase, TheSelectReportsOfAKeyAndOfAScanAreTheSame) {
  std::mt19937 random(7);
  const RandomRelation r = random_relation(random, "SAME", 80);
  std::string keyed;
  std::string scanned;
  searches(r, keyed, scanned);
  build(r.define + "OPEN SAME\n" + load_block(r.rows, 0, r.rows.size()) +
        "BUILD KEY FOR B IN R\nBUILD KEY FOR C IN R\nBUILD KEY FOR V IN R\n");
  open("SAME", keyed + "EXIT\n");
  run_command_mode();
  const std::string through_keys = output_since_open();
  open("SAME", scanned + "EXIT\n");
  run_command_mode();
  EXPECT_EQ(through_keys, output_since_open());
  // Some searches found rows, through every kind of key.
  EXPECT_NE(through_keys.find("--------"), std::string::npos);
}

TEST_F(KeyedDatabase, ARootMovedBySplitsIsStoredInTheAttribute) {
  // 100 distinct keys split the tree of B and move its root; the attribute
  // must name the new root, or a search would start in a lower node.
  std::string script =
      "DEFINE ROOTS\nOWNER BOSS\nATTRIBUTES\nA INTEGER KEY\nB INTEGER\nRELATIONS\nR WITH A B\n"
      "END\nOPEN ROOTS\nLOAD R\n";
  for (int n = 100; n >= 1; --n) script += std::to_string(n) + " " + std::to_string(n * 3) + "\n";
  script += "END\nBUILD KEY FOR B IN R\n";
  build(script);
  open("ROOTS",
       "SELECT A B FROM R WHERE B EQ 3\nSELECT A B FROM R WHERE A EQ 100\n"
       "SELECT A FROM R WHERE A EQ MAX\nSELECT B FROM R WHERE B EQ MIN\nEXIT\n");
  run_command_mode();
  const std::string out = output_since_open();
  open("ROOTS");
  expect_indexes_agree_with_a_scan(*ctx, make_name8("R"));
  RelationSchema schema;
  ASSERT_EQ(read_relation_schema(ctx->storage, make_name8("R"), schema), CatalogRead::kFound);
  for (const SchemaAttribute& attribute : schema.attributes) {
    // Each tree's first root (2 and 3 made by DEFINE and BUILD KEY) moved.
    EXPECT_GT(attribute.key, 3) << name8_text(attribute.name);
  }
  EXPECT_NE(out.find("        1         3"), std::string::npos) << out;
  EXPECT_NE(out.find("      100"), std::string::npos) << out;
  EXPECT_EQ(out.find("-WARNING-"), std::string::npos) << out;
}

TEST_F(KeyedDatabase, MoreThanAHundredRowsAreEnteredInKeyOrderOrTheAttributeStaysUnkeyed) {
  // Beyond 100 rows BUILD KEY sorts the pairs. Whether or not the sort can
  // run, no search may miss a row: either every row is in the index, or the
  // attribute is left without a key.
  std::string script =
      "DEFINE MANY\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nT TEXT VAR\nRELATIONS\nR WITH A T\n"
      "END\nOPEN MANY\nLOAD R\n";
  for (int n = 1; n <= 101; ++n) {
    script += std::to_string(n % 13) + " W" + std::to_string(n % 7) + "\n";
  }
  script += "END\n";
  build(script);
  open("MANY",
       "BUILD KEY FOR A IN R\nBUILD KEY FOR T IN R\n"
       "SELECT A FROM R WHERE A EQ 5\nSELECT A FROM R WHERE A EQ 5 OR A EQ -1\n"
       "SELECT T FROM R WHERE T EQ W3\nSELECT T FROM R WHERE T EQ W3 OR A EQ -1\nEXIT\n");
  run_command_mode();
  const std::string out = output_since_open();
  open("MANY");
  expect_indexes_agree_with_a_scan(*ctx, make_name8("R"));
  const std::size_t first = out.find("R> \n A");
  const std::size_t second = out.find("R> \n A", first + 1);
  ASSERT_NE(second, std::string::npos) << out;
  const std::size_t third = out.find("R> \n T", second);
  const std::size_t fourth = out.find("R> \n T", third + 1);
  ASSERT_NE(fourth, std::string::npos) << out;
  EXPECT_EQ(out.substr(first, second - first), out.substr(second, third - second));
  EXPECT_EQ(out.substr(third, fourth - third), out.substr(fourth, out.rfind("R>") - fourth));
  EXPECT_EQ(file_exists("SORTFIL.DAT"), false);
}

TEST_F(KeyedDatabase, ARowWhoseKeysCouldNotAllBeEnteredIsNotStored) {
  build(
      "DEFINE FULL\nOWNER BOSS\nATTRIBUTES\nA INTEGER KEY\nRELATIONS\nR WITH A\nEND\n"
      "OPEN FULL\nLOAD R\n1\nEND\n");
  open("FULL", "LOAD R\n2\nEND\n");
  run([&] {
    LODREC(*ctx);  // LOAD R
    // The key file has handed out almost every node record a pointer can
    // name.
    ctx->storage.key_file.next_node = kMaxKeyNodeRecord - 9;
    DBLOAD(*ctx);
  });
  EXPECT_TRUE(ended);
  EXPECT_EQ(count(" SYSTEM ERROR 2391"), 1) << output();
  // The row that could not be keyed was not stored; the one before is found
  // through its key.
  ended = false;
  open("FULL", "SELECT A FROM R WHERE A EQ 1\nEXIT\n");
  ASSERT_TRUE(fetch_relation("R"));
  EXPECT_EQ(ctx->storage.current_relation.row_count, 1);
  run_command_mode();
  EXPECT_NE(output_since_open().find("        1"), std::string::npos) << output_since_open();
}

TEST_F(KeyedDatabase, MinAndMaxFromATreeAreThoseOfAScan) {
  // D, R and I are keyed, E, S and J hold the same values unkeyed; a null
  // row is passed over, and the largest INT is the end word, which no tree
  // holds.
  build(
      "DEFINE EXTRM\nOWNER BOSS\nATTRIBUTES\nD DOUBLE KEY\nE DOUBLE\nR REAL KEY\n"
      "S REAL\nI INTEGER KEY\nJ INTEGER\nRELATIONS\nX WITH D E R S I J\nEND\n"
      "OPEN EXTRM\nLOAD X\n2.5 2.5 -1.0 -1.0 5 5\n-0- -0- -0- -0- -0- -0-\n"
      "-7.25 -7.25 3.5 3.5 -8 -8\n1.0E6 1.0E6 0.0 0.0 1145980202 1145980202\n"
      "-0.5 -0.5 -2.0 -2.0 0 0\nEND\n");
  std::string keyed;
  std::string scanned;
  for (const char* which : {"MIN", "MAX"}) {
    for (const auto& [key, plain] : {std::pair{"D", "E"}, {"R", "S"}, {"I", "J"}}) {
      keyed += std::string("SELECT ") + key + " FROM X WHERE " + key + " EQ " + which + "\n";
      scanned += std::string("SELECT ") + plain + " FROM X WHERE " + plain + " EQ " + which + "\n";
    }
  }
  open("EXTRM", keyed + "EXIT\n");
  run_command_mode();
  std::string through_keys = output_since_open();
  open("EXTRM", scanned + "EXIT\n");
  run_command_mode();
  std::string through_scans = output_since_open();
  // The headings name different attributes.
  for (std::string* text : {&through_keys, &through_scans}) {
    for (char& c : *text) {
      if (c == 'E' || c == 'S' || c == 'J') c = c == 'E' ? 'D' : (c == 'S' ? 'R' : 'I');
    }
  }
  EXPECT_EQ(through_keys, through_scans);
  EXPECT_EQ(through_keys.find("-WARNING-"), std::string::npos) << through_keys;
  EXPECT_NE(through_keys.find("-7.25"), std::string::npos) << through_keys;
  EXPECT_NE(through_keys.find("********"), std::string::npos) << through_keys;
}

TEST_F(KeyedDatabase, ASortThatCannotRunEndsBuildKeyWithTheAttributeUnkeyed) {
  std::string script =
      "DEFINE NOSORT\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nRELATIONS\nR WITH A\nEND\n"
      "OPEN NOSORT\nLOAD R\n";
  for (int n = 1; n <= 150; ++n) script += std::to_string(n % 9) + "\n";
  build(script + "END\n");
  // A folder where the sort file would go: it cannot be made.
  std::filesystem::create_directory(scratch.path() / "SORTFIL.DAT");
  open("NOSORT", "BUILD KEY FOR A IN R\nSELECT A FROM R WHERE A EQ 4\nEXIT\n");
  run_command_mode();
  const std::string out = output_since_open();
  // One message says why, and the command ends.
  EXPECT_EQ(count("ERROR"), 1) << out;
  EXPECT_EQ(out.find("IS ALREADY A KEY"), std::string::npos) << out;
  open("NOSORT");
  RelationSchema schema;
  ASSERT_EQ(read_relation_schema(ctx->storage, make_name8("R"), schema), CatalogRead::kFound);
  EXPECT_EQ(schema.attributes.at(0).key, 0);
  // Its rows are still all found, by a scan.
  std::size_t fours = 0;
  for (std::size_t at = out.find("        4"); at != std::string::npos;
       at = out.find("        4", at + 1)) {
    ++fours;
  }
  EXPECT_EQ(fours, 17u) << out;
}

}  // namespace
}  // namespace zel
