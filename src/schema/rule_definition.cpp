/*
 * Stores the integrity rules of a DEFINE block's RULES section as rows of two rule relations,
 * creating either relation on first use. LODRUL reads one record per rule and hands it to a
 * RuleReader, which works out the relation the rule applies to, appends one directory row, then
 * parses each condition and appends one condition row for it. Every row appended is recorded in a
 * StoredRow list, so that back_out can delete them when a later condition of the same rule is
 * refused. Rule numbers come from the highest number already stored and are shared by the
 * directory and condition rows of one rule.
 */
#include "schema/rule_definition.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "access/condition_table.h"
#include "access/integrity_rules.h"
#include "access/relation_schema.h"
#include "context.h"
#include "ground/date_text.h"
#include "ground/row_value.h"
#include "lexer/item_access.h"
#include "services/messages.h"
#include "services/record_reader.h"
#include "storage/attribute_table.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

// Buffer slot handed to ADDDAT and DELDAT for every rule row.
constexpr int kRuleRowSlot = 1;

// One attribute of a rule relation as create_rule_relation enters it: column is the 1-based word
// where its value starts in a row.
struct RuleAttribute {
  std::string_view name;
  Word column;
  Word length;
  Word type;
};

// Directory rows are the rule's relation name in words 1 and 2 and its number in word 3, the order
// in which RuleReader::read builds them.
constexpr RuleAttribute kDirectoryAttributes[] = {
    {"ZLRULNAM", 1, 800002, kTypeTextValue},
    {"ZLRULNUM", 3, 1, kTypeInteger},
};

// Columns match the row built in read_condition: put_name(row, 4, ...) fills row[3] and row[4],
// which is ZLRULAN1 at column 4, row[9] is ZLRULTYP at column 10, and the value span starting at
// row[14] is ZLRULVAL at column 15.
constexpr RuleAttribute kConditionAttributes[] = {
    {"ZLRULNUM", 1, 1, kTypeInteger},          {"ZLRULAOR", 2, 800002, kTypeTextValue},
    {"ZLRULAN1", 4, 800002, kTypeTextValue},   {"ZLRULRN1", 6, 800002, kTypeTextValue},
    {"ZLRULOPR", 8, 800002, kTypeTextValue},   {"ZLRULTYP", 10, 1, kTypeInteger},
    {"ZLRULAN2", 11, 800002, kTypeTextValue},  {"ZLRULRN2", 13, 800002, kTypeTextValue},
    {"ZLRULVAL", 15, 4000010, kTypeTextValue},
};

// The current date in the two-word form ZLDATE produces, stamped on relation entries when they are
// created or changed.
std::array<Word, 2> today(const Context& ctx) {
  std::array<Word, 2> date{};
  ZLDATE(ctx.platform.now(), date);
  return date;
}

bool relation_exists(Context& ctx, const Name8& name) {
  // LOCREL returns 0 when it finds the relation.
  return LOCREL(ctx.storage, name) == 0;
}

// The attributes are entered with ATTNEW before the relation entry is added with RELADD, and then
// one by one through current_attribute with ATTADD; the relation starts with no rows and no key
// attribute.
void create_rule_relation(Context& ctx, const Name8& name, Word row_words,
                          std::span<const RuleAttribute> attributes) {
  const Name8 password = ctx.session.constant_names[ConstantName::RulePassword];
  const Word count = static_cast<Word>(attributes.size());
  ATTNEW(ctx.storage, name, count);
  CurrentRelation& entry = ctx.storage.current_relation;
  // The entry is reset so that no row count, first or last RowId is carried over from whatever
  // relation was current.
  entry = CurrentRelation{};
  entry.name = name;
  entry.date = today(ctx);
  entry.read_password = password;
  entry.modify_password = password;
  entry.row_length = row_words;
  entry.attribute_count = count;
  RELADD(ctx.storage);
  for (const RuleAttribute& definition : attributes) {
    CurrentAttribute& attribute = ctx.storage.current_attribute;
    attribute = CurrentAttribute{};
    attribute.name = make_name8(definition.name);
    attribute.relation = name;
    attribute.column = definition.column;
    attribute.length = definition.length;
    // ITOH splits the length into the hi and lo halves kept beside it.
    ITOH(attribute.hi, attribute.lo, definition.length);
    attribute.type = definition.type;
    attribute.key = 0;
    ATTADD(ctx.storage);
  }
}

