// HELP: the shipped help database answers every command and keyword; the
// help database is found in the working folder first, then beside the
// program, and is only ever read; and the session HELP interrupts comes
// back exactly as it was.
#include "help/help_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "context.h"
#include "io/interrupts.h"
#include "lexer/item_access.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"
#include "session/dispatcher.h"
#include "storage/block_buffer.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotAvailable = " HELP IS NOT CURRENTLY AVAILABLE";
constexpr const char* kNotFound = " UNABLE TO FIND HELP FOR REQUESTED COMMAND";
constexpr const char* kNextCommand = " ENTER NEXT COMMAND ";

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class Help : public DatabaseFromScript {
 protected:
  // Runs HELP as the record reader does: INPUT starts with the HELP record,
  // the dialogue's answers follow; CONTEXT is the first 3 characters of the
  // record read before HELP.
  const std::string& help(const std::string& input, const std::string& context = "") {
    start(input);
    return help_in_session(context);
  }
  // The same on the session already started (its next record is HELP).
  const std::string& help_in_session(const std::string& context = "") {
    run([&] {
      LXLREC(ctx->lexer, ctx->platform);
      if (!context.empty()) ctx->storage.db.help_context = make_word(context);
      ZLHELP(*ctx);
    });
    return output();
  }
  // Points the program's folder at an empty folder: no help database beside
  // the program.
  void no_help_beside_program() {
    const fs::path empty = folder / "program";
    fs::create_directory(empty);
    ctx->platform.program_folder = empty;
  }
};

// A keyword of the tables in full (cut to 8 characters as the table holds it).
std::string keyword_text(const Context& ctx, Keyword keyword) {
  return name8_trimmed(ctx.session.keywords[keyword]);
}

TEST_F(Help, EveryCommandOfCommandModeHasAHelpText) {
  start("");
  std::vector<std::string> words;
  for (Keyword keyword : command_keywords()) words.push_back(keyword_text(*ctx, keyword));
  ASSERT_EQ(words.size(), 38u);
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    // HELP word, and HELP alone right after a record that starts with it.
    const std::string asked = help("HELP " + word + "\nEND\n");
    EXPECT_EQ(asked.find(kNotFound), std::string::npos) << asked;
    EXPECT_NE(asked.find("EXAMPLE"), std::string::npos) << asked;
    const std::string after = help("HELP\nEND\n", word.substr(0, 3));
    EXPECT_EQ(after.find(kNotFound), std::string::npos) << after;
    EXPECT_NE(after.find("EXAMPLE"), std::string::npos) << after;
  }
}

TEST_F(Help, EveryKeywordOfDefineLoadAndWhereHasAHelpText) {
  const char* const kWords[] = {
      // DEFINE
      "OWNER", "ATTRIBUTES", "ELEMENTS", "RELATIONS", "PASSWORDS", "RULES", "END", "KEY", "VAR",
      "WITH", "RPW", "MPW", "READ", "MODIFY", "PASSWORD", "FOR", "IS", "ALL", "INTEGER", "REAL",
      "DOUBLE", "TEXT", "IVEC", "RVEC", "DVEC", "IMAT", "RMAT", "DMAT", "IN",
      // LOAD
      "LOAD", "CHECK", "NOCHECK",
      // WHERE, and the words of the query commands
      "WHERE", "AND", "OR", "EQ", "NE", "GT", "GE", "LT", "LE", "EQS", "CONTAINS", "EXISTS",
      "FAILS", "EQA", "NEA", "GTA", "GEA", "LTA", "LEA", "MIN", "MAX", "ROWS", "LIMIT", "SORTED",
      "BY", "FROM", "COUNT", "AVE", "SUM", "TO", "USING", "FORMING", "TUPLES", "DUPLICATES",
      "TERMINAL", "PERCENT", "SCHEMA", "DATA", "HASH", "HELP"};
  for (const char* word : kWords) {
    SCOPED_TRACE(word);
    const std::string asked = help(std::string("HELP ") + word + "\nEND\n");
    EXPECT_EQ(asked.find(kNotFound), std::string::npos) << asked;
    EXPECT_NE(asked.find("EXAMPLE"), std::string::npos) << asked;
  }
}

