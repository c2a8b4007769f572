// The password of the rule relations is a setting (ZEL_RULE_PASSWORD, the
// built-in "KORVAT" when it is not made): the rule relations are created
// with it, a user who gives it may read them directly, and nothing the
// program prints shows it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "context.h"
#include "io/console.h"
#include "session/main_routine.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

using testing_support::ScratchFolder;

constexpr DateTime kTime{2026, 12, 12, 10, 0, 0};

// A database with one rule, then the directory of the rules read by a user
// who gives PASSWORD.
std::string script_reading_rules_as(const std::string& password) {
  return "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nRELATIONS\nR WITH A\n"
         "RULES\nA GT 0\nEND\nUSER " +
         password + "\nSELECT ZLRULNAM ZLRULNUM FROM ZLRULRRC\nEXIT\n";
}

std::string run_with_setting(const std::string& setting, const std::string& script) {
  ScratchFolder scratch("rule-password");
  auto console = std::make_unique<StringConsole>(script);
  StringConsole* shown = console.get();
  Context ctx(std::move(console), scratch.path());
  ctx.platform.fixed_now = kTime;
  ctx.platform.rule_password_setting = setting;
  ZLMAIN(ctx);
  return shown->output();
}

bool reads_rules(const std::string& output) {
  return output.find("\n R  ") != std::string::npos;  // the row of rule 1 of R
}
bool refused(const std::string& output) {
  return output.find("UNAUTHORIZED ACCESS TO RELATION ZLRULRRC") != std::string::npos;
}

struct PasswordCase {
  std::string setting;
  std::string password;  // the one the rule relations carry
};

TEST(RulePassword, TheRuleRelationsCarryTheSettingAndNothingShowsIt) {
  const PasswordCase cases[] = {
      {"", "KORVAT"},
      {"SESAME", "SESAME"},
      {"OPENSESAME", "OPENSESA"},  // passwords are 8 characters
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE("setting [" + c.setting + "]");
    const std::string with_password =
        run_with_setting(c.setting, script_reading_rules_as(c.password));
    EXPECT_TRUE(reads_rules(with_password)) << with_password;
    EXPECT_EQ(with_password.find(c.password), std::string::npos) << with_password;

    const std::string other = c.password == "KORVAT" ? "SESAME" : "KORVAT";
    const std::string without = run_with_setting(c.setting, script_reading_rules_as(other));
    EXPECT_TRUE(refused(without)) << without;
    EXPECT_FALSE(reads_rules(without));
  }
}

// The program takes the setting from its environment.
TEST(RulePassword, TheProgramReadsItFromTheEnvironment) {
  ScratchFolder scratch("rule-password-program");
  {
    std::ofstream out(scratch.path() / "script.zel");
    out << script_reading_rules_as("SESAME");
  }
  const std::string command = "cd '" + scratch.path().string() +
                              "' && ZEL_NOW='2026-12-12 10:00:00' ZEL_RULE_PASSWORD=SESAME '" +
                              ZEL_BINARY + "' < script.zel > stdout.txt 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  std::ifstream in(scratch.path() / "stdout.txt");
  std::stringstream output;
  output << in.rdbuf();
  EXPECT_TRUE(reads_rules(output.str())) << output.str();
}

}  // namespace
}  // namespace zel
