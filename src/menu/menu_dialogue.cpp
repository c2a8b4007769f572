#include "menu/menu_dialogue.h"

#include <array>
#include <string>
#include <vector>

#include "access/relation_schema.h"
#include "context.h"
#include "lexer/item_access.h"
#include "lexer/record_scanner.h"
#include "menu/answers.h"
#include "menu/schema_dialogue.h"
#include "services/messages.h"
#include "storage/database_files.h"
#include "storage/relation_table.h"

namespace zel {

namespace {

constexpr int kLongestDatabaseName = 6;
constexpr int kLongestPassword = 8;
constexpr int kNamesPerAttributeLine = 7;

const char* const kYesOrNoMessage = " -ERROR- EITHER \"Y\" OR \"N\" MUST BE ENTERED";

// Where the menu dialogue goes next.
enum class Step {
  kMainMenu,
  kDatabaseName,
  kUpdateOption,
  kLoadQuestion,
  kLoad,
  kQueryQuestion,
  kQuery
};

enum class YesNo { kYes, kNo, kEndOfFile, kQuit };

// The options of the main menu.
enum class Option { kCreate = 1, kUpdate = 2, kQuery = 3 };

struct LoadableRelation {
  Name8 name{};
  Name8 modify_password{};
};

// The relations of the catalogue in its order, the rule relations left out.
std::vector<LoadableRelation> loadable_relations(Context& ctx) {
  std::vector<LoadableRelation> relations;
  const Name8& rule_relations = ctx.session.constant_names[ConstantName::RuleRelationRelations];
  const Name8& rule_data = ctx.session.constant_names[ConstantName::RuleRelationData];
  if (LOCREL(ctx.storage, Name8{}) != 0) return relations;
  Word status = 0;
  for (RELGET(ctx.storage, status); status == 0; RELGET(ctx.storage, status)) {
    const CurrentRelation& entry = ctx.storage.current_relation;
    if (entry.name == rule_relations || entry.name == rule_data) continue;
    relations.push_back({entry.name, entry.modify_password});
  }
  return relations;
}

void write_attribute_names(Context& ctx, const Name8& relation) {
  RelationSchema schema;
  if (read_relation_schema(ctx.storage, relation, schema) != CatalogRead::kFound) return;
  std::string line;
  const std::size_t count = schema.attributes.size();
  for (std::size_t i = 0; i < count; ++i) {
    line += " " + name8_text(schema.attributes[i].name);
    const bool line_full = (i + 1) % kNamesPerAttributeLine == 0;
    const bool more = i + 1 < count;
    if (line_full && more) line += "  +";
    if (line_full || !more) {
      write_message(ctx, line);
      line.clear();
    }
  }
}

// Makes the record LOAD relation current, as if it had been typed. The name
// is quoted (when the lexer has a quote character), so that a relation
// whose name holds a blank or a separator is still one item.
void make_load_record_current(Context& ctx, const Name8& relation) {
  const Word quote_word = ctx.lexer.constants.quote;
  const char quote = char_of(quote_word);
  std::string name = name8_trimmed(relation);
  std::string record = "LOAD " + name;
  if (char_word(quote) == quote_word) {
    std::string quoted(1, quote);
    for (const char c : name) {
      quoted += c;
      if (c == quote) quoted += quote;
    }
    record = "LOAD " + quoted + quote;
  }
  std::vector<Word> text(static_cast<std::size_t>(words_for_chars(static_cast<int>(record.size()))),
                         kBlankWord);
  put_text(text, 1, record);
  Word fault = 0;
  LXLREC(ctx.lexer, ctx.platform, text, static_cast<int>(record.size()), 1, fault);
}

// The load dialogue; see INTLOD.
class LoadDialogue {
 public:
  LoadDialogue(Context& ctx, AnswerReader& answers) : ctx_(ctx), answers_(answers) {}

