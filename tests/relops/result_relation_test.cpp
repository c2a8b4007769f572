// The relations JOIN, PROJECT, INTERSECT and SUBTRACT create, as the
// catalogue holds them: attributes, columns, keys, passwords and a row chain
// that agrees with the row count; and the rows they leave out or stop at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/relation_schema.h"
#include "io/interrupts.h"
#include "relops/intersect_subtract.h"
#include "relops/join.h"
#include "relops/project.h"
#include "services/record_reader.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

constexpr const char* kShop =
    "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nK INTEGER\nNAME TEXT 8\nNOTE TEXT VAR\n"
    "PRICE REAL KEY\nRELATIONS\nA WITH K NAME NOTE\nB WITH K PRICE\nPASSWORDS\n"
    "MODIFY PASSWORD FOR B IS BMOD\nREAD PASSWORD FOR B IS BREAD\nEND\n"
    "OPEN SHOP\nUSER BOSS\nLOAD A\n1 BOLT \"ZINC\"\n2 NUT -0-\n3 PIN \"BRASS\"\nEND\n"
    "LOAD B\n1 0.5\n3 1.5\n3 2.5\nEND\n";

class ResultRelations : public DatabaseFromScript {
 protected:
  void TearDown() override { request_interrupt(InterruptRequest::kNone); }

  // Runs the command on the next record with ROUTINE.
  void run_next(void (*routine)(Context&)) {
    run([&] {
      LODREC(*ctx);
      routine(*ctx);
    });
    EXPECT_FALSE(ended) << output();
  }

  RelationSchema schema_of(const std::string& name) {
    RelationSchema schema;
    EXPECT_EQ(read_relation_schema(ctx->storage, make_name8(name), schema), CatalogRead::kFound)
        << name;
    return schema;
  }

  // The rows of the relation's chain, walked from its first RowId.
  std::vector<std::vector<Word>> rows_of(const RelationSchema& schema) {
    std::vector<std::vector<Word>> rows;
    Word id = schema.first_row;
    while (id > 0) {
      Word kq = 0;
      Word length = 0;
      GETDAT(ctx->storage, 1, id, kq, length);
      if (id < 0) break;
      const std::span<const Word> row = row_words(ctx->storage, kq, length);
      rows.emplace_back(row.begin(), row.end());
    }
    return rows;
  }

  // Appends rows to relation NAME as LOAD would, entry included.
  void append_rows(const std::string& name, const std::vector<std::vector<Word>>& rows) {
    ASSERT_TRUE(fetch_relation(name));
    CurrentRelation& relation = ctx->storage.current_relation;
    for (const std::vector<Word>& row : rows) {
      Word id = relation.last_row;
      ADDDAT(ctx->storage, 1, id, row, static_cast<Word>(row.size()));
      relation.last_row = id;
      if (relation.first_row == 0) relation.first_row = id;
      ++relation.row_count;
    }
    RELPUT(ctx->storage);
  }
};

TEST_F(ResultRelations, JoinGivesTheAttributesOfBothInOrderWithoutKeys) {
  build(kShop);
  open("SHOP", "JOIN A USING K WITH B USING K FORMING C\n", "BOSS");
  run_next(JOIREL);
  const RelationSchema c = schema_of("C");
  struct Expected {
    const char* name;
    Word column;
    Word length;
    const char* type;
  } expected[] = {{"K", 1, 1, "INT "},
                  {"NAME", 2, 800002, "TEXT"},
                  {"NOTE", 4, 0, "TEXT"},
                  {"K", 5, 1, "INT "},
                  {"PRICE", 6, 1, "REAL"}};
  ASSERT_EQ(c.attributes.size(), std::size(expected));
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    const SchemaAttribute& attribute = c.attributes[k];
    EXPECT_EQ(attribute.name, make_name8(expected[k].name)) << k;
    EXPECT_EQ(attribute.column, expected[k].column) << k;
    EXPECT_EQ(attribute.length, expected[k].length) << k;
    EXPECT_EQ(attribute.type, make_word(expected[k].type)) << k;
    EXPECT_EQ(attribute.key, 0) << k;
  }
  EXPECT_EQ(c.row_length, 6);
  EXPECT_EQ(c.attribute_count, 5);
  // A has no passwords: the result takes B's.
  EXPECT_EQ(c.read_password, make_name8("BREAD"));
  EXPECT_EQ(c.modify_password, make_name8("BMOD"));
  const std::vector<std::vector<Word>> rows = rows_of(c);
  ASSERT_EQ(c.row_count, 3);
  ASSERT_EQ(rows.size(), 3u);
  // 1 BOLT "ZINC" 1 .5: the note behind the fixed part, its column pointing at it.
  const std::vector<Word> first = rows[0];
  ASSERT_EQ(first.size(), 6u + 2u + 1u);
  EXPECT_EQ(first[0], 1);
  EXPECT_EQ(first[3], 7);  // the note's header
  EXPECT_EQ(first[6], 1);  // its words
  EXPECT_EQ(first[7], 4);  // its characters
  EXPECT_EQ(first[8], make_word("ZINC"));
  EXPECT_EQ(first[4], 1);
  EXPECT_EQ(rows[2][4], 3);
}

