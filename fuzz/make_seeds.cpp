// Writes the seed inputs of the database and key-file targets: the files of
// the seed database (fuzz_support.h) built by a session of the program,
// packed for database_fuzzer, and its key file alone for key_file_fuzzer.
//
//   make_seeds DATABASE_CORPUS KEY_FILE_CORPUS
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "session/main_routine.h"

int main(int argc, char** argv) {
  using namespace zel::fuzzing;
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds DATABASE_CORPUS KEY_FILE_CORPUS\n");
    return 2;
  }
  const std::filesystem::path& folder = fresh_folder("seeds");
  (void)zel::run_session_from_string(std::string(kSeedDatabaseScript) + "EXIT\n", folder,
                                     kFuzzTime);
  const PackedFiles files{read_file(folder / "SHOP1"), read_file(folder / "SHOP2"),
                          read_file(folder / "SHOP3")};
  std::filesystem::create_directories(argv[1]);
  std::filesystem::create_directories(argv[2]);
  write_file(std::filesystem::path(argv[1]) / "seed_database", pack_files(files));
  // An empty catalogue beside the others: a new database's files.
  write_file(std::filesystem::path(argv[1]) / "seed_empty", pack_files(PackedFiles{}));
  write_file(std::filesystem::path(argv[2]) / "seed_key_file", files.file3);
  std::filesystem::remove_all(folder);
  return files.file1.empty() ? 1 : 0;
}
