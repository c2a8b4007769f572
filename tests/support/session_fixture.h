// A session on a scratch folder for tests of the command level: the context
// is prepared as the main routine prepares it (constant tables, terminal
// units, prompt), fed from a string, and kept for inspection afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "context.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"
#include "services/program_end.h"
#include "services/redirection.h"
#include "session/dispatcher.h"
#include "session/main_routine.h"

namespace zel {

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zel-session-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
  }
  ~SessionTest() override {
    std::error_code ignored;
    ctx.reset();
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  // A fresh context reading INPUT at the terminal, prepared for command mode.
  Context& start(const std::string& input) {
    auto owned = std::make_unique<StringConsole>(input);
    console = owned.get();
    ctx = std::make_unique<Context>(std::move(owned), folder);
    ctx->platform.fixed_now = DateTime{2026, 12, 12, 10, 0, 0};
    LXCONS(ctx->lexer);
    ZLSTRT(*ctx);
    SETIN(*ctx, kTerminalInputName);
    SETOUT(*ctx, kTerminalOutputName);
    LXSET(ctx->lexer, make_word("ECHO"), make_word("OFF"));
    LXSET(ctx->lexer, make_word("PROM"), make_word("R>"));
    return *ctx;
  }

  // Runs command mode until it hands over; the program end counts as one.
  void run_command_mode() {
    try {
      ZEL(*ctx);
    } catch (const ProgramEnd&) {
      ended = true;
    }
  }

  // Everything the terminal showed so far.
  const std::string& output() const { return console->output(); }
  bool file_exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::path(folder) / name);
  }

  std::filesystem::path folder;
  std::unique_ptr<Context> ctx;
  StringConsole* console = nullptr;
  bool ended = false;
};

}  // namespace zel
