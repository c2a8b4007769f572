/*
 * Writes every relation the DatabaseReader reports as visible, either into one new SQLite file or
 * into one new CSV file per relation. Both paths open a PendingFile beside the final name and
 * stream rows from read_rows through a callback into it. Only after the last row and an interrupt
 * check do they call commit, which syncs the file and links it to its name; a PendingFile
 * destroyed before commit removes its temporary file. The SQLite path puts all inserts in one
 * transaction, with journaling and syncing off, while the CSV path gathers lines in a buffer
 * flushed at 64 KiB. Each export returns an empty string on success or a message, and adds
 * per-relation lines and naming notes to the ExportSummary.
 */
#include "export/export_writers.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "export/database_reader.h"
#include "export/export_names.h"
#include "io/interrupts.h"

namespace zel {

namespace fs = std::filesystem;

namespace {

// Returned by both exports when a pending interrupt is seen; the uncommitted file then goes with
// its PendingFile.
constexpr const char* kInterrupted = "interrupted: nothing was written";

// Ctrl-C or an end request: the row search stops at its next row; between
// relations and before a file is named, the export stops here.
bool interrupted() {
  // Any request other than kNone counts; the kinds of request are not told apart.
  return pending_interrupt() != InterruptRequest::kNone;
}

std::string errno_text(const std::string& what, int error) {
  // The error number is an argument rather than read here, so a value saved earlier, such as
  // PendingFile::error(), can be reported after later calls have changed errno.
  return what + ": " + std::strerror(error);
}

// A file under a temporary name beside its final name, removed unless it
// is given that name.
class PendingFile {
 public:
  // mkstemp replaces the six X's in place and creates the file exclusively, so PATTERN holds the
  // real name only after the call. On failure path_ stays empty, and error_ keeps this call's
  // errno for error() to report.
  explicit PendingFile(const fs::path& target) : target_(target) {
    std::string pattern = target.string() + ".partial-XXXXXX";
    fd_ = ::mkstemp(pattern.data());  // mode 0600
    if (fd_ >= 0) path_ = pattern;
    error_ = errno;
  }
  // Not copyable: two copies would close the same descriptor and unlink the same name twice.
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Both steps are skipped after a successful commit, which sets fd_ to -1 and clears path_. After
  // a failed fsync or link, the temporary file is still named in path_ and is removed here.
  ~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  bool made() const { return fd_ >= 0; }
  int error() const { return error_; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Makes the file durable and gives it its name; fails, leaving nothing,
  // when a file of that name appeared meanwhile.
  std::string commit() {
    // On a failed fsync the descriptor stays open and path_ stays set, so the destructor closes
    // and removes the temporary file.
    if (::fsync(fd_) != 0) return errno_text("cannot write " + target_.string(), errno);
    ::close(fd_);
    fd_ = -1;
    // Unlike rename, link fails with EEXIST instead of replacing a file that appeared at TARGET
    // after the caller's existence check, so nothing is overwritten; the temporary name is then
    // left for the destructor to remove.
    if (::link(path_.c_str(), target_.c_str()) != 0) {
      if (errno == EEXIST) return target_.string() + " exists; zel-export does not overwrite it";
      return errno_text("cannot name " + target_.string(), errno);
    }
    ::unlink(path_.c_str());
    path_.clear();
    // The new name itself is made durable with its folder.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    // A failure to open or sync the folder is not reported, since the file already has its name.
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
      ::fsync(folder_fd);
      ::close(folder_fd);
    }
    return {};
  }