TEST_F(Help, HelpAtTheStartOfASessionListsTheCommands) {
  const std::string& shown = help("HELP\nEND\n", "   ");
  EXPECT_NE(shown.find(" ZEL COMMANDS"), std::string::npos) << shown;
}

TEST_F(Help, WithoutAHelpDatabaseSaysSoAndMakesNoFile) {
  start("HELP SELECT\nLISTREL\n");
  no_help_beside_program();
  help_in_session();
  EXPECT_EQ(output(), std::string("R>") + kNotAvailable + "\n" + kNextCommand + "\n");
  EXPECT_TRUE(fs::is_empty(folder / "program"));
  for (const char* file : {"HELPDB1", "HELPDB2", "HELPDB3", "HELPDB4"})
    EXPECT_FALSE(file_exists(file)) << file;
  // The record after HELP is still there to be read, at the prompt before.
  EXPECT_EQ(ctx->lexer.prompts.current[0], 'R');
}

// A help database of the working folder, with texts the shipped one lacks.
constexpr const char* kLocalHelp =
    "DEFINE HELPDB\nOWNER HELPER\nATTRIBUTES\nCOMMAND TEXT 4 KEY\nLINE TEXT VAR\n"
    "NUMBER INTEGER\nRELATIONS\nHELP WITH COMMAND LINE NUMBER\nEND\nLOAD HELP\n"
    "MINE \" THE LOCAL TEXT\" 1\nMINE \".\" 2\nMINE \" AFTER THE PAUSE\" 3\nEND\n";

