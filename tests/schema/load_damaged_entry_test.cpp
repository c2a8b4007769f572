// A relation entry whose row length cannot be right (a damaged catalogue):
// LOAD refuses the row with the row-length message and stores nothing,
// never building a row outside its buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "schema/define.h"
#include "schema/load.h"
#include "services/record_reader.h"
#include "storage/relation_table.h"
#include "support/schema_session.h"

namespace zel {
namespace {

class LoadWithADamagedRowLength : public SchemaSession {};

TEST_F(LoadWithADamagedRowLength, RefusesTheRowAndStoresNothing) {
  struct Case {
    const char* relation;  // R holds A INTEGER; S holds A and M TEXT VAR
    Word row_length;
    const char* data;
  } cases[] = {
      {"R", 5000, "1"},        // beyond the row buffer
      {"S", -5, "1 HELLO"},    // the variable part would start before the row
      {"S", 1021, "1 HELLO"},  // no room for the variable part
  };
  for (const Case& c : cases) {
    // Each case defines the database afresh.
    ctx.reset();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::filesystem::remove_all(entry.path());
    }
    ended = false;
    start(std::string("DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nM TEXT VAR\n"
                      "RELATIONS\nR WITH A\nS WITH A M\nEND\nLOAD ") +
          c.relation + "\n" + c.data + "\nEND\n");
    run([&] {
      LODREC(*ctx);
      CSC(*ctx);
    });
    ASSERT_FALSE(ended) << output();
    run([&] {
      LODREC(*ctx);  // LOAD
      ASSERT_TRUE(fetch_relation(c.relation));
      ctx->storage.current_relation.row_length = c.row_length;
      RELPUT(ctx->storage);
      DBLOAD(*ctx);
    });
    EXPECT_FALSE(ended) << c.relation << " " << c.row_length << output();
    EXPECT_EQ(count(" -ERROR- RELATION ROW LENGTH EXCEEDS 1021"), 1)
        << c.relation << " " << c.row_length << output();
    EXPECT_EQ(count("END -ZEL- DATA LOADING"), 1) << output();
    ASSERT_TRUE(fetch_relation(c.relation));
    EXPECT_EQ(ctx->storage.current_relation.row_count, 0) << c.relation << " " << c.row_length;
    EXPECT_EQ(ctx->storage.current_relation.first_row, 0) << c.relation << " " << c.row_length;
  }
}

}  // namespace
}  // namespace zel
