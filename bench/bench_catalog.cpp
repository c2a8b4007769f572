// The catalogue and file set: locating a relation in a large catalogue (one
// page buffered, every page read from the file in turn) and a full
// open-change-close cycle of the three files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "context.h"
#include "io/console.h"
#include "storage/database_files.h"
#include "storage/relation_table.h"

namespace zel {
namespace {

struct ScratchDatabase {
  ScratchDatabase() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zel_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder = pattern;
    ctx = std::make_unique<Context>(std::make_unique<StringConsole>(""), folder);
    ctx->platform.fixed_now = parse_date_time("2026-01-01 00:00:00");
  }
  ~ScratchDatabase() {
    ctx.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // A database BENCH with RELATIONS relations R0..Rn, written and reopened.
  void create(int relations) {
    ZLOPEN(ctx->storage, ctx->platform, make_name8("BENCH"));
    ctx->storage.db.open = 1;
    for (int number = 0; number < relations; ++number) {
      ctx->storage.current_relation = CurrentRelation{};
      ctx->storage.current_relation.name = make_name8("R" + std::to_string(number));
      RELADD(ctx->storage);
    }
    ctx->storage.db.changed = 1;
    ZLOPEN(ctx->storage, ctx->platform, make_name8("BENCH"));
  }

  std::filesystem::path folder;
  std::unique_ptr<Context> ctx;
};

void BM_LocateLastOfManyRelations(benchmark::State& state) {
  ScratchDatabase db;
  const int relations = static_cast<int>(state.range(0));
  db.create(relations);
  const Name8 last = make_name8("R" + std::to_string(relations - 1));
  for (auto _ : state) benchmark::DoNotOptimize(LOCREL(db.ctx->storage, last));
  state.SetItemsProcessed(state.iterations() * relations);
}
BENCHMARK(BM_LocateLastOfManyRelations)->Arg(73)->Arg(730);

void BM_OpenChangeClose(benchmark::State& state) {
  ScratchDatabase db;
  db.create(10);
  for (auto _ : state) {
    ZLOPEN(db.ctx->storage, db.ctx->platform, make_name8("BENCH"));
    db.ctx->storage.db.changed = 1;
    ZLCLOS(db.ctx->storage, db.ctx->platform);
  }
}
BENCHMARK(BM_OpenChangeClose);

}  // namespace
}  // namespace zel
