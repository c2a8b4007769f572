// Crash safety of the database files: a workload of DEFINE and two LOAD
// blocks is killed (SIGKILL) before each of its file steps in turn, whole
// and with the write of that step torn in half; every run is then followed
// by a session of the real program that opens the database, and the
// database must be exactly as the last commit left it: the same SELECT
// output, relation by relation, and the same bytes in its three files, with
// no journal left. The rollback itself is killed at each of its steps too
// (for the first and the fullest journal of each change), and rolled back
// again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

constexpr const char* kNow = "2026-12-12 10:00:00";
const std::vector<std::string> kDatabaseFiles{"CRASH1", "CRASH2", "CRASH3"};
constexpr const char* kJournal = "CRASH4";

// The workload, cut into the parts after each of which the database is
// committed: the DEFINE block, a LOAD block of two relations, a second
// LOAD block that adds rows to the records the first one filled.
std::vector<std::string> workload_parts() {
  std::ostringstream define;
  define << "DEFINE CRASH\nOWNER BOSS\nATTRIBUTES\nID INTEGER KEY\nNAME TEXT 8\n"
            "NOTE TEXT VAR\nRELATIONS\nITEMS WITH ID NAME\nNOTES WITH ID NOTE\nEND\n";
  std::ostringstream first_load;
  first_load << "LOAD ITEMS\n";
  for (int id = 1; id <= 150; ++id) first_load << id << " NAME" << id << "\n";
  first_load << "LOAD NOTES\n";
  for (int id = 1; id <= 40; ++id)
    first_load << id << " \"NOTE NUMBER " << id << " OF THE FIRST LOAD\"\n";
  first_load << "END\n";
  std::ostringstream second_load;
  second_load << "LOAD NOTES\n";
  for (int id = 41; id <= 60; ++id) second_load << id << " \"A LATER NOTE " << id << "\"\n";
  second_load << "LOAD ITEMS\n";
  for (int id = 151; id <= 170; ++id) second_load << id << " LATE" << id << "\n";
  second_load << "END\n";
  return {define.str(), first_load.str(), second_load.str()};
}

const std::string kCheckSession =
    "OPEN CRASH\nSELECT ALL FROM ITEMS\nSELECT ALL FROM NOTES\nEXIT\n";

struct ProgramRun {
  bool killed = false;  // ended by SIGKILL
  int exit_status = -1;
  std::string output;
};

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs PROGRAM in FOLDER with INPUT as its terminal and the variables ENV.
ProgramRun run_program(const std::string& program, const fs::path& folder, const std::string& input,
                       const std::vector<std::string>& env) {
  const fs::path input_file = folder.parent_path() / (folder.filename().string() + ".in");
  const fs::path output_file = folder.parent_path() / (folder.filename().string() + ".out");
  std::ofstream(input_file, std::ios::binary) << input;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int in = ::open(input_file.c_str(), O_RDONLY);
    const int out = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::setenv("ZEL_NOW", kNow, 1);
    for (const std::string& variable : env) {
      const auto equals = variable.find('=');
      ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ProgramRun run;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  run.output = text_of(output_file);
  fs::remove(input_file);
  fs::remove(output_file);
  return run;
}

// The database as the check session leaves it: what it printed and the
// bytes of each file (nothing for a file that is not there).
struct DatabaseState {
  std::string output;
  std::vector<std::optional<std::string>> files;
  bool journal_left = false;
};

DatabaseState check_database(const fs::path& folder) {
  DatabaseState state;
  state.output = run_program(ZEL_BINARY, folder, kCheckSession, {}).output;
  for (const std::string& file : kDatabaseFiles) {
    if (fs::exists(folder / file)) {
      state.files.emplace_back(text_of(folder / file));
    } else {
      state.files.emplace_back(std::nullopt);
    }
  }
  state.journal_left = fs::exists(folder / kJournal);
  return state;
}

void copy_folder(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from))
    fs::copy_file(entry.path(), to / entry.path().filename());
}