  Word run(Word code) {
    bool ask_for_more = code != 0;
    for (;;) {
      if (ask_for_more) {
        const Word answer = ask_more_relations();
        if (answer != 0) return answer;
      }
      ask_for_more = true;
      const std::vector<LoadableRelation> relations = loadable_relations(ctx_);
      if (relations.empty()) {
        write_message(ctx_, " -WARNING- RELATION TABLES EMPTY");
        return kCodeExit;
      }
      Word chosen = 0;
      if (const Word answer = choose_relation(relations, chosen); answer != 0) return answer;
      if (chosen == 0) continue;
      const LoadableRelation& relation = relations[static_cast<std::size_t>(chosen - 1)];
      bool permitted = false;
      if (const Word answer = ask_permission(relation, permitted); answer != 0) return answer;
      if (!permitted) continue;
      // LOAD follows at once, with an empty line of its own.
      write_empty_message_line(ctx_);
      write_message(ctx_, " ENTER THE ATTRIBUTE VALUES IN THE SPECIFIED SEQUENCE");
      write_message(ctx_, " ENTER END WHEN COMPLETE");
      write_attribute_names(ctx_, relation.name);
      make_load_record_current(ctx_, relation.name);
      return kCodeLoad;
    }
  }

 private:
  // 0 to go on with loading, else the code to return.
  Word ask_more_relations() {
    for (;;) {
      answers_.ask({" DO YOU HAVE ADDITIONAL RELATIONS TO LOAD - Y OR N"});
      if (!answers_.next()) return kCodeQuery;
      if (answer_is_quit(ctx_)) return kCodeQuit;
      if (answer_is_exit(ctx_)) return kCodeExit;
      if (answer_first_char_is(ctx_, 'N')) return kCodeQuery;
      if (answer_first_word_is(ctx_, "Y")) return 0;
      write_message(ctx_, kYesOrNoMessage);
    }
  }

  // CHOSEN = the number of the relation, 0 after an end of file; the answer
  // is a code to return, or 0.
  Word choose_relation(const std::vector<LoadableRelation>& relations, Word& chosen) {
    write_empty_message_line(ctx_);
    write_message(ctx_, " SELECT THE RELATION TO BE LOADED");
    for (std::size_t i = 0; i < relations.size(); ++i) {
      write_message(ctx_, "    " + number_field(static_cast<Word>(i + 1), 2) + ") " +
                              name8_text(relations[i].name));
    }
    write_empty_message_line(ctx_);
    const Word count = static_cast<Word>(relations.size());
    for (;;) {
      if (!answers_.next()) return 0;
      if (answer_is_quit(ctx_)) return kCodeQuit;
      if (answer_is_exit(ctx_)) return kCodeExit;
      const Word number = answer_integer(ctx_);
      if (number >= 1 && number <= count) {
        chosen = number;
        return 0;
      }
      write_message(ctx_, " -ERROR- AN INTEGER IN THE RANGE 1 TO" + number_field(count, 3) +
                              " MUST BE ENTERED");
    }
  }

  // PERMITTED when the user may load RELATION; the answer is a code to
  // return, or 0.
  Word ask_permission(const LoadableRelation& relation, bool& permitted) {
    const DatabaseState& db = ctx_.storage.db;
    const Name8& none = ctx_.storage.system_constants.no_password;
    if (relation.modify_password == none || relation.modify_password == db.user_password ||
        db.user_password == db.owner) {
      permitted = true;
      return 0;
    }
    Name8 password{};
    for (;;) {
      answers_.ask({" ENTER THE MODIFY PASSWORD FOR THIS RELATION"});
      if (!answers_.next()) break;
      if (answer_is_quit(ctx_)) return kCodeQuit;
      if (answer_is_exit(ctx_)) return kCodeExit;
      if (item_is_text(ctx_.lexer, 1) && LXLENC(ctx_.lexer, 1) <= kLongestPassword) {
        password = item_name8(ctx_.lexer, 1);
        break;
      }
      write_message(ctx_, " -ERROR- PASSWORDS MUST BE 1-8 ALPHANUMERIC CHARACTERS");
    }
    if (password != relation.modify_password && password != db.owner) {
      WARN(ctx_, kMsgUnauthorizedAccess, relation.name);
      return 0;
    }
    ctx_.storage.db.user_password = password;
    permitted = true;
    return 0;
  }

