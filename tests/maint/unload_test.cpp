// UNLOAD: the text it writes rebuilds the database when read back with
// INPUT, under a new name or its own, for every kind of value; the parts of
// the command a transcript cannot show (the scrambler and its key setting,
// a database with nothing visible).
#include "maint/unload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "access/relation_schema.h"
#include "support/database_from_script.h"
#include "support/row_deletion.h"

namespace zel {
namespace {

using testing_support::delete_rows;
using testing_support::kSessionTime;

// Every type, fixed and variable, nulls, texts with quotes and over 60
// characters, extreme numbers, passwords, a key and three relations.
const std::string kEveryKind = R"(DEFINE SHOP
OWNER BOSS
ATTRIBUTES
ID INTEGER KEY
NAME TEXT 12
PRICE REAL
TOTAL DOUBLE
COUNTS INTEGER 3
LIST INTEGER VAR
RLIST REAL VAR
DLIST DOUBLE VAR
V3 RVEC 3
IV IVEC VAR
DM DMAT 2 3
IM IMAT 2 VAR
MEMO TEXT VAR
C1 TEXT 1
DV DVEC VAR
RELATIONS
ITEMS WITH ID NAME PRICE TOTAL COUNTS LIST RLIST DLIST
SHAPES WITH ID V3 IV DM IM MEMO C1 DV
SECRET WITH ID NAME
PASSWORDS
RPW FOR SECRET IS SEE
MPW FOR SECRET IS CHANGE
MPW FOR SHAPES IS SHAPER
END
USER BOSS
LOAD ITEMS
1 WIDGET 2.5 1.25 ( 1 2 3 ) ( 7 ) ( 1.5 ) ( 2.25 3.5 )
2 "SAY ""HI""" -3.75E10 123456.7 ( -2147483647 0 2147483647 ) +
( 1 2 3 4 5 6 7 8 9 10 11 12 ) ( 0.000125 ) ( -0.5 )
3 -0- -0- -0- -0- -0- -0- -0-
4 " " 0.0 0.0 ( 0 0 0 ) ( -999999999 ) ( 1E-20 ) ( 1E20 )
5 GONE 1.0 1.0 ( 5 5 5 ) ( 5 ) ( 5.0 ) ( 5.0 )
6 LAST 9.5 -9.5 ( 6 6 6 ) ( 6 6 ) ( 1.17549435E-38 ) ( 3.4E38 )
7 BLANKBITS 1.3563156E-19 0.0 ( 538976288 0 0 ) +
( 538976288 ) ( 1.3563156E-19 ) ( 1.3563156E-19 )
LOAD SHAPES
1 ( 1.0 2.0 3.0 ) ( 4 5 ) ( ( 1.0 2.0 ) ( 3.0 4.0 ) ( 5.0 6.0 ) ) +
( ( 1 2 ) ( 3 4 ) ( 5 6 ) ) +
"THIS IS A LONG TEXT OF MORE THAN SIXTY CHARACTERS THAT MUST BE+
 SPLIT OVER LINES, WITH ""QUOTES"" INSIDE IT" X ( 0.5 )
2 -0- -0- -0- -0- -0- -0- -0-
3 ( -1.5 0.0 1E-5 ) ( 1 2 3 4 5 6 7 8 9 10 11 12 13 14 ) +
( ( 0.0 0.0 ) ( 0.0 0.0 ) ( 0.0 0.0 ) ) ( ( 9 8 ) ) "A""" "" +
( 1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 )
LOAD SECRET
1 HIDDEN
2 "ALSO HIDDEN"
END
)";

// The reports that show every value of every relation.
const std::string kReports =
    "WIDTH 132\n"
    "SELECT ALL FROM ITEMS\n"
    "SELECT ID LIST RLIST DLIST FROM ITEMS\n"
    "SELECT ID V3 IV FROM SHAPES\n"
    "SELECT ID DM IM FROM SHAPES\n"
    "SELECT ID MEMO C1 DV FROM SHAPES\n"
    "SELECT ALL FROM SECRET\n";

class UnloadTest : public DatabaseFromScript {
 protected:
  std::string session(const std::string& script) {
    return run_session_from_string(script + "EXIT\n", folder, kSessionTime);
  }
  // What the owner sees of every relation of DATABASE, and what a user
  // with the read password of SECRET alone sees.
  std::string reports_of(const std::string& database) {
    return session("OPEN " + database + "\nUSER BOSS\n" + kReports) +
           session("OPEN " + database +
                   "\nUSER SEE\nSELECT ALL FROM SECRET\n"
                   "USER NOBODY\nSELECT ALL FROM SECRET\n");
  }
  // The database SHOP with some rows deleted.
  void build_every_kind_with_deleted_rows() {
    build(kEveryKind);
    open("SHOP", "", "BOSS");
    EXPECT_EQ(delete_rows(*ctx, "ITEMS", [](int row) { return row == 5; }), 1);
    EXPECT_EQ(delete_rows(*ctx, "SECRET", [](int row) { return row == 1; }), 1);
    ZLCLOS(ctx->storage, ctx->platform);
  }
  void expect_clean(const std::string& output, const std::string& what) {
    for (const char* fault : {"-ERROR-", "--ERROR--", "SYSTEM ERROR"})
      EXPECT_EQ(output.find(fault), std::string::npos) << what << ":\n" << output;
  }
};

TEST_F(UnloadTest, ReadBackUnderANewNameGivesEveryReportOfTheOriginal) {
  build_every_kind_with_deleted_rows();
  const std::string original = reports_of("SHOP");
  ASSERT_EQ(original.find("GONE"), std::string::npos) << "a deleted row is still shown";
  ASSERT_NE(original.find("SPLIT OVER"), std::string::npos) << original;

  expect_clean(session("OPEN SHOP\nUSER BOSS\nOUTPUT DUMP\nUNLOAD SHOP = COPY\nOUTPUT TERMINAL\n"),
               "the unload");
  const std::string dump = scratch.text_of("DUMP");
  EXPECT_EQ(dump.find("GONE"), std::string::npos) << "deleted rows are not written";
  expect_clean(session("INPUT DUMP\n"), "reading the text back");
  EXPECT_EQ(reports_of("COPY"), original);

  // The key of ID came back as a key.
  open("COPY", "", "BOSS");
  RelationSchema items;
  ASSERT_EQ(read_relation_schema(ctx->storage, make_name8("ITEMS"), items), CatalogRead::kFound);
  EXPECT_NE(items.attribute(make_name8("ID"))->key, 0);
  EXPECT_EQ(items.attribute(make_name8("NAME"))->key, 0);
}

TEST_F(UnloadTest, ReadBackUnderItsOwnNameRebuildsTheRemovedDatabase) {
  build_every_kind_with_deleted_rows();
  const std::string original = reports_of("SHOP");
  expect_clean(session("OPEN SHOP\nUSER BOSS\nOUTPUT DUMP\nUNLOAD\nOUTPUT TERMINAL\n"), "unload");
  for (const char* file : {"SHOP1", "SHOP2", "SHOP3"}) std::filesystem::remove(folder / file);
  expect_clean(session("INPUT DUMP\n"), "reading the text back");
  EXPECT_EQ(reports_of("SHOP"), original);
}

// A matrix of more rows than its 4 columns hold: the number is written
// whole (the program once ended here), and the text reads back.
TEST_F(UnloadTest, AWideRowCountIsWrittenWholeAndReadsBack) {
  build("DEFINE WIDE\nOWNER BOSS\nATTRIBUTES\nM IMAT 12345 VAR\nRELATIONS\nR WITH M\nEND\n");
  expect_clean(session("OPEN WIDE\nUSER BOSS\nOUTPUT DUMP\nUNLOAD WIDE = BACK\nOUTPUT TERMINAL\n"),
               "unload");
  const std::string dump = scratch.text_of("DUMP");
  EXPECT_NE(dump.find(" M         IMAT  12345, VAR"), std::string::npos) << dump;
  expect_clean(session("INPUT DUMP\n"), "reading the text back");
  const std::string listing = "USER BOSS\nLISTREL R\n";
  EXPECT_EQ(session("OPEN BACK\n" + listing), session("OPEN WIDE\n" + listing));
}

TEST_F(UnloadTest, AVariableNumberListKeepsAllItsValuesThroughTheText) {
  build(
      "DEFINE NUMS\nOWNER BOSS\nATTRIBUTES\nN INTEGER VAR\nR REAL VAR\nD DOUBLE VAR\n"
      "RELATIONS\nLISTS WITH N R D\nEND\nUSER BOSS\nLOAD LISTS\n"
      "( 1 2 3 4 ) ( 1.5 2.5 ) ( 1.0 2.0 3.0 )\nEND\n");
  expect_clean(session("OPEN NUMS\nUSER BOSS\nOUTPUT DUMP\nUNLOAD NUMS = BACK\nOUTPUT TERMINAL\n"),
               "unload");
  const std::string dump = scratch.text_of("DUMP");
  EXPECT_NE(dump.find(" N         INT         VAR"), std::string::npos) << dump;
  EXPECT_NE(dump.find(" D         DOUB        VAR"), std::string::npos) << dump;
  expect_clean(session("INPUT DUMP\n"), "reading the text back");
  const std::string select = "USER BOSS\nSELECT ALL FROM LISTS\n";
  EXPECT_EQ(session("OPEN BACK\n" + select), session("OPEN NUMS\n" + select));
}

class UnloadHashTest : public UnloadTest {
 protected:
  void TearDown() override { ::unsetenv(kHashKeyVariable); }
  // The passwords of the text UNLOAD ALL = HASH writes, in their quotes.
  std::string hashed_text() {
    session("OPEN SHOP\nUSER BOSS\nOUTPUT HASHED\nUNLOAD ALL = HASH\nOUTPUT TERMINAL\n");
    return scratch.text_of("HASHED");
  }
};

TEST_F(UnloadHashTest, PasswordsAreScrambledWithTheKeyOfTheSetting) {
  build(kEveryKind);
  const std::string builtin = hashed_text();
  EXPECT_EQ(builtin.find("\"CHANGE  \""), std::string::npos) << builtin;
  EXPECT_NE(builtin.find(" ZEL COMMUNICATION FILE   10.00.00  26/12/12\n"), std::string::npos);
  ::setenv(kHashKeyVariable, "OTHERKEY", 1);
  const std::string other = hashed_text();
  EXPECT_NE(other, builtin);
  // The same key gives the same text: the scrambler holds no state.
  EXPECT_EQ(hashed_text(), other);
}

TEST(Hashin, InterleavesThePasswordWithTheKeyAndPermutesBySeed) {
  std::array<Word, 4> out{};
  HASHIN(make_name8("AB"), make_name8("12345678"), 0, out, 1);
  // Seed 0 changes no slot: the password's characters in the odd slots
  // (blanks exchanged with Q), the key's in the even ones.
  EXPECT_EQ(unpack_text(out, 16), "A1B2Q3Q4Q5Q6Q7Q8");
  std::vector<std::string> seen;
  for (Word seed = 0; seed <= 6; ++seed) {
    HASHIN(make_name8("SECRET"), make_name8("12345678"), seed, out, 1);
    const std::string text = unpack_text(out, 16);
    for (const std::string& earlier : seen) EXPECT_NE(text, earlier) << "seed " << seed;
    seen.push_back(text);
  }
}

TEST_F(UnloadTest, NothingVisibleWritesTheDefineLinesAndTheAuthorizationFault) {
  build(
      "DEFINE LOCKED\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nRELATIONS\nR WITH A\n"
      "PASSWORDS\nMPW FOR R IS KEEP\nEND\n");
  const std::string output =
      session("OPEN LOCKED\nUSER NOBODY\nOUTPUT TEXT\nUNLOAD\nOUTPUT TERMINAL\n");
  EXPECT_NE(output.find("  --ERROR-- YOU DO NOT HAVE AUTHORIZATION\n"
                        "             TO UNLOAD ALL OF THE DATA.\n"),
            std::string::npos)
      << output;
  const std::string text = scratch.text_of("TEXT");
  EXPECT_NE(text.find(" DEFINE LOCKED"), std::string::npos) << text;
  EXPECT_NE(text.find(" END"), std::string::npos) << text;
  EXPECT_EQ(text.find("RELATIONS"), std::string::npos) << text;
  EXPECT_EQ(text.find("LOAD"), std::string::npos) << text;
  EXPECT_EQ(text.find("SEMI=;"), std::string::npos) << "no closing option lines:\n" << text;
}

}  // namespace
}  // namespace zel
