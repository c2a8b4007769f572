/*
 * Runs the schema dialogue. It asks for the owner, then for each relation its name, two passwords
 * and attribute records, and gathers them in a SchemaDraft that is written as a DEFINE block to
 * the SCHEMA unit. INTDEF makes one SchemaDialogue per call. run opens the file only after an
 * owner is accepted and closes it whatever the relation dialogue did. It reports success only when
 * the block was written and closed without fault and, for an update, names the open database and
 * its owner. Answers come through AnswerReader and are read item by item from ctx's lexer; an
 * answer whose first word is QUIT abandons everything.
 */
#include "menu/schema_dialogue.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "access/relation_schema.h"
#include "context.h"
#include "ground/data_type.h"
#include "io/units.h"
#include "lexer/item_access.h"
#include "menu/answers.h"
#include "menu/menu_dialogue.h"
#include "menu/schema_block.h"
#include "services/messages.h"
#include "storage/database_files.h"
#include "storage/relation_table.h"

namespace zel {

namespace {

// Reaching any of these limits writes a limit message and ends the current relation or the list of
// relations, but never the dialogue: the block is still written.
constexpr std::size_t kMaxRelations = 25;
constexpr std::size_t kMaxAttributesPerRelation = 50;
constexpr std::size_t kMaxNewAttributes = 100;
constexpr int kLongestName = 8;
constexpr Word kMaxSize = kMaxRowWords;

const std::string kSecondLineIndent(9, ' ');

struct TypeAnswer {
  std::string_view keyword;
  int full_length;
  Word type;
};

// Tried in order against the second item of an attribute record. The first entry that keyword_at
// matches, given its keyword and full_length, supplies the type.
constexpr std::array<TypeAnswer, 10> kTypeAnswers{{
    {"INTEGER", 7, kTypeInteger},
    {"REAL", 4, kTypeRealValue},
    {"TEXT", 4, kTypeTextValue},
    {"DOUBLE", 6, kTypeDouble},
    {"IVEC", 4, kTypeIntVector},
    {"RVEC", 4, kTypeRealVector},
    {"DVEC", 4, kTypeDoubleVector},
    {"IMAT", 4, kTypeIntMatrix},
    {"RMAT", 4, kTypeRealMatrix},
    {"DMAT", 4, kTypeDoubleMatrix},
}};

// What an answer did to the dialogue.
enum class Flow { kGoOn, kAbandon };
// What one attribute record did to its relation.
enum class AttributeOutcome { kNextRecord, kRelationEnds };

void write_limit(Context& ctx, std::string_view limit) {
  write_message(ctx, std::string(" -ERROR- ") + std::string(limit) + " IS THE CURRENT LIMIT");
  write_message(ctx, kSecondLineIndent + "RELATION PROCESSING TERMINATED");
}

void write_reenter(Context& ctx) {
  write_message(ctx, kSecondLineIndent + "REENTER LAST LINE");
}

// A stored or earlier size in the REDEFINED messages: 3 columns, VAR for a
// variable one.
std::string size_field(Word size, bool variable) {
  return variable ? "VAR" : number_field(size, 3);
}

void write_type_redefined(Context& ctx, Word kept_type) {
  write_message(
      ctx, " -ERROR- ATTRIBUTE TYPE REDEFINED (" + word_text(kept_type) + " TYPE WILL BE USED)");
}

void write_length_redefined(Context& ctx, const std::string& kept_size) {
  write_message(ctx,
                " -ERROR- ATTRIBUTE LENGTH REDEFINED (LENGTH =" + kept_size + " WILL BE USED)");
}

void write_key_changed(Context& ctx, const Name8& name) {
  write_message(ctx, " -ERROR- KEY SPECIFICATION CHANGED FOR ATTRIBUTE " +
                         right_aligned(name8_text(name).substr(0, 4), 10));
  write_message(ctx, kSecondLineIndent + "ORIGINAL SPECIFICATION USED");
}

class SchemaDialogue {
 public:
  // UPDATE is true for additions to the open database. The owner, relation names and attributes
  // are then also checked against what the database holds.
  SchemaDialogue(Context& ctx, AnswerReader& answers, const Name8& name, bool update)
      : ctx_(ctx), answers_(answers), update_(update) {
    draft_.database = name;
  }

