#include "help/help_command.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "access/condition_table.h"
#include "access/relation_schema.h"
#include "access/row_search.h"
#include "context.h"
#include "ground/row_value.h"
#include "io/interrupts.h"
#include "lexer/item_access.h"
#include "lexer/item_store.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"
#include "services/messages.h"
#include "storage/database_files.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

constexpr const char* kNotAvailable = " HELP IS NOT CURRENTLY AVAILABLE";
constexpr const char* kTextCommandsOnly = " HELP REQUIRES TEXT COMMANDS";
constexpr const char* kNoHelpFound = " UNABLE TO FIND HELP FOR REQUESTED COMMAND";
constexpr const char* kMoreTextFollows = " MORE TEXT FOLLOWS - ENTER * TO CONTINUE OR QUIT TO STOP";
constexpr const char* kDialogue = " ENTER END TO END HELP OR A ZEL KEYWORD TO CONTINUE";
constexpr const char* kNextCommand = " ENTER NEXT COMMAND ";

// The help context is 3 characters in one word.
constexpr Word kHelpContextShape = 300001;
constexpr int kPoolChars = kValuePoolWords * kCharsPerWord;
// A help text is shown 20 words (80 characters) to a line.
constexpr std::size_t kWordsPerTextLine = 20;
constexpr Word kStorageFaultThreshold = 1000;
constexpr int kRowSlot = 1;

// The help database, open only to be read in a storage state of its own,
// with a platform rooted in the folder that holds it; closed at the end.
class HelpDatabase {
 public:
  explicit HelpDatabase(const Context& ctx) {
    const Name8& name = ctx.session.constant_names[ConstantName::HelpDatabase];
    const std::optional<std::filesystem::path> folder = folder_holding(ctx.platform, name);
    if (!folder) return;
    platform_ = std::make_unique<Platform>(nullptr, *folder);
    platform_->fixed_now = ctx.platform.fixed_now;
    storage_ = std::make_unique<StorageState>();
    open_database_for_reading(*storage_, *platform_, name);
    if (storage_->status == 0) check_opened_database(*storage_);
  }
  ~HelpDatabase() {
    if (open()) ZLCLOS(*storage_, *platform_);
  }
  HelpDatabase(const HelpDatabase&) = delete;
  HelpDatabase& operator=(const HelpDatabase&) = delete;

  bool open() const { return storage_ != nullptr && storage_->db.open != 0; }
  StorageState& storage() { return *storage_; }

 private:
  // The working folder when it holds the help database's file 1, else the
  // program's folder when that does.
  static std::optional<std::filesystem::path> folder_holding(const Platform& platform,
                                                             const Name8& name) {
    const std::string file1 = name8_trimmed(database_file_name(name, 1));
    for (const std::filesystem::path& folder : {platform.working_dir, platform.program_folder}) {
      if (folder.empty()) continue;
      std::error_code error;
      if (std::filesystem::exists(folder / file1, error)) return folder;
    }
    return std::nullopt;
  }

  std::unique_ptr<Platform> platform_;
  std::unique_ptr<StorageState> storage_;
};

enum class Next { kDialogue, kFinish };

// One HELP: the search of the help relation and the dialogue.
class HelpSession {
 public:
  HelpSession(Context& ctx, HelpDatabase& database) : ctx_(ctx), database_(database) {
    prepare_one_condition();
  }

  // From the HELP record to the end of the dialogue.
  void run() {
    Next next = LXITEM(ctx_.lexer) <= 1 ? show_for_help_context() : look_up(2);
    while (next == Next::kDialogue) next = dialogue();
  }

 private:
  void prepare_one_condition() {
    clear_conditions(table_);
    table_.condition_count = 1;
    table_.connector[0] = kConnectorAnd;
    table_.op[0] = kOpEq;
    table_.value_start[0] = 1;
    table_.value_count[0] = 1;
    table_.shape_start[0] = 1;
    table_.row_bound = kNoRowLimit;
    table_.row_limit = kNoRowLimit;
    table_.search_key = 0;
  }

  // The relation HELP as the help texts need it: its first attribute the
  // key of a text, its second the text, of variable length.
  bool read_help_relation() {
    const Name8& name = ctx_.session.keywords[Keyword::Help];
    if (read_relation_schema(database_.storage(), name, schema_) != CatalogRead::kFound)
      return false;
    if (schema_.attributes.size() < 2) return false;
    const SchemaAttribute& text = schema_.attributes[1];
    return is_text_type(text.type) && text.variable_length();
  }

  Next not_available() {
    write_message(ctx_, kNotAvailable);
    return Next::kFinish;
  }

  // HELP alone: the texts filed under the help context.
  Next show_for_help_context() {
    if (!read_help_relation()) return not_available();
    const SchemaAttribute& key = schema_.attributes[0];
    table_.column[0] = key.column;
    table_.length_word[0] = kHelpContextShape;
    table_.base_type[0] = kTypeTextValue;
    table_.value_shapes[0] = kHelpContextShape;
    table_.value_pool[0] = ctx_.storage.db.help_context;
    table_.search_key = key.key;
    return show_texts();
  }

  // Copies text item ITEM into the value pool from character AT; its length.
  int copy_item(int item, int at) {
    const int length = std::clamp<int>(LXLENC(ctx_.lexer, item), 0, kPoolChars - at + 1);
    if (length > 0) LXSREC(ctx_.lexer, item, 1, length, table_.value_pool, at);
    return length;
  }

