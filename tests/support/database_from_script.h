// A database made by a script, for the tests of the commands that work on a
// database: build() runs the script (a DEFINE block, LOAD blocks, any
// commands) as a whole session of the program in the scratch folder at the
// sessions' fixed time; open() then gives the test a fresh session with that
// database open, typing what the test gives it, so the test can run further
// commands and read the output and the words of the database files.
//
//   build("DEFINE SHOP\nOWNER BOSS\n...\nEND\nLOAD R\n1\n2\nEND\n");
//   open("SHOP", "SELECT ALL FROM R\nEXIT\n", "BOSS");
//   run_command_mode();
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "context.h"
#include "services/record_reader.h"
#include "session/main_routine.h"
#include "session/session_commands.h"
#include "storage/database_files.h"
#include "support/scratch_folder.h"
#include "support/session_fixture.h"

namespace zel {

class DatabaseFromScript : public SessionTest {
 protected:
  // Runs SCRIPT, the lines a user types, as a whole session of the program
  // in the folder, with EXIT typed after it (so what it changed is written
  // back). Returns what the terminal showed. An error, warning or system
  // error in that output is a fault of the test's script.
  const std::string& build(const std::string& script) {
    build_output =
        run_session_from_string(script + "EXIT\n", folder, testing_support::kSessionTime);
    for (const char* fault : {"-ERROR-", "-WARNING-", "SYSTEM ERROR"}) {
      EXPECT_EQ(build_output.find(fault), std::string::npos)
          << "the script that builds the database drew " << fault << ":\n"
          << build_output;
    }
    return build_output;
  }

  // A fresh session typing INPUT, with the database NAME opened by the OPEN
  // command (after USER USER when a user is given), as if the user had typed
  // those first. The database of the previous session, if one is open, is
  // closed (written back) before.
  Context& open(const std::string& name, const std::string& input = "",
                const std::string& user = "") {
    if (ctx != nullptr && ctx->storage.db.open != 0) ZLCLOS(ctx->storage, ctx->platform);
    const std::string user_line = user.empty() ? "" : "USER " + user + "\n";
    start(user_line + "OPEN " + name + "\n" + input);
    run([&] {
      if (!user.empty()) {
        LODREC(*ctx);
        user_command(*ctx);
      }
      LODREC(*ctx);
      open_command(*ctx);
    });
    EXPECT_FALSE(ended) << output();
    EXPECT_EQ(ctx->storage.db.open, 1) << "database " << name << " did not open:\n" << output();
    opened_at = output().size();
    return *ctx;
  }

  // What the terminal showed after the database was opened.
  std::string output_since_open() const { return output().substr(opened_at); }

  // Word INDEX of record REC of a database file of the folder: records of
  // 1024 words, or 126 for the key file (its name ends in "3").
  Word word_of(const std::string& file, int rec, int index) const {
    const int record_words =
        !file.empty() && file.back() == '3' ? kWordsPerKeyNode : kWordsPerRecord;
    return testing_support::file_word(scratch.bytes_of(file), record_words, rec, index);
  }

  std::string build_output;
  std::size_t opened_at = 0;
};

}  // namespace zel