  // True when the block was written and may be compiled.
  bool run() {
    // The file is opened only after an owner is accepted, so QUIT at the owner question leaves it
    // alone. Once opened, it is closed on every path. write_block runs only when define_relations
    // was not abandoned, and the close fault is judged only after a successful write.
    if (ask_owner() == Flow::kAbandon) return false;
    if (!open_schema_file()) return false;
    const bool written = define_relations() == Flow::kGoOn && write_block();
    close_schema_file();
    return written && block_matches_database();
  }

 private:
  bool quit() const { return answer_first_word_is(ctx_, "QUIT"); }

  Flow ask_owner() {
    for (;;) {
      answers_.ask({" ENTER THE NAME OF THE DATABASE OWNER"});
      // An end of file asks again, because there is no block without an owner.
      if (!answers_.next()) continue;
      if (quit()) return Flow::kAbandon;
      if (!item_is_plain_name(ctx_, 1, kLongestName)) {
        write_message(ctx_, " -ERROR- THE DATABASE OWNER MUST BE 1-8 ALPHANUMERIC CHARACTERS");
        continue;
      }
      draft_.owner = item_name8(ctx_.lexer, 1);
      // For additions the owner must equal the stored one. A wrong owner is reported and the
      // question repeats until it matches or QUIT is entered.
      if (update_ && draft_.owner != ctx_.storage.db.owner) {
        write_unauthorized();
        write_empty_message_line(ctx_);
        write_message(ctx_, " ENTER AUTHORIZED OWNER OR \"QUIT\"");
        continue;
      }
      return Flow::kGoOn;
    }
  }

  void write_unauthorized() {
    write_message(ctx_, " -ERROR- UNAUTHORIZED ACCESS TO THE DATABASE SCHEMA");
  }

  std::string schema_file_name() const {
    return name8_trimmed(ctx_.session.constant_names[ConstantName::SchemaFile]);
  }

  // The file must never replace a file of a database.
  bool open_schema_file() {
    const Name8& name = ctx_.session.constant_names[ConstantName::SchemaFile];
    // Checked before open_output, so a file that is_database_file recognises is never opened for
    // output here.
    if (is_database_file(ctx_.storage, ctx_.platform, name)) {
      error_line(ctx_, "CANNOT WRITE " + schema_file_name() + ": IT IS A DATABASE FILE");
      return false;
    }
    const TextUnitResult opened =
        ctx_.platform.text_units.open_output(kSchemaUnit, schema_file_name());
    if (!opened) {
      error_line(ctx_, "CANNOT OPEN " + schema_file_name() + ": " + fault_text(opened.error()));
      return false;
    }
    return true;
  }

  // The close result is stored instead of reported, so an abandoned dialogue still closes the
  // unit. block_matches_database reports a close fault later, only when the block was written.
  void close_schema_file() { close_fault_ = ctx_.platform.text_units.close(kSchemaUnit); }

  bool write_block() {
    for (const std::string& line : schema_block(draft_))
      write_unit_line(ctx_.platform, kSchemaUnit, line);
    // The unit's fault is read once, after all lines are written and flushed; any nonzero value
    // refuses the block.
    ctx_.platform.text_units.flush(kSchemaUnit);
    const int fault = ctx_.platform.text_units.fault(kSchemaUnit);
    if (fault == 0) return true;
    error_line(ctx_, "CANNOT WRITE " + schema_file_name() + ": " + fault_text(fault));
    return false;
  }

  // For additions, the block must name the open database and its owner.
  bool block_matches_database() {
    if (close_fault_ != 0) {
      error_line(ctx_, "CANNOT WRITE " + schema_file_name() + ": " + fault_text(close_fault_));
      return false;
    }
    if (!update_) return true;
    // Both names are compared again against ctx_.storage.db after writing; the message shows only
    // the first 6 characters of the draft name.
    if (draft_.database != ctx_.storage.db.name) {
      write_message(ctx_, " -ERROR- THE DATABASE NAME " + name8_text(draft_.database).substr(0, 6) +
                              " DOES NOT MATCH THE DATABASE CONTENTS");
      return false;
    }
    if (draft_.owner != ctx_.storage.db.owner) {
      write_unauthorized();
      return false;
    }
    return true;
  }

