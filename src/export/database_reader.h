// A database read out for export, through the storage engine and the row
// search like any command, but opened read-only (open_database_read_only):
// a shared lock on its files for as long as the reader lives, beside other
// readers but never beside a session that has the database open, and not a
// byte of the database files written, created or removed.
//
// What a reader sees is what a session with the same user password may read
// (LOCPRM): the relations it may read, the rule relations left out. Faults
// are results with a message for the user, never exceptions.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "access/relation_schema.h"
#include "export/export_values.h"

namespace zel {

struct Context;

class DatabaseReader {
 public:
  // A reader of databases in FOLDER.
  explicit DatabaseReader(const std::filesystem::path& folder);
  ~DatabaseReader();
  DatabaseReader(const DatabaseReader&) = delete;
  DatabaseReader& operator=(const DatabaseReader&) = delete;

  // Opens the database NAME for the user with PASSWORD ("" for a user
  // without one, as before any USER command). Empty on success, else what
  // went wrong ("there is no database SHOP here").
  std::string open(const std::string& name, const std::string& password);

  // The relations the user may read, in catalogue order, without the rule
  // relations. Empty on success, else what went wrong.
  std::string visible_relations(std::vector<RelationSchema>& relations);

  // Calls ROW with the values of each row of RELATION, in stored order,
  // until it answers false. Empty on success, else what went wrong.
  using RowSink = std::function<bool(std::span<const ExportValue> values)>;
  std::string read_rows(const RelationSchema& relation, const RowSink& row);

 private:
  std::string storage_fault() const;

  std::unique_ptr<Context> ctx_;
  std::string name_;
};

}  // namespace zel