// The highest rule number stored in either rule relation (0 when none), so
// that a new rule never takes the number of one that is stored, even when
// the last rule was deleted or one relation was removed.
Word highest_rule_number(Context& ctx) {
  Word highest = 0;
  for (const Name8& relation : {kRuleDirectoryRelation, kRuleConditionRelation}) {
    RelationSchema schema;
    // A relation that is missing or cannot be read adds nothing, so with neither relation present
    // the result is 0 and the first rule gets number 1.
    if (read_relation_schema(ctx.storage, relation, schema) != CatalogRead::kFound) continue;
    const SchemaAttribute* number = schema.attribute(kRuleNumberField);
    if (number == nullptr) continue;
    const SchemaAttribute field = *number;
    for_each_stored_row(ctx, relation, [&](std::span<const Word> row) {
      const RowValue value = locate_row_value(row, field.column, field.length);
      // The number is the first word of the value; an absent value is skipped, and returning true
      // keeps the row scan going.
      if (value.present && !value.words.empty()) highest = std::max(highest, value.words[0]);
      return true;
    });
  }
  return highest;
}

// The rows stored for the rule being read, to be deleted again when the
// rule turns out faulty.
struct StoredRow {
  Name8 relation;
  Word id;
};

bool append_rule_row(Context& ctx, const Name8& relation, std::span<const Word> row,
                     std::vector<StoredRow>& stored) {
  // Status starts at 1 so that a relation LOCREL cannot find counts as a failure without calling
  // RELGET.
  Word status = 1;
  if (LOCREL(ctx.storage, relation) == 0) RELGET(ctx.storage, status);
  if (status != 0) return false;
  CurrentRelation& entry = ctx.storage.current_relation;
  Word new_row = entry.last_row;
  // ADDDAT updates new_row to the RowId it stored; an unchanged value means nothing was stored,
  // and the entry is then left untouched.
  ADDDAT(ctx.storage, kRuleRowSlot, new_row, row, static_cast<Word>(row.size()));
  if (new_row == entry.last_row) return false;
  entry.last_row = new_row;
  entry.row_count += 1;
  if (entry.first_row == 0) entry.first_row = new_row;
  entry.date = today(ctx);
  // RELPUT writes the updated count, RowIds and date back to the catalog before the row is
  // recorded for a possible back_out.
  RELPUT(ctx.storage);
  stored.push_back({relation, new_row});
  return true;
}

// Deletes the rows STORED for a faulty rule. They are the last rows of their
// relations: when the first row is among them, no row is left.
void back_out(Context& ctx, const std::vector<StoredRow>& stored) {
  // Rows are grouped by relation, so that each relation entry is read and written once however
  // many of its rows are deleted.
  for (const Name8& relation : {kRuleDirectoryRelation, kRuleConditionRelation}) {
    std::vector<Word> ids;
    for (const StoredRow& row : stored) {
      if (row.relation == relation) ids.push_back(row.id);
    }
    if (ids.empty()) continue;
    Word status = 1;
    if (LOCREL(ctx.storage, relation) == 0) RELGET(ctx.storage, status);
    if (status != 0) continue;
    for (const Word id : ids) DELDAT(ctx.storage, kRuleRowSlot, id);
    CurrentRelation& entry = ctx.storage.current_relation;
    // The count is kept from going below 0.
    entry.row_count = std::max<Word>(0, entry.row_count - static_cast<Word>(ids.size()));
    if (std::find(ids.begin(), ids.end(), entry.first_row) != ids.end()) entry.first_row = 0;
    RELPUT(ctx.storage);
  }
}