  Flow define_relations() {
    for (;;) {
      // Checked before each new relation and counting only the relations kept. At 25 the dialogue
      // stops asking and goes on to write those 25.
      if (draft_.relations.size() >= kMaxRelations) {
        write_limit(ctx_, "25 RELATIONS");
        return Flow::kGoOn;
      }
      DraftRelation relation;
      if (define_relation(relation) == Flow::kAbandon) return Flow::kAbandon;
      // A relation with no accepted attribute is dropped with a warning. Its name is therefore not
      // reserved and may be given again.
      if (relation.attributes.empty()) {
        write_message(ctx_, " -WARNING- RELATION " + right_aligned(name8_text(relation.name), 10) +
                                " DOES NOT HAVE ANY LEGAL ATTRIBUTES");
      } else {
        draft_.relations.push_back(relation);
      }
      const std::optional<bool> more = ask_more_relations();
      if (!more) return Flow::kAbandon;
      if (!*more) return Flow::kGoOn;
    }
  }

  // Y, N or (at an end of file) N; nothing when abandoned.
  std::optional<bool> ask_more_relations() {
    for (;;) {
      answers_.ask({" DO YOU HAVE ADDITIONAL RELATIONS TO DEFINE - Y OR N"});
      // An end of file counts as N, so the relations gathered so far are written.
      if (!answers_.next()) return false;
      if (quit()) return std::nullopt;
      if (answer_first_word_is(ctx_, "N")) return false;
      if (answer_first_word_is(ctx_, "Y")) return true;
      write_message(ctx_, " -ERROR- EITHER \"Y\" OR \"N\" MUST BE ENTERED");
    }
  }

  Flow define_relation(DraftRelation& relation) {
    if (ask_relation_name(relation.name) == Flow::kAbandon) return Flow::kAbandon;
    if (ask_password(" ENTER THE READ PASSWORD FOR THIS RELATION", relation.read_password) ==
        Flow::kAbandon)
      return Flow::kAbandon;
    if (ask_password(" ENTER THE MODIFY PASSWORD FOR THIS RELATION", relation.modify_password) ==
        Flow::kAbandon)
      return Flow::kAbandon;
    return read_attributes(relation);
  }

  bool relation_exists(const Name8& name) {
    // For additions, LOCREL returning 0 is taken to mean the relation is already in the database.
    // Relations kept earlier in this draft count as existing too.
    if (update_ && LOCREL(ctx_.storage, name) == 0) return true;
    return std::any_of(draft_.relations.begin(), draft_.relations.end(),
                       [&](const DraftRelation& earlier) { return earlier.name == name; });
  }

  Flow ask_relation_name(Name8& name) {
    for (;;) {
      answers_.ask({" ENTER THE NAME ASSIGNED TO THIS RELATION"});
      if (!answers_.next()) continue;
      if (quit()) return Flow::kAbandon;
      if (!item_is_plain_name(ctx_, 1, kLongestName)) {
        write_message(ctx_, " -ERROR- RELATION NAMES MUST BE TEXT (1-8 CHARACTERS)");
        continue;
      }
      name = item_name8(ctx_.lexer, 1);
      if (relation_exists(name)) {
        write_message(
            ctx_, " -ERROR- RELATION " + right_aligned(name8_text(name), 10) + " ALREADY EXISTS");
        continue;
      }
      return Flow::kGoOn;
    }
  }

  // An end of file means no password (blank).
  Flow ask_password(std::string_view question, Name8& password) {
    for (;;) {
      answers_.ask({question});
      // Unlike the name questions, an end of file here gives a blank password instead of asking
      // again.
      if (!answers_.next()) {
        password = Name8{};
        return Flow::kGoOn;
      }
      if (quit()) return Flow::kAbandon;
      if (!item_is_plain_name(ctx_, 1, kLongestName)) {
        write_message(ctx_, " -ERROR- THE RELATION PASSWORDS MUST BE ALPHANUMERIC CHARACTERS");
        continue;
      }
      password = item_name8(ctx_.lexer, 1);
      return Flow::kGoOn;
    }
  }

  Flow read_attributes(DraftRelation& relation) {
    // ask is called once, before the loop, so the instructions are not shown again for each
    // record.
    answers_.ask({" ENTER THE ATTRIBUTES OF THIS RELATION", " ENTER END WHEN COMPLETE",
                  "     NAME    TYPE    LENGTH (IF > 1)    \"KEY\" (IF KEY)"});
    for (;;) {
      // The relation ends at an end of file, at a one-item END record, or when add_attribute
      // reports a limit. QUIT abandons the whole dialogue, not just this relation.
      if (!answers_.next()) return Flow::kGoOn;
      if (quit()) return Flow::kAbandon;
      if (LXITEM(ctx_.lexer) == 1 && EQKEYW(ctx_.lexer, 1, ctx_.session.keywords[Keyword::End], 3))
        return Flow::kGoOn;
      if (add_attribute(relation) == AttributeOutcome::kRelationEnds) return Flow::kGoOn;
    }
  }

