// Row storage throughput: appends rows of 7 words with ADDDAT to a DataFile
// in a scratch folder, then walks the chain with GETDAT, at 250,000,
// 500,000 and 1,000,000 rows. Reports rows per second for both, the time
// per row fitted over the sizes (it must be O(N): the cost per row flat),
// the process's peak resident memory (getrusage ru_maxrss) and how much
// resident memory the run added (it must not grow with the file). Rates are
// over wall-clock time, the I/O included.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "context.h"
#include "storage/block_buffer.h"
#include "storage/record_io.h"
#include "storage/row_storage.h"

namespace {

namespace fs = std::filesystem;
using zel::Word;

constexpr Word kRowWords = 7;

// Peak resident memory of the process so far, in KiB.
double peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss);
}

// Resident memory now, in KiB.
double current_rss_kib() {
  long pages_total = 0, pages_resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0.0;
  if (std::fscanf(statm, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
  std::fclose(statm);
  return static_cast<double>(pages_resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// A scratch folder with a fresh DataFile connected as a new database has it.
struct ScratchDatabase {
  fs::path folder;
  std::unique_ptr<zel::Context> ctx;

  ScratchDatabase() {
    folder = fs::temp_directory_path() / ("zel_bench_storage_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ctx = std::make_unique<zel::Context>(std::make_unique<zel::StringConsole>(""), folder);
    Word ios = 0;
    zel::RIOOPN(ctx->storage, ctx->platform, zel::make_name8("BENCH2"), zel::kDataUnit,
                zel::kWordsPerRecord, ios);
    zel::BLKDEF(ctx->storage, 1, zel::kWordsPerRecord, 1);
    zel::RIOOUT(ctx->storage, zel::kDataUnit, 1, zel::block_words(ctx->storage, 1),
                zel::kWordsPerRecord, ios);
    ctx->storage.data_file.slot_record = {1, 0, 0};
  }
  ~ScratchDatabase() {
    ctx.reset();
    fs::remove_all(folder);
  }
};

// Appends ROWS rows; returns the first RowId.
Word append_rows(zel::Context& ctx, long rows) {
  std::array<Word, kRowWords> row{};
  Word last = 0;
  Word first = 0;
  for (long k = 0; k < rows; ++k) {
    row[0] = static_cast<Word>(k);
    zel::ADDDAT(ctx.storage, 1, last, row, kRowWords);
    if (first == 0) first = last;
  }
  return first;
}

// Walks the chain from FIRST; returns the number of rows read.
long walk_rows(zel::Context& ctx, Word first) {
  long rows = 0;
  Word id = first;
  Word sum = 0;
  while (id > 0) {
    Word kq = 0, length = 0;
    zel::GETDAT(ctx.storage, 1, id, kq, length);
    if (id < 0) break;
    sum += ctx.storage.block_buffer.words[static_cast<std::size_t>(kq - 1)];
    ++rows;
  }
  benchmark::DoNotOptimize(sum);
  return rows;
}

void report(benchmark::State& state, long rows, double rss_before) {
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["peak_rss_KiB"] = peak_rss_kib();
  state.counters["rss_added_KiB"] = current_rss_kib() - rss_before;
  state.SetComplexityN(rows);
}

void BM_AppendRows(benchmark::State& state) {
  const long rows = state.range(0);
  const double rss_before = current_rss_kib();
  for (auto _ : state) {
    state.PauseTiming();
    auto db = std::make_unique<ScratchDatabase>();
    state.ResumeTiming();
    append_rows(*db->ctx, rows);
    zel::BLKCLN(db->ctx->storage);  // the last changed record reaches the file
    state.PauseTiming();
    if (db->ctx->storage.status != 0) state.SkipWithError("row storage failed");
    db.reset();
    state.ResumeTiming();
  }
  report(state, rows, rss_before);
}

void BM_WalkRows(benchmark::State& state) {
  const long rows = state.range(0);
  ScratchDatabase db;
  const Word first = append_rows(*db.ctx, rows);
  zel::BLKCLN(db.ctx->storage);
  const double rss_before = current_rss_kib();
  for (auto _ : state) {
    if (walk_rows(*db.ctx, first) != rows) state.SkipWithError("walk lost rows");
  }
  report(state, rows, rss_before);
}

BENCHMARK(BM_AppendRows)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WalkRows)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Complexity(benchmark::oN);

}  // namespace
