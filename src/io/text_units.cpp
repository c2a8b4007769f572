#include "io/text_units.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace zel {

namespace {

// A file that is not a directory: a directory opens for reading on this host
// but every read of it fails.
int refuse_directory(std::FILE* file) {
  struct stat info {};
  if (::fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) return EISDIR;
  return 0;
}

int error_or_io(int error) {
  return error != 0 ? error : EIO;
}

}  // namespace

std::string fault_text(int error) {
  if (error == kFaultLineTooLong) return "LINE TOO LONG";
  std::string text = std::strerror(error);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void keep_line_char(std::string& line, char c) {
  if (line.size() < kKeptLineChars) {
    line.push_back(c);
  } else if (c != ' ' && c != '\r') {
    line.back() = c;
  }
}

TextUnits::~TextUnits() {
  for (auto& [unit, open_file] : files_) std::fclose(open_file.file);
}

void TextUnits::install(int unit, std::FILE* file, std::string_view name) {
  close(unit);
  files_[unit] = OpenFile{file, std::string(name), 0};
}

TextUnitResult TextUnits::open_input(int unit, std::string_view name) {
  const auto path = dir_ / std::string(name);
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr && errno == ENOENT) {
    // A missing input file is created empty, so it reads as end of file.
    if (std::FILE* created = std::fopen(path.c_str(), "a")) std::fclose(created);
    file = std::fopen(path.c_str(), "r");
  }
  if (file == nullptr) return TextUnitResult(error_or_io(errno));
  if (const int refused = refuse_directory(file); refused != 0) {
    std::fclose(file);
    return TextUnitResult(refused);
  }
  install(unit, file, name);
  return {};
}

TextUnitResult TextUnits::open_output(int unit, std::string_view name) {
  // What the unit's present file holds goes out first, so that opening the
  // same file again empties it as a fresh open would.
  flush(unit);
  const auto path = dir_ / std::string(name);
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return TextUnitResult(error_or_io(errno));
  install(unit, file, name);
  return {};
}

bool TextUnits::read_line(int unit, std::string& line) {
  line.clear();
  auto it = files_.find(unit);
  if (it == files_.end() || it->second.fault != 0) return false;
  std::FILE* file = it->second.file;
  // The file is locked once for the line, not once for each character.
  flockfile(file);
  std::size_t length = 0;
  int c;
  bool any = false;
  int fault = 0;
  while ((c = getc_unlocked(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (++length > kLongestLineChars) {
      fault = kFaultLineTooLong;
      break;
    }
    keep_line_char(line, static_cast<char>(c));
  }
  if (fault == 0 && c == EOF && std::ferror(file)) fault = error_or_io(errno);
  funlockfile(file);
  if (fault != 0) {
    it->second.fault = fault;
    return false;
  }
  return any;
}

void TextUnits::write(int unit, std::string_view text) {
  auto it = files_.find(unit);
  if (it == files_.end() || it->second.fault != 0) return;
  if (std::fwrite(text.data(), 1, text.size(), it->second.file) != text.size())
    it->second.fault = error_or_io(errno);
}

void TextUnits::flush(int unit) {
  auto it = files_.find(unit);
  if (it == files_.end() || it->second.fault != 0) return;
  if (std::fflush(it->second.file) != 0) it->second.fault = error_or_io(errno);
}

int TextUnits::close(int unit) {
  auto it = files_.find(unit);
  if (it == files_.end()) return 0;
  int fault = it->second.fault;
  errno = 0;
  if (std::fclose(it->second.file) != 0 && fault == 0) fault = error_or_io(errno);
  files_.erase(it);
  return fault;
}

int TextUnits::fault(int unit) const {
  auto it = files_.find(unit);
  return it == files_.end() ? 0 : it->second.fault;
}

std::string TextUnits::name(int unit) const {
  auto it = files_.find(unit);
  return it == files_.end() ? std::string() : it->second.name;
}

}  // namespace zel