  AttributeOutcome add_attribute(DraftRelation& relation) {
    const std::optional<DraftAttribute> attribute = attribute_of_record();
    if (!attribute) return AttributeOutcome::kNextRecord;
    // A relation names each of its attributes once.
    if (std::find(relation.attributes.begin(), relation.attributes.end(), attribute->name) !=
        relation.attributes.end()) {
      write_message(ctx_, " -ERROR- ATTRIBUTE " + name8_text(attribute->name) +
                              " IS ALREADY IN THIS RELATION");
      write_reenter(ctx_);
      return AttributeOutcome::kNextRecord;
    }
    // The limit is tested after the duplicate check. With 50 names, a repeated name is still
    // reported as a duplicate, while a new name ends the relation without being added.
    if (relation.attributes.size() >= kMaxAttributesPerRelation) {
      write_limit(ctx_, "50 ATTRIBUTES");
      return AttributeOutcome::kRelationEnds;
    }
    relation.attributes.push_back(attribute->name);
    // The name joins the relation before the definition checks. An attribute already in the
    // database, or given earlier in the dialogue, keeps that definition, only reports differences,
    // and is neither written again nor counted toward the 100. Stored definitions are tried first,
    // so in an update a database attribute is never compared with the draft.
    if (keeps_stored_definition(*attribute) || keeps_earlier_definition(*attribute))
      return AttributeOutcome::kNextRecord;
    // Reached only by an attribute that is new to the block.
    if (draft_.attributes.size() >= kMaxNewAttributes) {
      write_limit(ctx_, "100 UNIQUE ATTRIBUTES");
      // The relation cannot name an attribute the block does not define.
      relation.attributes.pop_back();
      return AttributeOutcome::kRelationEnds;
    }
    draft_.attributes.push_back(*attribute);
    return AttributeOutcome::kNextRecord;
  }

  // An attribute of the database keeps its stored definition (UPD).
  bool keeps_stored_definition(const DraftAttribute& attribute) {
    if (!update_) return false;
    SchemaAttribute stored;
    if (find_attribute_of_any_relation(ctx_.storage, attribute.name, stored) != CatalogRead::kFound)
      return false;
    if (stored.type != attribute.type) write_type_redefined(ctx_, stored.type);
    // The draft's sizes are compared as a length word: draft_length_word and ITOH split it into hi
    // and lo, which are set against the stored halves. The messages show the stored values, as VAR
    // when stored lo is 0 (for hi, only when stored hi is 0 as well). The stored definition is
    // kept whatever differs.
    Word hi = 0;
    Word lo = 0;
    ITOH(hi, lo, draft_length_word(attribute));
    const bool variable = stored.lo == 0;
    if (hi != stored.hi)
      write_length_redefined(ctx_, size_field(stored.hi, variable && stored.hi == 0));
    if (lo != stored.lo) write_length_redefined(ctx_, size_field(stored.lo, variable));
    if ((stored.key != 0) != attribute.key) write_key_changed(ctx_, attribute.name);
    return true;
  }

  // An attribute given earlier in the dialogue keeps its first definition.
  bool keeps_earlier_definition(const DraftAttribute& attribute) {
    const auto earlier =
        std::find_if(draft_.attributes.begin(), draft_.attributes.end(),
                     [&](const DraftAttribute& a) { return a.name == attribute.name; });
    if (earlier == draft_.attributes.end()) return false;
    // Each difference is reported on its own line, showing the earlier value. The values of the
    // current record are then dropped.
    if (earlier->type != attribute.type) write_type_redefined(ctx_, earlier->type);
    if (earlier->first_size != attribute.first_size)
      write_length_redefined(ctx_,
                             size_field(earlier->first_size, earlier->first_size == kVariableSize));
    if (earlier->second_size != attribute.second_size)
      write_length_redefined(
          ctx_, size_field(earlier->second_size, earlier->second_size == kVariableSize));
    if (earlier->key != attribute.key) write_key_changed(ctx_, attribute.name);
    return true;
  }