bool is_section_keyword_alone(const Context& ctx) {
  // Only a record of one item can end the section; a rule starting with one of these words still
  // has further items.
  if (LXITEM(ctx.lexer) > 1) return false;
  return keyword_at(ctx.lexer, 1, "ELEMENTS", 8) || keyword_at(ctx.lexer, 1, "ATTRIBUTES", 10) ||
         keyword_at(ctx.lexer, 1, "RELATIONS", 9) || keyword_at(ctx.lexer, 1, "PASSWORDS", 9) ||
         keyword_at(ctx.lexer, 1, "RULES", 5) || keyword_at(ctx.lexer, 1, "END", 3);
}

bool is_in(const Context& ctx, int item) {
  return keyword_at(ctx.lexer, item, "IN", 2);
}

// The exact words AND and OR (all 8 characters compared).
Word connector_at(const Context& ctx, int item) {
  if (!item_is_text(ctx.lexer, item)) return 0;
  const Name8 word = item_name8(ctx.lexer, item);
  if (word == make_name8("AND")) return kConnectorAnd;
  if (word == make_name8("OR")) return kConnectorOr;
  return 0;
}

// Word is the 1-based column of the name's first word, so the two words of the name go to row[word
// - 1] and row[word].
void put_name(std::span<Word> row, int word, const Name8& name) {
  row[word - 1] = name.w[0];
  row[word] = name.w[1];
}

// One rule record: its conditions parsed and stored one by one. False, with
// the one message written, when the rule is refused.
class RuleReader {
 public:
  RuleReader(Context& ctx, Word number, std::vector<StoredRow>& stored)
      : ctx_(ctx), number_(number), stored_(stored), items_(LXITEM(ctx.lexer)) {}

  // Example: for the items A GT 5 AND B LT 3, the first condition takes items 1 to 3 and leaves
  // item at 4, AND is read and item moves to 5, the second condition takes 5 to 7 and leaves item
  // at 8, which is past the 7 items, so the rule is complete.
  bool read() {
    if (!find_rule_relation()) return false;
    const std::array<Word, kDirectoryRowWords> directory = {rule_relation_.w[0],
                                                            rule_relation_.w[1], number_};
    // The directory row is stored before any condition, so a refused condition leaves it in
    // stored_ for back_out to remove.
    if (!append_rule_row(ctx_, kRuleDirectoryRelation, directory, stored_)) return false;
    // The first condition has no connector before it and is stored with AND.
    Word connector = kConnectorAnd;
    int item = 1;
    for (;;) {
      if (!read_condition(item, connector)) return false;
      if (item > items_) return true;
      connector = connector_at(ctx_, item);
      if (connector == 0) {
        error_line(ctx_, "RULES MUST BE JOINED WITH EITHER \"AND\" OR \"OR\"");
        return false;
      }
      ++item;
    }
  }

 private:
  // The relation the rule applies to: the one named with IN after the first
  // attribute, or the first relation that has that attribute.
  bool find_rule_relation() {
    // When item 2 is IN, rule_in_ is set from item 3; otherwise rule_in_ stays empty and each
    // condition must then omit IN.
    const Name8 attribute = item_name8(ctx_.lexer, 1);
    if (is_in(ctx_, 2)) {
      rule_in_ = item_name8(ctx_.lexer, 3);
      // LOCATT returns nonzero when the attribute is not in the named relation; fewer than 3 items
      // means no relation was named after IN.
      if (items_ < 3 || LOCATT(ctx_.storage, attribute, rule_in_) != 0) {
        WARN(ctx_, kMsgAttributeNotInRelation, attribute, rule_in_);
        return false;
      }
      rule_relation_ = rule_in_;
    } else {
      SchemaAttribute found;
      if (find_attribute_of_any_relation(ctx_.storage, attribute, found) != CatalogRead::kFound) {
        WARN(ctx_, kMsgAttributeNotInRelation, attribute, Name8{});
        return false;
      }
      // The search leaves the attribute it found in current_attribute, whose relation becomes the
      // rule's.
      rule_relation_ = ctx_.storage.current_attribute.relation;
    }
    // schema_ holds the rule relation's attributes, against which every condition's first
    // attribute is looked up.
    return read_relation_schema(ctx_.storage, rule_relation_, schema_) == CatalogRead::kFound;
  }