 private:
  fs::path target_;
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
};

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Owns one sqlite3 connection. Every method returns an empty string or a message, and fault reads
// the connection's last error text, so it must be called before another call on the connection
// replaces that text.
class SqliteFile {
 public:
  std::string open(const std::string& path) {
    sqlite3* db = nullptr;
    // READWRITE without CREATE, so the file must already exist, as PendingFile makes it.
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is owned before rc
    // is checked, letting fault read its message; a null handle reads as out of memory.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    db_.reset(db);
    if (rc != SQLITE_OK) return fault("cannot open the SQLite file");
    return {};
  }
  // Runs SQL, a statement without values.
  std::string run(const std::string& sql) {
    char* message = nullptr;
    // MESSAGE is allocated by SQLite only on failure and must be released with sqlite3_free; a
    // failure without one reads as unknown fault.
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string text = message != nullptr ? message : "unknown fault";
    sqlite3_free(message);
    return "SQLite: " + text;
  }
  std::string prepare(const std::string& sql, Statement& statement) {
    sqlite3_stmt* prepared = nullptr;
    // Passing the byte count spares SQLite a scan for the terminator. On failure PREPARED is null,
    // so STATEMENT ends up empty.
    const int rc = sqlite3_prepare_v2(db_.get(), sql.c_str(), static_cast<int>(sql.size()),
                                      &prepared, nullptr);
    statement.reset(prepared);
    return rc == SQLITE_OK ? std::string() : fault("SQLite");
  }
  std::string fault(const std::string& what) const {
    return what + ": " + (db_ ? sqlite3_errmsg(db_.get()) : "out of memory");
  }
  void close() { db_.reset(); }

