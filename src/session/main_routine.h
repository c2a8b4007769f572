// The program's entry: start-up (constant tables, storage reset, terminal,
// banner), the main loop over the activity word of DatabaseState that hands
// control to command mode, DEFINE, LOAD and menu mode, and the end of the run.
//
// The run ends in one of two ways: EXIT (command or menu) writes the END line
// and returns; QUIT, the end of the input in batch mode, too many ends of file
// and a storage fault close the database and unwind with ProgramEnd, which
// ZLMAIN catches (no END line).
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
// status of the process: at a terminal 0, or 1 after a storage fault; in a
// batch run that of batch_exit_status.
int ZLMAIN(Context& ctx);

// The exit statuses of a batch run (zel -b).
inline constexpr int kBatchClean = 0;           // no fault message written
inline constexpr int kBatchFaultsReported = 1;  // at least one "-ERROR-" line
inline constexpr int kBatchStorageFailure = 2;  // a storage fault (StorageStatus above 1000)
inline constexpr int kStorageFaultStatus = 1000;
// The exit status of a batch run that ZLMAIN ended with status ENDED_WITH
// (non-zero after a storage fault stopped it).
int batch_exit_status(const Context& ctx, int ended_with);
// ZLSTRT: fills the constant tables, resets DatabaseState and every table
// of the storage engine to their start values, and installs HELP for the
// record reader.
void ZLSTRT(Context& ctx);
// Brings a fresh context to the state in which command mode reads its first
// record, as ZLMAIN does at start-up but without the banner: the terminal
// units, the constant tables (ZLSTRT), no database open, WIDTH and LINES
// unset, the activity BEGIN, echo off at a terminal (on in batch) and the
// prompt "R>".
void prepare_command_mode(Context& ctx);
// TTY: true when the session runs at a terminal, that is unless its console
// runs a script in batch (zel -b); the batch flag is set from it at start.
bool TTY(const Context& ctx);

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
