/*
 * Renames attributes and relations in the catalogue and then in the rule relations. For an
 * attribute, occurrences_of first collects every entry of the old name. new_name_fits then checks
 * the whole set against the new name before anything is written. Only then is each entry the user
 * may modify renamed through LOCATT, ATTGET and ATTPUT. The relations actually renamed go to
 * rename_attribute_in_rules, so only conditions on those relations change. RNAMER rewrites the
 * relation entry, then the relation field of each of its attribute entries, then the rules.
 */
#include "modify/rename.h"

#include <string>
#include <vector>

#include "access/relation_schema.h"
#include "context.h"
#include "lexer/item_access.h"
#include "modify/rule_relations.h"
#include "services/messages.h"
#include "storage/attribute_table.h"
#include "storage/relation_table.h"

namespace zel {

namespace {

// The same access kind as in modify.cpp, asked of LOCPRM for the modify right.
constexpr Word kModifyAccess = 2;
constexpr Word kMaxNameChars = 8;

std::string name_text(const Name8& name) {
  return name8_text(name);
}

// One attribute entry named OLD: its relation and its definition.
struct Occurrence {
  Name8 relation{};
  Word type = 0;
  Word length = 0;
};

// The entries of attribute NAME in RELATION (blank: in every relation), in
// the order of the AttributeTable.
std::vector<Occurrence> occurrences_of(StorageState& storage, const Name8& name,
                                       const Name8& relation) {
  std::vector<Occurrence> found;
  // LOCATT starts the search, and each ATTGET returns the next matching entry until it reports a
  // nonzero status. No match gives an empty vector.
  if (LOCATT(storage, name, relation) != 0) return found;
  for (;;) {
    Word status = 1;
    ATTGET(storage, status);
    if (status != 0) break;
    const CurrentAttribute& attribute = storage.current_attribute;
    found.push_back({attribute.relation, attribute.type, attribute.length});
  }
  return found;
}

bool may_modify(StorageState& storage, const Name8& relation) {
  const bool permitted =
      LOCREL(storage, relation) == 0 && LOCPRM(storage, relation, kModifyAccess) == 0;
  // A refused check leaves a status; it is cleared so RNAMEA can go on to the next relation.
  storage.status = 0;
  return permitted;
}

// Gives the entry of attribute OLD in RELATION the name NEW.
bool rename_entry(StorageState& storage, const Name8& old_name, const Name8& new_name,
                  const Name8& relation) {
  // With the relation named, LOCATT selects that one entry of the old name.
  if (LOCATT(storage, old_name, relation) != 0) return false;
  Word status = 1;
  ATTGET(storage, status);
  if (status != 0) return false;
  storage.current_attribute.name = new_name;
  ATTPUT(storage, status);
  return status == 0;
}

// A new name that is an attribute already keeps the definition consistent.
bool new_name_fits(Context& ctx, const Name8& old_name, const Name8& new_name,
                   const std::vector<Occurrence>& occurrences) {
  SchemaAttribute existing;
  // A new name that no relation uses yet puts no limit on the rename.
  if (find_attribute_of_any_relation(ctx.storage, new_name, existing) != CatalogRead::kFound) {
    return true;
  }
  // Only the first occurrence is compared. Example: old CITY is TEXT of 2 words and an existing
  // TOWN is TEXT of 3 words, so RENAME CITY TO TOWN is refused.
  if (existing.type != occurrences.front().type || existing.length != occurrences.front().length) {
    error_line(ctx, "ATTRIBUTE " + name_text(new_name) + " EXISTS - TYPE/LENGTH DIFFERS FROM " +
                        name_text(old_name));
    return false;
  }
  for (const Occurrence& occurrence : occurrences) {
    // Renaming here would leave two entries of the same name in one relation.
    if (LOCATT(ctx.storage, new_name, occurrence.relation) == 0) {
      error_line(ctx, "ATTRIBUTE " + name_text(new_name) + " ALREADY EXISTS IN RELATION " +
                          name_text(occurrence.relation));
      return false;
    }
  }
  return true;
}

}  // namespace

void RNAMEA(Context& ctx, int form) {
  // Items for form 1 are old 2, TO 3, new 4, IN 5 and rel 6, so n is 4 or 6; form 2 shifts each by
  // one, so n is 5 or 7.
  const int n = LXITEM(ctx.lexer);
  const int old_item = form + 1;
  const int new_item = form + 3;
  const bool named = n == form + 5;
  if (!keyword_at(ctx.lexer, form + 2, "TO", 2) || (n != form + 3 && !named) ||
      (named && !keyword_at(ctx.lexer, form + 4, "IN", 2))) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  if (!text_item_of_length(ctx.lexer, new_item, 1, kMaxNameChars)) {
    // The label ATTRIBUTE has nine characters, so it is split across two Name8 values for the
    // message.
    WARN(ctx, kMsgNameTooLong, make_name8("ATTRIBUT"), make_name8("E"));
    return;
  }
  const Name8 relation = named ? item_name8(ctx.lexer, form + 5) : Name8{};
  // The relation is checked first, so a missing relation is not reported as a missing attribute.
  if (named && LOCREL(ctx.storage, relation) != 0) {
    WARN(ctx, kMsgNotARelation, relation);
    return;
  }
  const Name8 old_name = item_name8(ctx.lexer, old_item);
  const Name8 new_name = item_name8(ctx.lexer, new_item);
  std::vector<Occurrence> occurrences = occurrences_of(ctx.storage, old_name, relation);
  if (occurrences.empty()) {
    error_line(ctx, "ATTRIBUTE " + name_text(old_name) + " IS NOT AN EXISTING ATTRIBUTE");
    return;
  }
  // With IN the search was limited to that relation, and only its first entry is kept.
  if (named) occurrences.resize(1);
  if (!new_name_fits(ctx, old_name, new_name, occurrences)) return;

  std::vector<Name8> renamed_in;
  for (const Occurrence& occurrence : occurrences) {
    if (!may_modify(ctx.storage, occurrence.relation)) {
      // Without IN, a relation the user may not modify is skipped silently. With IN, a refusal
      // ends the command with nothing renamed.
      if (!named) continue;
      error_line(ctx, "UNAUTHORIZED ACCESS FOR RENAME");
      return;
    }
    if (rename_entry(ctx.storage, old_name, new_name, occurrence.relation)) {
      renamed_in.push_back(occurrence.relation);
    }
  }
  // The count is of relations whose entry was rewritten, which may be 0.
  write_message(ctx, " ATTRIBUTE " + name_text(old_name) + " RENAMED IN " +
                         integer_field(static_cast<Word>(renamed_in.size()), 4) + " RELATIONS");
  const Word places = rename_attribute_in_rules(ctx, old_name, new_name, renamed_in);
  // A negative count means the condition relation could not be read, so no second message is
  // written.
  if (places >= 0) {
    write_message(ctx, " ATTRIBUTE " + name_text(old_name) + " RENAMED IN " +
                           integer_field(places, 3) + " PLACES IN THE RULES");
  }
}

void RNAMER(Context& ctx) {
  // The form is RENAME RELATION old TO new: five items with TO fourth.
  if (LXITEM(ctx.lexer) != 5 || !keyword_at(ctx.lexer, 4, "TO", 2)) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  if (!text_item_of_length(ctx.lexer, 5, 1, kMaxNameChars)) {
    WARN(ctx, kMsgNameTooLong, make_name8("RELATION"), Name8{});
    return;
  }
  const Name8 old_name = item_name8(ctx.lexer, 3);
  const Name8 new_name = item_name8(ctx.lexer, 5);
  // The new name is checked first, so renaming a relation to its own name is reported as a
  // duplicate.
  if (LOCREL(ctx.storage, new_name) == 0) {
    error_line(ctx, "DUPLICATE RELATION NAME ENCOUNTERED");
    return;
  }
  if (LOCREL(ctx.storage, old_name) != 0) {
    WARN(ctx, kMsgNotARelation, old_name);
    return;
  }
  if (LOCPRM(ctx.storage, old_name, kModifyAccess) != 0) {
    ctx.storage.status = 0;
    error_line(ctx, "UNAUTHORIZED ACCESS FOR RENAME");
    return;
  }
  Word status = 1;
  RELGET(ctx.storage, status);
  // The preset 1 stops the rename unless RELGET reports success.
  if (status != 0) return;
  ctx.storage.current_relation.name = new_name;
  RELPUT(ctx.storage);
  // Each entry renamed drops out of the search for the old name.
  while (LOCATT(ctx.storage, Name8{}, old_name) == 0) {
    ATTGET(ctx.storage, status);
    if (status != 0) break;
    ctx.storage.current_attribute.relation = new_name;
    ATTPUT(ctx.storage, status);
    if (status != 0) break;
  }
  write_message(ctx, " RELATION " + name_text(old_name) + " RENAMED TO " + name_text(new_name));
  // The rules are rewritten after the catalogue and after the message has been written.
  rename_relation_in_rules(ctx, old_name, new_name);
}

}  // namespace zel
