// The console: units 5 (input) and 6 (output) of the session.
//
// The program never touches stdin/stdout directly: it goes through a Console,
// so a test can run a whole session from a string and read what it wrote.
// Output is written exactly as given; every report or message line already
// carries its carriage-control column and its newline.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace zel {

class Console {
 public:
  virtual ~Console() = default;
  // Shows PROMPT (the cursor stays on the line), then reads one line without
  // its line end. Returns false at the end of the input.
  virtual bool read_line(std::string_view prompt, std::string& line) = 0;
  // Writes TEXT as it is.
  virtual void write(std::string_view text) = 0;
  // Makes sure everything written so far has reached its destination
  // (before a shell command writes to the same terminal, for example).
  virtual void flush() {}
  // False for a console that runs a script in batch (zel -b): it shows no
  // prompts, and the session is not at a terminal (its batch flag is set).
  virtual bool interactive() const { return true; }
};

// Standard input and output. At a real terminal lines are read with GNU
// readline (line editing and history, the prompt shown by readline);
// otherwise the prompt is written without a newline, then the line is read.
std::unique_ptr<Console> make_standard_console();

// The console of a batch run: lines are read from INPUT (a script file, or
// standard input), no prompt is shown, and output goes to standard output.
// The console closes INPUT when it is not stdin.
std::unique_ptr<Console> make_batch_console(std::FILE* input);

// A console fed from a string, collecting its output in a string: prompts are
// written to the output as a non-terminal console would write them, unless
// it stands for a batch run (BATCH), which shows none.
class StringConsole : public Console {
 public:
  explicit StringConsole(std::string input, bool batch = false)
      : input_(std::move(input)), batch_(batch) {}
  bool read_line(std::string_view prompt, std::string& line) override;
  void write(std::string_view text) override { output_.append(text); }
  bool interactive() const override { return !batch_; }
  const std::string& output() const { return output_; }

 private:
  std::string input_;
  std::size_t next_ = 0;
  std::string output_;
  bool batch_ = false;
};

}  // namespace zel