  bool syntax_fault() {
    WARN(ctx_, kMsgCommandSyntax);
    return false;
  }

  // The condition from ITEM on, stored; ITEM ends after it.
  bool read_condition(int& item, Word connector) {
    if (item > items_) return syntax_fault();
    const Name8 attribute_name = item_name8(ctx_.lexer, item++);
    Name8 named_in{};
    const bool has_in = item <= items_ && is_in(ctx_, item);
    if (has_in) {
      if (item + 1 > items_) return syntax_fault();
      named_in = item_name8(ctx_.lexer, item + 1);
      item += 2;
    }
    // Comparing with rule_in_ makes every condition name the same relation with IN, or none of
    // them do; for the first condition this compares item 3 with itself.
    if (named_in != rule_in_) {
      write_message(ctx_, " -ERROR- RULE COMPONENTS MUST APPLY TO THE SAME RELATION ");
      return false;
    }
    const SchemaAttribute* attribute = schema_.attribute(attribute_name);
    if (attribute == nullptr) {
      WARN(ctx_, kMsgAttributeNotInRelation, attribute_name, rule_relation_);
      return false;
    }
    // The operator word is the item's first word, stored as ZLRULOPR even though LOCBOO was what
    // recognised it.
    const Word op_word = item <= items_ ? LXWREC(ctx_.lexer, item, 1) : kBlankWord;
    const Word op = item <= items_ && item_is_text(ctx_.lexer, item) ? LOCBOO(op_word) : kOpNone;
    if (op == kOpNone) {
      error_line(ctx_, "UNRECOGNIZED BOOLEAN COMPARISION");
      return false;
    }
    ++item;
    // Every word not set below stays blank, including the second words of ZLRULAOR and ZLRULOPR
    // and whatever part of the value is unused.
    std::array<Word, kConditionRowWords> row;
    row.fill(kBlankWord);
    row[0] = number_;
    row[1] = connector;
    put_name(row, 4, attribute_name);
    put_name(row, 6, rule_in_);
    row[7] = op_word;
    const std::span<Word> value = std::span<Word>(row).subspan(14, kRuleValueWords);
    // Operator codes from kAttributeOperatorOffset upward compare two attributes; lower codes
    // compare with a constant and set ZLRULTYP through row[9].
    const bool read = op >= kAttributeOperatorOffset
                          ? read_second_attribute(item, *attribute, row)
                          : read_value(item, *attribute, op, row[9], value);
    if (!read) return false;
    return append_rule_row(ctx_, kRuleConditionRelation, row, stored_);
  }

  // "attr2 IN rel2" of an attribute comparison.
  bool read_second_attribute(int& item, const SchemaAttribute& attribute, std::span<Word> row) {
    // An attribute comparison needs IN after the rule's first attribute (item 2) and the form
    // attr2 IN rel2 from the current item on, so item + 2 must still be a record item.
    if (!is_in(ctx_, 2) || item + 2 > items_ || !is_in(ctx_, item + 1)) {
      error_line(ctx_, "RELATION MUST BE SPECIFIED IN THIS RULE");
      return false;
    }
    const Name8 second_name = item_name8(ctx_.lexer, item);
    const Name8 second_relation = item_name8(ctx_.lexer, item + 2);
    item += 3;
    RelationSchema other;
    const SchemaAttribute* second = nullptr;
    if (read_relation_schema(ctx_.storage, second_relation, other) == CatalogRead::kFound) {
      second = other.attribute(second_name);
    }
    if (second == nullptr) {
      WARN(ctx_, kMsgAttributeNotInRelation, second_name, second_relation);
      return false;
    }
    // A non-text attribute must be one word long, and both sides must agree in type and length so
    // that the values can be compared word by word.
    if (attribute.type != kTypeTextValue && attribute.length > 1) {
      error_line(ctx_, "NON-TEXT ATTRIBUTES MUST BE OF LENGTH 1");
      return false;
    }
    if (attribute.type != second->type || attribute.length != second->length) {
      error_line(ctx_, "ATTRIBUTES MUST BE OF THE SAME TYPE/LENGTH");
      return false;
    }
    // The kind marks the row as an attribute comparison; ZLRULAN2 and ZLRULRN2 at columns 11 and
    // 13 get the second attribute and its relation.
    row[9] = kRuleKindAttribute;
    put_name(row, 11, second_name);
    put_name(row, 13, second_relation);
    return true;
  }

