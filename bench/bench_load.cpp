// LOAD throughput as a user sees it: the zel program defines a relation
// (ID INTEGER, NAME TEXT 8, PRICE REAL, QTY INTEGER, CODE TEXT 4) and loads
// it from a file of data records through INPUT, timed as a whole process.
// The comparison with sqlite3 on the same rows is the table that
// compare_with_sqlite prints at the end of `make bench`.
//
// ZEL_BENCH_ROWS sets the number of rows (default 1,000,000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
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

// The script that defines BENCH and loads ITEMS from ROWS, and the data.
void write_inputs(const fs::path& dir, long rows, int earlier_relations) {
  std::ofstream script(dir / "script.zel");
  script << define_bench_database(earlier_relations) << "INPUT ROWS\nEXIT\n";
  write_item_rows(dir, rows);
}

void BM_LoadRowsThroughInput(benchmark::State& state) {
  const long rows = rows_wanted();
  const fs::path dir = fs::temp_directory_path() / ("zel_bench_load_" + std::to_string(getpid()));
  fs::create_directories(dir);
  write_inputs(dir, rows, 0);
  const std::string cd = "cd '" + dir.string() + "' && ";
  double zel_seconds = 0.0;
  for (auto _ : state) {
    fs::remove(dir / "BENCH1");
    fs::remove(dir / "BENCH2");
    fs::remove(dir / "BENCH3");
    zel_seconds = timed_run(cd + "ZEL_NOW='2026-12-12 10:00:00' '" ZEL_BINARY
                                 "' < script.zel > zel.out 2>&1");
    if (zel_seconds < 0) {
      state.SkipWithError("the zel program failed");
      break;
    }
    state.SetIterationTime(zel_seconds);
  }
  std::cout << "zel LOAD of " << rows << " rows through INPUT: " << zel_seconds << " s\n";
  state.counters["zel_s"] = zel_seconds;
  state.counters["rows"] = static_cast<double>(rows);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

// The same load into a relation defined after 60 others (300 attributes
// before its own), a tenth of the rows.
void BM_LoadIntoALateRelation(benchmark::State& state) {
  const long rows = std::max(1L, rows_wanted() / 10);
  const fs::path dir =
      fs::temp_directory_path() / ("zel_bench_load_late_" + std::to_string(getpid()));
  fs::create_directories(dir);
  write_inputs(dir, rows, 60);
  double zel_seconds = 0.0;
  for (auto _ : state) {
    zel_seconds = timed_run("cd '" + dir.string() + "' && ZEL_NOW='2026-12-12 10:00:00' '" +
                            ZEL_BINARY + "' < script.zel > zel.out 2>&1");
    if (zel_seconds < 0) {
      state.SkipWithError("the zel program failed");
      break;
    }
    state.SetIterationTime(zel_seconds);
  }
  std::cout << "zel LOAD of " << rows << " rows into the 61st relation: " << zel_seconds << " s\n";
  state.counters["zel_s"] = zel_seconds;
  state.counters["rows"] = static_cast<double>(rows);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

BENCHMARK(BM_LoadRowsThroughInput)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LoadIntoALateRelation)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
