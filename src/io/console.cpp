#include "io/console.h"

#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "io/text_units.h"

namespace zel {

namespace {

// Reads a line of any length from a stream in bounded memory (as the text
// units do); false at end of file with nothing read, or when the line goes
// on beyond kLongestLineChars. A final line without its newline still counts.
bool read_stream_line(std::FILE* stream, std::string& line) {
  line.clear();
  std::size_t length = 0;
  int c;
  bool any = false;
  while ((c = std::fgetc(stream)) != EOF) {
    any = true;
    if (c == '\n') return true;
    if (++length > kLongestLineChars) return false;
    keep_line_char(line, static_cast<char>(c));
  }
  return any;
}

class StdioConsole : public Console {
 public:
  bool read_line(std::string_view prompt, std::string& line) override {
    std::fwrite(prompt.data(), 1, prompt.size(), stdout);
    std::fflush(stdout);
    return read_stream_line(stdin, line);
  }
  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void flush() override { std::fflush(stdout); }
};

class ReadlineConsole : public Console {
 public:
  bool read_line(std::string_view prompt, std::string& line) override {
    std::fflush(stdout);
    const std::string prompt_text(prompt);
    char* text = readline(prompt_text.c_str());
    if (text == nullptr) return false;
    line = text;
    if (!line.empty()) add_history(text);
    std::free(text);
    return true;
  }
  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void flush() override { std::fflush(stdout); }
};

}  // namespace

std::unique_ptr<Console> make_standard_console() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return std::make_unique<ReadlineConsole>();
  return std::make_unique<StdioConsole>();
}

bool StringConsole::read_line(std::string_view prompt, std::string& line) {
  output_.append(prompt);
  if (next_ >= input_.size()) return false;
  const std::size_t end = input_.find('\n', next_);
  if (end == std::string::npos) {
    line = input_.substr(next_);
    next_ = input_.size();
  } else {
    line = input_.substr(next_, end - next_);
    next_ = end + 1;
  }
  return true;
}

}  // namespace zel