  Context& ctx_;
  AnswerReader& answers_;
};

// The menu dialogue; see INTCON.
class MenuDialogue {
 public:
  explicit MenuDialogue(Context& ctx) : ctx_(ctx), answers_(ctx) {}

  Word run(Word code) {
    Step step = Step::kMainMenu;
    Word load_code = 0;
    if (code == kCodeCreate || code == kCodeUpdate) step = Step::kLoadQuestion;
    if (code == kCodeLoad) {
      step = Step::kLoad;
      load_code = kCodeLoad;
    }
    for (;;) {
      switch (step) {
        case Step::kMainMenu:
          if (const Word answer = main_menu(); answer != 0) return answer;
          step = Step::kDatabaseName;
          break;
        case Step::kDatabaseName:
          if (const Word answer = database_name(); answer != 0) return answer;
          if (option_ != Option::kCreate) {
            step = open_database();
            break;
          }
          if (const Word answer = create(); answer != 0) return answer;
          step = Step::kMainMenu;
          break;
        case Step::kUpdateOption: {
          const Word answer = update_option();
          if (answer == 0) {
            step = Step::kMainMenu;
            break;
          }
          if (answer != kCodeLoad) return answer;
          load_code = 0;
          step = Step::kLoad;
          break;
        }
        case Step::kLoadQuestion:
          switch (ask_yes_or_no(" DO YOU WANT TO LOAD THE DATABASE - Y OR N")) {
            case YesNo::kQuit:
              return kCodeQuit;
            case YesNo::kYes:
              load_code = 0;
              step = Step::kLoad;
              break;
            default:
              step = Step::kQueryQuestion;
          }
          break;
        case Step::kLoad:
          INTLOD(ctx_, answers_, load_code);
          if (load_code != kCodeQuery) return load_code;
          step = Step::kQueryQuestion;
          break;
        case Step::kQueryQuestion:
          write_empty_message_line(ctx_);
          write_message(ctx_, " THE \"" + name8_text(ctx_.storage.db.name).substr(0, 7) +
                                  "\" DATABASE HAS BEEN CREATED/UPDATED");
          switch (ask_yes_or_no(" DO YOU WANT TO QUERY THE DATABASE AT THIS TIME - Y OR N")) {
            case YesNo::kQuit:
              return kCodeQuit;
            case YesNo::kYes:
              step = Step::kQuery;
              break;
            default:
              step = Step::kMainMenu;
          }
          break;
        case Step::kQuery:
          write_message(ctx_, " ZEL COMMAND MODE");
          return kCodeQuery;
      }
    }
  }

 private:
  // The answer Y or N to QUESTION (the first word whole: YES is neither),
  // an end of file, or QUIT.
  YesNo ask_yes_or_no(std::string_view question) {
    for (;;) {
      answers_.ask({question});
      if (!answers_.next()) return YesNo::kEndOfFile;
      if (answer_is_quit(ctx_)) return YesNo::kQuit;
      if (answer_first_word_is(ctx_, "Y")) return YesNo::kYes;
      if (answer_first_word_is(ctx_, "N")) return YesNo::kNo;
      write_message(ctx_, kYesOrNoMessage);
    }
  }

  // 0 when an option 1, 2 or 3 was chosen; else the code to return.
  Word main_menu() {
    for (;;) {
      answers_.ask({" SELECT THE EXECUTION OPTION DESIRED", "     1) CREATE A NEW DATABASE",
                    "     2) UPDATE AN EXISTING DATABASE", "     3) QUERY AN EXISTING DATABASE",
                    "     4) ENTER COMMAND MODE", "     5) EXIT"});
      const bool answered = answers_.next();
      const Word number = answered ? answer_integer(ctx_) : 0;
      if (!answered || answer_is_exit(ctx_) || number == 5) return kCodeExit;
      if (answer_is_quit(ctx_)) return kCodeQuit;
      if (number == 4) {
        write_message(ctx_, " ZEL COMMAND MODE");
        return kCodeCommand;
      }
      if (number >= 1 && number <= 3) {
        option_ = static_cast<Option>(number);
        return 0;
      }
      write_message(ctx_, " -ERROR- EITHER \"1\",\"2\",\"3\" OR \"4\" MUST BE ENTERED");
    }
  }