TEST_F(ResultRelations, ProjectKeepsTheSourcePasswordsAndNoKeys) {
  build(kShop);
  open("SHOP", "PROJECT P FROM B USING PRICE K\n", "BOSS");
  run_next(PJECT);
  const RelationSchema p = schema_of("P");
  ASSERT_EQ(p.attributes.size(), 2u);
  EXPECT_EQ(p.attributes[0].column, 1);
  EXPECT_EQ(p.attributes[1].column, 2);
  EXPECT_EQ(p.attributes[0].key, 0);
  EXPECT_NE(schema_of("B").attributes[1].key, 0);
  EXPECT_EQ(p.read_password, make_name8("BREAD"));
  EXPECT_EQ(p.modify_password, make_name8("BMOD"));
  EXPECT_EQ(p.row_count, 3);
  EXPECT_EQ(rows_of(p).size(), 3u);
  EXPECT_EQ(p.last_row, schema_of("P").last_row);
}

TEST_F(ResultRelations, TheSetOperationsTakeThePasswordsOfTheRelationNamedFirst) {
  build(kShop);
  open("SHOP", "INTERSECT B WITH A FORMING I\nSUBTRACT A FROM B FORMING S\n", "BOSS");
  run_next(ISREL);
  run_next(SUBREL);
  const RelationSchema i = schema_of("I");
  EXPECT_EQ(i.read_password, make_name8("BREAD"));
  EXPECT_EQ(i.modify_password, make_name8("BMOD"));
  EXPECT_EQ(i.row_count, 3);
  // SUBTRACT A FROM B: A is named first and has none, so B's.
  const RelationSchema s = schema_of("S");
  EXPECT_EQ(s.read_password, make_name8("BREAD"));
  EXPECT_EQ(s.row_count, 0);
  EXPECT_EQ(s.first_row, 0);
}

// A variable-length join value longer than the condition's 300 words skips
// its row; only the first 100 skips are told.
TEST_F(ResultRelations, JoinSkipsRowsWhoseJoinValueIsTooLong) {
  build(kShop);
  open("SHOP", "JOIN A USING NOTE WITH A USING NOTE FORMING C\n", "BOSS");
  // K, NAME (2 words), the note's position, its header (301 words, 1204
  // characters) and its words.
  std::vector<Word> long_row = {9, make_word("LONG"), make_word(""), 5, 301, 1204};
  long_row.resize(6 + 301, make_word("ABCD"));
  std::vector<std::vector<Word>> rows(102, long_row);
  append_rows("A", rows);
  run_next(JOIREL);
  EXPECT_EQ(count("IGNORED BECAUSE ATTRIBUTE TOO LONG"), 100) << output();
  EXPECT_NE(output().find(" -WARNING- ROW      4 IGNORED BECAUSE ATTRIBUTE TOO LONG"),
            std::string::npos)
      << output();
  EXPECT_EQ(output().find("ROW    104 IGNORED"), std::string::npos);
  // ZINC and BRASS pair with themselves; NUT's note is null and pairs with none.
  EXPECT_NE(output().find(" SUCCESSFUL JOIN OPERATION      2 ROWS GENERATED"), std::string::npos)
      << output();
}

TEST_F(ResultRelations, CtrlCEndsAJoinWithTheRowsStoredAndNoSuccessLine) {
  build(kShop);
  open("SHOP", "JOIN A USING K WITH B USING K FORMING C\nPROJECT P FROM A USING ALL\n", "BOSS");
  run([&] {
    LODREC(*ctx);
    request_interrupt(InterruptRequest::kCancel);  // before the first row
    JOIREL(*ctx);
  });
  EXPECT_EQ(count(" -WARNING- COMMAND INTERRUPTED"), 1) << output();
  EXPECT_EQ(count("SUCCESSFUL"), 0) << output();
  const RelationSchema c = schema_of("C");
  EXPECT_EQ(c.row_count, 0);
  EXPECT_EQ(rows_of(c).size(), 0u);
  // The next command runs as usual.
  run_next(PJECT);
  EXPECT_EQ(count(" SUCCESSFUL PROJECT OPERATION     3 ROWS GENERATED"), 1) << output();
}

TEST_F(ResultRelations, TheResultReachesTheFilesWithoutAClose) {
  build(kShop);
  open("SHOP", "PROJECT P FROM A USING ALL\n", "BOSS");
  run_next(PJECT);
  // The session goes without closing SHOP, as a program killed would; the
  // next one finds P all the same.
  ctx.reset();
  const std::string later = run_session_from_string("OPEN SHOP\nUSER BOSS\nSELECT K FROM P\nQUIT\n",
                                                    folder, testing_support::kSessionTime);
  EXPECT_NE(later.find("        3"), std::string::npos) << later;
}

}  // namespace
}  // namespace zel