std::vector<std::string> lines_of(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto parts = workload_parts();
    for (const std::string& part : parts) workload_ += part;
    workload_ += "EXIT\n";
    // The committed states: nothing, then after each part.
    std::string prefix;
    committed_.push_back(check_database(fresh("state0")));
    for (const std::string& part : parts) {
      prefix += part;
      const fs::path folder = fresh("state");
      const ProgramRun built = run_program(ZEL_BINARY, folder, prefix + "EXIT\n", {});
      ASSERT_EQ(built.exit_status, 0) << built.output;
      ASSERT_EQ(built.output.find("-ERROR-"), std::string::npos) << built.output;
      committed_.push_back(check_database(folder));
    }
  }

  fs::path fresh(const std::string& name) {
    const fs::path folder = scratch_.path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
  }

  // Which committed state a database must be in, given the steps the run
  // made before it was stopped: one more for every journal removed.
  std::size_t commits_before(const std::vector<std::string>& trace, long step) const {
    std::size_t commits = 0;
    for (long index = 0; index + 1 < step; ++index) {
      if (trace[static_cast<std::size_t>(index)] == std::string("remove ") + kJournal) ++commits;
    }
    return commits;
  }

  void expect_state(const DatabaseState& got, std::size_t commits, const std::string& where) {
    const DatabaseState& want = committed_[commits];
    EXPECT_EQ(got.output, want.output) << where << ": state after commit " << commits;
    for (std::size_t file = 0; file < kDatabaseFiles.size(); ++file) {
      EXPECT_EQ(got.files[file].has_value(), want.files[file].has_value())
          << where << ": " << kDatabaseFiles[file];
      if (got.files[file] && want.files[file]) {
        EXPECT_TRUE(*got.files[file] == *want.files[file])
            << where << ": the bytes of " << kDatabaseFiles[file] << " after commit " << commits;
      }
    }
    EXPECT_FALSE(got.journal_left) << where;
  }

  ScratchFolder scratch_{"crash", ScratchFolder::OnFailure::Keep};
  std::string workload_;
  std::vector<DatabaseState> committed_;
};

TEST_F(CrashTest, EveryKillPointLeavesTheLastCommittedDatabase) {
  ASSERT_EQ(committed_.size(), 4u);
  // The states differ, so that a wrong one cannot pass for the right one.
  for (std::size_t state = 1; state < committed_.size(); ++state)
    EXPECT_NE(committed_[state].output, committed_[state - 1].output);

  const fs::path traced = fresh("traced");
  const fs::path trace_file = scratch_.path() / "workload.trace";
  const ProgramRun whole = run_program(ZEL_CRASHABLE_BINARY, traced, workload_,
                                       {"ZEL_CRASH_TRACE=" + trace_file.string()});
  ASSERT_EQ(whole.exit_status, 0) << whole.output;
  expect_state(check_database(traced), 3, "the whole workload");
  const std::vector<std::string> trace = lines_of(trace_file);
  const long steps = static_cast<long>(trace.size());
  ASSERT_GT(steps, 0);

  int kills = 0;
  int recovery_kills = 0;
  std::set<std::size_t> rolled_back_in;  // changes whose first journal was rolled back
  for (long step = 1; step <= steps; ++step) {
    const std::string& kind = trace[static_cast<std::size_t>(step - 1)];
    const bool write = kind.rfind("record", 0) == 0 || kind.rfind("journal", 0) == 0;
    for (bool tear : {false, true}) {
      if (tear && !write) continue;
      const std::string where =
          "killed before step " + std::to_string(step) + " (" + kind + ")" + (tear ? ", torn" : "");
      const fs::path folder = fresh("killed");
      std::vector<std::string> env{"ZEL_CRASH_AT=" + std::to_string(step)};
      if (tear) env.push_back("ZEL_CRASH_TEAR=1");
      const ProgramRun killed = run_program(ZEL_CRASHABLE_BINARY, folder, workload_, env);
      ASSERT_TRUE(killed.killed) << where;
      ++kills;
      const std::size_t commits = commits_before(trace, step);

      // The rollback, killed at each of its own steps, then done again: for
      // the first journal of each change and for its fullest, just before
      // the commit removes it.
      const bool commit_is_next = kind == std::string("remove ") + kJournal;
      const bool journal_left = !tear && fs::exists(folder / kJournal);
      const bool first_journal = journal_left && rolled_back_in.insert(commits).second;
      if (journal_left && (first_journal || commit_is_next)) {
        const fs::path crashed = fresh("crashed");
        copy_folder(folder, crashed);
        const fs::path recovery_trace = scratch_.path() / "recovery.trace";
        fs::remove(recovery_trace);
        const fs::path counted = fresh("counted");
        copy_folder(crashed, counted);
        run_program(ZEL_CRASHABLE_BINARY, counted, kCheckSession,
                    {"ZEL_CRASH_TRACE=" + recovery_trace.string()});
        const long recovery_steps = static_cast<long>(lines_of(recovery_trace).size());
        for (long again = 1; again <= recovery_steps; ++again) {
          const fs::path twice = fresh("twice");
          copy_folder(crashed, twice);
          const ProgramRun interrupted = run_program(ZEL_CRASHABLE_BINARY, twice, kCheckSession,
                                                     {"ZEL_CRASH_AT=" + std::to_string(again)});
          ASSERT_TRUE(interrupted.killed) << where << ", rollback killed at " << again;
          ++recovery_kills;
          expect_state(check_database(twice), commits,
                       where + ", rollback killed at step " + std::to_string(again));
        }
      }
      expect_state(check_database(folder), commits, where);
      if (HasFailure()) return;
    }
  }
  RecordProperty("workload_steps", static_cast<int>(steps));
  RecordProperty("kills", kills);
  RecordProperty("rollback_kills", recovery_kills);
  std::cout << "[ crash    ] " << steps << " file steps in the workload; " << kills << " kills, "
            << recovery_kills << " kills inside the rollback\n";
}

