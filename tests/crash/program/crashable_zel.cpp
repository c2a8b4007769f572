// The zel program as the crash test runs it: the same session, plus a hook
// on the file layer (JournalState::before_step) that the environment
// controls. It is built only with the tests and never installed; the
// program itself reads none of these variables and has no such switch.
//
//   ZEL_CRASH_AT=N     before its Nth file step the program kills itself
//                      with SIGKILL, as a crash would stop it
//   ZEL_CRASH_TEAR=1   when step N is a write, its first half is written
//                      before the kill (a torn write)
//   ZEL_CRASH_TRACE=F  each step is appended to the file F as a line
//                      "<step> <file>" (record, journal, sync, truncate,
//                      remove), so a run that is not killed lists them all
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "context.h"
#include "io/console.h"
#include "session/main_routine.h"
#include "storage/journal.h"

namespace {

const char* step_word(zel::FileStep step) {
  switch (step) {
    case zel::FileStep::kRecordWrite:
      return "record";
    case zel::FileStep::kJournalWrite:
      return "journal";
    case zel::FileStep::kSync:
      return "sync";
    case zel::FileStep::kTruncate:
      return "truncate";
    case zel::FileStep::kRemove:
      return "remove";
  }
  return "?";
}

struct CrashPlan {
  long stop_at = 0;  // 0: never
  bool tear = false;
  std::string trace;
  long steps = 0;
};

void append_trace(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const ssize_t ignored = ::write(fd, line.data(), line.size());
  (void)ignored;
  ::close(fd);
}

void before_step(CrashPlan& plan, const zel::FileStepEvent& event) {
  ++plan.steps;
  if (!plan.trace.empty()) {
    append_trace(plan.trace,
                 std::string(step_word(event.step)) + " " + std::string(event.file) + "\n");
  }
  if (plan.stop_at == 0 || plan.steps != plan.stop_at) return;
  const bool write =
      event.step == zel::FileStep::kRecordWrite || event.step == zel::FileStep::kJournalWrite;
  if (plan.tear && write && event.fd >= 0 && event.bytes.size() > 1) {
    const ssize_t ignored =
        ::pwrite(event.fd, event.bytes.data(), event.bytes.size() / 2, event.offset);
    (void)ignored;
  }
  ::raise(SIGKILL);
}

}  // namespace

int main() {
  CrashPlan plan;
  if (const char* at = std::getenv("ZEL_CRASH_AT")) plan.stop_at = std::atol(at);
  if (const char* tear = std::getenv("ZEL_CRASH_TEAR")) plan.tear = std::string(tear) == "1";
  if (const char* trace = std::getenv("ZEL_CRASH_TRACE")) plan.trace = trace;

  zel::Context ctx(zel::make_standard_console());
  ctx.platform.fixed_now = zel::fixed_time_from_environment();
  ctx.platform.run_shell = zel::run_with_bin_sh;
  ctx.storage.journal.before_step = [&plan](const zel::FileStepEvent& event) {
    before_step(plan, event);
  };
  const int status = zel::ZLMAIN(ctx);
  ctx.platform.console->flush();
  return status;
}
