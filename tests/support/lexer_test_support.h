// Helpers of the lexer tests: a fresh context reading from a string, and a
// compact description of the current record ("TEXT:SELECT INT:5 REAL:1.5
// NULL EOF") so that a whole record is checked in one comparison.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "context.h"
#include "io/console.h"
#include "lexer/item_access.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"

namespace zel::testing {

struct LexerFixture {
  explicit LexerFixture(std::string input, bool echo = false) {
    auto string_console = std::make_unique<StringConsole>(std::move(input));
    console = string_console.get();
    ctx = std::make_unique<Context>(std::move(string_console));
    ctx->platform.run_shell = [this](const std::string& line) {
      shell_lines.push_back(line);
      return 0;
    };
    LXCONS(ctx->lexer);
    LXSET(ctx->lexer, make_word("ECHO"), make_word(echo ? "ON" : "OFF"));
    LXSET(ctx->lexer, make_word("PROM"), make_word(kPrompt));
  }

  // Output written so far, without the prompts "@@".
  std::string messages() const {
    std::string out = console->output();
    for (std::size_t pos; (pos = out.find(kPrompt)) != std::string::npos;) out.erase(pos, 2);
    return out;
  }

  static constexpr std::string_view kPrompt = "@@";
  std::unique_ptr<Context> ctx;
  StringConsole* console = nullptr;
  std::vector<std::string> shell_lines;
};

inline std::string describe_item(const Context& ctx, int item) {
  const Word type = LXID(ctx.lexer, item);
  if (type == kTypeText) {
    std::string text;
    for (int pos = 1; pos <= LXLENC(ctx.lexer, item); ++pos)
      text.push_back(char_of(LXCREC(ctx.lexer, item, pos)));
    return "TEXT:" + text;
  }
  if (type == kTypeInt) return "INT:" + std::to_string(LXIREC(ctx.lexer, item));
  if (type == kTypeReal) {
    std::ostringstream out;
    out << "REAL:" << RXREC(ctx.lexer, item);
    return out.str();
  }
  if (type == kTypeNull) return "NULL";
  if (type == kTypeEof) return "EOF";
  return "?" + word_text(type);
}

inline std::string describe_record(const Context& ctx) {
  std::string out;
  for (int item = 1; item <= LXITEM(ctx.lexer); ++item) {
    if (item > 1) out.push_back(' ');
    out += describe_item(ctx, item);
  }
  return out;
}

// Reads records until the end-of-file record (included), at most LIMIT.
inline std::vector<std::string> read_all_records(Context& ctx, int limit = 50) {
  std::vector<std::string> records;
  for (int n = 0; n < limit; ++n) {
    LXLREC(ctx.lexer, ctx.platform);
    records.push_back(describe_record(ctx));
    if (LXID(ctx.lexer, 1) == kTypeEof) break;
  }
  return records;
}

}  // namespace zel::testing
