#include "io/text_units.h"

namespace zel {

TextUnits::~TextUnits() {
  for (auto& [unit, file] : files_) std::fclose(file);
}

bool TextUnits::open_input(int unit, std::string_view name) {
  close(unit);
  const auto path = dir_ / std::string(name);
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    // A missing input file is created empty, so it reads as end of file.
    if (std::FILE* created = std::fopen(path.c_str(), "a")) std::fclose(created);
    file = std::fopen(path.c_str(), "r");
  }
  if (file == nullptr) return false;
  files_[unit] = file;
  return true;
}

bool TextUnits::open_output(int unit, std::string_view name) {
  close(unit);
  const auto path = dir_ / std::string(name);
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  files_[unit] = file;
  return true;
}

bool TextUnits::read_line(int unit, std::string& line) {
  line.clear();
  auto it = files_.find(unit);
  if (it == files_.end()) return false;
  // The file is locked once for the line, not once for each character.
  std::FILE* file = it->second;
  flockfile(file);
  // Characters are gathered in a chunk and appended a chunk at a time.
  char chunk[256];
  std::size_t gathered = 0;
  int c;
  bool any = false;
  while ((c = getc_unlocked(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    chunk[gathered++] = static_cast<char>(c);
    if (gathered == sizeof chunk) {
      line.append(chunk, gathered);
      gathered = 0;
    }
  }
  line.append(chunk, gathered);
  funlockfile(file);
  return any;
}

void TextUnits::write(int unit, std::string_view text) {
  auto it = files_.find(unit);
  if (it == files_.end()) return;
  std::fwrite(text.data(), 1, text.size(), it->second);
}

void TextUnits::close(int unit) {
  auto it = files_.find(unit);
  if (it == files_.end()) return;
  std::fclose(it->second);
  files_.erase(it);
}

}  // namespace zel