// RELOAD killed before each of its file steps (whole and torn), and the
// rollback of its fullest journal killed at each of its own: the database
// then opens with the same answers, its three files exactly those before
// RELOAD or exactly those of a RELOAD that ran to its end (the packed files
// once the journal is removed), and nothing of RELOAD's is left beside it.
TEST_F(CrashTest, EveryKillPointOfReloadLeavesTheOldOrThePackedDatabase) {
  const fs::path base = fresh("reload_base");
  ASSERT_EQ(run_program(ZEL_BINARY, base, workload_, {}).exit_status, 0);
  const std::string reload_session = "OPEN CRASH\nRELOAD\nEXIT\n";
  const auto from_base = [&](const std::string& name) {
    const fs::path folder = fresh(name);
    copy_folder(base, folder);
    return folder;
  };
  const DatabaseState old_state = check_database(from_base("reload_old"));
  const fs::path packed = from_base("reload_packed");
  const ProgramRun reloaded = run_program(ZEL_BINARY, packed, reload_session, {});
  ASSERT_EQ(reloaded.output.find("ERROR"), std::string::npos) << reloaded.output;
  const DatabaseState new_state = check_database(packed);
  ASSERT_EQ(new_state.output, old_state.output);
  ASSERT_NE(new_state.files, old_state.files) << "the packed files differ from the old ones";

  const fs::path traced = from_base("reload_traced");
  const fs::path trace_file = scratch_.path() / "reload.trace";
  run_program(ZEL_CRASHABLE_BINARY, traced, reload_session,
              {"ZEL_CRASH_TRACE=" + trace_file.string()});
  const std::vector<std::string> trace = lines_of(trace_file);
  ASSERT_GT(trace.size(), 0u);

  const auto expect_old_or_new = [&](const fs::path& folder, bool packed_files,
                                     const std::string& where) {
    const DatabaseState got = check_database(folder);
    EXPECT_EQ(got.output, old_state.output) << where;
    EXPECT_TRUE(got.files == (packed_files ? new_state.files : old_state.files))
        << where << ": the files should be " << (packed_files ? "the packed ones" : "the old ones");
    EXPECT_FALSE(got.journal_left) << where;
    for (const char* left : {"CRASH5", "CRASH6", "CRASH7", "CRASH8"})
      EXPECT_FALSE(fs::exists(folder / left)) << where << ": " << left << " left";
  };
  for (long step = 1; step <= static_cast<long>(trace.size()); ++step) {
    const std::string& kind = trace[static_cast<std::size_t>(step - 1)];
    const bool write = kind.rfind("record", 0) == 0 || kind.rfind("journal", 0) == 0;
    const bool packed_files = commits_before(trace, step) > 0;
    for (bool tear : {false, true}) {
      if (tear && !write) continue;
      const std::string where = "RELOAD killed before step " + std::to_string(step) + " (" + kind +
                                ")" + (tear ? ", torn" : "");
      const fs::path folder = from_base("reload_killed");
      std::vector<std::string> env{"ZEL_CRASH_AT=" + std::to_string(step)};
      if (tear) env.push_back("ZEL_CRASH_TEAR=1");
      ASSERT_TRUE(run_program(ZEL_CRASHABLE_BINARY, folder, reload_session, env).killed) << where;
      if (!tear && kind == std::string("remove ") + kJournal) {
        // The fullest journal, with the replacement in it: its rollback is
        // killed at each of its steps, then done again.
        const fs::path counted = fresh("reload_counted");
        copy_folder(folder, counted);
        const fs::path recovery_trace = scratch_.path() / "reload_recovery.trace";
        fs::remove(recovery_trace);
        run_program(ZEL_CRASHABLE_BINARY, counted, kCheckSession,
                    {"ZEL_CRASH_TRACE=" + recovery_trace.string()});
        const long recovery_steps = static_cast<long>(lines_of(recovery_trace).size());
        ASSERT_GT(recovery_steps, 0);
        for (long again = 1; again <= recovery_steps; ++again) {
          const fs::path twice = fresh("reload_twice");
          copy_folder(folder, twice);
          ASSERT_TRUE(run_program(ZEL_CRASHABLE_BINARY, twice, kCheckSession,
                                  {"ZEL_CRASH_AT=" + std::to_string(again)})
                          .killed);
          expect_old_or_new(twice, false, where + ", rollback killed at " + std::to_string(again));
        }
      }
      expect_old_or_new(folder, packed_files, where);
      if (HasFailure()) return;
    }
  }
}

