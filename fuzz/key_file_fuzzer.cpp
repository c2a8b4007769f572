// Arbitrary bytes as the KeyFile of a database whose catalogue and data
// file are sound (the seed database, built once per process), then the
// commands that search its keys and add to them. Words 1-10 of the input
// are replaced by the stamp of the other two files, so that inputs reach
// the trees rather than the check of the stamp.
//
// Seeds: the database's own key file (make_seeds).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "session/main_routine.h"

namespace {

struct SoundFiles {
  std::string file1, file2, file3;
};

const SoundFiles& sound_files() {
  static const SoundFiles files = [] {
    using namespace zel::fuzzing;
    const std::filesystem::path& folder = fresh_folder("key-file");
    (void)zel::run_session_from_string(std::string(kSeedDatabaseScript) + "EXIT\n", folder,
                                       kFuzzTime);
    return SoundFiles{read_file(folder / "SHOP1"), read_file(folder / "SHOP2"),
                      read_file(folder / "SHOP3")};
  }();
  return files;
}

// Searches through both keys, adds rows under them and reads back.
constexpr const char* kScript =
    "USER BOSS\n"
    "OPEN SHOP\n"
    "SELECT ALL FROM ITEMS WHERE ID EQ 2\n"
    "SELECT ALL FROM ITEMS WHERE ID EQ 30\n"
    "SELECT ALL FROM ITEMS WHERE PRICE EQ 0.1\n"
    "SELECT ALL FROM SHAPES WHERE ID EQ 1\n"
    "LOAD ITEMS\n"
    "2 PIN 0.1 1.0 X\n"
    "99 CLIP 7.5 2.0 Y\n"
    "*+30 1 0 0.25 0 0\n"
    "END\n"
    "SELECT ALL FROM ITEMS WHERE ID EQ 2\n"
    "SELECT ID FROM ITEMS WHERE ID EQ 120\n"
    "BUILD KEY FOR NAME IN ITEMS\n"
    "SELECT ID FROM ITEMS WHERE NAME EQ CLIP\n"
    "EXIT\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel::fuzzing;
  const SoundFiles& sound = sound_files();
  std::string key_file(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t kStampBytes = 40;
  if (key_file.size() >= kStampBytes && sound.file3.size() >= kStampBytes) {
    key_file.replace(0, kStampBytes, sound.file3, 0, kStampBytes);
  }
  const std::filesystem::path& folder = fresh_folder("key-file");
  write_file(folder / "SHOP1", sound.file1);
  write_file(folder / "SHOP2", sound.file2);
  write_file(folder / "SHOP3", key_file);
  (void)zel::run_session_from_string(kScript, folder, kFuzzTime);
  return 0;
}
