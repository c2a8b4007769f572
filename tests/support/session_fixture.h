// A session on a scratch folder for tests of the command level and of the
// commands below it: each start() makes a fresh context typing the given
// input at the terminal, with the clock fixed, prepared for command mode as
// the program prepares it at start-up (prepare_command_mode), and kept for
// inspection afterwards. SchemaSession (schema_session.h) is the same fixture
// under the name the DEFINE and LOAD tests use.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "context.h"
#include "io/clock.h"
#include "io/console.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"
#include "services/program_end.h"
#include "services/redirection.h"
#include "session/dispatcher.h"
#include "session/main_routine.h"
#include "storage/relation_table.h"
#include "support/scratch_folder.h"

namespace zel {

namespace testing_support {

// The time at which every session of the tests runs (dates print as
// 26/12/12, times as 10.00.00).
inline constexpr DateTime kSessionTime{2026, 12, 12, 10, 0, 0};

}  // namespace testing_support

class SessionTest : public ::testing::Test {
 protected:
  // A fresh context reading INPUT at the terminal, prepared for command mode.
  Context& start(const std::string& input) {
    auto owned = std::make_unique<StringConsole>(input);
    console = owned.get();
    ctx = std::make_unique<Context>(std::move(owned), folder);
    ctx->platform.fixed_now = testing_support::kSessionTime;
    prepare_command_mode(*ctx);
    return *ctx;
  }

  // Runs STEP; the end of the program counts as its end.
  void run(const std::function<void()>& step) {
    try {
      step();
    } catch (const ProgramEnd&) {
      ended = true;
    }
  }
  // Runs command mode until it hands over; the program end counts as one.
  void run_command_mode() {
    run([this] { ZEL(*ctx); });
  }

  // Everything the terminal showed so far.
  const std::string& output() const { return console->output(); }
  // How often TEXT appears in the output.
  int count(const std::string& text) const {
    int found = 0;
    for (std::size_t at = output().find(text); at != std::string::npos;
         at = output().find(text, at + 1)) {
      ++found;
    }
    return found;
  }
  bool file_exists(const std::string& name) const { return scratch.exists(name); }
  // Fetches relation NAME into CurrentRelation, the cursor on its entry.
  bool fetch_relation(const std::string& name) {
    Word status = 1;
    if (LOCREL(ctx->storage, make_name8(name)) == 0) RELGET(ctx->storage, status);
    return status == 0;
  }

  // Declared first, so the context is gone before the folder is removed.
  testing_support::ScratchFolder scratch{"session"};
  const std::filesystem::path folder = scratch.path();
  std::unique_ptr<Context> ctx;
  StringConsole* console = nullptr;
  bool ended = false;
};

}  // namespace zel
