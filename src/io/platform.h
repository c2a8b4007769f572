// The platform units of one session: the console (units 5 and 6), the
// sequential text units (2, 10, 11), the working folder every file name is
// resolved in, the clock and the operating system's command processor.
// Tests build a Platform around a StringConsole and a scratch folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "io/clock.h"
#include "io/console.h"
#include "io/text_units.h"

namespace zel {

// The folder that holds the running program, empty when the host cannot
// tell it.
std::filesystem::path running_program_folder();

struct Platform {
  explicit Platform(std::unique_ptr<Console> console_unit,
                    std::filesystem::path working_folder = ".")
      : console(std::move(console_unit)),
        text_units(working_folder),
        working_dir(std::move(working_folder)) {}

  std::unique_ptr<Console> console;
  TextUnits text_units;
  std::filesystem::path working_dir;
  // Where the files installed beside the program are looked for (the help
  // database); tests may point it elsewhere.
  std::filesystem::path program_folder = running_program_folder();
  // When set, the time of day is fixed (ZEL_NOW, tests).
  std::optional<DateTime> fixed_now;
  // Runs one command line through the host's command processor; the default
  // hands it to /bin/sh -c.
  std::function<int(const std::string&)> run_shell;
  // The password of the rule relations (ZEL_RULE_PASSWORD); empty = the
  // built-in one. Never written anywhere.
  std::string rule_password_setting;

  DateTime now() const { return fixed_now ? *fixed_now : system_time(); }
  std::filesystem::path path_of(const std::string& file_name) const {
    return working_dir / file_name;
  }
};

// The value of ZEL_RULE_PASSWORD, empty when it is not set.
std::string rule_password_from_environment();

// The shell runner used by the real program.
int run_with_bin_sh(const std::string& command_line);

}  // namespace zel
