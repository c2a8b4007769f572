// The command level's own cost: a whole in-process session running a script
// of session commands (settings, titles, dates, empty lines, invalid
// commands), so the dispatcher, the record reader and the message path are
// measured without any database work. Reports commands per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "session/main_routine.h"

namespace {

std::string command_script(int rounds) {
  std::string script;
  for (int round = 0; round < rounds; ++round) {
    script +=
        "WIDTH 80\nLINES 60\nTITLE \"MONTHLY FIGURES\"\nDATE\nBLANK 2\nUSER SECRET\n"
        "TOLERANCE 0.5 PERCENT\nFROB\nCHECK\nNOCHECK\n";
  }
  return script + "EXIT\n";
}

constexpr int kCommandsPerRound = 10;

void BM_SessionCommands(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  const std::string script = command_script(rounds);
  std::string folder_pattern =
      (std::filesystem::temp_directory_path() / "zel-bench-session-XXXXXX").string();
  if (mkdtemp(folder_pattern.data()) == nullptr) {
    state.SkipWithError("cannot make a scratch folder");
    return;
  }
  const std::filesystem::path folder = folder_pattern;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        zel::run_session_from_string(script, folder, zel::DateTime{2026, 12, 12, 10, 0, 0}));
  }
  state.SetItemsProcessed(state.iterations() * rounds * kCommandsPerRound);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SessionCommands)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
