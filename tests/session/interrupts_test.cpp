// Orderly ends: Ctrl-C (SIGINT) cancels the line at the prompt or stops the
// command under way at its next record or row; SIGTERM and SIGHUP close the
// database, so what was loaded is kept, and end with the END line.
#include "io/interrupts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "query/select.h"
#include "schema/load.h"
#include "services/messages.h"
#include "services/record_reader.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

constexpr const char* kBuildShop =
    "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nRELATIONS\nR WITH A\nEND\n";
constexpr const char* kEndLine = " END ZEL EXECUTION";

// The zel program running in a folder, typing through a pipe and read
// through another.
class RunningProgram {
 public:
  explicit RunningProgram(const std::filesystem::path& folder) {
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], STDIN_FILENO);
      ::dup2(from_child[1], STDOUT_FILENO);
      ::dup2(from_child[1], STDERR_FILENO);
      ::close(to_child[1]);
      ::close(from_child[0]);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      ::setenv("ZEL_NOW", "2026-12-12 10:00:00", 1);
      ::execl(ZEL_BINARY, ZEL_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = to_child[1];
    output_ = from_child[0];
  }
  ~RunningProgram() {
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return pid_ > 0 && input_ >= 0; }
  void type(const std::string& text) {
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Reads until the output ends with TEXT, or the output ends (false). The
  // wait is bounded only to keep a broken program from hanging the suite.
  bool wait_for_output_ending(const std::string& text,
                              std::chrono::seconds bound = std::chrono::seconds(30)) {
    const auto give_up = std::chrono::steady_clock::now() + bound;
    while (!ends_with(shown_, text)) {
      if (std::chrono::steady_clock::now() > give_up || !read_some()) return false;
    }
    return true;
  }
  // Waits until the program has taken everything typed so far out of the
  // pipe (bounded, as above).
  bool wait_until_typing_read() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int unread = 1;
    while (::ioctl(input_, FIONREAD, &unread) == 0 && unread > 0) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      ::usleep(1000);
    }
    return unread == 0;
  }
  void send(int signal_number) { ::kill(pid_, signal_number); }
  // Reads the rest of the output and the exit status.
  int finish() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up && read_some()) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& shown() const { return shown_; }

 private:
  static bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
  bool read_some() {
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) return true;  // nothing yet: look again
    char buffer[4096];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got <= 0) return false;
    shown_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool reaped_ = false;
  std::string shown_;
};

class Interrupts : public DatabaseFromScript {
 protected:
  void TearDown() override { request_interrupt(InterruptRequest::kNone); }

  // The rows of R that a fresh session of the program finds in SHOP.
  std::string rows_found_later() {
    return run_session_from_string("OPEN SHOP\nSELECT A FROM R\nQUIT\n", folder,
                                   testing_support::kSessionTime);
  }
};

TEST_F(Interrupts, EndRequestsCloseTheDatabaseAndEndWithTheEndLine) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    build(kBuildShop);
    RunningProgram program(folder);
    ASSERT_TRUE(program.started());
    program.type("OPEN SHOP\nLOAD R\n41\n42\nEND\nSELECT A FROM R\n");
    ASSERT_TRUE(program.wait_for_output_ending("42   \nR>")) << program.shown();
    program.send(signal_number);
    EXPECT_EQ(program.finish(), 0) << signal_number;
    EXPECT_NE(program.shown().find(kEndLine), std::string::npos) << program.shown();
    const std::string later = rows_found_later();
    EXPECT_NE(later.find("       41"), std::string::npos) << signal_number << "\n" << later;
    EXPECT_NE(later.find("       42"), std::string::npos) << signal_number << "\n" << later;
  }
}

TEST_F(Interrupts, CtrlCAtThePromptDropsTheLineAndPromptsAgain) {
  RunningProgram program(folder);
  ASSERT_TRUE(program.started());
  program.type("TITLE HALF");  // no line end yet: the line is being typed
  ASSERT_TRUE(program.wait_for_output_ending("\n \nR>")) << program.shown();
  ASSERT_TRUE(program.wait_until_typing_read());
  // A signal that comes just before the program starts to wait is only seen
  // at its next wait: Ctrl-C is pressed again until the prompt comes.
  bool prompted_again = false;
  for (int press = 0; press < 20 && !prompted_again; ++press) {
    program.send(SIGINT);
    prompted_again = program.wait_for_output_ending("R>\nR>", std::chrono::seconds(1));
  }
  ASSERT_TRUE(prompted_again) << program.shown();
  program.type("\nEXIT\n");
  EXPECT_EQ(program.finish(), 0);
  EXPECT_EQ(program.shown().find("HALF"), std::string::npos) << program.shown();
  EXPECT_NE(program.shown().find(kEndLine), std::string::npos) << program.shown();
}

TEST_F(Interrupts, CtrlCStopsASearchAtItsNextRow) {
  build(std::string(kBuildShop) + "LOAD R\n1\n2\n3\nEND\n");
  Context& session = open("SHOP", "SELECT A FROM R\nEXIT\n");
  run([&] {
    LODREC(session);
    request_interrupt(InterruptRequest::kCancel);
    QUERY(session);
  });
  EXPECT_EQ(count(" -WARNING- COMMAND INTERRUPTED"), 1) << output();
  EXPECT_EQ(output_since_open().find("        1"), std::string::npos) << output();
  // An interrupted search is not a search that found nothing.
  EXPECT_EQ(count("NO ROWS"), 0) << output();
  EXPECT_EQ(pending_interrupt(), InterruptRequest::kNone);
}

TEST_F(Interrupts, CtrlCEndsALoadAtItsNextRecord) {
  build(kBuildShop);
  std::ofstream(folder / "ROWS") << "1\n2\n3\nEND\n";
  Context& session = open("SHOP", "LOAD R\nINPUT ROWS\nEXIT\n");
  run([&] {
    LODREC(session);  // LOAD R
    session.storage.db.activity = kActivityLoad;
    request_interrupt(InterruptRequest::kCancel);
    DBLOAD(session);
  });
  EXPECT_FALSE(ended) << output();
  EXPECT_EQ(count(" -WARNING- COMMAND INTERRUPTED"), 1) << output();
  EXPECT_EQ(count(" END -ZEL- DATA LOADING"), 1) << output();
  ASSERT_TRUE(fetch_relation("R"));
  EXPECT_EQ(session.storage.current_relation.row_count, 0);
}

TEST_F(Interrupts, AnEndRequestAtARecordClosesAndEndsWithTheEndLine) {
  build(kBuildShop);
  const std::string shown = [&] {
    request_interrupt(InterruptRequest::kEnd);
    std::string output = run_session_from_string("OPEN SHOP\nLOAD R\n7\nEND\nEXIT\n", folder,
                                                 testing_support::kSessionTime);
    request_interrupt(InterruptRequest::kNone);
    return output;
  }();
  EXPECT_NE(shown.find(kEndLine), std::string::npos) << shown;
  EXPECT_EQ(shown.find("DATA LOADING"), std::string::npos) << shown;
}

}  // namespace
}  // namespace zel
