#include "io/console.h"

#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zel {

namespace {

// Reads a line of any length from a stream; false at end of file with
// nothing read. A final line without its newline still counts. The stream
// is locked once for the line, not once for each character.
bool read_stream_line(std::FILE* stream, std::string& line) {
  line.clear();
  flockfile(stream);
  // Characters are gathered in a chunk and appended a chunk at a time.
  char chunk[256];
  std::size_t gathered = 0;
  int c;
  bool any = false;
  while ((c = getc_unlocked(stream)) != EOF) {
    any = true;
    if (c == '\n') break;
    chunk[gathered++] = static_cast<char>(c);
    if (gathered == sizeof chunk) {
      line.append(chunk, gathered);
      gathered = 0;
    }
  }
  line.append(chunk, gathered);
  funlockfile(stream);
  return any;
}

// Standard input and output that are not both a terminal. The prompt is
// flushed before a read only when a person may be waiting at a terminal on
// standard input; from a pipe or a file the output stays buffered (it is
// flushed when the program ends), rather than one write per record read.
class StdioConsole : public Console {
 public:
  bool read_line(std::string_view prompt, std::string& line) override {
    std::fwrite(prompt.data(), 1, prompt.size(), stdout);
    if (input_is_terminal_) std::fflush(stdout);
    return read_stream_line(stdin, line);
  }
  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void flush() override { std::fflush(stdout); }

 private:
  const bool input_is_terminal_ = isatty(STDIN_FILENO) != 0;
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
