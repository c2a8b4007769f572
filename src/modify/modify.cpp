/*
 * Runs the modification commands one record at a time. MODIFY opens the database, and then
 * run_modification_record picks a command by the first keyword and runs it. The command is
 * committed unless the storage status is left above kStorageFaultThreshold. Each command checks
 * its form by item count and keyword positions. modifiable_relation then finds the relation and
 * the modify right, and the command works on the catalogue or hands over to change_values, DELETE,
 * DELDUP, RNAMEA, RNAMER or the rule helpers. ctx.storage.status is the shared channel: commands
 * clear it after a refused check, and the loop reads it after each command.
 */
#include "modify/modify.h"

#include "access/relation_schema.h"
#include "context.h"
#include "lexer/item_access.h"
#include "modify/change.h"
#include "modify/delete_rows.h"
#include "modify/rename.h"
#include "modify/rule_relations.h"
#include "services/messages.h"
#include "services/record_reader.h"
#include "storage/attribute_table.h"
#include "storage/database_files.h"
#include "storage/relation_table.h"

namespace zel {

namespace {

// The access kind asked of LOCPRM for a modification; rename.cpp passes the same value.
constexpr Word kModifyAccess = 2;
// A status of 1000 or less ends only the command and still lets it commit; 1001 and above is a
// fault.
constexpr Word kStorageFaultThreshold = 1000;
constexpr Word kMaxNameChars = 8;

// Used after each command and after the rule helpers to decide whether to stop without committing.
bool is_storage_fault(Word status) {
  return status > kStorageFaultThreshold;
}

// Finds relation NAME (CurrentRelation, the cursor before its entry) and
// checks the user's right to modify it; reports a refusal.
bool modifiable_relation(Context& ctx, const Name8& name) {
  // LOCREL returns 0 when the relation is found, and any other value is treated as no such
  // relation.
  if (LOCREL(ctx.storage, name) != 0) {
    WARN(ctx, kMsgNotARelation, name);
    return false;
  }
  if (LOCPRM(ctx.storage, name, kModifyAccess) != 0) {
    // The refusal leaves a nonzero status behind; it is cleared so only the warning reports it.
    ctx.storage.status = 0;
    WARN(ctx, kMsgUnauthorizedAccess, name);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// CHANGE

void change_owner(Context& ctx, int to) {
  DatabaseState& db = ctx.storage.db;
  // Only a user whose password equals the stored owner may proceed.
  if (db.user_password != db.owner) {
    error_line(ctx, "UNAUTHORIZED TO CHANGE THE OWNER");
    return;
  }
  // The form is CHANGE OWNER TO name, so exactly four items with TO third.
  if (LXITEM(ctx.lexer) != 4 || to != 3) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  // The new owner's name in item 4 must be 1 to 8 characters to fit a Name8.
  if (!text_item_of_length(ctx.lexer, 4, 1, kMaxNameChars)) {
    WARN(ctx, kMsgNameTooLong, make_name8("OWNER"), Name8{});
    return;
  }
  db.owner = item_name8(ctx.lexer, 4);
}

void change_password(Context& ctx, int to, bool read_password) {
  // The form is CHANGE RPW|MPW TO pw FOR rel: six items, TO third, FOR fifth and the relation
  // sixth.
  if (to != 3 || !keyword_at(ctx.lexer, 5, "FOR", 3) || LXITEM(ctx.lexer) != 6) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  const Name8 relation = item_name8(ctx.lexer, 6);
  if (!modifiable_relation(ctx, relation)) return;
  if (!text_item_of_length(ctx.lexer, 4, 1, kMaxNameChars)) {
    error_line(ctx, "PASSWORDS MUST BE 1-8 ALPHANUMERIC CHARACTERS");
    return;
  }
  // The status is preset nonzero, and the entry is changed only when RELGET reports 0.
  Word status = 1;
  // Reads the relation entry found by modifiable_relation into current_relation; RELPUT writes it
  // back with the one password replaced.
  RELGET(ctx.storage, status);
  if (status != 0) return;
  CurrentRelation& entry = ctx.storage.current_relation;
  (read_password ? entry.read_password : entry.modify_password) = item_name8(ctx.lexer, 4);
  RELPUT(ctx.storage);
}

void change_command(Context& ctx) {
  const int n = LXITEM(ctx.lexer);
  const int to = find_keyword(ctx.lexer, 1, n, "TO");
  // find_keyword gives 0 when TO is absent, which the lower bound rejects. TO must be item 3 to 7
  // and the record at least four items long, for example CHANGE A TO 5.
  if (n < 4 || to < 3 || to > 7) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  // Item 2 picks the form; any other word there starts a value change, which gets TO's item
  // number.
  if (keyword_at(ctx.lexer, 2, "OWNER", 5)) return change_owner(ctx, to);
  if (keyword_at(ctx.lexer, 2, "RPW", 3)) return change_password(ctx, to, true);
  if (keyword_at(ctx.lexer, 2, "MPW", 3)) return change_password(ctx, to, false);
  change_values(ctx, to);
}

// ---------------------------------------------------------------------------
// DELETE

// DELETE KEY FOR attr IN rel: the attribute no longer names its index (its
// nodes stay in the KeyFile, unreachable, until RELOAD).
void delete_key(Context& ctx) {
  // The form is DELETE KEY FOR attr IN rel: six items. Items 3 and 5 are not checked.
  if (LXITEM(ctx.lexer) != 6) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  const Name8 relation = item_name8(ctx.lexer, 6);
  if (!modifiable_relation(ctx, relation)) return;
  const Name8 attribute = item_name8(ctx.lexer, 4);
  Word status = 1;
  // ATTGET runs only when LOCATT found the attribute in that relation; otherwise the preset 1
  // gives the warning.
  if (LOCATT(ctx.storage, attribute, relation) == 0) ATTGET(ctx.storage, status);
  if (status != 0) {
    WARN(ctx, kMsgAttributeNotInRelation, attribute, relation);
    return;
  }
  // A key of 0 means the attribute has no index; only the attribute entry is rewritten.
  ctx.storage.current_attribute.key = 0;
  ATTPUT(ctx.storage, status);
}

void delete_rule(Context& ctx) {
  const DatabaseState& db = ctx.storage.db;
  if (db.user_password != db.owner) {
    error_line(ctx, "UNAUTHORIZED ACCESS TO THE RULES");
    return;
  }
  // A rule number that is not an integer becomes 0, which RULDEL refuses with a syntax warning and
  // kNoSuchRule.
  const Word number = item_is_int(ctx.lexer, 3) ? LXIREC(ctx.lexer, 3) : 0;
  RULDEL(ctx, kRuleDirectoryRelation, number);
  // Condition rows are deleted only when the directory rows of that number were found without a
  // fault.
  if (ctx.storage.status == kNoSuchRule || is_storage_fault(ctx.storage.status)) return;
  RULDEL(ctx, kRuleConditionRelation, number);
}

void delete_command(Context& ctx) {
  if (keyword_at(ctx.lexer, 2, "KEY", 3)) return delete_key(ctx);
  if (keyword_at(ctx.lexer, 2, "RULE", 4)) return delete_rule(ctx);
  const int n = LXITEM(ctx.lexer);
  // WHERE bounds the search for FROM or IN, so a FROM inside the condition is not taken. Example:
  // DELETE ROWS FROM R WHERE X EQ 1 gives where 5, last 4, FROM at 3, and the relation at item 4.
  const int where = find_keyword(ctx.lexer, 3, n, "WHERE");
  const int last = where != 0 ? where - 1 : n;
  int keyword = find_keyword(ctx.lexer, 3, last, "FROM");
  if (keyword == 0) keyword = find_keyword(ctx.lexer, 3, last, "IN");
  const bool duplicates = keyword_at(ctx.lexer, 2, "DUPLICATES", 10);
  const bool rows = keyword_at(ctx.lexer, 2, "TUPLES", 6) || keyword_at(ctx.lexer, 2, "ROWS", 4);
  // The relation's name follows its keyword; for DUPLICATES it is the last
  // item.
  if (keyword == 0 || keyword + 1 > last || (!duplicates && !rows) ||
      (duplicates && keyword + 1 != n)) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  const Name8 relation = item_name8(ctx.lexer, keyword + 1);
  if (!modifiable_relation(ctx, relation)) return;
  RelationSchema schema;
  // A relation whose schema cannot be read ends the command here with no further message.
  if (read_relation_schema(ctx.storage, relation, schema) != CatalogRead::kFound) return;
  if (duplicates) return DELDUP(ctx, schema);
  // DELETE gets the relation's item number so it can read the items after it.
  DELETE(ctx, schema, keyword + 1);
}

// ---------------------------------------------------------------------------
// RENAME and REMOVE

void rename_command(Context& ctx) {
  // When TO is item 3, item 2 is the old attribute name itself. RENAME RELATION TO X therefore
  // renames an attribute called RELATION.
  const bool to_follows_name = keyword_at(ctx.lexer, 3, "TO", 2);
  if (!to_follows_name && keyword_at(ctx.lexer, 2, "RELATION", 8)) return RNAMER(ctx);
  if (!to_follows_name && keyword_at(ctx.lexer, 2, "ATTRIBUTE", 9)) return RNAMEA(ctx, 2);
  RNAMEA(ctx, 1);
}

// REMOVE rel: the relation's entry, its attributes and its rules are
// deleted; its rows and indexes stay in the files, unreachable. Nothing is
// written.
void remove_command(Context& ctx) {
  // The form is exactly REMOVE rel.
  if (LXITEM(ctx.lexer) != 2) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  const Name8 relation = item_name8(ctx.lexer, 2);
  if (!modifiable_relation(ctx, relation)) return;
  // The rules go first, while the relation can still be found by its name; a fault stops before
  // the catalogue is touched.
  delete_rules_of_relation(ctx, relation);
  if (is_storage_fault(ctx.storage.status)) return;
  Word status = 1;
  // The relation is located again because the rule searches moved the cursor since
  // modifiable_relation.
  if (LOCREL(ctx.storage, relation) == 0) RELGET(ctx.storage, status);
  if (status != 0) return;
  RELDEL(ctx.storage);
  // A blank attribute name matches any attribute of the relation. Each ATTDEL removes the match,
  // so the loop ends when none is left.
  while (LOCATT(ctx.storage, Name8{}, relation) == 0) {
    ATTGET(ctx.storage, status);
    if (status != 0) break;
    ATTDEL(ctx.storage, status);
    if (status != 0) break;
  }
}

// Runs the current record when it is a modification command; false when
// it is not one.
bool run_modification_record(Context& ctx) {
  void (*command)(Context&) = nullptr;
  if (keyword_at(ctx.lexer, 1, "CHANGE", 6)) {
    command = change_command;
  } else if (keyword_at(ctx.lexer, 1, "RENAME", 6)) {
    command = rename_command;
  } else if (keyword_at(ctx.lexer, 1, "REMOVE", 6)) {
    command = remove_command;
  } else if (keyword_at(ctx.lexer, 1, "DELETE", 6)) {
    command = delete_command;
  } else {
    return false;
  }
  // The database is marked changed before the command runs, even if the command is then refused.
  ctx.storage.db.changed = 1;
  ctx.storage.status = 0;
  command(ctx);
  // A storage fault is left for the record reader, which ends the run; a
  // command that ended otherwise is committed.
  if (is_storage_fault(ctx.storage.status)) return true;
  // A non-fault status such as kNoSuchRule is cleared so it reaches neither the commit nor the
  // next record.
  ctx.storage.status = 0;
  commit_database(ctx.storage, ctx.platform);
  return true;
}

}  // namespace

void MODIFY(Context& ctx) {
  ctx.storage.db.activity = kActivityRead;
  // ZLDBLK is called on the database's name; a nonzero status is itself the message number given
  // to WARN, and no record runs.
  ZLDBLK(ctx.storage, ctx.platform, ctx.storage.db.name);
  if (ctx.storage.status != 0) {
    WARN(ctx, ctx.storage.status, ctx.storage.db.name);
    return;
  }
  while (run_modification_record(ctx)) LODREC(ctx);
  ctx.storage.db.activity = kActivityUse;
}

}  // namespace zel