 private:
  std::unique_ptr<sqlite3, SqliteCloser> db_;
};

// Binds VALUE to the 1-based parameter INDEX, with JSON values going in as text. With
// SQLITE_STATIC, SQLite keeps a pointer to value.text without copying it, so the values must
// outlive the sqlite3_step that uses them. A kind outside the switch gives false.
bool bind_value(sqlite3_stmt* statement, int index, const ExportValue& value) {
  switch (value.kind) {
    case ExportValue::Kind::kNull:
      return sqlite3_bind_null(statement, index) == SQLITE_OK;
    case ExportValue::Kind::kInteger:
      return sqlite3_bind_int64(statement, index, value.integer) == SQLITE_OK;
    case ExportValue::Kind::kReal:
      return sqlite3_bind_double(statement, index, value.real) == SQLITE_OK;
    case ExportValue::Kind::kText:
    case ExportValue::Kind::kJson:
      return sqlite3_bind_text(statement, index, value.text.data(),
                               static_cast<int>(value.text.size()), SQLITE_STATIC) == SQLITE_OK;
  }
  return false;
}

std::string rows_line(const std::string& relation, long long rows, const std::string& where) {
  // rows_line("parts", 1, "table parts") gives "parts: 1 row -> table parts"; every other count, 0
  // included, takes "rows".
  return relation + ": " + std::to_string(rows) + (rows == 1 ? " row" : " rows") + " -> " + where;
}

// Writes the relations into the open SQLite file.
std::string write_tables(DatabaseReader& reader, SqliteFile& file,
                         const std::vector<RelationSchema>& relations, ExportSummary& summary) {
  UniqueNames schema_names;  // tables and indexes share one name space
  for (const RelationSchema& relation : relations) {
    // An interrupt here returns before this relation's table is created, and the whole file is
    // then dropped with its PendingFile.
    if (interrupted()) return kInterrupted;
    const std::string relation_name = name8_trimmed(relation.name);
    // SQLite needs at least one column per table, so such a relation gets a note and no table.
    if (relation.attributes.empty()) {
      summary.notes.push_back("relation " + relation_name + " has no attributes: not exported");
      continue;
    }
    const std::string table = schema_names.take(relation_name);
    if (table != relation_name)
      summary.notes.push_back("relation " + relation_name + " exported as table " + table);
    // Column names are kept unique within each table, and COLUMNS keeps them by attribute position
    // for the indexes made below.
    UniqueNames column_names;
    std::vector<std::string> columns;
    std::string create = "CREATE TABLE " + quoted_identifier(table) + " (";
    std::string insert = "INSERT INTO " + quoted_identifier(table) + " VALUES (";
    for (std::size_t k = 0; k < relation.attributes.size(); ++k) {
      const SchemaAttribute& attribute = relation.attributes[k];
      columns.push_back(column_names.take(name8_trimmed(attribute.name)));
      create += (k > 0 ? ", " : "") + quoted_identifier(columns.back()) + " " +
                sqlite_column_type(attribute.type);
      // One ? per attribute: a relation of three attributes ends its statement with VALUES (?, ?,
      // ?).
      insert += k > 0 ? ", ?" : "?";
    }
    if (std::string fault = file.run(create + ")"); !fault.empty()) return fault;
    Statement statement;
    if (std::string fault = file.prepare(insert + ")", statement); !fault.empty()) return fault;
    long long rows = 0;
    std::string write_fault;
    // Each row binds its values to parameters 1..n in attribute order, steps once and resets, so
    // one prepared statement serves every row. The callback can only return a bool, so a SQLite
    // message is kept in write_fault, and returning false stops read_rows.
    const std::string read_fault =
        reader.read_rows(relation, [&](std::span<const ExportValue> values) {
          for (std::size_t k = 0; k < values.size(); ++k) {
            if (!bind_value(statement.get(), static_cast<int>(k + 1), values[k])) {
              write_fault = file.fault("SQLite");
              return false;
            }
          }
          if (sqlite3_step(statement.get()) != SQLITE_DONE) {
            write_fault = file.fault("SQLite");
            return false;
          }
          // The reset readies the statement for the next row; that row then binds its own values
          // over the old bindings.
          sqlite3_reset(statement.get());
          ++rows;
          return true;
        });
    // A read fault is reported ahead of any write fault that is also set.
    if (!read_fault.empty()) return read_fault;
    if (!write_fault.empty()) return write_fault;
    // The indexes are built once the rows are in: faster than row by row.
    for (std::size_t k = 0; k < relation.attributes.size(); ++k) {
      // A key of 0 means no index. Any other value gives the attribute a one-column index named
      // TABLE_COLUMN, kept unique against the table names too.
      if (relation.attributes[k].key == 0) continue;
      const std::string index = schema_names.take(table + "_" + columns[k]);
      if (std::string fault =
              file.run("CREATE INDEX " + quoted_identifier(index) + " ON " +
                       quoted_identifier(table) + " (" + quoted_identifier(columns[k]) + ")");
          !fault.empty()) {
        return fault;
      }
    }
    summary.lines.push_back(rows_line(relation_name, rows, "table " + table));
  }
  return {};
}

}  // namespace

std::string export_to_sqlite(DatabaseReader& reader, const fs::path& target,
                             ExportSummary& summary) {
  std::error_code error;
  // symlink_status does not follow a link, so even a dangling link at TARGET counts as existing. A
  // failure of the check itself reads as absent, and link in commit still refuses an existing
  // name.
  if (fs::exists(fs::symlink_status(target, error)))
    return target.string() + " exists; zel-export does not overwrite it";
  std::vector<RelationSchema> relations;
  // The relations are listed before any file is made, so a fault in listing them leaves nothing
  // behind.
  if (std::string fault = reader.visible_relations(relations); !fault.empty()) return fault;
  // FILE is declared after PENDING, so on any early return the connection closes before the
  // temporary file is unlinked.
  PendingFile pending(target);
  if (!pending.made()) return errno_text("cannot create " + target.string(), pending.error());
  SqliteFile file;
  if (std::string fault = file.open(pending.path()); !fault.empty()) return fault;
  // The file is thrown away unless it is complete, so SQLite need keep no
  // journal of its own; it is synced once, before it is named.
  for (const char* setting : {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF"}) {
    if (std::string fault = file.run(setting); !fault.empty()) return fault;
  }
  // One transaction covers every CREATE and INSERT. A fault returns without COMMIT, and the
  // temporary file goes with PENDING.
  if (std::string fault = file.run("BEGIN"); !fault.empty()) return fault;
  if (std::string fault = write_tables(reader, file, relations, summary); !fault.empty())
    return fault;
  if (std::string fault = file.run("COMMIT"); !fault.empty()) return fault;
  // The connection is closed before the sync and the naming, so nothing more is written to the
  // file after fsync.
  file.close();
  // A last check before naming, so an export that completed but was interrupted is still
  // discarded.
  if (interrupted()) return kInterrupted;
  return pending.commit();
}

std::string csv_field(const std::string& field) {
  // A field without a comma, quote, CR or LF is returned as it is. Otherwise every quote is
  // doubled and the whole is enclosed: 5"x becomes "5""x".
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

namespace {

// Null gives an empty field and an empty text gives "", so the two stay apart when read back.
// Every other value is written from its text member, whatever its kind.
std::string csv_value(const ExportValue& value) {
  if (value.kind == ExportValue::Kind::kNull) return {};
  if (value.text.empty()) return "\"\"";
  return csv_field(value.text);
}

// write may write less than asked, so the loop carries on from DONE. EINTR is retried, and any
// other failure or a zero-byte write gives false.
bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

std::string export_to_csv(DatabaseReader& reader, const fs::path& folder, ExportSummary& summary) {
  std::error_code error;
  // A folder that already exists is used as it is, with its own mode.
  if (!fs::exists(folder, error)) {
    // Only the folder's owner may read it: the rows may be protected ones.
    if (::mkdir(folder.c_str(), 0700) != 0)
      return errno_text("cannot make " + folder.string(), errno);
  } else if (!fs::is_directory(folder, error)) {
    return folder.string() + " is not a folder";
  }
  std::vector<RelationSchema> relations;
  if (std::string fault = reader.visible_relations(relations); !fault.empty()) return fault;
  UniqueNames file_names;
  for (const RelationSchema& relation : relations) {
    const std::string relation_name = name8_trimmed(relation.name);
    // Uniqueness is applied to the file_name_part form, so two relations that map to the same part
    // still get distinct file names.
    const std::string file_name = file_names.take(file_name_part(relation_name)) + ".csv";
    const fs::path target = folder / file_name;
    // Checked per file, so an existing CSV file stops the export at that relation, and the files
    // committed before it stay.
    if (fs::exists(fs::symlink_status(target, error)))
      return target.string() + " exists; zel-export does not overwrite it";
    PendingFile pending(target);
    if (!pending.made()) return errno_text("cannot create " + target.string(), pending.error());
    // Lines are gathered and written in pieces of about 64 KiB.
    std::string buffer;
    std::string line;
    // The header is quoted the same way as the rows: attributes A and B give the line A,B followed
    // by CRLF.
    for (std::size_t k = 0; k < relation.attributes.size(); ++k)
      line += (k > 0 ? "," : "") + csv_field(name8_trimmed(relation.attributes[k].name));
    buffer = line + "\r\n";
    long long rows = 0;
    bool written = true;
    const std::string read_fault =
        reader.read_rows(relation, [&](std::span<const ExportValue> values) {
          for (std::size_t k = 0; k < values.size(); ++k) {
            if (k > 0) buffer += ',';
            buffer += csv_value(values[k]);
          }
          buffer += "\r\n";
          ++rows;
          if (buffer.size() >= 65536) {
            written = write_all(pending.fd(), buffer);
            buffer.clear();
          }
          return written;
        });
    // The order is a read fault, then an interrupt, then the write of the last piece, then commit;
    // only a committed file gets a summary line.
    if (!read_fault.empty()) return read_fault;
    if (interrupted()) return kInterrupted;
    // This final write still sends the header when the relation has no rows.
    if (!written || !write_all(pending.fd(), buffer))
      return errno_text("cannot write " + target.string(), errno);
    if (std::string fault = pending.commit(); !fault.empty()) return fault;
    summary.lines.push_back(rows_line(relation_name, rows, file_name));
  }
  return {};
}

}  // namespace zel
