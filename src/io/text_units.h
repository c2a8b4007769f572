// Sequential text files on numbered units: 2 (the SCHEMA file of menu mode),
// 10 (the INPUT file) and 11 (the OUTPUT file).
//
// Names are resolved inside the working folder. A file opened for input is
// created empty when missing; a file opened for output is created or
// emptied. Opening a unit opens the new file first and only then closes the
// file the unit had, so a failed open leaves the unit as it was.
//
// Failures are results, never exceptions: an open answers with a
// TextUnitResult, and a read or write that fails leaves its reason as the
// unit's fault (sticky until the unit is closed or opened again); a faulty
// unit reads as end of file and swallows what is written to it.
//
// Lines are read in bounded memory however long they are: at most
// kKeptLineChars characters of a line are kept (a non-blank character
// beyond them takes the last place kept, so the line still reads as longer
// than any line the lexer keeps), and a line that goes on beyond
// kLongestLineChars (a file without line ends, such as an endless device)
// ends the reading with the fault kFaultLineTooLong.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace zel {

inline constexpr std::size_t kKeptLineChars = 256;
inline constexpr std::size_t kLongestLineChars = std::size_t{1} << 20;
// The fault of a unit whose line went on beyond kLongestLineChars.
inline constexpr int kFaultLineTooLong = -1;

// The outcome of an open: 0 or the errno value of the failure (EISDIR for a
// directory, which cannot be read or written as a text file).
class [[nodiscard]] TextUnitResult {
 public:
  constexpr TextUnitResult() = default;
  constexpr explicit TextUnitResult(int error) : error_(error) {}
  constexpr bool ok() const { return error_ == 0; }
  constexpr explicit operator bool() const { return ok(); }
  constexpr int error() const { return error_; }

 private:
  int error_ = 0;
};

// The reason of a fault (an errno value or kFaultLineTooLong) as a message
// text in upper case, for example "NO SPACE LEFT ON DEVICE".
std::string fault_text(int error);

// Appends character C of a line being read to LINE, keeping at most
// kKeptLineChars characters (see above). The console's reader shares it.
void keep_line_char(std::string& line, char c);

class TextUnits {
 public:
  explicit TextUnits(std::filesystem::path working_dir = ".") : dir_(std::move(working_dir)) {}
  ~TextUnits();
  TextUnits(const TextUnits&) = delete;
  TextUnits& operator=(const TextUnits&) = delete;

  TextUnitResult open_input(int unit, std::string_view name);
  TextUnitResult open_output(int unit, std::string_view name);
  // Reads one line without its line end; false at end of file or when the
  // read fails (the unit then has a fault).
  bool read_line(int unit, std::string& line);
  void write(int unit, std::string_view text);
  // Writes what is buffered for UNIT to its file; a failure becomes the
  // unit's fault.
  void flush(int unit);
  // Closes UNIT; the answer is the unit's fault, or the failure of the close
  // itself (the last buffered lines could not be written), or 0.
  int close(int unit);
  bool is_open(int unit) const { return files_.count(unit) != 0; }
  // The fault of an open UNIT (0: none).
  int fault(int unit) const;
  // The name UNIT was opened with (empty when it is not open).
  std::string name(int unit) const;
  const std::filesystem::path& working_dir() const { return dir_; }

 private:
  struct OpenFile {
    std::FILE* file = nullptr;
    std::string name;
    int fault = 0;
  };
  void install(int unit, std::FILE* file, std::string_view name);

  std::filesystem::path dir_;
  std::map<int, OpenFile> files_;
};

}  // namespace zel