  // The attribute of the current record: name, type, sizes and key; nothing
  // (the fault told) when the record is refused.
  std::optional<DraftAttribute> attribute_of_record() {
    if (!item_is_plain_name(ctx_, 1, kLongestName)) {
      write_message(ctx_, " -ERROR- ATTRIBUTE NAMES MUST BE TEXT (1-8 CHARACTERS)");
      write_reenter(ctx_);
      return std::nullopt;
    }
    DraftAttribute attribute;
    attribute.name = item_name8(ctx_.lexer, 1);
    const auto type = std::find_if(
        kTypeAnswers.begin(), kTypeAnswers.end(),
        [&](const TypeAnswer& t) { return keyword_at(ctx_.lexer, 2, t.keyword, t.full_length); });
    if (type == kTypeAnswers.end()) {
      write_message(ctx_, " -ERROR- ATTRIBUTE TYPES MUST BE ONE OF THE FOLLOWING --");
      write_message(ctx_,
                    kSecondLineIndent + "INT,REAL,TEXT,DOUBLE,IVEC,RVEC,DVEC,IMAT,RMAT OR DMAT");
      write_reenter(ctx_);
      return std::nullopt;
    }
    attribute.type = type->type;
    // TEXT starts at 8 characters and every other type at 1. These defaults stand when the record
    // gives no size.
    if (attribute.type == kTypeTextValue) attribute.first_size = 8;
    if (!read_sizes_and_key(attribute)) return std::nullopt;
    return attribute;
  }

  bool is_key(int item) const { return keyword_at(ctx_.lexer, item, "KEY", 3); }
  bool is_var(int item) const { return keyword_at(ctx_.lexer, item, "VAR", 3); }

  bool read_sizes_and_key(DraftAttribute& attribute) {
    const int count = LXITEM(ctx_.lexer);
    const bool matrix = is_matrix_type(attribute.type);
    // With fewer than 3 items the defaults stand and there is no key. After the type come, in
    // turn, KEY, VAR or a first size, then for a matrix VAR or a column count. When items remain,
    // the last one goes to key_check; for example, "A TEXT 20 KEY" gives a first size of 20 and a
    // key.
    if (count < 3) return true;
    if (is_key(3)) return key_check(attribute);
    if (is_var(3)) {
      attribute.first_size = kVariableSize;
      return count == 3 || key_check(attribute);
    }
    // An item that is not an integer counts as 0, so it fails the range test just as a size of 0
    // would.
    const Word first = item_is_int(ctx_.lexer, 3) ? LXIREC(ctx_.lexer, 3) : 0;
    if (first < 1 || first > kMaxSize) return size_fault();
    attribute.first_size = first;
    if (!matrix || count < 4) return count <= 3 || key_check(attribute);
    if (is_var(4)) {
      attribute.second_size = kVariableSize;
    } else {
      const Word second = item_is_int(ctx_.lexer, 4) ? LXIREC(ctx_.lexer, 4) : 0;
      // The product is taken in long long so it cannot wrap before the range test; 10 rows of 20
      // columns give 200 words. A VAR column count skips this test.
      const long long words = static_cast<long long>(first) * second;
      if (words < 1 || words > kMaxSize) return size_fault();
      attribute.second_size = second;
    }
    return count == 4 || key_check(attribute);
  }

  // Always returns false, so read_sizes_and_key can return its result directly to refuse the
  // record.
  bool size_fault() {
    write_message(ctx_,
                  " -ERROR- THE NUMBER OF WORDS IN AN ATTRIBUTE MUST BE A POSITIVE INTEGER LESS "
                  "THAN 1023");
    write_reenter(ctx_);
    return false;
  }

  // The last item must be KEY (or, for a matrix, VAR).
  bool key_check(DraftAttribute& attribute) {
    // Only the last item of the record is examined. For a matrix, a final VAR also passes, and key
    // stays false.
    const int last = LXITEM(ctx_.lexer);
    if (is_key(last)) {
      attribute.key = true;
      return true;
    }
    if (is_matrix_type(attribute.type) && is_var(last)) return true;
    write_message(ctx_, " -ERROR- THE KEY ENTRY IS ILLEGAL");
    write_reenter(ctx_);
    return false;
  }

  Context& ctx_;
  AnswerReader& answers_;
  const bool update_;
  SchemaDraft draft_;
  // The fault from closing the SCHEMA unit; it stays 0 until close_schema_file runs.
  int close_fault_ = 0;
};

}  // namespace

void INTDEF(Context& ctx, AnswerReader& answers, const Name8& name, Word& code) {
  // Only code UPD turns on the update checks; any other code is a new database. On failure, code
  // is set to 0, which is neither CRE nor UPD.
  SchemaDialogue dialogue(ctx, answers, name, code == kCodeUpdate);
  if (!dialogue.run()) code = 0;
}

}  // namespace zel
