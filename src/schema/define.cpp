/*
 * CSC runs one DEFINE block. DefineRun opens or creates the named database, checks the OWNER
 * record, then dispatches on section keywords to LODELE, LODREL, LODPAS or LODRUL. LODELE, LODREL
 * and LODPAS read records until a record ends their section, and return with that record still
 * loaded so that the dispatcher examines it next. Attribute definitions are collected in an
 * ElementList that lives for the whole block. CHKATT looks each relation attribute up among the
 * stored definitions first, then in that list, and then stores the relation and its attributes.
 * Errors add to one shared count, which finish uses to choose between the completion message and
 * the warning.
 */
#include "schema/define.h"

#include <optional>
#include <string>

#include "access/relation_schema.h"
#include "context.h"
#include "ground/date_text.h"
#include "lexer/item_access.h"
#include "lexer/set_options.h"
#include "schema/element_list.h"
#include "schema/rule_definition.h"
#include "services/messages.h"
#include "services/record_reader.h"
#include "storage/attribute_table.h"
#include "storage/block_buffer.h"
#include "storage/database_files.h"
#include "storage/key_index.h"
#include "storage/relation_table.h"

namespace zel {

namespace {

// In batch mode the tenth counted fault ends the block. Section readers also add to the same
// count, so after many section errors the next fault counted here can end the block at once.
constexpr Word kFaultLimit = 10;
constexpr Word kLongestDatabaseName = 6;
constexpr Word kLongestName = 8;

bool batch_mode(const Context& ctx) {
  return ctx.session.units.batch != 0;
}

// Callers test this only on records of at most one item, so a record such as "RELATIONS X" is read
// as a definition and not as a change of section.
bool is_section_keyword(const Context& ctx, int item) {
  return keyword_at(ctx.lexer, item, "ELEMENTS", 8) ||
         keyword_at(ctx.lexer, item, "ATTRIBUTES", 10) ||
         keyword_at(ctx.lexer, item, "RELATIONS", 9) ||
         keyword_at(ctx.lexer, item, "PASSWORDS", 9) || keyword_at(ctx.lexer, item, "RULES", 5) ||
         keyword_at(ctx.lexer, item, "END", 3);
}

// The database name becomes the file names, which must stay plain names of
// the working folder: 1 to 6 letters and digits, as the message says.
bool valid_database_name(const Context& ctx, int item) {
  return alphanumeric_item_of_length(ctx.lexer, item, 1, kLongestDatabaseName);
}

// ---- ATTRIBUTES section ----

struct TypeKeyword {
  std::string_view keyword;
  int full_length;
  Word type;
};

// type_named_by returns the first entry that keyword_at accepts, so the order of entries decides
// any overlap.
constexpr TypeKeyword kTypeKeywords[] = {
    {"REAL", 4, kTypeRealValue},    {"TEXT", 4, kTypeTextValue},  {"INTEGER", 7, kTypeInteger},
    {"DOUBLE", 6, kTypeDouble},     {"RVEC", 4, kTypeRealVector}, {"IVEC", 4, kTypeIntVector},
    {"DVEC", 4, kTypeDoubleVector}, {"RMAT", 4, kTypeRealMatrix}, {"IMAT", 4, kTypeIntMatrix},
    {"DMAT", 4, kTypeDoubleMatrix},
};

std::optional<Word> type_named_by(const Context& ctx, int item) {
  for (const TypeKeyword& entry : kTypeKeywords) {
    if (keyword_at(ctx.lexer, item, entry.keyword, entry.full_length)) return entry.type;
  }
  return std::nullopt;
}

bool is_matrix(Word type) {
  return type == kTypeRealMatrix || type == kTypeIntMatrix || type == kTypeDoubleMatrix;
}

void length_message(Context& ctx) {
  error_line(
      ctx, "LENGTH MUST BE A POSITIVE INTEGER IN THE RANGE 1 TO" + integer_field(kMaxRowWords, 5));
}

// Unlike the three-item form, no upper bound is applied here; attribute_length_word refuses
// lengths that are too large.
bool positive_integer_item(const Context& ctx, int item) {
  return item_is_int(ctx.lexer, item) && LXIREC(ctx.lexer, item) > 0;
}

// One definition record "name type [length] [KEY]"; false, with its one
// message written, when the record is refused.
bool read_attribute_definition(Context& ctx, ElementDefinition& definition) {
  const Word item_count = LXITEM(ctx.lexer);
  const std::optional<Word> type = type_named_by(ctx, 2);
  if (!type) {
    error_line(ctx, "ILLEGAL DATA TYPE SPECIFIED");
    return false;
  }
  if (!item_is_text(ctx.lexer, 1)) {
    error_line(ctx, "ATTRIBUTE NAMES MUST BE TEXT");
    return false;
  }
  if (LXLENC(ctx.lexer, 1) > kLongestName) {
    WARN(ctx, kMsgNameTooLong, make_name8("ATTRIBUT"), make_name8("E"));
    return false;
  }
  // Defaults: a TEXT attribute gets length 8 and any other type gets 1, with one column. "M RMAT 3
  // 4" ends with n = rows = 3 and columns = 4.
  long long n = *type == kTypeTextValue ? 8 : 1;
  long long rows = n;
  long long columns = 1;
  Word key = 0;
  // With three items, the third is KEY, a length from 1 to kMaxRowWords, or VAR, which sets every
  // dimension to 0.
  if (item_count == 3) {
    if (keyword_at(ctx.lexer, 3, "KEY", 3)) {
      key = 1;
    } else if (item_is_int(ctx.lexer, 3) && LXIREC(ctx.lexer, 3) >= 1 &&
               LXIREC(ctx.lexer, 3) <= kMaxRowWords) {
      n = rows = LXIREC(ctx.lexer, 3);
    } else if (keyword_at(ctx.lexer, 3, "VAR", 3)) {
      n = rows = columns = 0;
    } else {
      length_message(ctx);
      return false;
    }
  } else if (item_count == 4 || item_count == 5) {
    // With four or five items, the third is the row count or VAR. The fourth is KEY, a column
    // count (accepted only after a numeric row count), or VAR. "VAR 4" therefore falls through to
    // the syntax warning.
    bool variable_rows = false;
    if (positive_integer_item(ctx, 3)) {
      n = rows = LXIREC(ctx.lexer, 3);
    } else if (keyword_at(ctx.lexer, 3, "VAR", 3)) {
      n = rows = 0;
      variable_rows = true;
    } else {
      length_message(ctx);
      return false;
    }
    bool columns_given = false;
    if (keyword_at(ctx.lexer, 4, "KEY", 3)) {
      key = 1;
    } else if (positive_integer_item(ctx, 4) && !variable_rows) {
      columns = LXIREC(ctx.lexer, 4);
      columns_given = true;
    } else if (keyword_at(ctx.lexer, 4, "VAR", 3)) {
      columns = 0;
      columns_given = true;
    } else {
      WARN(ctx, kMsgCommandSyntax);
      return false;
    }
    // Only a column count or VAR in the fourth item demands a matrix type; "V RVEC 5 KEY" keeps
    // one column and is accepted.
    if (columns_given) {
      if (!is_matrix(*type)) {
        error_line(ctx, "MATRIX DATA TYPE REQUIRED WITH ROWS AND COLUMNS");
        return false;
      }
      if (item_count == 5) {
        if (!keyword_at(ctx.lexer, 5, "KEY", 3)) {
          WARN(ctx, kMsgCommandSyntax);
          return false;
        }
        key = 1;
      }
    }
  } else if (item_count >= 6) {
    WARN(ctx, kMsgCommandSyntax);
    return false;
  }
  // A length too large for a length word could never fit a row; it is
  // refused here rather than stored as a word that reads back differently.
  if (!attribute_length_word(*type, n, rows, columns, definition.length)) {
    length_message(ctx);
    return false;
  }
  // The definition is filled only on success, so a refused record leaves it untouched.
  definition.name = item_name8(ctx.lexer, 1);
  definition.type = *type;
  definition.key = key;
  return true;
}

// ---- RELATIONS section ----

// The stored definition of an attribute NAME of any relation.
bool find_stored_definition(Context& ctx, const Name8& name, ElementDefinition& definition) {
  // A fault of the catalogue stays in StorageStatus for the record reader;
  // an entry found in spite of it (a page write-back failed) still counts.
  SchemaAttribute stored;
  // Only an entry whose name matches exactly counts, whatever the lookup returned.
  if (find_attribute_of_any_relation(ctx.storage, name, stored) == CatalogRead::kNotFound ||
      stored.name != name) {
    return false;
  }
  definition.name = name;
  definition.type = stored.type;
  definition.length = stored.length;
  definition.key = stored.key;
  return true;
}

// This is a linear search over entries 1..element_count that skips entries with a blank type. With
// duplicate names, the earliest listed entry wins.
bool find_listed_definition(std::span<const Word> element_list, Word element_count,
                            const Name8& name, ElementDefinition& definition) {
  for (Word number = 1; number <= element_count; ++number) {
    const ElementDefinition entry = element_at(element_list, number);
    if (entry.type != kBlankWord && entry.name == name) {
      definition = entry;
      return true;
    }
  }
  return false;
}

// ---- PASSWORDS section ----

struct PasswordRecord {
  bool read_password = false;
  int relation_item = 0;
  int password_item = 0;
};

// Two forms are accepted: "RPW|MPW FOR rel IS pw" with 5 items and "READ|MODIFY PASSWORD FOR rel
// IS pw" with 6 items. The password is always the last item, and the relation is item 3 or item 4.
std::optional<PasswordRecord> password_record_form(const Context& ctx) {
  const Word item_count = LXITEM(ctx.lexer);
  PasswordRecord form;
  form.password_item = item_count;
  if (item_count == 5) {
    const bool read = keyword_at(ctx.lexer, 1, "RPW", 3);
    if ((read || keyword_at(ctx.lexer, 1, "MPW", 3)) && keyword_at(ctx.lexer, 2, "FOR", 3) &&
        keyword_at(ctx.lexer, 4, "IS", 2)) {
      form.read_password = read;
      form.relation_item = 3;
      return form;
    }
  } else if (item_count == 6) {
    const bool read = keyword_at(ctx.lexer, 1, "READ", 4);
    if ((read || keyword_at(ctx.lexer, 1, "MODIFY", 6)) &&
        keyword_at(ctx.lexer, 2, "PASSWORD", 8) && keyword_at(ctx.lexer, 3, "FOR", 3) &&
        keyword_at(ctx.lexer, 5, "IS", 2)) {
      form.read_password = read;
      form.relation_item = 4;
      return form;
    }
  }
  return std::nullopt;
}

// ---- the command ----

enum class DefineEnd { kAtEnd, kFaultLimit, kAbandoned };

// DefineRun holds the state of one DEFINE block; run must be called before finish, whose behaviour
// depends on the end value that run returned.
class DefineRun {
 public:
  // The date is taken once, so every relation created in this block carries the same date.
  explicit DefineRun(Context& ctx) : ctx_(ctx) { ZLDATE(ctx.platform.now(), today_); }

