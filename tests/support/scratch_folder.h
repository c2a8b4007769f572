// A fresh scratch folder per test and a context whose files live in it, for
// the storage tests. The folder and everything in it is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "io/console.h"

namespace zel::testing_support {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zel_storage_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a scratch folder";
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  std::vector<unsigned char> bytes_of(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write_bytes(const std::string& name, const std::vector<unsigned char>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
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