// Two programs at once: while one has the database open, another's OPEN is
// refused with the message of code 14 and opens nothing; once the first has
// ended, the second opens it.
TEST(TwoPrograms, TheSecondIsRefusedWhileTheFirstHoldsTheDatabase) {
  ScratchFolder scratch("lock", ScratchFolder::OnFailure::Keep);
  const fs::path folder = scratch.path() / "db";
  fs::create_directories(folder);
  const ProgramRun built = run_program(ZEL_BINARY, folder, workload_parts()[0] + "EXIT\n", {});
  ASSERT_EQ(built.exit_status, 0) << built.output;

  int to_holder[2];
  int from_holder[2];
  ASSERT_EQ(::pipe(to_holder), 0);
  ASSERT_EQ(::pipe(from_holder), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::dup2(to_holder[0], 0);
    ::dup2(from_holder[1], 1);
    ::close(to_holder[1]);
    ::close(from_holder[0]);
    ::setenv("ZEL_NOW", kNow, 1);
    ::execl(ZEL_BINARY, ZEL_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_holder[0]);
  ::close(from_holder[1]);
  const std::string open = "OPEN CRASH\n";
  ASSERT_EQ(::write(to_holder[1], open.data(), open.size()), static_cast<ssize_t>(open.size()));
  // The holder has opened the database when it prompts for the next command.
  std::string seen;
  const auto prompts = [&seen] {
    int count = 0;
    for (std::size_t at = seen.find("R>"); at != std::string::npos; at = seen.find("R>", at + 2))
      ++count;
    return count;
  };
  char buffer[256];
  while (prompts() < 2) {
    const ssize_t got = ::read(from_holder[0], buffer, sizeof buffer);
    ASSERT_GT(got, 0) << seen;
    seen.append(buffer, static_cast<std::size_t>(got));
  }

  const ProgramRun refused =
      run_program(ZEL_BINARY, folder, "OPEN CRASH\nSELECT ALL FROM ITEMS\nEXIT\n", {});
  EXPECT_NE(refused.output.find(" THE CRASH   DATABASE IS BEING UPDATED - PLEASE TRY LATER\n"),
            std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("NO RELATIONS DEFINED"), std::string::npos) << refused.output;

  const std::string exit = "EXIT\n";
  ASSERT_EQ(::write(to_holder[1], exit.data(), exit.size()), static_cast<ssize_t>(exit.size()));
  ::close(to_holder[1]);
  while (::read(from_holder[0], buffer, sizeof buffer) > 0) {
  }
  ::close(from_holder[0]);
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const ProgramRun granted =
      run_program(ZEL_BINARY, folder, "OPEN CRASH\nSELECT ALL FROM ITEMS\nEXIT\n", {});
  EXPECT_EQ(granted.output.find("BEING UPDATED"), std::string::npos) << granted.output;
  EXPECT_EQ(granted.output.find("NO RELATIONS DEFINED"), std::string::npos) << granted.output;
}

}  // namespace
}  // namespace zel
