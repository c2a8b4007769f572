// Transcript tests: every NAME.zel in this folder is a command script that is
// run as a whole session in a fresh scratch folder at a fixed time; what the
// session printed must equal NAME.out, and the files it wrote must match
// NAME.file.* (bytes) and NAME.words (chosen words of direct-access files).
// README.md in this folder describes the format.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "session/main_routine.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// Runs each script of the transcript folder as one parameterized test case. A case copies its
// NAME.in.* files into a fresh scratch folder, runs the script in-process at a fixed time, and
// compares the printed text with NAME.out and each written file with its NAME.file.* copy,
// reporting the first differing line. Lines of NAME.words then check file presence, sizes and
// single little-endian words. A last test runs the built program as a child process and checks
// that it prints and files what the in-process session does.
const fs::path kTranscriptDir = fs::path(ZEL_TESTS_DIR) / "transcripts";
constexpr DateTime kTranscriptTime{2026, 12, 12, 10, 0, 0};
constexpr const char* kTranscriptTimeText = "2026-12-12 10:00:00";
constexpr int kCatalogRecordWords = 1024;
constexpr int kKeyRecordWords = 126;

// An unreadable or missing file yields an empty string, so a missing expected file compares as
// empty text.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Only the exact value "1" turns regeneration on; "true" or "yes" do not.
bool regenerating() {
  const char* flag = std::getenv("ZEL_REGENERATE");
  return flag != nullptr && std::string(flag) == "1";
}

// Scratch folders of transcripts are kept (and named in the failure) when
// the test did not pass.
using testing_support::ScratchFolder;
constexpr ScratchFolder::OnFailure kKeepOnFailure = ScratchFolder::OnFailure::Keep;

// A final '\n' adds no empty last line, so "a\nb\n" and "a\nb" both split into {"a", "b"}, and
// empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Shows a line with its ends visible, so trailing blanks can be seen.
std::string shown(const std::vector<std::string>& lines, std::size_t index) {
  if (index >= lines.size()) return "(no line)";
  return "[" + lines[index] + "]";
}

// Empty when equal; otherwise where the texts first differ, with context.
std::string first_difference(const std::string& expected, const std::string& actual) {
  // Counts the leading lines that match, then shows up to two of them as context before the first
  // differing pair. When both texts run out at that point, their lines are all equal, and since
  // split_lines drops a final line end that is the only way they can still differ, which the last
  // note reports.
  if (expected == actual) return {};
  const auto want = split_lines(expected);
  const auto got = split_lines(actual);
  std::size_t line = 0;
  while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
  std::ostringstream report;
  report << "first difference at line " << line + 1 << "\n";
  const std::size_t from = line >= 2 ? line - 2 : 0;
  for (std::size_t k = from; k < line; ++k) report << "  same:     " << shown(got, k) << "\n";
  report << "  expected: " << shown(want, line) << "\n";
  report << "  actual:   " << shown(got, line) << "\n";
  if (line >= want.size() && line >= got.size()) {
    report << "  (the texts differ only in their final line end)\n";
  }
  return report.str();
}

// The files of a transcript that share its name: NAME.<kind>.<FILE>.
std::map<std::string, fs::path> companion_files(const std::string& name, const std::string& kind) {
  // Keys are the FILE part, so the map iterates in name order; a name equal to the bare prefix is
  // skipped. For example, with NAME "load" and kind "in", "load.in.DATA3" is stored under "DATA3".
  std::map<std::string, fs::path> files;
  const std::string prefix = name + "." + kind + ".";
  for (const auto& entry : fs::directory_iterator(kTranscriptDir)) {
    const std::string file_name = entry.path().filename().string();
    if (file_name.size() > prefix.size() && file_name.compare(0, prefix.size(), prefix) == 0) {
      files[file_name.substr(prefix.size())] = entry.path();
    }
  }
  return files;
}

// The expected value of a word: a decimal number, 0x followed by hex digits,
// or up to 4 characters in double quotes (blank-padded, first character in
// the lowest byte).
std::optional<std::int32_t> parse_expected_word(const std::string& text) {
  // Quoted example: "AB" packs as 'A' | 'B' << 8 | ' ' << 16 | ' ' << 24; more than four
  // characters is rejected.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    const std::string chars = text.substr(1, text.size() - 2);
    if (chars.size() > 4) return std::nullopt;
    std::uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
      const unsigned char c = k < static_cast<int>(chars.size()) ? chars[k] : ' ';
      word |= static_cast<std::uint32_t>(c) << (8 * k);
    }
    return static_cast<std::int32_t>(word);
  }
  // Every digit must be used, so trailing text fails. An empty digit string makes stoll throw,
  // which the catch turns into no value. The result keeps only the low 32 bits, so both 0xFFFFFFFF
  // and 4294967295 expect -1.
  const bool hex = text.rfind("0x", 0) == 0;
  const std::string digits = hex ? text.substr(2) : text;
  try {
    std::size_t used = 0;
    const long long value = std::stoll(digits, &used, hex ? 16 : 10);
    if (used != digits.size()) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  } catch (...) {
    return std::nullopt;
  }
}

