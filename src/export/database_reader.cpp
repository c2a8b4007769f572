/*
 * Opens a database read-only inside a private Context with a silent console, then turns each
 * outcome into a sentence for the user. open must succeed before visible_relations or read_rows is
 * called. All three work on the one StorageState, whose status carries each engine call's outcome,
 * and storage_fault turns that status into text. visible_relations walks the catalogue and keeps
 * the relations LOCPRM lets the stored password read. read_rows drives ZLLOOK with an empty
 * condition table and hands each row's values to the sink.
 */
#include "export/database_reader.h"

#include <algorithm>
#include <cctype>

#include "access/condition_table.h"
#include "access/row_search.h"
#include "context.h"
#include "storage/attribute_table.h"
#include "storage/block_buffer.h"
#include "storage/database_files.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

// The console of a reader: nothing of a session is ever shown.
class SilentConsole : public Console {
 public:
  // No input is ever offered and all output is dropped, so the engine can never wait on a user.
  bool read_line(std::string_view, std::string&) override { return false; }
  void write(std::string_view) override {}
  bool interactive() const override { return false; }
};

constexpr Word kReadAccess = 1;
// Only a status above this value is taken as a storage fault rather than the end of a walk or a
// lookup.
constexpr Word kStorageFaultThreshold = 1000;

}  // namespace

DatabaseReader::DatabaseReader(const std::filesystem::path& folder)
    : ctx_(std::make_unique<Context>(std::make_unique<SilentConsole>(), folder)) {}

DatabaseReader::~DatabaseReader() {
  // Gives up the shared lock that open_database_read_only took.
  release_read_only_database(ctx_->storage);
}

std::string DatabaseReader::storage_fault() const {
  const Word status = ctx_->storage.status;
  switch (status) {
    case kStatusNewDatabase:
      return "there is no database " + name_ + " here";
    case kStatusDatabaseInUse:
      return "the database " + name_ + " is in use by a session; try again when it has ended";
    case kStatusUnfinishedChange:
      return "the database " + name_ +
             " holds a change that was not finished; open it once with zel, which rolls it back";
    case kStatusDamagedFiles: {
      const DatabaseFileSet& files = ctx_->storage.file_set;
      // The damage text found in the file, else whether it is missing or empty; it is lowercased,
      // so file 3 missing reads "file 3 is missing".
      std::string found = !files.damage_found.empty()  ? files.damage_found
                          : files.damaged_file_missing ? "IS MISSING"
                                                       : "IS EMPTY";
      std::ranges::transform(found, found.begin(), [](unsigned char c) { return std::tolower(c); });
      return "the files of the database " + name_ + " are damaged: file " +
             std::to_string(files.damaged_file) + " " + found;
    }
    case kStatusNotADatabase:
      return "the files named " + name_ + " do not hold a zel database";
    case kStatusNameMismatch:
      return "the database name does not match the contents of its files";
    case kStatusIncompatibleFiles:
      return "the files of the database " + name_ + " do not belong together";
    default:
      break;
  }
  return "the database " + name_ + " could not be read (storage status " + std::to_string(status) +
         ")";
}

std::string DatabaseReader::open(const std::string& name, const std::string& password) {
  name_ = name;
  // Checked before any file is touched, since the name is then packed by make_name8.
  if (name.empty() || name.size() > 6) return "a database name has 1 to 6 characters";
  if (password.size() > 8) return "a password has 1 to 8 characters";
  StorageState& storage = ctx_->storage;
  open_database_read_only(storage, ctx_->platform, make_name8(name));
  // The files are checked only when opening went well, so the first fault is the one reported.
  if (storage.status == 0) check_opened_database(storage);
  if (storage.status != 0) return storage_fault();
  // An empty password is stored as the packed "NONE", as for a user without a password.
  storage.db.user_password = password.empty() ? make_name8("NONE") : make_name8(password);
  return {};
}

std::string DatabaseReader::visible_relations(std::vector<RelationSchema>& relations) {
  relations.clear();
  StorageState& storage = ctx_->storage;
  std::vector<Name8> names;
  // All names are gathered first, so the LOCREL and RELGET walk is over before the schema reads
  // below set the row search.
  if (LOCREL(storage, Name8{}) == 0) {
    for (;;) {
      Word status = 0;
      RELGET(storage, status);
      if (status != 0) break;
      names.push_back(storage.current_relation.name);
    }
  }
  if (storage.status > kStorageFaultThreshold) return storage_fault();
  for (const Name8& name : names) {
    if (is_rule_relation(name)) continue;
    RelationSchema schema;
    const CatalogRead read = read_relation_schema(storage, name, schema);
    if (read == CatalogRead::kStorageFault) return storage_fault();
    if (read != CatalogRead::kFound) continue;
    const bool readable = LOCPRM(storage, name, kReadAccess) == 0;
    // A refusal from LOCPRM leaves a status that must not carry into the next schema read.
    storage.status = 0;
    if (readable) relations.push_back(std::move(schema));
  }
  return {};
}

std::string DatabaseReader::read_rows(const RelationSchema& relation, const RowSink& row) {
  StorageState& storage = ctx_->storage;
  RelationSchema current;
  // Sets the row search on the relation's first row.
  if (read_relation_schema(storage, relation.name, current) != CatalogRead::kFound) {
    return storage.status > kStorageFaultThreshold
               ? storage_fault()
               : "the relation " + name8_trimmed(relation.name) + " is gone";
  }
  clear_conditions(ctx_->access.conditions);
  std::vector<ExportValue> values(relation.attributes.size());
  constexpr Word kSlot = 1;
  for (;;) {
    Word index = 0;
    Word length = 0;
    // With no conditions every row matches, and each call yields the next row's index and length.
    ZLLOOK(*ctx_, index, kSlot, length);
    if (storage.status != 0) break;
    const std::span<const Word> words = row_words(storage, index, length);
    for (std::size_t k = 0; k < relation.attributes.size(); ++k)
      values[k] = export_value(relation.attributes[k], words);
    // The sink stopping early counts as success.
    if (!row(values)) return {};
  }
  if (storage.status == kSearchInterrupted) return "interrupted: nothing was written";
  // kNoMoreRows is the normal end, and it is cleared so the next call starts from status 0.
  if (storage.status != kNoMoreRows) return storage_fault();
  storage.status = 0;
  return {};
}

}  // namespace zel
