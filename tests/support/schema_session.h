// A session on a scratch folder for tests of DEFINE and LOAD: the context is
// prepared as the main routine prepares it (constant tables, terminal units,
// echo off), fed from a string, and kept for inspection afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "context.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"
#include "services/program_end.h"
#include "services/redirection.h"
#include "session/dispatcher.h"
#include "session/main_routine.h"
#include "storage/relation_table.h"

namespace zel {

class SchemaSession : public ::testing::Test {
 protected:
  SchemaSession() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zel-schema-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
  }
  ~SchemaSession() override {
    ctx.reset();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  // A fresh context whose terminal will type INPUT.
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

  int count(const std::string& text) const {
    int found = 0;
    for (std::size_t at = output().find(text); at != std::string::npos;
         at = output().find(text, at + 1)) {
      ++found;
    }
    return found;
  }
  const std::string& output() const { return console->output(); }
  bool file_exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::path(folder) / name);
  }
  // Fetches relation NAME into CurrentRelation, the cursor on its entry.
  bool fetch_relation(const std::string& name) {
    Word status = 1;
    if (LOCREL(ctx->storage, make_name8(name)) == 0) RELGET(ctx->storage, status);
    return status == 0;
  }

  std::filesystem::path folder;
  std::unique_ptr<Context> ctx;
  StringConsole* console = nullptr;
  bool ended = false;
};

}  // namespace zel
