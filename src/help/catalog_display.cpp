/*
 * Shows the catalogue for LISTREL and EXHIBIT. Both walk the RelationTable through
 * visible_relations, which drops the rule relations and any relation the user's password does not
 * open. LSTREL chooses by item count: alone, it lists the names under a date and time heading;
 * with ALL, it describes each visible relation; with a name, it describes that one relation.
 * Descriptions read the schema through read_relation_schema and write fixed-column lines to the
 * report unit. XHIBIT keeps the visible relations in which LOCATT finds every named attribute.
 */
#include "help/catalog_display.h"

#include <array>
#include <string>
#include <vector>

#include "access/relation_schema.h"
#include "context.h"
#include "ground/date_text.h"
#include "lexer/item_access.h"
#include "services/messages.h"
#include "storage/attribute_table.h"
#include "storage/relation_table.h"

namespace zel {

namespace {

// The command word is item 1, so up to 11 items are accepted.
constexpr int kMaxExhibitAttributes = 10;
// A storage status above this ends a catalogue walk as a fault.
constexpr Word kStorageFaultThreshold = 1000;

std::string blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

// A password counts as set when it differs from the system's no-password marker.
bool password_set(const Name8& password, const Name8& no_password) {
  return password != no_password;
}

bool is_rule_relation(const Context& ctx, const Name8& name) {
  return name == ctx.session.constant_names[ConstantName::RuleRelationRelations] ||
         name == ctx.session.constant_names[ConstantName::RuleRelationData];
}

// As the read check of the access rules: the marker "NONE" of a modify
// password that is not set lets no one through.
bool visible_to_user(const Context& ctx, const Name8& read_password, const Name8& modify_password) {
  const DatabaseState& db = ctx.storage.db;
  const Name8& none = ctx.storage.system_constants.no_password;
  const bool knows_modify_password =
      password_set(modify_password, none) && modify_password == db.user_password;
  return db.user_password == db.owner || !password_set(read_password, none) ||
         read_password == db.user_password || knows_modify_password;
}

// The relations of the catalogue that the user may see, in catalogue order;
// the rule relations are not among them. EMPTY tells whether the catalogue
// holds no relation at all.
std::vector<CurrentRelation> visible_relations(Context& ctx, bool& empty) {
  std::vector<CurrentRelation> found;
  empty = true;
  StorageState& storage = ctx.storage;
  // If the catalogue cannot be positioned, EMPTY stays true and the caller reports empty tables.
  if (LOCREL(storage, Name8{}) != 0) return found;
  for (;;) {
    Word status = 0;
    RELGET(storage, status);
    // EMPTY turns false for every relation read, even ones filtered out next. A catalogue holding
    // only the rule relations therefore gives the unauthorized-access message, not the
    // empty-tables warning.
    if (status != 0 || storage.status > kStorageFaultThreshold) break;
    empty = false;
    const CurrentRelation& relation = storage.current_relation;
    if (is_rule_relation(ctx, relation.name)) continue;
    if (!visible_to_user(ctx, relation.read_password, relation.modify_password)) continue;
    found.push_back(relation);
  }
  return found;
}

void write_tables_empty(Context& ctx) {
  write_message(ctx, " -WARNING- RELATION TABLES EMPTY");
  write_empty_message_line(ctx);
}

void write_nothing_visible(Context& ctx) {
  write_message(ctx, " -ERROR- UNAUTHORIZED ACCESS TO RELATION  DATA NOT PERMITTED.");
}

std::string date_text(const std::array<Word, 2>& date) {
  return unpack_text(date, 8);
}

// The relations the user may see, in catalogue order; false (the message
// written) when the catalogue is empty or none is visible.
bool relations_to_show(Context& ctx, std::vector<CurrentRelation>& relations) {
  // An empty catalogue is reported before the no-visible-relation case.
  bool empty = true;
  relations = visible_relations(ctx, empty);
  if (empty) {
    write_tables_empty(ctx);
    return false;
  }
  if (relations.empty()) {
    write_nothing_visible(ctx);
    return false;
  }
  return true;
}

void list_relation_names(Context& ctx) {
  std::vector<CurrentRelation> relations;
  if (!relations_to_show(ctx, relations)) return;
  std::array<Word, 2> date{};
  std::array<Word, 2> time{};
  ZLDATE(ctx.platform.now(), date);
  ZLTIME(ctx.platform.now(), time);
  // The heading shows the current date and time, each unpacked as eight characters.
  write_report(ctx, blanks(10) + "EXISTING RELATIONS AS OF " + date_text(date) + blanks(3) +
                        date_text(time));
  write_report(ctx, " ");
  for (const CurrentRelation& relation : relations)
    write_report(ctx, blanks(20) + name8_text(relation.name));
}

// What follows the type word on an attribute's line, up to the key column.
std::string attribute_length_text(const SchemaAttribute& attribute) {
  // A DOUBLE element takes two words, so LO 6 gives 3 elements.
  const Word words_per_element = is_double_type(attribute.type) ? 2 : 1;
  const Word elements = attribute.lo / words_per_element;
  if (is_text_type(attribute.type)) {
    if (attribute.variable_length()) return blanks(10) + "VARIABLE" + blanks(8);
    return blanks(6) + integer_field(attribute.hi, 5) + " CHARACTERS" + blanks(4);
  }
  if (is_matrix_type(attribute.type)) {
    // HI 0 on a variable matrix leaves both dimensions unknown.
    if (attribute.hi == 0 && attribute.variable_length())
      return blanks(4) + "VARIABLE BY VARIABLE" + blanks(2);
    if (attribute.variable_length())
      return blanks(8) + integer_field(attribute.hi, 4) + " BY VARIABLE" + blanks(2);
    // Columns are elements divided by rows: HI 3 with 12 elements shows "3 BY 4". HI 0 shows 0
    // rather than dividing.
    const Word columns = attribute.hi > 0 ? elements / attribute.hi : 0;
    return blanks(8) + integer_field(attribute.hi, 4) + " BY " + integer_field(columns, 4) +
           blanks(6);
  }
  // A vector of variable length has no number of values to show.
  if (attribute.variable_length()) return blanks(10) + "VARIABLE" + blanks(8);
  return blanks(10) + integer_field(elements, 4) + blanks(12);
}

std::string attribute_line(const SchemaAttribute& attribute) {
  // Any nonzero key flag shows KEY in the last column.
  return blanks(7) + name8_text(attribute.name) + blanks(6) + word_text(attribute.type) +
         attribute_length_text(attribute) + (attribute.key != 0 ? "KEY" : blanks(3));
}

std::string yes_or_none(bool set) {
  return set ? "YES" : "NONE";
}

std::string date_in_10_columns(const std::array<Word, 2>& date) {
  return blanks(2) + date_text(date);
}

void describe_relation(Context& ctx, const RelationSchema& schema) {
  const Name8& none = ctx.storage.system_constants.no_password;
  write_report(ctx, blanks(20) + "RELATION : " + name8_text(schema.name));
  write_report(ctx, blanks(5) + "LAST MOD : " + date_in_10_columns(schema.date) + blanks(9) +
                        "READ PASSWORD : " + yes_or_none(password_set(schema.read_password, none)));
  // This line shows the database's date, not the relation's.
  write_report(ctx,
               blanks(5) + "SCHEMA : " + date_in_10_columns(ctx.storage.db.date) + blanks(10) +
                   " MODIFY PASSWORD : " + yes_or_none(password_set(schema.modify_password, none)));
  write_report(ctx, " ");
  write_report(
      ctx, blanks(7) + "NAME" + blanks(10) + "TYPE" + blanks(10) + "LENGTH" + blanks(10) + "KEY");
  write_report(ctx, " ");
  // With no attributes the warning goes to the message unit and the row count is not shown.
  if (schema.attributes.empty()) {
    write_message(ctx,
                  " -WARNING- RELATION " + name8_text(schema.name) + " HAS NO ATTRIBUTES DEFINED");
    return;
  }
  for (const SchemaAttribute& attribute : schema.attributes)
    write_report(ctx, attribute_line(attribute));
  write_report(ctx, " ");
  write_report(ctx, blanks(10) + "CURRENT NUMBER OF ROWS = " + integer_field(schema.row_count, 8));
  write_report(ctx, " ");
}

// Reads the schema of a relation found in the catalogue and describes it;
// false when the catalogue could not be read.
bool describe_catalogued_relation(Context& ctx, const Name8& name) {
  RelationSchema schema;
  // Both not found and storage fault give false here.
  if (read_relation_schema(ctx.storage, name, schema) != CatalogRead::kFound) return false;
  describe_relation(ctx, schema);
  return true;
}

void describe_all_relations(Context& ctx) {
  std::vector<CurrentRelation> relations;
  if (!relations_to_show(ctx, relations)) return;
  for (const CurrentRelation& relation : relations) {
    // The listing stops at the first relation whose schema cannot be read; the later ones are not
    // described.
    if (!describe_catalogued_relation(ctx, relation.name)) return;
  }
}

void describe_named_relation(Context& ctx, const Name8& name) {
  RelationSchema schema;
  const CatalogRead read = read_relation_schema(ctx.storage, name, schema);
  // A storage fault ends the command with no message of its own.
  if (read == CatalogRead::kStorageFault) return;
  if (read == CatalogRead::kNotFound) {
    WARN(ctx, kMsgNotARelation, name);
    return;
  }
  // The password check still applies, but a rule relation named here is not excluded as it is in
  // the lists.
  if (!visible_to_user(ctx, schema.read_password, schema.modify_password)) {
    WARN(ctx, kMsgUnauthorizedAccess, name);
    return;
  }
  describe_relation(ctx, schema);
}

bool holds_every_attribute(Context& ctx, const Name8& relation, const std::vector<Name8>& names) {
  for (const Name8& name : names) {
    // A nonzero result means the attribute is not in the relation; the check stops at the first
    // one missing.
    if (LOCATT(ctx.storage, name, relation) != 0) return false;
  }
  return true;
}

}  // namespace

void LSTREL(Context& ctx) {
  const Word items = LXITEM(ctx.lexer);
  if (items <= 1) {
    list_relation_names(ctx);
    return;
  }
  if (items > 2) {
    write_message(ctx, " -ERROR- TOO MANY ITEMS FOR LISTREL");
    return;
  }
  // ALL is matched on its first 3 characters.
  if (EQKEYW(ctx.lexer, 2, ctx.session.keywords[Keyword::All], 3)) {
    describe_all_relations(ctx);
    return;
  }
  describe_named_relation(ctx, item_name8(ctx.lexer, 2));
}

void XHIBIT(Context& ctx) {
  const Word count = LXITEM(ctx.lexer) - 1;
  if (count < 1 || count > kMaxExhibitAttributes) {
    write_message(ctx, " -ERROR- ILLEGAL NUMBER OF ATTRIBUTES SPECIFIED");
    return;
  }
  std::vector<Name8> names;
  std::string heading = " RELATIONS CONTAINING";
  // Items 2 .. count + 1 are the attribute names, echoed in the heading in the order given.
  for (int item = 2; item <= count + 1; ++item) {
    names.push_back(item_name8(ctx.lexer, item));
    heading += " " + name8_text(names.back());
  }
  write_report(ctx, heading);
  bool empty = true;
  bool found = false;
  // The EMPTY flag is not used here; an empty catalogue leads to the not-found warning below.
  for (const CurrentRelation& relation : visible_relations(ctx, empty)) {
    if (!holds_every_attribute(ctx, relation.name, names)) continue;
    write_report(ctx, blanks(5) + name8_text(relation.name));
    found = true;
  }
  if (!found) write_message(ctx, " -WARNING- ATTRIBUTE LIST DOES NOT OCCUR IN ANY RELATIONS");
}

}  // namespace zel
