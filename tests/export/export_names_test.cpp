// Names of what an export makes, and CSV fields.
#include "export/export_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "export/export_command_line.h"
#include "export/export_writers.h"

namespace zel {
namespace {

// One UniqueNames is shared by every case, so the cases run in order against the names taken
// before them. A name equal to an earlier one apart from case gets "_N", with N counting from 2:
// "items" gives items_2 and a third ITEMS gives ITEMS_3. ITEMS_2 then clashes with items_2 and
// becomes ITEMS_2_2. An empty name becomes "_". A name starting with sqlite_ in any case gets a
// "t_" prefix, because SQLite reserves that prefix. The prefixed SQLITE_X then clashes with
// t_sqlite_x.
TEST(ExportNames, ClashingNamesGetSuffixes) {
  UniqueNames names;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ITEMS", "ITEMS"},
      {"items", "items_2"},
      {"ITEMS", "ITEMS_3"},
      {"ITEMS_2", "ITEMS_2_2"},
      {"", "_"},
      {"sqlite_x", "t_sqlite_x"},
      {"SQLITE_X", "t_SQLITE_X_2"},
  };
  for (const auto& [name, taken] : cases) EXPECT_EQ(names.take(name), taken) << name;
}

// file_name_part turns '/' and '.' into '_', so "../X" becomes "___X" and ".." becomes "__", and
// the result cannot name a parent folder or a subfolder. Letters, digits, '-' and '_' are kept.
// Each other byte, including high bytes, becomes one '_', so three bytes give three characters.
TEST(ExportNames, FileNamesStayInTheirFolder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ITEMS", "ITEMS"},
      {"../X", "___X"},
      {"A/B", "A_B"},
      {"..", "__"},
      {"", "_"},
      {"A-B_C", "A-B_C"},
      {std::string("\xe9T\xe9", 3), "_T_"},
  };
  for (const auto& [name, part] : cases) EXPECT_EQ(file_name_part(name), part) << name;
}

// quoted_identifier wraps the name in double quotes and doubles any quote inside it. Text that
// looks like SQL therefore stays part of one identifier.
TEST(ExportNames, IdentifiersAreQuoted) {
  EXPECT_EQ(quoted_identifier("ITEMS"), "\"ITEMS\"");
  EXPECT_EQ(quoted_identifier("A\"B"), "\"A\"\"B\"");
  EXPECT_EQ(quoted_identifier("X); DROP TABLE Y; --"), "\"X); DROP TABLE Y; --\"");
  // The explicit length keeps the embedded NUL, which a plain literal would end at. The NUL
  // becomes '_'.
  EXPECT_EQ(quoted_identifier(std::string("A\0B", 3)), "\"A_B\"");
}

// A field is quoted only if it holds a comma, a double quote, LF or CR, and quotes inside it are
// doubled. Leading and trailing blanks alone do not cause quoting.
TEST(ExportNames, CsvFieldsAreQuotedWhenTheyMustBe) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"PLAIN", "PLAIN"},
      {"A, B", "\"A, B\""},
      {"SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
      {"TWO\nLINES", "\"TWO\nLINES\""},
      {"CR\r", "\"CR\r\""},
      {" SPACED ", " SPACED "},
  };
  for (const auto& [field, written] : cases) EXPECT_EQ(csv_field(field), written) << field;
}

// Options may come before or after the database name. A target must be given, and --sqlite, --csv
// and --user may each appear only once. An option missing its value or given an empty value is a
// usage error, as are a second database name and an unknown dash option.
TEST(ExportCommandLine, ParsesEachForm) {
  using Action = ExportCommandLine::Action;
  struct Case {
    std::vector<std::string_view> args;
    Action action;
  };
  const std::vector<Case> cases = {
      {{"SHOP", "--sqlite", "s.db"}, Action::kExport},
      {{"SHOP", "--csv", "dir"}, Action::kExport},
      {{"--csv", "dir", "SHOP", "--sqlite", "s.db", "--user", "PW"}, Action::kExport},
      {{"SHOP", "--csv", "dir", "--user", "-"}, Action::kExport},
      {{"--help"}, Action::kHelp},
      {{"--version"}, Action::kVersion},
      {{}, Action::kUsageError},
      {{"SHOP"}, Action::kUsageError},
      {{"SHOP", "--sqlite"}, Action::kUsageError},
      {{"SHOP", "--sqlite", ""}, Action::kUsageError},
      {{"SHOP", "--sqlite", "a.db", "--sqlite", "b.db"}, Action::kUsageError},
      {{"SHOP", "OTHER", "--csv", "dir"}, Action::kUsageError},
      {{"SHOP", "--csv", "dir", "--user", "-", "--user", "X"}, Action::kUsageError},
      {{"SHOPPER", "--csv", "dir"}, Action::kUsageError},
      {{"SHOP", "-x"}, Action::kUsageError},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Each argument is shown in brackets, so that an empty argument is visible in a failure
    // message.
    for (auto arg : c.args) shown += " [" + std::string(arg) + "]";
    EXPECT_EQ(parse_export_command_line(c.args).action, c.action) << shown;
  }
  // "--user -" means the password is read from input: the flag is set and "-" is not kept as the
  // password.
  const ExportCommandLine line =
      parse_export_command_line(std::vector<std::string_view>{"SHOP", "--csv", "d", "--user", "-"});
  EXPECT_TRUE(line.password_from_input);
  EXPECT_EQ(line.password, "");
}

}  // namespace
}  // namespace zel
