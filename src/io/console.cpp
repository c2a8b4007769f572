#include "io/console.h"

#include <poll.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "io/interrupts.h"
#include "io/text_units.h"

namespace zel {

namespace {

enum class StreamLine { kLine, kEnd, kInterrupted };

// Whether the next character of STREAM would make the program wait: its
// buffer is empty and its descriptor has nothing ready (nor its end).
bool read_would_wait(std::FILE* stream) {
#ifdef __GLIBC__
  if (stream->_IO_read_ptr < stream->_IO_read_end) return false;
#endif
  pollfd ready{fileno(stream), POLLIN, 0};
  return ::poll(&ready, 1, 0) == 0;
}

// Waits until FD has input (or its end): false when an interrupt came first.
// The interrupt signals are held back while the flag is looked at and let
// in only by the wait itself (ppoll), so a signal that comes just before the
// wait cannot be missed, leaving the program asleep in a read.
bool wait_for_input(int fd) {
  sigset_t held;
  sigset_t previous;
  sigemptyset(&held);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal_number);
  pthread_sigmask(SIG_BLOCK, &held, &previous);
  bool ready = false;
  if (pending_interrupt() == InterruptRequest::kNone) {
    pollfd wanted{fd, POLLIN, 0};
    int result = 0;
    // A signal that is no interrupt (a window resized) waits on.
    do {
      result = ::ppoll(&wanted, 1, nullptr, &previous);
    } while (result < 0 && errno == EINTR && pending_interrupt() == InterruptRequest::kNone);
    // A failed wait is left to the read to report, never taken for an
    // interrupt (which would prompt again without end).
    ready = result > 0 || (result < 0 && errno != EINTR);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ready;
}

// Reads a line of any length from a stream in bounded memory (as the text
// units do). kEnd at end of file with nothing read, or when the line goes on
// beyond kLongestLineChars; kInterrupted when a signal broke off the wait
// (what was read of the line is then dropped). A final line without its
// newline still counts.
StreamLine read_stream_line(std::FILE* stream, std::string& line) {
  line.clear();
  // The stream is locked once for the line, not once for each character.
  flockfile(stream);
  std::size_t length = 0;
  int c;
  bool any = false;
  for (;;) {
    // Whoever must answer sees what was written before the program waits.
    if (read_would_wait(stream)) {
      std::fflush(stdout);
      if (!wait_for_input(fileno(stream))) {
        funlockfile(stream);
        line.clear();
        return StreamLine::kInterrupted;
      }
    }
    if ((c = getc_unlocked(stream)) == EOF) break;
    any = true;
    if (c == '\n') {
      funlockfile(stream);
      return StreamLine::kLine;
    }
    if (++length > kLongestLineChars) {
      funlockfile(stream);
      return StreamLine::kEnd;
    }
    keep_line_char(line, static_cast<char>(c));
  }
  funlockfile(stream);
  if (std::ferror(stream) && errno == EINTR) {
    std::clearerr(stream);
    line.clear();
    return StreamLine::kInterrupted;
  }
  return any ? StreamLine::kLine : StreamLine::kEnd;
}

// Standard input and output that are not both a terminal. What was written
// is flushed whenever the program is about to wait for input: before every
// read at a terminal, and from a pipe when the reader finds nothing waiting
// in it, so a program that drives the session through pipes sees each
// prompt before it must answer. A script read from a file or a full pipe
// leaves the output buffered (it is flushed when the program ends) rather
// than one write per record read.
class StdioConsole : public Console {
 public:
  bool read_line(std::string_view prompt, std::string& line) override {
    for (;;) {
      if (show_prompts_) std::fwrite(prompt.data(), 1, prompt.size(), stdout);
      if (input_is_terminal_) std::fflush(stdout);
      if (end_requested()) return false;
      if (take_cancel()) {
        std::fputc('\n', stdout);
        continue;
      }
      switch (read_stream_line(input_, line)) {
        case StreamLine::kLine:
          return true;
        case StreamLine::kEnd:
          return false;
        case StreamLine::kInterrupted:
          if (end_requested()) return false;
          // Ctrl-C drops the line being typed: a fresh prompt, as a shell does.
          if (take_cancel()) std::fputc('\n', stdout);
          break;
      }
    }
  }
  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void flush() override { std::fflush(stdout); }
  bool interactive() const override { return show_prompts_; }

  StdioConsole() = default;
  // A batch run's console, reading INPUT without prompts.
  explicit StdioConsole(std::FILE* input)
      : input_(input), input_is_terminal_(isatty(fileno(input)) != 0), show_prompts_(false) {}
  StdioConsole(const StdioConsole&) = delete;
  StdioConsole& operator=(const StdioConsole&) = delete;
  ~StdioConsole() override {
    if (input_ != stdin) std::fclose(input_);
  }

 private:
  std::FILE* input_ = stdin;
  const bool input_is_terminal_ = isatty(STDIN_FILENO) != 0;
  const bool show_prompts_ = true;
};

// The character reader of readline: a wait broken off by a signal ends the
// line on an end request and starts it afresh on Ctrl-C.
int interruptible_getc(std::FILE* stream) {
  for (;;) {
    unsigned char c = 0;
    const ssize_t got = wait_for_input(fileno(stream)) ? ::read(fileno(stream), &c, 1) : -1;
    if (got == 1) return c;
    if (got < 0 && pending_interrupt() != InterruptRequest::kNone) errno = EINTR;
    if (got == 0 || errno != EINTR || end_requested()) return EOF;
    if (take_cancel()) {
      rl_replace_line("", 0);
      rl_crlf();
      rl_on_new_line();
      rl_redisplay();
    }
  }
}

class ReadlineConsole : public Console {
 public:
  ReadlineConsole() {
    // The program's own handlers see the signals (interrupts.h); readline
    // reads through a reader that knows what they ask for.
    rl_catch_signals = 0;
    rl_getc_function = interruptible_getc;
  }
  bool read_line(std::string_view prompt, std::string& line) override {
    std::fflush(stdout);
    if (end_requested()) return false;
    const std::string prompt_text(prompt);
    char* text = readline(prompt_text.c_str());
    if (text == nullptr) return false;
    if (end_requested()) {
      std::free(text);
      return false;
    }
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

std::unique_ptr<Console> make_batch_console(std::FILE* input) {
  return std::make_unique<StdioConsole>(input);
}

bool StringConsole::read_line(std::string_view prompt, std::string& line) {
  if (!batch_) output_.append(prompt);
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
