// The record scanner on LOAD-like input: lines of 5 to 10 items (integers,
// reals, words and quoted texts), read record by record with LXLREC through a
// console fed from a string and through an INPUT file (unit 10). The counters
// give records and bytes per second; the time per record must not grow with
// the size of the script.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "context.h"
#include "io/console.h"
#include "io/units.h"
#include "lexer/item_access.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"

namespace zel {
namespace {

std::string load_like_text(int records) {
  std::mt19937 random(1986);
  std::uniform_int_distribution<int> item_count(5, 10);
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<int> number(-99999, 999999);
  std::string text;
  for (int record = 0; record < records; ++record) {
    const int items = item_count(random);
    for (int item = 0; item < items; ++item) {
      if (item > 0) text += ' ';
      switch (kind(random)) {
        case 0:
          text += std::to_string(number(random));
          break;
        case 1:
          // The two parts use separate draws; for example 123456 / 100 gives 1234, and a second
          // draw of 4507 gives 7, then "107", then "07", so the item is "1234.07".
          text += std::to_string(number(random) / 100) + "." +
                  std::to_string(number(random) % 100 + 100).substr(1);
          break;
        case 2:
          // Taking the record number modulo 977 means at most 977 different PART words appear,
          // however many records are made.
          text += "PART" + std::to_string(record % 977);
          break;
        default:
          text += "\"BOLT " + std::to_string(item) + "\"";
          break;
      }
    }
    text += '\n';
  }
  return text;
}

// Reads every record; returns the number of records.
long read_records(Context& ctx) {
  long records = 0;
  while (true) {
    LXLREC(ctx.lexer, ctx.platform);
    // The end-of-file record ends the loop and is not counted.
    if (LXID(ctx.lexer, 1) == kTypeEof) return records;
    // The result goes to DoNotOptimize so the call cannot be dropped as unused.
    benchmark::DoNotOptimize(LXIREC(ctx.lexer, 1));
    ++records;
  }
}

void prepare(Context& ctx, int input_unit) {
  // LXCONS comes before the options, and INPT then points the scanner at the unit that records are
  // read from.
  LXCONS(ctx.lexer);
  LXSET(ctx.lexer, make_word("ECHO"), make_word("OFF"));
  LXSET(ctx.lexer, make_word("PROM"), make_word("L>"));
  LXSET(ctx.lexer, make_word("INPT"), input_unit);
}

void BM_RecordsFromConsole(benchmark::State& state) {
  const std::string text = load_like_text(static_cast<int>(state.range(0)));
  long records = 0;
  for (auto _ : state) {
    // A fresh Context each iteration restarts the console at the beginning of the text; building
    // it is part of the timed work.
    Context ctx(std::make_unique<StringConsole>(text));
    prepare(ctx, kTerminalInputUnit);
    records += read_records(ctx);
  }
  // Records are summed over all iterations, and kIsRate divides the sum by the total time.
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RecordsFromConsole)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RecordsFromInputFile(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zel_bench_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  const std::string text = load_like_text(static_cast<int>(state.range(0)));
  // The data file is written once, untimed, and every iteration reopens it by the name ROWS.
  std::ofstream(folder / "ROWS") << text;
  long records = 0;
  for (auto _ : state) {
    // The folder is given so that open_input finds ROWS there.
    Context ctx(std::make_unique<StringConsole>(""), folder);
    if (!ctx.platform.text_units.open_input(kInputFileUnit, "ROWS")) {
      state.SkipWithError("cannot open the input file");
      // Breaking out still sets the counters and removes the folder below.
      break;
    }
    prepare(ctx, kInputFileUnit);
    records += read_records(ctx);
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  // Passing the error_code stops a failed removal from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_RecordsFromInputFile)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zel
