// SELECT as a user sees it.
//
// Set-up (not timed): the zel program defines a relation ITEMS (ID INTEGER,
// NAME TEXT 8, PRICE REAL, QTY INTEGER, CODE TEXT 4) and loads it from a data
// file through INPUT. Timed, each as a whole process:
//   - a report of every attribute of the rows with QTY above 400, written to
//     a file (SELECT ALL FROM ITEMS WHERE QTY GT 400);
//   - a scan for a text that no name contains (WHERE NAME EQS "AB").
// The comparison with sqlite3 on the same rows is the table that
// compare_with_sqlite prints at the end of `make bench`.
//
// ZEL_BENCH_ROWS sets the number of rows (default 1,000,000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "item_rows.h"

namespace {

namespace fs = std::filesystem;
using namespace zel_bench;

void write_inputs(const fs::path& dir, long rows) {
  std::ofstream define(dir / "define.zel");
  define << define_bench_database(0) << "INPUT ROWS\nEXIT\n";
  write_item_rows(dir, rows);

  std::ofstream select(dir / "select.zel");
  select << "OPEN BENCH\nUSER BOSS\nOUTPUT REPORT\nSELECT ALL FROM ITEMS WHERE QTY GT 400\nEXIT\n";

  std::ofstream scan(dir / "scan.zel");
  scan << "OPEN BENCH\nUSER BOSS\nOUTPUT SCAN\nSELECT ID NAME FROM ITEMS WHERE NAME EQS \"AB\"\n"
          "EXIT\n";
}

// The database, made once for all benchmarks.
class Fixture {
 public:
  Fixture() : dir_(fs::temp_directory_path() / ("zel_bench_select_" + std::to_string(getpid()))) {
    fs::create_directories(dir_);
    rows_ = rows_wanted();
    write_inputs(dir_, rows_);
    zel_ready_ = run_zel("define.zel", "define.out") >= 0;
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  double run_zel(const std::string& script, const std::string& out) const {
    return timed_run(cd() + "ZEL_NOW='2026-12-12 10:00:00' '" ZEL_BINARY "' < " + script + " > " +
                     out + " 2>&1");
  }

  long rows() const { return rows_; }
  bool zel_ready() const { return zel_ready_; }

 private:
  std::string cd() const { return "cd '" + dir_.string() + "' && "; }

  fs::path dir_;
  long rows_ = 0;
  bool zel_ready_ = false;
};

Fixture& fixture() {
  static Fixture made;
  return made;
}

void time_select(benchmark::State& state, const char* what, const std::string& zel_script) {
  Fixture& f = fixture();
  if (!f.zel_ready()) {
    state.SkipWithError("the zel program could not load the rows");
    return;
  }
  double zel_seconds = 0.0;
  for (auto _ : state) {
    zel_seconds = f.run_zel(zel_script, "select.out");
    if (zel_seconds < 0) {
      state.SkipWithError("the zel program failed");
      return;
    }
    state.SetIterationTime(zel_seconds);
  }
  std::cout << what << " over " << f.rows() << " rows: zel " << zel_seconds << " s\n";
  state.counters["zel_s"] = zel_seconds;
}

void BM_SelectAllWhereToFile(benchmark::State& state) {
  time_select(state, "SELECT ALL ... WHERE QTY GT 400 to a file", "select.zel");
}

void BM_SelectScanText(benchmark::State& state) {
  time_select(state, "SELECT ... WHERE NAME EQS \"AB\" (a full scan)", "scan.zel");
}

BENCHMARK(BM_SelectAllWhereToFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SelectScanText)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