TEST_F(Help, TheWorkingFolderIsLookedInFirstAndItsDatabaseIsOnlyRead) {
  build(kLocalHelp);
  std::vector<std::string> before;
  for (const char* file : {"HELPDB1", "HELPDB2", "HELPDB3"})
    before.push_back(file_bytes(folder / file));
  // A pause answered with QUIT, an unknown word, a number, then the end of
  // the input at the dialogue's prompt.
  const std::string& shown = help("HELP MINE\nQUIT\nSELECT\n5\n");
  EXPECT_NE(shown.find(" THE LOCAL TEXT"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("AFTER THE PAUSE"), std::string::npos) << shown;
  EXPECT_NE(shown.find(kNotFound), std::string::npos) << shown;
  EXPECT_NE(shown.find(" HELP REQUIRES TEXT COMMANDS"), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with(std::string(kNextCommand) + "\n")) << shown;
  EXPECT_FALSE(ended);
  int file = 0;
  for (const char* name : {"HELPDB1", "HELPDB2", "HELPDB3"})
    EXPECT_EQ(file_bytes(folder / name), before[static_cast<std::size_t>(file++)]) << name;
  EXPECT_FALSE(file_exists("HELPDB4"));
}

TEST_F(Help, ADamagedHelpDatabaseIsNotAvailable) {
  build(kLocalHelp);
  // The node of the key COMMAND zeroed: its texts could not be found.
  std::string keys = file_bytes(folder / "HELPDB3");
  ASSERT_GE(keys.size(), 2u * 504);
  std::fill(keys.begin() + 504, keys.begin() + 2 * 504, '\0');
  std::ofstream(folder / "HELPDB3", std::ios::binary) << keys;
  start("HELP MINE\n");
  no_help_beside_program();
  const std::string& shown = help_in_session();
  EXPECT_NE(shown.find(kNotAvailable), std::string::npos) << shown;
  EXPECT_EQ(shown.find("THE LOCAL TEXT"), std::string::npos) << shown;
  EXPECT_EQ(file_bytes(folder / "HELPDB3"), keys);
  EXPECT_FALSE(file_exists("HELPDB4"));
}

TEST_F(Help, TheSessionComesBackAsItWas) {
  build(
      "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nX REAL\nRELATIONS\nR WITH A X\nEND\n"
      "LOAD R\n1 1.0\n2 2.0\nEND\n");
  open("SHOP", "HELP SELECT\n*\nEND\nNEXT\n", "BOSS");
  // Settings the user made.
  ctx->storage.db.tolerance = 0.005f;
  ctx->storage.db.percent_tolerance = 1;
  ctx->storage.db.rule_checking = 0;
  ctx->report.layout.width_setting = 40;
  // A command under way: a relation open for a search, a working block,
  // a condition table and the prompt of its own.
  ASSERT_TRUE(fetch_relation("R"));
  BLKDEF(ctx->storage, 10, 1, 5);
  block_words(ctx->storage, 10)[2] = 77;
  ctx->access.conditions.condition_count = 1;
  ctx->access.conditions.value_pool[0] = 42;
  ctx->storage.scan.next_row_id = 12345;
  LXSET(ctx->lexer, kOptionPrompt, make_word("L>"));
  const DatabaseState db = ctx->storage.db;
  const ConditionTable conditions = ctx->access.conditions;
  const BlockDirectory directory = ctx->storage.block_directory;
  const std::array<Word, kBlockBufferWords> buffer = ctx->storage.block_buffer.words;
  const ScanState scan = ctx->storage.scan;
  const RelationTableState relations = ctx->storage.relation_table;
  const CurrentRelation relation = ctx->storage.current_relation;
  const Word width = ctx->report.layout.width_setting;

  help_in_session();
  ASSERT_NE(output().find("SELECT att"), std::string::npos) << output();

  EXPECT_EQ(ctx->storage.db.open, 1);
  EXPECT_EQ(ctx->storage.db.name, db.name);
  EXPECT_EQ(ctx->storage.db.tolerance, db.tolerance);
  EXPECT_EQ(ctx->storage.db.percent_tolerance, 1);
  EXPECT_EQ(ctx->storage.db.rule_checking, 0);
  EXPECT_EQ(ctx->storage.db.user_password, db.user_password);
  EXPECT_EQ(ctx->storage.db.changed, db.changed);
  EXPECT_EQ(std::memcmp(&ctx->access.conditions, &conditions, sizeof conditions), 0);
  EXPECT_EQ(ctx->storage.block_directory.start, directory.start);
  EXPECT_EQ(ctx->storage.block_directory.next_free, directory.next_free);
  EXPECT_EQ(ctx->storage.block_buffer.words, buffer);
  EXPECT_EQ(std::memcmp(&ctx->storage.scan, &scan, sizeof scan), 0);
  EXPECT_EQ(ctx->storage.relation_table.cursor, relations.cursor);
  EXPECT_EQ(ctx->storage.relation_table.page, relations.page);
  EXPECT_EQ(ctx->storage.current_relation.name, relation.name);
  EXPECT_EQ(ctx->report.layout.width_setting, width);
  EXPECT_EQ(ctx->lexer.prompts.current[0], 'L');
  // The next record read comes after the dialogue.
  run([&] { LODREC(*ctx); });
  EXPECT_EQ(name8_trimmed(item_name8(ctx->lexer, 1)), "NEXT");
}

TEST_F(Help, AnInterruptEndsHelpAndIsLeftForTheRecordReader) {
  start("HELP SELECT\n*\nEND\n");
  request_interrupt(InterruptRequest::kCancel);
  help_in_session();
  EXPECT_EQ(pending_interrupt(), InterruptRequest::kCancel);
  EXPECT_TRUE(take_cancel());
  EXPECT_NE(output().find("SELECT att"), std::string::npos) << output();
  EXPECT_EQ(output().find(" ENTER END TO END HELP"), std::string::npos) << output();
  EXPECT_TRUE(output().ends_with(std::string(kNextCommand) + "\n")) << output();
}

}  // namespace
}  // namespace zel
