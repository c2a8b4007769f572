// What the fuzz targets share: a scratch folder of their own, emptied before
// each input; the files of one database written from bytes; the sessions'
// fixed clock; and the script that reads back every relation of a database
// through the commands a user would type.
//
// A target runs whole sessions in-process through run_session_from_string,
// which never hands a command line to the host's shell, and gives the
// session only its own folder to write in.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/clock.h"

namespace zel::fuzzing {

// The clock of every fuzzed session, so that a run is repeatable.
inline const DateTime kFuzzTime{2026, 12, 12, 10, 0, 0};

// Where the scratch folders go: TMPDIR when it is set, else /dev/shm where
// the host has that memory-backed folder, else the temporary folder. Every
// input writes and removes a database's files, which on a disk costs more
// than the session itself.
inline std::filesystem::path scratch_root() {
  std::error_code ignored;
  if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ignored)) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

// A folder of this process under scratch_root(), made at the first call;
// later calls empty it and hand it back. It is removed when the process
// ends normally, so that runs leave no databases in memory behind them.
inline const std::filesystem::path& fresh_folder(const char* label) {
  struct Scratch {
    std::filesystem::path path;
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Scratch scratch{[&] {
    std::filesystem::path path = scratch_root() / (std::string("zel-fuzz-") + label + "-" +
                                                   std::to_string(static_cast<long>(::getpid())));
    std::filesystem::create_directories(path);
    return path;
  }()};
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  return scratch.path;
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The three files of a database packed into one input: the lengths of
// files 1 and 2 as 32-bit little-endian words, then files 1, 2 and 3 (file
// 3 is the rest). Lengths past the end of the input are cut to it.
struct PackedFiles {
  std::string file1, file2, file3;
};

inline std::uint32_t read_length(std::string_view& bytes) {
  std::uint32_t value = 0;
  for (int k = 0; k < 4 && !bytes.empty(); ++k) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.front())) << (8 * k);
    bytes.remove_prefix(1);
  }
  return value;
}

inline PackedFiles unpack_files(std::string_view bytes) {
  const std::uint32_t length1 = read_length(bytes);
  const std::uint32_t length2 = read_length(bytes);
  PackedFiles files;
  const std::size_t cut1 = std::min<std::size_t>(length1, bytes.size());
  files.file1 = std::string(bytes.substr(0, cut1));
  bytes.remove_prefix(cut1);
  const std::size_t cut2 = std::min<std::size_t>(length2, bytes.size());
  files.file2 = std::string(bytes.substr(0, cut2));
  bytes.remove_prefix(cut2);
  files.file3 = std::string(bytes);
  return files;
}

inline std::string pack_files(const PackedFiles& files) {
  std::string out;
  for (std::size_t length : {files.file1.size(), files.file2.size()}) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((length >> (8 * k)) & 0xff));
  }
  return out + files.file1 + files.file2 + files.file3;
}

// The script that built the database of the seeds: every data type, a
// key, deleted rows and passwords.
extern const char* const kSeedDatabaseScript;

// The commands that read back the database SHOP in FOLDER: OPEN, LISTREL
// ALL, then for each relation the catalogue lists (at most a few) SELECT
// ALL, a WHERE on its keyed attribute (or its first), SORTED BY its first
// attribute; then UNLOAD and RELOAD, and a last look at each relation.
std::string read_back_script(const std::filesystem::path& folder);

}  // namespace zel::fuzzing
