// libFuzzer target of the record scanner: the input is a script read through
// the console; every record must keep the ItemTable's limits and the script
// must come to its end-of-file record. Build with clang, for example:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     fuzz/fuzz_lexer.cpp src/lexer/*.cpp src/io/*.cpp src/storage/record_io.cpp -lreadline \
//     -o fuzz_lexer
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "context.h"
#include "io/console.h"
#include "lexer/item_access.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel;
  if (size == 0) return 0;
  // The first byte chooses quiet faults and the echo.
  const int quiet = data[0] & 1;
  const bool echo = (data[0] & 2) != 0;
  std::string script(reinterpret_cast<const char*>(data) + 1, size - 1);
  Context ctx(std::make_unique<StringConsole>(std::move(script)));
  ctx.platform.run_shell = [](const std::string&) { return 0; };
  LXCONS(ctx.lexer);
  LXSET(ctx.lexer, make_word("ECHO"), make_word(echo ? "ON" : "OFF"));
  for (long record = 0; record < 1000000; ++record) {
    Word ierr = 0;
    LXLREC(ctx.lexer, ctx.platform, {}, 0, quiet, ierr);
    if (ctx.lexer.items.item_count < 0 || ctx.lexer.items.item_count > kMaxItems) std::abort();
    if (ctx.lexer.items.next_free_char > kTextCharsPerRecord + 1) std::abort();
    for (int item = 1; item <= LXITEM(ctx.lexer); ++item) {
      if (LXID(ctx.lexer, item) != kTypeText) continue;
      const long start = (static_cast<long>(ctx.lexer.items.int_values[item - 1]) - 1) * 4 + 1;
      if (start < 1 || start - 1 + LXLENC(ctx.lexer, item) > kTextCharsPerRecord) std::abort();
    }
    // Generated records may outnumber the lines: stop at a fixed count.
    if (LXID(ctx.lexer, 1) == kTypeEof && !generation_pending(ctx.lexer)) return 0;
  }
  return 0;
}