  // Each stage returns an end value to stop the block, or nullopt to pass on to the next stage.
  DefineEnd run() {
    if (auto end = open_database()) return *end;
    if (auto end = check_owner()) return *end;
    return dispatch_sections();
  }

  // The activity name is reset on every outcome. An abandoned block writes nothing more. At END in
  // interactive mode the count is cleared, so the completion message is shown; END before any
  // database was opened writes nothing at all.
  void finish(DefineEnd how) {
    ctx_.storage.db.activity = make_name8("ZEL");
    if (how == DefineEnd::kAbandoned) return;
    if (how == DefineEnd::kAtEnd) {
      if (!database_opened_) return;
      if (!batch_mode(ctx_)) error_count_ = 0;
    }
    if (error_count_ == 0) {
      write_empty_message_line(ctx_);
      write_message(ctx_,
                    " ZEL SCHEMA COMPILATION FOR " + name8_text(database_name_) + " IS COMPLETE");
      write_empty_message_line(ctx_);
    } else {
      write_message(ctx_, " -WARNING- ERRORS IN ZEL SCHEMA COMPILATION");
    }
    if (!database_opened_) return;
    // The database is marked open and changed before ZLOPEN reopens it, and any failure is
    // reported with its status.
    ctx_.storage.db.open = 1;
    ctx_.storage.db.changed = 1;
    ZLOPEN(ctx_.storage, ctx_.platform, database_name_);
    if (ctx_.storage.status != 0) WARN(ctx_, ctx_.storage.status, database_name_);
  }

