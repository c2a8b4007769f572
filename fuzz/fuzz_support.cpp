/*
 * Gathers the relation and attribute names of the database SHOP from its own catalogue and turns
 * them into the read-back script, and holds the script that builds the seed database.
 * read_back_script opens SHOP in a scratch context with an empty console and the fixed clock,
 * walks the relations with LOCREL and RELGET and each relation's attributes with LOCATT and
 * ATTGET, closes the database, and only then composes the commands from what it gathered. When the
 * open fails, no relation is gathered and the script holds just OPEN, LISTREL ALL, UNLOAD, RELOAD
 * and EXIT, with a USER line only when an owner was read.
 */
#include "fuzz_support.h"

#include <memory>

#include "context.h"
#include "io/console.h"
#include "storage/attribute_table.h"
#include "storage/database_files.h"
#include "storage/relation_table.h"

namespace zel::fuzzing {

namespace {

// Enough relations to reach every kind of page and chain without letting
// one input run for long.
constexpr int kMostRelations = 4;

// One relation as the script names it: its trimmed name, the attribute it is sorted by, and the
// attribute its WHERE tests.
struct RelationToRead {
  std::string name;
  std::string first_attribute;
  std::string where_attribute;
};

}  // namespace

std::string read_back_script(const std::filesystem::path& folder) {
  // The names come from the catalogue through the storage routines, which
  // are under test here as much as the commands are.
  Context ctx(std::make_unique<StringConsole>(""), folder);
  ctx.platform.fixed_now = kFuzzTime;
  const Name8 database = make_name8("SHOP");
  ZLOPEN(ctx.storage, ctx.platform, database);
  std::vector<RelationToRead> relations;
  std::string owner;
  // Both the status and the open flag must show success; otherwise nothing is read from the
  // catalogue and the owner stays empty.
  if (ctx.storage.status == 0 && ctx.storage.db.open != 0) {
    owner = name8_trimmed(ctx.storage.db.owner);
    std::vector<Name8> names;
    // LOCREL with an empty name must return 0 before RELGET is used; each RELGET fills
    // current_relation and sets status, and the walk stops at a nonzero status or after
    // kMostRelations names.
    if (LOCREL(ctx.storage, Name8{}) == 0) {
      Word status = 0;
      for (RELGET(ctx.storage, status); status == 0 && names.size() < kMostRelations;
           RELGET(ctx.storage, status)) {
        names.push_back(ctx.storage.current_relation.name);
      }
    }
    for (const Name8& name : names) {
      RelationToRead relation{name8_trimmed(name), "", ""};
      if (LOCATT(ctx.storage, Name8{}, name) == 0) {
        Word status = 0;
        // seen bounds the attribute walk at 64 steps, whatever the catalogue holds.
        int seen = 0;
        for (ATTGET(ctx.storage, status); status == 0 && seen < 64;
             ATTGET(ctx.storage, status), ++seen) {
          const CurrentAttribute& attribute = ctx.storage.current_attribute;
          if (relation.first_attribute.empty()) {
            relation.first_attribute = name8_trimmed(attribute.name);
          }
          // The first keyed attribute becomes the WHERE target; when none is keyed the first
          // attribute is used, and a relation with no attributes keeps both empty and gets only a
          // plain SELECT.
          if (attribute.key != 0 && relation.where_attribute.empty()) {
            relation.where_attribute = name8_trimmed(attribute.name);
          }
        }
      }
      if (relation.where_attribute.empty()) relation.where_attribute = relation.first_attribute;
      relations.push_back(relation);
    }
  }
  // The catalogue is closed before the text is composed; nothing of this context is used after
  // this call.
  ZLCLOS(ctx.storage, ctx.platform);

  std::string script;
  if (!owner.empty()) script += "USER " + owner + "\n";
  script += "OPEN SHOP\nLISTREL ALL\n";
  const auto look = [&](const RelationToRead& relation) {
    script += "SELECT ALL FROM " + relation.name + "\n";
    if (!relation.where_attribute.empty()) {
      script +=
          "SELECT ALL FROM " + relation.name + " WHERE " + relation.where_attribute + " EQ 2\n";
      script +=
          "SELECT ALL FROM " + relation.name + " SORTED BY " + relation.first_attribute + "\n";
    }
  };
  for (const RelationToRead& relation : relations) look(relation);
  // After UNLOAD and RELOAD each relation is selected once more, so the reloaded rows are read as
  // well.
  script += "UNLOAD SHOP ALL\nRELOAD\n";
  for (const RelationToRead& relation : relations) {
    script += "SELECT ALL FROM " + relation.name + "\n";
  }
  return script + "EXIT\n";
}

}  // namespace zel::fuzzing

namespace zel::fuzzing {

// The script has no EXIT of its own: each caller appends one before running it.
const char* const kSeedDatabaseScript =
    "DEFINE SHOP\n"
    "OWNER BOSS\n"
    "ATTRIBUTES\n"
    "ID INTEGER KEY\n"
    "NAME TEXT 8\n"
    "PRICE REAL KEY\n"
    "WEIGHT DOUBLE\n"
    "NOTE TEXT VAR\n"
    "SIZES INTEGER 3\n"
    "GRID RMAT 2 2\n"
    "TAGS IVEC VAR\n"
    "RELATIONS\n"
    "ITEMS WITH ID NAME PRICE WEIGHT NOTE\n"
    "SHAPES WITH ID SIZES GRID TAGS\n"
    "SECRET WITH ID PRICE\n"
    "PASSWORDS\n"
    "READ PASSWORD FOR SECRET IS KEY1\n"
    "MODIFY PASSWORD FOR SECRET IS KEY2\n"
    "END\n"
    "OPEN SHOP\n"
    "USER BOSS\n"
    "LOAD ITEMS\n"
    "1 BOLT 0.25 1.5 \"STEEL M6\"\n"
    "2 NUT 0.1 0.75 -0-\n"
    "2 WASHER 1234.5 -0- \"ZINC PLATED WASHER WITH A LONG NOTE\"\n"
    "4 SCREW -2.5 12345678.0 WOOD\n"
    "*+40 1 0 1.5 0.5 0\n"
    "END\n"
    "LOAD SHAPES\n"
    "1 ( 1 2 3 ) ( ( 1.0 2.0 ) ( 3.0 4.0 ) ) ( 7 8 9 10 )\n"
    "2 ( 4 5 6 ) ( ( 5.0 6.0 ) ( 7.0 8.0 ) ) -0-\n"
    "END\n"
    "LOAD SECRET\n"
    "1 9.5\n"
    "2 8.5\n"
    "END\n"
    "DELETE ROWS FROM ITEMS WHERE ID EQ 4\n";

}  // namespace zel::fuzzing
