// The program's entry: start-up, the main loop over the activity word, and
// the end of the run.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/clock.h"
#include "io/console.h"

namespace zel {

struct Context;

// ZLMAIN: runs a whole session on the context's platform; returns the exit
// status of the process.
int ZLMAIN(Context& ctx);

// Runs a session on CONSOLE in the current folder, with the clock of ZEL_NOW
// when it is set. Used by main().
int run_console_session(std::unique_ptr<Console> console);

// Runs a whole session from INPUT (the terminal's lines) in WORKING_DIR and
// returns everything written to the terminal. Any input must return here:
// this is the entry point of transcript tests and fuzzers.
std::string run_session_from_string(std::string_view input,
                                    const std::filesystem::path& working_dir,
                                    std::optional<DateTime> now);

}  // namespace zel