  bool illegal_value() {
    error_line(ctx_, "ILLEGAL RULE \"VALUE\"");
    return false;
  }

  // The constant of a comparison; KIND and VALUE as ZLRULTYP and ZLRULVAL.
  bool read_value(int& item, const SchemaAttribute& attribute, Word op, Word& kind,
                  std::span<Word> value) {
    if (item > items_) return illegal_value();
    const LexerState& lexer = ctx_.lexer;
    if (item_is_text(lexer, item)) {
      if (attribute.type != kTypeTextValue) return illegal_value();
      Word chars = LXLENC(lexer, item);
      // LXSREC still copies kRuleValueChars characters, so a longer text is cut to fit the value
      // span.
      if (chars > kRuleValueChars) {
        write_message(ctx_, " -WARNING- RULE \"VALUE\" TRUNCATED TO 40 CHARACTERS");
        chars = kRuleValueChars;
      }
      LXSREC(lexer, item, 1, kRuleValueChars, value, 1);
      // For a text the kind holds the number of characters kept, scaled by kPackedPairRadix.
      kind = chars * kPackedPairRadix;
    } else if (op == kOpEqs) {
      // Containment is a matter of texts only.
      return illegal_value();
    } else if (item_is_int(lexer, item)) {
      if (attribute.type != kTypeInteger || attribute.length != 1) return illegal_value();
      value[0] = LXIREC(lexer, item);
      kind = kRuleKindInteger;
    } else if (item_is_real(lexer, item)) {
      const bool real = attribute.type == kTypeRealValue && attribute.length == 1;
      const bool double_value = attribute.type == kTypeDouble && attribute.length == 2;
      if (!real && !double_value) return illegal_value();
      // The real's bits are stored unchanged in one word; a DOUBLE attribute of length 2 gets the
      // same one-word value.
      value[0] = std::bit_cast<Word>(RXREC(lexer, item));
      kind = kRuleKindReal;
    } else {
      return illegal_value();
    }
    // The item is only passed when the value was accepted, so read looks for the connector right
    // after it.
    ++item;
    return true;
  }

  Context& ctx_;
  Word number_;
  // Shared with LODRUL, which deletes these rows when read returns false.
  std::vector<StoredRow>& stored_;
  // The item count of the record is taken once when the reader is made; the rule is one record.
  Word items_;
  Name8 rule_in_{};
  Name8 rule_relation_{};
  RelationSchema schema_;
};

}  // namespace

// Each relation is checked and created on its own, so a database that lost one of them gets only
// that one back.
void SETRUL(Context& ctx) {
  if (!relation_exists(ctx, kRuleDirectoryRelation)) {
    create_rule_relation(ctx, kRuleDirectoryRelation, kDirectoryRowWords, kDirectoryAttributes);
  }
  if (!relation_exists(ctx, kRuleConditionRelation)) {
    create_rule_relation(ctx, kRuleConditionRelation, kConditionRowWords, kConditionAttributes);
  }
}

void LODRUL(Context& ctx) {
  SETRUL(ctx);
  // The highest stored number is read once; later numbers are counted from it, one per rule record
  // read.
  Word number = highest_rule_number(ctx);
  for (;;) {
    // LODREC makes the next record current before it is tested, so the section keyword that ends
    // the loop is left current for the caller.
    LODREC(ctx);
    if (is_section_keyword_alone(ctx)) return;
    ++number;
    std::vector<StoredRow> stored;
    RuleReader reader(ctx, number, stored);
    // A refused rule's rows are deleted and its number is taken back, so the next rule reuses it.
    if (!reader.read()) {
      back_out(ctx, stored);
      --number;
    }
  }
}

}  // namespace zel
