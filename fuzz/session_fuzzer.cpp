// A whole session typed from arbitrary text, in a scratch folder: whatever
// the user types, the program must answer and end, within its buffers.
//
// Seeds: the script of every transcript test (make fuzz copies them).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "session/main_routine.h"

namespace {

// A generation record (*+N) asks for N records: a large N is a session
// that is long by request, not a hang, and is left out.
bool asks_for_many_records(std::string_view text) {
  constexpr long kMostRecords = 200;
  for (std::size_t at = text.find("*+"); at != std::string_view::npos;
       at = text.find("*+", at + 2)) {
    long count = 0;
    for (std::size_t k = at + 2;
         k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])); ++k) {
      count = count * 10 + (text[k] - '0');
      if (count > kMostRecords) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (asks_for_many_records(text)) return -1;
  const std::filesystem::path& folder = zel::fuzzing::fresh_folder("session");
  (void)zel::run_session_from_string(text, folder, zel::fuzzing::kFuzzTime);
  return 0;
}