 private:
  // A fault of the DEFINE, OWNER or dispatch level: counted in batch mode,
  // where the tenth ends the block. True when the block must end.
  bool fault_limit_reached() {
    // Interactive faults are not counted here, so these faults alone never end an interactive
    // block.
    if (!batch_mode(ctx_)) return false;
    ++error_count_;
    return error_count_ >= kFaultLimit;
  }

  std::optional<DefineEnd> open_database() {
    // LODREC runs only after a pass, so the first record examined is the one already loaded when
    // the block starts.
    for (;; LODREC(ctx_)) {
      if (keyword_at(ctx_.lexer, 1, "END", 3)) return DefineEnd::kAtEnd;
      if (!keyword_at(ctx_.lexer, 1, "DEFINE", 6) || LXITEM(ctx_.lexer) != 2) {
        error_line(ctx_, "MISSING DATA BASE NAME");
        if (fault_limit_reached()) return DefineEnd::kFaultLimit;
        continue;
      }
      if (!valid_database_name(ctx_, 2)) {
        error_line(ctx_, "THE DATABASE NAME MUST BE 1-6 ALPHANUMERIC CHARACTERS");
        write_empty_message_line(ctx_);
        if (fault_limit_reached()) return DefineEnd::kFaultLimit;
        continue;
      }
      database_name_ = item_name8(ctx_.lexer, 2);
      // A ZLDBLK failure abandons the block without the summary message.
      ZLDBLK(ctx_.storage, ctx_.platform, database_name_);
      if (ctx_.storage.status != 0) {
        WARN(ctx_, ctx_.storage.status, database_name_);
        return DefineEnd::kAbandoned;
      }
      Word access = 0;
      ZLDBGT(ctx_.storage, ctx_.platform, database_name_, access);
      // A nonzero access value skips this DEFINE record and reads the next one, without a message
      // or a count.
      if (access != 0) continue;
      ZLOPEN(ctx_.storage, ctx_.platform, database_name_);
      // A damaged set is refused before the block adds to it.
      if (ctx_.storage.status == 0) check_opened_database(ctx_.storage);
      // kStatusNewDatabase is accepted: it is how a database that does not exist yet is opened.
      if (ctx_.storage.status != 0 && ctx_.storage.status != kStatusNewDatabase) {
        WARN(ctx_, ctx_.storage.status, database_name_);
        forget_told_open_fault(ctx_);
        return DefineEnd::kAbandoned;
      }
      database_opened_ = true;
      // For an existing database relations_known_ starts true, so PASSWORDS and RULES sections may
      // come without a RELATIONS section in this block.
      database_existed_ = ctx_.storage.db.open != 0;
      relations_known_ = database_existed_;
      // A new database counts as open and changed from here on, so that a
      // block cut short (QUIT, end of input, a storage fault) still leaves
      // on disk everything it stored so far.
      ctx_.storage.db.open = 1;
      if (!database_existed_) ctx_.storage.db.changed = 1;
      return std::nullopt;
    }
  }

