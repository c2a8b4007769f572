// A fresh scratch folder per test under the system's temporary folder, and
// helpers to read and write the files in it. Every test that needs a folder
// makes one of these; the folder and everything in it is removed afterwards
// (or kept, when asked, for a test that failed, so its files can be looked
// at).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "context.h"
#include "io/console.h"

namespace zel::testing_support {

class ScratchFolder {
 public:
  enum class OnFailure { Remove, Keep };

  // A new empty folder named zel-LABEL-XXXXXX. With OnFailure::Keep the
  // folder stays when the test has failed by the time it is removed.
  explicit ScratchFolder(const std::string& label = "test",
                         OnFailure on_failure = OnFailure::Remove)
      : on_failure_(on_failure) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("zel-" + label + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a scratch folder";
      return;
    }
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    if (path_.empty()) return;
    if (on_failure_ == OnFailure::Keep && ::testing::Test::HasFailure()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  // Empty when the folder could not be made.
  const std::filesystem::path& path() const { return path_; }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  std::vector<unsigned char> bytes_of(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The whole file as text (a report, an UNLOAD file); empty when missing.
  std::string text_of(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write_bytes(const std::string& name, const std::vector<unsigned char>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
  OnFailure on_failure_;
};

// A context working in FOLDER with the clock fixed at NOW.
inline std::unique_ptr<Context> make_context(const ScratchFolder& folder,
                                             const std::string& now = "2026-03-14 09:26:53") {
  auto ctx = std::make_unique<Context>(std::make_unique<StringConsole>(""), folder.path());
  ctx->platform.fixed_now = parse_date_time(now);
  return ctx;
}

// Word INDEX (1-based) of record REC of LENW words in a file's bytes, read
// little-endian.
inline Word file_word(const std::vector<unsigned char>& bytes, int lenw, int rec, int index) {
  const std::size_t at = (static_cast<std::size_t>(rec - 1) * lenw + (index - 1)) * 4;
  if (at + 4 > bytes.size()) {
    ADD_FAILURE() << "word " << index << " of record " << rec << " lies beyond the file";
    return 0;
  }
  const std::uint32_t value = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                              (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  return static_cast<Word>(value);
}

}  // namespace zel::testing_support
