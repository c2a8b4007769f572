// The DEFINE block the schema dialogue writes to SCHEMA: the attribute
// lines for every kind of size, the relation lines four names to a line,
// the password lines, and the length words DEFINE will compute from them.
#include "menu/schema_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground/data_type.h"

namespace zel {
namespace {

// first and second are the two sizes of the attribute; kVariableSize in either one is written as
// VAR.
DraftAttribute attribute(const char* name, Word type, Word first, Word second, bool key) {
  return DraftAttribute{make_name8(name), type, first, second, key};
}

struct AttributeCase {
  DraftAttribute attribute;
  std::string line;
  // In the cases, an attribute with a VAR first size gets 0, and a DMAT with a VAR second size
  // keeps only its first size.
  Word length;  // as DEFINE computes it from the line
};

TEST(SchemaBlock, AttributeLinesGiveTheSizesDefineReads) {
  const std::vector<AttributeCase> cases = {
      {attribute("AGE", kTypeInteger, 1, 1, false), "  AGE       INT      1         ", 1},
      {attribute("NAME", kTypeTextValue, 8, 1, false), "  NAME      TEXT     8         ", 800002},
      {attribute("NAME", kTypeTextValue, 20, 1, true), "  NAME      TEXT    20      KEY", 2000005},
      {attribute("MEMO", kTypeTextValue, kVariableSize, 1, true), "  MEMO      TEXT   VAR      KEY",
       0},
      {attribute("TOTAL", kTypeDouble, 1, 1, false), "  TOTAL     DOUB     1         ", 2},
      {attribute("DV", kTypeDoubleVector, 3, 1, false), "  DV        DVEC     3         ", 300006},
      {attribute("M", kTypeDoubleMatrix, 3, kVariableSize, false),
       "  M         DMAT     3 VAR     ", 300000},
      {attribute("M", kTypeDoubleMatrix, 2, 3, true), "  M         DMAT     2   3  KEY", 200012},
      {attribute("IM", kTypeIntMatrix, kVariableSize, 1, false), "  IM        IMAT   VAR         ",
       0},
  };
  for (const AttributeCase& c : cases) {
    SchemaDraft draft;
    draft.attributes.push_back(c.attribute);
    const std::vector<std::string> lines = schema_block(draft);
    // A draft with one attribute and no relations gives five lines: DEFINE, OWNER, ATTRIBUTES, the
    // attribute line and END. That is why the attribute line is lines[3].
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], c.line);
    EXPECT_EQ(draft_length_word(c.attribute), c.length) << c.line;
  }
}

// WIDE has five attributes, so the fifth goes to a continuation line after a trailing "+". FOUR
// has exactly four and needs none. OPEN has neither password, so it gets no password line.
TEST(SchemaBlock, RelationsTakeFourNamesToALineAndPasswordsOnlyWhenGiven) {
  SchemaDraft draft;
  draft.database = make_name8("SHOP");
  draft.owner = make_name8("BOSS");
  // The fields are the name, the read password, the modify password and the attributes, as the
  // expected READ and MODIFY lines show.
  DraftRelation wide{make_name8("WIDE"), make_name8("READER"), Name8{}, {}};
  for (const char* name : {"A", "B", "C", "D", "E"}) wide.attributes.push_back(make_name8(name));
  DraftRelation four{make_name8("FOUR"), Name8{}, make_name8("WRITER"), {}};
  for (const char* name : {"A", "B", "C", "D"}) four.attributes.push_back(make_name8(name));
  DraftRelation open{make_name8("OPEN"), Name8{}, Name8{}, {make_name8("A")}};
  draft.relations = {wide, four, open};
  // The PASSWORDS heading is written because there are relations; the schema dialogue test writes
  // it even when no password is given.
  const std::vector<std::string> expected = {
      "  DEFINE SHOP    ",
      "  OWNER BOSS    ",
      "  ATTRIBUTES",
      "  RELATIONS",
      "  WIDE     WITH  A         B         C         D         +",
      "                 E        ",
      "  FOUR     WITH  A         B         C         D        ",
      "  OPEN     WITH  A        ",
      "  PASSWORDS",
      "  READ PASSWORD FOR WIDE     IS READER  ",
      "  MODIFY PASSWORD FOR FOUR     IS WRITER  ",
      "  END",
  };
  EXPECT_EQ(schema_block(draft), expected);
}

// With no relations, the block goes straight from ATTRIBUTES to END.
TEST(SchemaBlock, WithoutRelationsNeitherRelationsNorPasswordsAreWritten) {
  SchemaDraft draft;
  draft.database = make_name8("EMPTY");
  draft.owner = make_name8("BOSS");
  const std::vector<std::string> expected = {"  DEFINE EMPTY   ", "  OWNER BOSS    ",
                                             "  ATTRIBUTES", "  END"};
  EXPECT_EQ(schema_block(draft), expected);
}

}  // namespace
}  // namespace zel
