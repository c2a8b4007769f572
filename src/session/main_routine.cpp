#include "session/main_routine.h"

#include "context.h"

namespace zel {

int ZLMAIN(Context& ctx) {
  ctx.platform.console->write(" RELATIONAL DBMS FOR 8086/8088 INITIALIZING...\n");
  return 0;
}

int run_console_session(std::unique_ptr<Console> console) {
  Context ctx(std::move(console));
  ctx.platform.fixed_now = fixed_time_from_environment();
  ctx.platform.run_shell = run_with_bin_sh;
  const int status = ZLMAIN(ctx);
  ctx.platform.console->flush();
  return status;
}

std::string run_session_from_string(std::string_view input,
                                    const std::filesystem::path& working_dir,
                                    std::optional<DateTime> now) {
  auto console = std::make_unique<StringConsole>(std::string(input));
  StringConsole* console_view = console.get();
  Context ctx(std::move(console), working_dir);
  ctx.platform.fixed_now = now;
  ctx.platform.run_shell = [](const std::string&) { return 0; };
  ZLMAIN(ctx);
  return console_view->output();
}

}  // namespace zel
