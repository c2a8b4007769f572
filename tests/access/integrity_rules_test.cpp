// CHKRUL and CHKTUP as CHANGE uses them: in the middle of a search of the
// relation whose rows it tests, so the test must leave the search where it
// was. And the results CHKTUP gives for each rule in order.
#include "access/integrity_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "access/condition_table.h"
#include "access/row_search.h"
#include "io/interrupts.h"
#include "storage/relation_table.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

class RulesInASearch : public DatabaseFromScript {
 protected:
  void SetUp() override {
    build(
        "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nK INTEGER\nLIMIT INTEGER\nRELATIONS\n"
        "U WITH K\nLIMITS WITH LIMIT\nRULES\nK IN U GT 0\nK IN U NEA K IN U\n"
        "K IN U LTA LIMIT IN LIMITS\nEND\nLOAD U\n1\n2\n3\nLOAD LIMITS\n10\nEND\n");
    open("SHOP", "", "BOSS");
  }

  // Starts a search of U from its first row and reads its first row.
  void search_first_row_of_u() {
    ASSERT_TRUE(fetch_relation("U"));
    ASSERT_EQ(LOCREL(ctx->storage, make_name8("U")), 0);
    Word status = 0;
    RELGET(ctx->storage, status);
    clear_conditions(ctx->access.conditions);
    Word length = 0;
    ZLLOOK(*ctx, row, 1, 0, length);
    ASSERT_EQ(ctx->storage.status, 0);
  }

  Word check(Word k) {
    const std::array<Word, 1> candidate = {k};
    Word result = 99;
    CHKTUP(*ctx, candidate, result);
    return result;
  }

  std::array<Word, kMaxRowWords> row{};
};

TEST_F(RulesInASearch, EachRuleAnswersInItsOrder) {
  CHKRUL(*ctx, make_name8("U"));
  ASSERT_EQ(ctx->storage.status, 0);
  ASSERT_TRUE(ctx->access.rules.checking);
  const struct {
    Word k;
    Word result;
  } cases[] = {
      {5, 0},   // greater than 0, in no row of U, below every limit
      {0, 1},   // not greater than 0
      {2, 2},   // already in U
      {10, 3},  // not below the limit 10
      {-4, 1},  // the first rule that fails is the one told
  };
  for (const auto& c : cases) EXPECT_EQ(check(c.k), c.result) << "K = " << c.k;
}

TEST_F(RulesInASearch, TheSearchUnderWayGoesOnWhereItWas) {
  CHKRUL(*ctx, make_name8("U"));
  search_first_row_of_u();
  const ScanState scan = ctx->storage.scan;
  const CurrentRelation relation = ctx->storage.current_relation;
  const ConditionTable conditions = ctx->access.conditions;
  const Word cursor = ctx->storage.relation_table.cursor;

  EXPECT_EQ(check(2), 2);  // searches U itself and LIMITS

  EXPECT_EQ(ctx->storage.scan.next_row_id, scan.next_row_id);
  EXPECT_EQ(ctx->storage.scan.rows_examined, scan.rows_examined);
  EXPECT_EQ(ctx->storage.current_relation.name, relation.name);
  EXPECT_EQ(ctx->storage.current_relation.row_count, relation.row_count);
  EXPECT_EQ(ctx->storage.relation_table.cursor, cursor);
  EXPECT_EQ(ctx->access.conditions.condition_count, conditions.condition_count);
  // The search delivers the second and third rows of U.
  std::vector<Word> rest;
  for (;;) {
    Word length = 0;
    ZLLOOK(*ctx, row, 1, 0, length);
    if (ctx->storage.status != 0) break;
    rest.push_back(row[0]);
  }
  EXPECT_EQ(rest, (std::vector<Word>{2, 3}));
}

// Ctrl-C while a rule searches: the rule cannot be decided, so the row is
// not let through, and the cancel stays for the record reader to end the
// command with.
TEST_F(RulesInASearch, AnInterruptedSearchDecidesNothing) {
  CHKRUL(*ctx, make_name8("U"));
  request_interrupt(InterruptRequest::kCancel);
  EXPECT_EQ(check(5), -2);  // rule 1 needs no search; rule 2 searches U
  EXPECT_EQ(pending_interrupt(), InterruptRequest::kCancel);
  request_interrupt(InterruptRequest::kNone);
  EXPECT_EQ(check(5), 0);
}

TEST_F(RulesInASearch, NoRulesForARelationWithoutThem) {
  CHKRUL(*ctx, make_name8("LIMITS"));
  EXPECT_EQ(ctx->storage.status, 0);
  EXPECT_FALSE(ctx->access.rules.checking);
  EXPECT_FALSE(rules_apply(*ctx));
}

}  // namespace
}  // namespace zel
