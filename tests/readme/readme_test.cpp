// The examples of README.md, run as they are written, so the README cannot
// drift from the programs. Every fenced block of the README is preceded by
// a marker line that says what it is:
//   <!-- example: session -->    a console session as the screen shows it:
//                                lines that start with a prompt (R> D> L> H>)
//                                are what the user typed, the rest is what
//                                zel wrote; run and compared line by line
//   <!-- example: file NAME -->  the file NAME as the examples before it
//                                leave it
//   <!-- example: shell -->      "$ command" lines run by /bin/sh, each
//                                followed by what it prints (standard output
//                                and standard error)
//   <!-- example: not run -->    text that is not an example (how to build)
// The examples run in order in one scratch folder, with the clock fixed at
// 2026-12-12 10:00:00. Lines are compared without their trailing blanks,
// which editors drop.
//
// After a change of what an example prints (or of the lines typed in a
// session), ZEL_REGENERATE=1 ./build/test_readme rewrites the blocks of
// README.md with what the programs print now: read the result before
// committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "context.h"
#include "io/console.h"
#include "session/main_routine.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

const fs::path kReadme = fs::path(ZEL_TESTS_DIR).parent_path() / "README.md";

struct Example {
  std::string kind;      // session, file, shell, not run
  std::string argument;  // the file name of a file example
  std::vector<std::string> lines;
  int line_number = 0;    // of the marker in README.md
  std::size_t first = 0;  // index of the block's first line among README.md's lines
};

std::string trim_right(const std::string& text) {
  const auto end = text.find_last_not_of(" \r");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(trim_right(line));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The examples of the README; an unmarked block is a test failure.
std::vector<Example> read_examples() {
  static const std::regex kMarker(
      R"(^<!-- example: (session|shell|not run|file ([A-Za-z0-9.]+)) -->$)");
  std::ifstream in(kReadme);
  std::vector<Example> examples;
  std::string line;
  std::string previous;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("```", 0) == 0) {
      std::smatch match;
      Example example;
      example.line_number = number - 1;
      example.first = static_cast<std::size_t>(number);
      if (std::regex_match(previous, match, kMarker)) {
        example.kind = match[2].matched ? "file" : std::string(match[1]);
        example.argument = match[2];
      } else {
        ADD_FAILURE() << "README.md:" << number << ": a code block without an example marker";
      }
      while (std::getline(in, line) && line.rfind("```", 0) != 0) {
        ++number;
        example.lines.push_back(trim_right(line));
      }
      ++number;
      examples.push_back(example);
      previous.clear();
      continue;
    }
    previous = line;
  }
  return examples;
}

// The screen of a terminal: each prompt, then the line typed after it.
class ScreenConsole : public Console {
 public:
  explicit ScreenConsole(std::vector<std::string> typed) : typed_(std::move(typed)) {}
  bool read_line(std::string_view prompt, std::string& line) override {
    screen_.append(prompt);
    if (next_ >= typed_.size()) return false;
    line = typed_[next_++];
    screen_.append(line + "\n");
    return true;
  }
  void write(std::string_view text) override { screen_.append(text); }
  const std::string& screen() const { return screen_; }

 private:
  std::vector<std::string> typed_;
  std::size_t next_ = 0;
  std::string screen_;
};

bool is_typed_line(const std::string& line) {
  static const std::regex kPrompt("^[RDLH]>.*");
  return std::regex_match(line, kPrompt);
}

// Compares, and returns what the programs printed.
std::vector<std::string> expect_lines(const std::vector<std::string>& expected,
                                      const std::string& actual, const Example& example) {
  const std::vector<std::string> got = lines_of(actual);
  std::ostringstream shown;
  for (const std::string& line : got) shown << line << "\n";
  EXPECT_EQ(expected, got) << "README.md:" << example.line_number << ": the " << example.kind
                           << " example differs; the programs print:\n"
                           << shown.str();
  return got;
}

std::vector<std::string> run_session(const Example& example, const ScratchFolder& folder) {
  std::vector<std::string> typed;
  for (const std::string& line : example.lines)
    if (is_typed_line(line)) typed.push_back(line.substr(2));
  auto console = std::make_unique<ScreenConsole>(typed);
  ScreenConsole* screen = console.get();
  Context ctx(std::move(console), folder.path());
  ctx.platform.fixed_now = parse_date_time(testing_support::kProgramClock);
  ctx.platform.run_shell = [](const std::string&) { return 0; };
  ZLMAIN(ctx);
  return expect_lines(example.lines, screen->screen(), example);
}

std::vector<std::string> run_shell_example(const Example& example, const ScratchFolder& folder) {
  const std::string path = fs::path(ZEL_BINARY).parent_path().string() + ":" +
                           fs::path(ZEL_EXPORT_BINARY).parent_path().string() +
                           ":/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> expected;
  std::string actual;
  for (const std::string& line : example.lines) {
    expected.push_back(line);
    if (line.rfind("$ ", 0) != 0) continue;
    const auto run = testing_support::run_shell(line.substr(2), folder.path(), {"PATH=" + path});
    actual += line + "\n" + run.out + run.err;
  }
  return expect_lines(expected, actual, example);
}

// Puts ACTUAL[k] in place of the lines of EXAMPLES[k] in README.md.
void regenerate(const std::vector<Example>& examples,
                const std::vector<std::vector<std::string>>& actual) {
  std::vector<std::string> lines;
  {
    std::ifstream in(kReadme);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  for (std::size_t k = examples.size(); k-- > 0;) {
    if (examples[k].kind == "not run") continue;
    const auto first = lines.begin() + static_cast<std::ptrdiff_t>(examples[k].first);
    lines.erase(first, first + static_cast<std::ptrdiff_t>(examples[k].lines.size()));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(examples[k].first), actual[k].begin(),
                 actual[k].end());
  }
  std::ofstream out(kReadme, std::ios::trunc);
  for (const std::string& line : lines) out << line << "\n";
}

TEST(Readme, EveryExampleRunsAsWritten) {
  const std::vector<Example> examples = read_examples();
  int sessions = 0;
  ScratchFolder folder("readme", ScratchFolder::OnFailure::Keep);
  std::vector<std::vector<std::string>> actual;
  for (const Example& example : examples) {
    SCOPED_TRACE("README.md:" + std::to_string(example.line_number));
    if (example.kind == "session") {
      ++sessions;
      actual.push_back(run_session(example, folder));
    } else if (example.kind == "file") {
      actual.push_back(expect_lines(example.lines, folder.text_of(example.argument), example));
    } else if (example.kind == "shell") {
      actual.push_back(run_shell_example(example, folder));
    } else {
      actual.push_back(example.lines);
    }
  }
  EXPECT_GE(sessions, 1) << "README.md shows no session";
  if (std::getenv("ZEL_REGENERATE") != nullptr) regenerate(examples, actual);
}

}  // namespace
}  // namespace zel