  std::optional<DefineEnd> check_owner() {
    for (;;) {
      // A fresh record is read first, because open_database returns with the DEFINE record still
      // loaded.
      LODREC(ctx_);
      if (keyword_at(ctx_.lexer, 1, "END", 3)) return DefineEnd::kAtEnd;
      if (!keyword_at(ctx_.lexer, 1, "OWNER", 5)) {
        // The owner at work may leave the OWNER record out.
        if (database_existed_ && ctx_.storage.db.user_password == ctx_.storage.db.owner)
          return std::nullopt;
        error_line(ctx_, "AN OWNER MUST BE SPECIFIED");
        if (fault_limit_reached()) return DefineEnd::kFaultLimit;
        continue;
      }
      if (LXITEM(ctx_.lexer) != 2) {
        error_line(ctx_, "AN OWNER MUST BE SPECIFIED");
        if (fault_limit_reached()) return DefineEnd::kFaultLimit;
        continue;
      }
      if (database_existed_) {
        // For an existing database the given name must equal the stored owner; for a new database
        // it becomes the owner.
        if (item_name8(ctx_.lexer, 2) != ctx_.storage.db.owner) {
          error_line(ctx_, "UNAUTHORIZED ACCESS TO DATA BASE SCHEMA DEFINITION");
          if (fault_limit_reached()) return DefineEnd::kFaultLimit;
          continue;
        }
      } else {
        if (!text_item_of_length(ctx_.lexer, 2, 1, kLongestName)) {
          WARN(ctx_, kMsgNameTooLong, make_name8("OWNER"), Name8{});
          if (fault_limit_reached()) return DefineEnd::kFaultLimit;
          continue;
        }
        ctx_.storage.db.owner = item_name8(ctx_.lexer, 2);
      }
      // After an accepted OWNER record the next record is loaded, so dispatch starts on it.
      LODREC(ctx_);
      return std::nullopt;
    }
  }