// RECORD and WORD are 1-based. Example: record 2, word 3 of 126-word records starts at byte ((1 *
// 126) + 2) * 4 = 512. There is no value when the file cannot be opened or fewer than four bytes
// lie at that offset.
std::optional<std::int32_t> read_word(const fs::path& file, long long record, long long word,
                                      int record_words) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const long long offset = ((record - 1) * record_words + (word - 1)) * 4;
  in.seekg(offset);
  unsigned char bytes[4];
  if (!in.read(reinterpret_cast<char*>(bytes), 4)) return std::nullopt;
  const std::uint32_t value =
      bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return static_cast<std::int32_t>(value);
}

// The blank-separated fields of a line, up to a "#" comment; a field in
// double quotes may hold blanks and keeps its quotes.
std::vector<std::string> fields_of(const std::string& line) {
  // A '#' starts a comment only where a field would begin, so "a#b" stays one field. A quote with
  // no closing quote takes the rest of the line.
  std::vector<std::string> fields;
  std::size_t position = 0;
  while (position < line.size()) {
    if (line[position] == ' ' || line[position] == '\t') {
      ++position;
    } else if (line[position] == '#') {
      break;
    } else if (line[position] == '"') {
      const auto close = line.find('"', position + 1);
      const auto end = close == std::string::npos ? line.size() : close + 1;
      fields.push_back(line.substr(position, end - position));
      position = end;
    } else {
      const auto end = line.find_first_of(" \t", position);
      fields.push_back(line.substr(position, end == std::string::npos ? end : end - position));
      position = end == std::string::npos ? line.size() : end;
    }
  }
  return fields;
}

// Checks the lines of NAME.words against the files in FOLDER.
void check_words(const fs::path& words_file, const fs::path& folder) {
  // Record lengths set by recordlength lines persist for the rest of the file, so such a line must
  // come before the word lines of its file. The recognized forms are "absent FILE", "present
  // FILE", "bytes FILE SIZE", "recordlength FILE WORDS" and "FILE RECORD WORD VALUE"; any other
  // non-empty line is a failure.
  std::map<std::string, int> record_words;
  std::istringstream lines(read_file(words_file));
  std::string line;
  int line_number = 0;
  while (std::getline(lines, line)) {
    ++line_number;
    const std::vector<std::string> parts = fields_of(line);
    if (parts.empty()) continue;
    const std::string where = words_file.filename().string() + ":" + std::to_string(line_number);
    if (parts[0] == "absent" && parts.size() == 2) {
      EXPECT_FALSE(fs::exists(folder / parts[1])) << where << ": " << parts[1] << " exists";
    } else if (parts[0] == "present" && parts.size() == 2) {
      EXPECT_TRUE(fs::exists(folder / parts[1])) << where << ": " << parts[1] << " is missing";
    } else if (parts[0] == "bytes" && parts.size() == 3) {
      std::error_code error;
      const auto size = fs::file_size(folder / parts[1], error);
      EXPECT_FALSE(error) << where << ": " << parts[1] << " is missing";
      if (!error) {
        // The size is compared as text, so the expected size must be written in plain decimal
        // without leading zeros.
        EXPECT_EQ(std::to_string(size), parts[2]) << where << ": size of " << parts[1];
      }
    } else if (parts[0] == "recordlength" && parts.size() == 3) {
      record_words[parts[1]] = std::stoi(parts[2]);
    } else if (parts.size() == 4) {
      const std::string& file = parts[0];
      const auto expected = parse_expected_word(parts[3]);
      // ASSERT_TRUE inside this void function returns from check_words, so the lines after a bad
      // value or a missing word go unchecked.
      ASSERT_TRUE(expected.has_value()) << where << ": bad expected value " << parts[3];
      int length = file.back() == '3' ? kKeyRecordWords : kCatalogRecordWords;
      if (record_words.count(file) != 0) length = record_words[file];
      const auto actual =
          read_word(folder / file, std::stoll(parts[1]), std::stoll(parts[2]), length);
      ASSERT_TRUE(actual.has_value()) << where << ": " << file << " has no such word";
      EXPECT_EQ(*actual, *expected)
          << where << ": " << file << " record " << parts[1] << " word " << parts[2];
    } else {
      ADD_FAILURE() << where << ": cannot read the line [" << line << "]";
    }
  }
}

