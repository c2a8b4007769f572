// Arbitrary bytes as the three files of the database SHOP (packed as
// fuzz_support.h says), then the commands a user would run on it: OPEN,
// LISTREL ALL, SELECT ALL of each relation, a keyed WHERE, SORTED BY,
// UNLOAD and RELOAD. Whatever the files hold, the program must refuse them
// or show what they hold, within its buffers, and end.
//
// Seeds: the files of a real database (make_seeds).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "session/main_routine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel::fuzzing;
  const PackedFiles files =
      unpack_files(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::filesystem::path& folder = fresh_folder("database");
  write_file(folder / "SHOP1", files.file1);
  write_file(folder / "SHOP2", files.file2);
  write_file(folder / "SHOP3", files.file3);
  (void)zel::run_session_from_string(read_back_script(folder), folder, kFuzzTime);
  return 0;
}