  // A record is always loaded on entry. Section readers return with the record that ended their
  // section still loaded, so continue re-examines it without reading. A misplaced section header
  // counts an error and is skipped by LODREC. Only unrecognised records go through
  // fault_limit_reached.
  DefineEnd dispatch_sections() {
    for (;;) {
      if (keyword_at(ctx_.lexer, 1, "ELEMENTS", 8) || keyword_at(ctx_.lexer, 1, "ATTRIBUTES", 10)) {
        LODELE(ctx_, elements_, error_count_);
        attributes_seen_ = true;
        continue;
      }
      if (keyword_at(ctx_.lexer, 1, "RELATIONS", 9)) {
        // RELATIONS needs an existing database or an earlier ELEMENTS or ATTRIBUTES section in
        // this block.
        if (database_existed_ || attributes_seen_) {
          LODREL(ctx_, elements_, error_count_, today_);
          // This flag is set after any RELATIONS section, even one in which every record was
          // refused.
          relations_known_ = true;
          continue;
        }
        error_line(ctx_, "NO ATTRIBUTES DEFINED - RELATION DEFINITION IS IMPOSSIBLE");
        ++error_count_;
        LODREC(ctx_);
        continue;
      }
      if (keyword_at(ctx_.lexer, 1, "PASSWORDS", 9)) {
        if (relations_known_) {
          LODPAS(ctx_, error_count_);
          continue;
        }
        error_line(ctx_, "RELATIONS MUST BE DEFINED IN ORDER TO ASSIGN PASSWORDS");
        ++error_count_;
        LODREC(ctx_);
        continue;
      }
      if (keyword_at(ctx_.lexer, 1, "RULES", 5)) {
        if (relations_known_) {
          LODRUL(ctx_);
          continue;
        }
        error_line(ctx_, "RELATIONS AND ATTRIBUTES MUST BE DEFINED IN ORDER TO DEFINE RULES");
        ++error_count_;
        LODREC(ctx_);
        continue;
      }
      if (keyword_at(ctx_.lexer, 1, "END", 3)) return DefineEnd::kAtEnd;
      WARN(ctx_, kMsgCommandSyntax);
      if (fault_limit_reached()) return DefineEnd::kFaultLimit;
      LODREC(ctx_);
    }
  }