// Sorted so that the test cases appear in a stable order whatever the directory iteration order.
std::vector<std::string> transcript_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kTranscriptDir)) {
    if (entry.path().extension() == ".zel") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Transcript : public ::testing::TestWithParam<std::string> {};

TEST_P(Transcript, PrintsAndWritesWhatIsExpected) {
  const std::string name = GetParam();
  // The folder stays when the case fails, and its path is printed in the failure messages below.
  ScratchFolder scratch(name, kKeepOnFailure);
  ASSERT_FALSE(scratch.path().empty()) << "cannot make a scratch folder";
  for (const auto& [file, source] : companion_files(name, "in")) {
    fs::copy_file(source, scratch.path() / file);
  }
  const std::string script = read_file(kTranscriptDir / (name + ".zel"));
  const std::string output = run_session_from_string(script, scratch.path(), kTranscriptTime);
  const fs::path expected_output = kTranscriptDir / (name + ".out");

  // Regeneration rewrites NAME.out and every existing NAME.file.* from this run before the
  // comparisons, so they then pass. A file the script wrote gets no expected copy unless a
  // NAME.file.* for it already exists.
  if (regenerating()) {
    write_file(expected_output, output);
    for (const auto& [file, expected] : companion_files(name, "file")) {
      write_file(expected, read_file(scratch.path() / file));
    }
  }
  ASSERT_TRUE(fs::exists(expected_output)) << expected_output << " is missing";
  const std::string difference = first_difference(read_file(expected_output), output);
  // The actual output is saved in the kept scratch folder so it can be compared with NAME.out
  // directly.
  if (!difference.empty()) write_file(scratch.path() / (name + ".actual.out"), output);
  EXPECT_TRUE(difference.empty()) << name << ".out: " << difference
                                  << "  scratch folder kept: " << scratch.path();

  for (const auto& [file, expected] : companion_files(name, "file")) {
    // A missing written file stops the case here, so later files and the NAME.words checks are
    // skipped.
    ASSERT_TRUE(fs::exists(scratch.path() / file)) << name << " wrote no file " << file;
    const std::string file_difference =
        first_difference(read_file(expected), read_file(scratch.path() / file));
    EXPECT_TRUE(file_difference.empty()) << "file " << file << ": " << file_difference
                                         << "  scratch folder kept: " << scratch.path();
  }
  const fs::path words = kTranscriptDir / (name + ".words");
  if (fs::exists(words)) check_words(words, scratch.path());
}

// Test names may hold only letters, digits and underscores, so "load-basic" becomes "load_basic".
std::string test_name_of(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Transcript, ::testing::ValuesIn(transcript_names()),
                         test_name_of);

// The real program: a script on standard input with ZEL_NOW set prints what
// the in-process session prints, and writes its files in the current folder.
TEST(Program, RunsAScriptFromStandardInputLikeTheTranscriptSession) {
  ScratchFolder scratch("program", kKeepOnFailure);
  ASSERT_FALSE(scratch.path().empty());
  const std::string script = "TITLE \"HELLO\"\nOUTPUT REPORT\nTITLE \"FILED\"\nEXIT\n";
  write_file(scratch.path() / "script.zel", script);
  // The path and the binary are single-quoted for the shell. ZEL_NOW fixes the program's clock to
  // the transcript time, and standard output and standard error go to files in the scratch folder.
  const std::string command = "cd '" + scratch.path().string() + "' && ZEL_NOW='" +
                              kTranscriptTimeText + "' '" + ZEL_BINARY +
                              "' < script.zel > stdout.txt 2> stderr.txt";
  const int status = std::system(command.c_str());
  // WIFEXITED fails the test when the child was ended by a signal rather than exiting; only then
  // does the exit status mean anything.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // A separate folder keeps the in-process run from seeing or overwriting the files the child
  // wrote.
  ScratchFolder in_process("program-in-process", kKeepOnFailure);
  const std::string expected = run_session_from_string(script, in_process.path(), kTranscriptTime);
  EXPECT_EQ(first_difference(expected, read_file(scratch.path() / "stdout.txt")), "");
  EXPECT_EQ(read_file(scratch.path() / "stderr.txt"), "");
  EXPECT_EQ(read_file(scratch.path() / "REPORT"), read_file(in_process.path() / "REPORT"));
  // REPORT must hold the title given after OUTPUT REPORT, which shows that output after that
  // command reached the file in both runs.
  EXPECT_NE(read_file(scratch.path() / "REPORT").find("FILED"), std::string::npos);
}

}  // namespace
}  // namespace zel