  // A keyword, item ITEM of the current record (and the next item as its
  // second word): the texts filed under it. Only as many words count as
  // COMMAND holds.
  Next look_up(int item) {
    if (!read_help_relation()) return not_available();
    const SchemaAttribute* command =
        schema_.attribute(ctx_.session.constant_names[ConstantName::Command]);
    if (command == nullptr) return not_available();
    table_.column[0] = command->column;
    table_.length_word[0] = command->length;
    table_.base_type[0] = command->type;
    table_.search_key = command->key;
    if (!item_is_text(ctx_.lexer, item)) return text_commands_only();
    table_.value_pool.fill(kBlankWord);
    const int length = copy_item(item, 1);
    if (LXITEM(ctx_.lexer) > item) {
      if (!item_is_text(ctx_.lexer, item + 1)) return text_commands_only();
      if (length + 2 <= kPoolChars) copy_item(item + 1, length + 2);
    }
    table_.value_shapes[0] = command->length;
    return show_texts();
  }

  Next text_commands_only() {
    write_message(ctx_, kTextCommandsOnly);
    return Next::kDialogue;
  }

  // Shows every row filed under the value in the condition table, in the
  // order the rows were stored (which is also the order a key on COMMAND
  // keeps rows of one value in). Rows are read straight from the help
  // database's own storage; the session's row search state is not touched.
  Next show_texts() {
    StorageState& storage = database_.storage();
    const Tolerance exact{};
    Word rows_examined = 0;
    bool found = false;
    Word id = schema_.first_row;
    while (id > 0) {
      Word kq = 0;
      Word length = 0;
      GETDAT(storage, kRowSlot, id, kq, length);
      if (id < 0 || storage.status > kStorageFaultThreshold) break;
      if (length <= 0) continue;
      const std::span<const Word> row = row_words(storage, kq, length);
      ++rows_examined;
      if (!row_satisfies_conditions(table_, exact, rows_examined, row)) continue;
      found = true;
      if (!show_text(row)) return Next::kDialogue;
    }
    if (!found) write_message(ctx_, kNoHelpFound);
    return Next::kDialogue;
  }

  // One line of help text, or a pause; false when the user stops at a
  // pause.
  bool show_text(std::span<const Word> row) {
    const SchemaAttribute& text = schema_.attributes[1];
    const RowValue value = locate_row_value(row, text.column, text.length);
    if (value.present && value.hi == 1) return pause();
    const std::span<const Word> words = value.words;
    if (words.empty()) write_message(ctx_, " ");
    for (std::size_t first = 0; first < words.size(); first += kWordsPerTextLine) {
      const std::span<const Word> line =
          words.subspan(first, std::min(kWordsPerTextLine, words.size() - first));
      write_message(ctx_, unpack_text(line, static_cast<int>(line.size()) * kCharsPerWord));
    }
    return true;
  }

  bool pause() {
    write_message(ctx_, kMoreTextFollows);
    LXLREC(ctx_.lexer, ctx_.platform);
    if (pending_interrupt() != InterruptRequest::kNone) return false;
    return !EQKEYW(ctx_.lexer, 1, ctx_.session.keywords[Keyword::Quit], 4);
  }

  bool current_record_is_end_of_file() const {
    return LXITEM(ctx_.lexer) >= 1 && LXID(ctx_.lexer, 1) == kTypeEof;
  }

  Next dialogue() {
    // An interrupt is answered by the record reader, after HELP.
    if (pending_interrupt() != InterruptRequest::kNone) return Next::kFinish;
    write_message(ctx_, kDialogue);
    LXLREC(ctx_.lexer, ctx_.platform);
    if (pending_interrupt() != InterruptRequest::kNone) return Next::kFinish;
    const Word items = LXITEM(ctx_.lexer);
    if (items >= 2) return look_up(1);
    if (items < 1 || current_record_is_end_of_file()) return Next::kFinish;
    if (!item_is_text(ctx_.lexer, 1)) return text_commands_only();
    if (EQKEYW(ctx_.lexer, 1, ctx_.session.keywords[Keyword::End], 3)) return Next::kFinish;
    return look_up(1);
  }

  Context& ctx_;
  HelpDatabase& database_;
  RelationSchema schema_;
  ConditionTable table_;
};

// The records the lexer held when HELP was read come back, with the record
// before HELP as the current one: the next record read takes it as its
// previous record, as if HELP and its dialogue had not been typed. What the
// dialogue changed of the units and the end of the input stays.
void restore_records(LexerState& lexer, const ItemTable& before_help) {
  const ItemTable now = lexer.items;
  lexer.items = before_help;
  lexer.items.input_unit = now.input_unit;
  lexer.items.message_unit = now.message_unit;
  lexer.items.echo = now.echo;
  lexer.items.end_of_file = now.end_of_file;
  copy_previous_to_current(lexer);
}

}  // namespace

void ZLHELP(Context& ctx) {
  LXSET(ctx.lexer, kOptionPrompt, ctx.session.short_words[ShortWord::PromptHelp]);
  const auto records_before_help = std::make_unique<ItemTable>(ctx.lexer.items);
  {
    HelpDatabase database(ctx);
    if (database.open()) {
      HelpSession(ctx, database).run();
    } else {
      write_message(ctx, kNotAvailable);
    }
  }
  restore_records(ctx.lexer, *records_before_help);
  LXSET(ctx.lexer, kOptionPromptSwap, 0);
  write_message(ctx, kNextCommand);
}

}  // namespace zel
