#include "relops/project.h"

#include "access/condition_table.h"
#include "access/relation_schema.h"
#include "access/row_search.h"
#include "access/where_clause.h"
#include "context.h"
#include "lexer/item_access.h"
#include "services/messages.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

constexpr int kResultItem = 2;
constexpr int kSourceItem = 4;
constexpr int kFirstListItem = 6;

struct ProjectForm {
  int last_list_item = 0;
  int where = 0;  // item of WHERE, 0 = none
};

bool read_project_form(const Context& ctx, ProjectForm& form) {
  const int items = LXITEM(ctx.lexer);
  if (!keyword_at(ctx.lexer, 3, "FROM", 4) || !keyword_at(ctx.lexer, 5, "USING", 5)) return false;
  form.where = find_keyword(ctx.lexer, kFirstListItem, items, "WHERE");
  form.last_list_item = form.where != 0 ? form.where - 1 : items;
  if (form.last_list_item < kFirstListItem) return false;
  // ALL stands alone.
  const bool all = keyword_at(ctx.lexer, kFirstListItem, "ALL", 3);
  return !all || form.last_list_item == kFirstListItem;
}

// The source relation opened again for the clause (finding the result's
// name moved the catalogue on) and the clause compiled; false after a
// faulty clause.
bool prepare_search(Context& ctx, const RelationSchema& source, const ProjectForm& form) {
  Word status = 1;
  if (LOCREL(ctx.storage, source.name) == 0) RELGET(ctx.storage, status);
  if (status != 0) return false;
  clear_conditions(ctx.access.conditions);
  if (form.where == 0) return true;
  Word where_item = form.where;
  WHERE(ctx, where_item);
  return ctx.storage.status == 0;
}

// The attributes of the list; false (after WARN 3 for each name the source
// does not have) when one is missing.
bool project_layout(Context& ctx, const RelationSchema& source, const ProjectForm& form,
                    ResultLayout& layout) {
  if (keyword_at(ctx.lexer, kFirstListItem, "ALL", 3)) {
    for (const SchemaAttribute& attribute : source.attributes)
      layout.add(attribute, Source::kFirst);
    return true;
  }
  bool all_found = true;
  for (int item = kFirstListItem; item <= form.last_list_item; ++item) {
    const Name8 name = item_name8(ctx.lexer, item);
    const SchemaAttribute* attribute = source.attribute(name);
    if (attribute == nullptr) {
      WARN(ctx, kMsgAttributeNotInRelation, name, source.name);
      all_found = false;
      continue;
    }
    layout.add(*attribute, Source::kFirst);
  }
  return all_found;
}

// Copies every row the search delivers; false when it stopped early.
bool copy_rows(Context& ctx, const ResultLayout& layout, ResultRelation& result) {
  ResultRow new_row;
  for (;;) {
    Word index = 0;
    Word length = 0;
    ZLLOOK(ctx, index, kSearchSlot, length);
    if (ctx.storage.status != 0) break;
    Word n = 0;
    if (!PRJTUP(n, row_words(ctx.storage, index, length), layout, new_row)) continue;
    if (!result.append(ctx, new_row.data())) return false;
  }
  return ctx.storage.status == kNoMoreRows;
}

}  // namespace

bool PRJTUP(Word& n, std::span<const Word> row, const ResultLayout& map, ResultRow& new_row) {
  if (!build_result_row(map, row, {}, new_row)) return false;
  n = new_row.length;
  return true;
}

void PJECT(Context& ctx) {
  if (!database_lock_granted(ctx)) return;
  ProjectForm form;
  if (!read_project_form(ctx, form)) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  RelationSchema source;
  if (!open_source_relation(ctx, kSourceItem, source)) return;
  if (!result_name_usable(ctx, kResultItem)) return;
  if (!prepare_search(ctx, source, form)) return;
  ResultLayout layout;
  if (!project_layout(ctx, source, form, layout)) return;

  // Creating the relation moves the catalogue cursors, not the search.
  const ScanState search = ctx.storage.scan;
  ResultRelation result;
  if (!result.create(ctx, item_name8(ctx.lexer, kResultItem), layout, source.read_password,
                     source.modify_password)) {
    return;
  }
  ctx.storage.scan = search;
  const bool copied = copy_rows(ctx, layout, result);
  if (result.finish(ctx) && copied) report_success(ctx, "PROJECT", result.count(), 5);
}

}  // namespace zel
