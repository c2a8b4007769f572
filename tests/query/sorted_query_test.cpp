// SELECT ... SORTED BY and TALLY on data larger than one sort run: the
// reports through runs on disk are those of the in-memory sort, and no
// file of the sort is left behind (after the last row, after a report the
// user stopped, after a fault of the sort's files, after a SortFile that
// could not be made).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "context.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

class SortedQuery : public DatabaseFromScript {
 protected:
  void SetUp() override {
    std::string script =
        "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nNAME TEXT 12\nPRICE REAL\n"
        "RELATIONS\nITEMS WITH ID NAME PRICE\nEND\nLOAD ITEMS\n";
    // 400 rows, unique IDs: names of 3 words sharing their first words,
    // repeating prices, nulls among both.
    for (int n = 0; n < 400; ++n) {
      const std::string name =
          n % 9 == 4 ? "-0-"
                     : "\"PART" + std::to_string(n % 3) + "-" + std::to_string(n % 17) + "\"";
      const std::string price = n % 10 == 6 ? "-0-" : std::to_string((n * 7) % 23 - 11) + ".5";
      script += std::to_string((n * 131) % 400) + " " + name + " " + price + "\n";
    }
    script += "END\n";
    build(script);
  }

  // What the commands print, run with the sort's LIMITS.
  std::string run_with(const std::string& commands, const SortLimits& limits) {
    open("SHOP", commands + "EXIT\n", "BOSS");
    ctx->sort.limits = limits;
    run_command_mode();
    return output_since_open();
  }

  bool sort_files_left() const {
    for (const char* name : {"SORTFIL.DAT", "ZZ98", "ZZ99"}) {
      if (std::filesystem::exists(folder / name)) return true;
    }
    return false;
  }
};

constexpr SortLimits kTinyMemory{2048, 2};

TEST_F(SortedQuery, ReportsThroughRunsOnDiskAreThoseOfTheInMemorySort) {
  const std::string commands =
      "SELECT ALL FROM ITEMS SORTED BY NAME = D PRICE ID\n"
      "SELECT ID PRICE FROM ITEMS SORTED BY PRICE ID = D WHERE ID GT 100\n"
      "TALLY NAME FROM ITEMS\n"
      "TALLY PRICE = D FROM ITEMS WHERE ID LT 300\n";
  const std::string in_memory = run_with(commands, SortLimits{});
  EXPECT_EQ(ctx->sort.engine.runs_written(), 0u);
  EXPECT_FALSE(sort_files_left());
  const std::string on_disk = run_with(commands, kTinyMemory);
  EXPECT_GT(ctx->sort.engine.runs_written(), 2u);
  EXPECT_GT(ctx->sort.engine.merge_passes(), 0);
  EXPECT_FALSE(sort_files_left());
  EXPECT_EQ(on_disk, in_memory);
  EXPECT_EQ(in_memory.find("-ERROR-"), std::string::npos) << in_memory;
  // The first rows of the first report: descending names put the nulls
  // last; "PART2-9" leads (the highest name), its rows by price.
  EXPECT_NE(in_memory.find(" ID        NAME          PRICE"), std::string::npos) << in_memory;
}

TEST_F(SortedQuery, AReportStoppedAtThePagePromptLeavesNoSortFiles) {
  const std::string shown = run_with(
      "LINES 10\nSELECT ID FROM ITEMS SORTED BY ID\nQUIT\nSELECT ID FROM ITEMS SORTED BY "
      "ID\n*\nQUIT\n",
      kTinyMemory);
  EXPECT_NE(shown.find("MORE TEXT FOLLOWS"), std::string::npos) << shown;
  EXPECT_FALSE(sort_files_left());
}

TEST_F(SortedQuery, AFaultOfTheSortFilesEndsTheCommandWithSortIo) {
  SortLimits full_disk = kTinyMemory;
  full_disk.write_capacity_bytes = 1000;
  const std::string shown =
      run_with("SELECT ID FROM ITEMS SORTED BY NAME\nTALLY NAME FROM ITEMS\n", full_disk);
  EXPECT_EQ(shown, "R> -ERROR- SORT I/O\nR> -ERROR- SORT I/O\nR>");
  EXPECT_FALSE(sort_files_left());
}

TEST_F(SortedQuery, ASortFileThatCannotBeMadeEndsTheCommand) {
  std::filesystem::create_directory(folder / "SORTFIL.DAT");
  const std::string shown =
      run_with("SELECT ID FROM ITEMS SORTED BY NAME\nTALLY NAME FROM ITEMS\n", SortLimits{});
  const std::string refused = "R> ERROR FROM SORT ROUTINE OPENING SORTFIL.DAT\n";
  EXPECT_EQ(shown.substr(0, 2 * refused.size()), refused + refused) << shown;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "SORTFIL.DAT"));
}

}  // namespace
}  // namespace zel