  Context& ctx_;
  Word error_count_ = 0;
  // The same list is passed to every LODELE and LODREL call of the block, so definitions stay
  // visible to later RELATIONS sections.
  ElementList elements_;
  bool attributes_seen_ = false;
  bool relations_known_ = false;
  bool database_opened_ = false;
  bool database_existed_ = false;
  Name8 database_name_{};
  std::array<Word, 2> today_{};
};

}  // namespace

// The prompt is switched for the block and restored afterwards. The element list block is cleared
// on every outcome, after finish has run.
void CSC(Context& ctx) {
  DefineRun run(ctx);
  LXSET(ctx.lexer, kOptionPrompt, kDefinePrompt);
  write_empty_message_line(ctx);
  write_message(ctx, " BEGIN ZEL SCHEMA COMPILATION");
  write_empty_message_line(ctx);
  run.finish(run.run());
  LXSET(ctx.lexer, kOptionPrompt, kCommandPrompt);
  BLKCLR(ctx.storage, kElementListBlock);
}

// LODELE reads its first record itself, so the ELEMENTS or ATTRIBUTES header record is never
// parsed as a definition.
void LODELE(Context& ctx, ElementList& elements, Word& error_count) {
  for (;;) {
    LODREC(ctx);
    // A record of at most one item ends the section if it is a section keyword, and that record
    // stays loaded for the dispatcher; any other such record is a syntax fault.
    if (LXITEM(ctx.lexer) <= 1) {
      if (is_section_keyword(ctx, 1)) return;
      WARN(ctx, kMsgCommandSyntax);
      ++error_count;
      continue;
    }
    ElementDefinition definition;
    // The message for a refused definition has already been written; only the count is added here.
    if (!read_attribute_definition(ctx, definition)) {
      ++error_count;
      continue;
    }
    // When the BlockBuffer is full the storage fault ends the run at the
    // next record read; the definition is simply not listed.
    if (!elements.add(ctx, definition)) ++error_count;
  }
}

// LODREL checks the relation name itself and leaves the attribute items to CHKATT, which reads
// them again from the lexer.
void LODREL(Context& ctx, const ElementList& elements, Word& error_count,
            const std::array<Word, 2>& today) {
  for (;;) {
    LODREC(ctx);
    const Word item_count = LXITEM(ctx.lexer);
    if (item_count <= 1) {
      if (is_section_keyword(ctx, 1)) return;
      WARN(ctx, kMsgCommandSyntax);
      ++error_count;
      continue;
    }
    // Attributes start at the third item, so a two-item record names none.
    if (item_count == 2) {
      WARN(ctx, kMsgCommandSyntax);
      ++error_count;
      continue;
    }
    if (!item_is_text(ctx.lexer, 1)) {
      error_line(ctx, "RELATION NAMES MUST BE TEXT");
      ++error_count;
      continue;
    }
    if (LXLENC(ctx.lexer, 1) > kLongestName) {
      WARN(ctx, kMsgNameTooLong, make_name8("RELATION"), Name8{});
      ++error_count;
      continue;
    }
    // LOCREL returning 0 means a relation of this name already exists; LODPAS reads a nonzero
    // result as "not found".
    if (LOCREL(ctx.storage, item_name8(ctx.lexer, 1)) == 0) {
      error_line(ctx, "DUPLICATE RELATION NAME ENCOUNTERED");
      ++error_count;
      continue;
    }
    CHKATT(ctx, elements.words(), elements.count(), error_count, today);
  }
}

// Every attribute is looked up before anything is stored, so a record with undefined attributes or
// an overlong row stores nothing.
void CHKATT(Context& ctx, std::span<const Word> element_list, Word element_count, Word& error_count,
            const std::array<Word, 2>& today) {
  const Word item_count = LXITEM(ctx.lexer);
  const Name8 relation = item_name8(ctx.lexer, 1);
  const int attribute_count = item_count - 2;
  std::array<ElementDefinition, kMaxItems> definitions{};
  bool any_undefined = false;
  long long row_length = 0;
  // All undefined attributes are reported before returning, so one record can add several errors.
  for (int item = 3; item <= item_count; ++item) {
    const Name8 name = item_name8(ctx.lexer, item);
    ElementDefinition& definition = definitions[item - 3];
    // A stored definition takes precedence over a listed one of the same name.
    if (find_stored_definition(ctx, name, definition) ||
        find_listed_definition(element_list, element_count, name, definition)) {
      row_length += words_in_row(definition.length);
    } else {
      write_message(ctx, " -ERROR- " + name8_text(name) + " IS AN UNDEFINED ATTRIBUTE");
      ++error_count;
      any_undefined = true;
    }
  }
  if (any_undefined) return;
  // The sum is kept in long long and checked against kMaxRowWords before it is narrowed to a Word
  // below.
  if (row_length > kMaxRowWords) {
    error_line(ctx, "RELATION ROW LENGTH EXCEEDS" + integer_field(kMaxRowWords, 5));
    ++error_count;
    return;
  }

  // Storage order: ATTNEW for the relation, then its entry via RELADD, then one ATTADD for each
  // attribute.
  ATTNEW(ctx.storage, relation, attribute_count);
  CurrentRelation& entry = ctx.storage.current_relation;
  // The entry is reset so that no field of a previous relation survives.
  entry = CurrentRelation{};
  entry.name = relation;
  entry.date = today;
  entry.read_password = ctx.storage.system_constants.no_password;
  entry.modify_password = ctx.storage.system_constants.no_password;
  entry.row_length = static_cast<Word>(row_length);
  entry.attribute_count = attribute_count;
  RELADD(ctx.storage);

  // column is the 1-based first word of each attribute within the row; attributes taking 1, 8 and
  // 2 words get columns 1, 2 and 10.
  Word column = 1;
  for (int index = 0; index < attribute_count; ++index) {
    const ElementDefinition& definition = definitions[index];
    CurrentAttribute& attribute = ctx.storage.current_attribute;
    attribute = CurrentAttribute{};
    attribute.name = definition.name;
    attribute.relation = relation;
    attribute.column = column;
    attribute.length = definition.length;
    ITOH(attribute.hi, attribute.lo, definition.length);
    attribute.type = definition.type;
    attribute.key = definition.key;
    column += words_in_row(definition.length);
    // Each key attribute of a relation has a tree of its own.
    if (attribute.key != 0) BTINIT(ctx.storage, attribute.key);
    ATTADD(ctx.storage);
  }
}

// LODPAS stays in its section until any section keyword other than PASSWORDS; a repeated PASSWORDS
// header is skipped.
void LODPAS(Context& ctx, Word& error_count) {
  for (;;) {
    LODREC(ctx);
    if (keyword_at(ctx.lexer, 1, "ELEMENTS", 8) || keyword_at(ctx.lexer, 1, "ATTRIBUTES", 10) ||
        keyword_at(ctx.lexer, 1, "RELATIONS", 9) || keyword_at(ctx.lexer, 1, "RULES", 5) ||
        keyword_at(ctx.lexer, 1, "END", 3)) {
      return;
    }
    if (keyword_at(ctx.lexer, 1, "PASSWORDS", 9)) continue;
    const std::optional<PasswordRecord> form = password_record_form(ctx);
    if (!form) {
      WARN(ctx, kMsgCommandSyntax);
      ++error_count;
      continue;
    }
    const bool all = keyword_at(ctx.lexer, form->relation_item, "ALL", 3);
    // ALL uses the blank name, so LOCREL positions at the first relation and the loop below walks
    // every relation.
    const Name8 relation = all ? Name8{} : item_name8(ctx.lexer, form->relation_item);
    // A blank name would find the first relation of any name.
    const bool named = all || (item_is_text(ctx.lexer, form->relation_item) && relation != Name8{});
    // For ALL, a failed LOCREL (no relation at all) is skipped silently; a named relation that is
    // missing counts as an error.
    if (!named || LOCREL(ctx.storage, relation) != 0) {
      if (!all) {
        WARN(ctx, kMsgNotARelation, relation);
        ++error_count;
      }
      continue;
    }
    // The password is checked after the relation, so an unknown relation is reported first.
    if (!text_item_of_length(ctx.lexer, form->password_item, 1, kLongestName)) {
      error_line(ctx, "PASSWORDS MUST BE 1-8 ALPHANUMERIC CHARACTERS");
      ++error_count;
      continue;
    }
    const Name8 password = item_name8(ctx.lexer, form->password_item);
    Word status = 0;
    // RELGET is repeated until its status is nonzero; for a named relation only the first entry
    // read is changed.
    for (RELGET(ctx.storage, status); status == 0; RELGET(ctx.storage, status)) {
      if (form->read_password) {
        ctx.storage.current_relation.read_password = password;
      } else {
        ctx.storage.current_relation.modify_password = password;
      }
      // RELPUT writes the changed current_relation back before the next RELGET replaces it.
      RELPUT(ctx.storage);
      if (!all) break;
    }
  }
}

}  // namespace zel