  // 0 when a name was given (it names DatabaseState); else QUIT.
  Word database_name() {
    for (;;) {
      answers_.ask({" ENTER THE NAME OF THE DATABASE"});
      if (!answers_.next()) continue;
      if (answer_is_quit(ctx_)) return kCodeQuit;
      if (!alphanumeric_item_of_length(ctx_.lexer, 1, 1, kLongestDatabaseName)) {
        write_message(ctx_, " -ERROR- THE DATABASE NAME MUST BE 1-6 ALPHANUMERIC CHARACTERS");
        continue;
      }
      ctx_.storage.db.name = item_name8(ctx_.lexer, 1);
      return 0;
    }
  }

  // Locks the database; a refusal is told.
  bool lock() {
    ZLDBLK(ctx_.storage, ctx_.platform, ctx_.storage.db.name);
    if (ctx_.storage.status == 0) return true;
    WARN(ctx_, ctx_.storage.status, ctx_.storage.db.name);
    ctx_.storage.status = 0;
    return false;
  }

  // 0 to go back to the main menu; CRE when the schema is to be compiled.
  Word create() {
    if (!lock()) return 0;
    Word code = kCodeCreate;
    INTDEF(ctx_, answers_, ctx_.storage.db.name, code);
    return code;
  }

  // Options 2 and 3: the database named is opened. The next step: the main
  // menu (the database is in use elsewhere or cannot be locked), the name
  // again (it would not open), the update option, or the query.
  Step open_database() {
    const Name8 name = ctx_.storage.db.name;
    Word access = 0;
    ZLDBGT(ctx_.storage, ctx_.platform, name, access);
    if (access != 0) {
      WARN(ctx_, access, name);
      return Step::kMainMenu;
    }
    ZLOPEN(ctx_.storage, ctx_.platform, name);
    if (ctx_.storage.status == 0) check_opened_database(ctx_.storage);
    if (const Word status = ctx_.storage.status; status != 0) {
      WARN(ctx_, status, name);
      forget_told_open_fault(ctx_);
      // A name without files is not a database: what the open created goes.
      if (status == kStatusNewDatabase) drop_files_created_by_open(ctx_.storage, ctx_.platform);
      ctx_.storage.status = 0;
      return Step::kDatabaseName;
    }
    if (option_ == Option::kQuery) return Step::kQuery;
    return lock() ? Step::kUpdateOption : Step::kMainMenu;
  }

  // UPD to compile, 0 for the main menu (the schema dialogue gave up), LOD
  // to load, or QUIT.
  Word update_option() {
    for (;;) {
      answers_.ask({" SELECT THE UPDATE OPTION DESIRED", "     1) DEFINE ADDITIONAL RELATIONS",
                    "     2) LOAD ADDITIONAL DATA"});
      if (!answers_.next()) continue;
      if (answer_is_quit(ctx_)) return kCodeQuit;
      const Word number = answer_integer(ctx_);
      if (number == 1) {
        Word code = kCodeUpdate;
        INTDEF(ctx_, answers_, ctx_.storage.db.name, code);
        return code;
      }
      if (number == 2) return kCodeLoad;
      write_message(ctx_, " -ERROR- EITHER \"1\" OR \"2\" MUST BE ENTERED");
    }
  }

  Context& ctx_;
  AnswerReader answers_;
  Option option_ = Option::kQuery;
};

}  // namespace

void INTLOD(Context& ctx, AnswerReader& answers, Word& code) {
  LoadDialogue dialogue(ctx, answers);
  code = dialogue.run(code);
}

void INTCON(Context& ctx, Word& code) {
  MenuDialogue dialogue(ctx);
  code = dialogue.run(code);
  // However the run ends (the menu, the load dialogue), the database is
  // written back first.
  if (code == kCodeExit) ZLCLOS(ctx.storage, ctx.platform);
}

}  // namespace zel
