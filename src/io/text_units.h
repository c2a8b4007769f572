// Sequential text files on numbered units: 2 (the SCHEMA file of menu mode),
// 10 (the INPUT file) and 11 (the OUTPUT file).
//
// Names are resolved inside the working folder. Opening a unit that is open
// closes it first. A file opened for input is created empty when missing; a
// file opened for output is created or emptied. Failures are results, never
// exceptions: a unit that could not be opened reads as end of file and
// swallows what is written to it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace zel {

class TextUnits {
 public:
  explicit TextUnits(std::filesystem::path working_dir = ".") : dir_(std::move(working_dir)) {}
  ~TextUnits();
  TextUnits(const TextUnits&) = delete;
  TextUnits& operator=(const TextUnits&) = delete;

  [[nodiscard]] bool open_input(int unit, std::string_view name);
  [[nodiscard]] bool open_output(int unit, std::string_view name);
  // Reads one line without its line end; false at end of file.
  bool read_line(int unit, std::string& line);
  void write(int unit, std::string_view text);
  void close(int unit);
  bool is_open(int unit) const { return files_.count(unit) != 0; }
  const std::filesystem::path& working_dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::map<int, std::FILE*> files_;
};

}  // namespace zel
