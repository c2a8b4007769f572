// zel-export: databases built by zel in batch, written out to SQLite and
// CSV, and read back with SQLite's own library, the sqlite3 command and
// Python's csv module. Also what the export must never do: write the
// database files, pass a session's lock, show what the user may not read,
// or overwrite a file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "context.h"
#include "export/database_reader.h"
#include "export/export_writers.h"
#include "io/interrupts.h"
#include "storage/database_files.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::ScratchFolder;

// Every type, nulls, two keys, texts with a comma and a quote, a read
// password on HIDDEN, and a rule (so that the rule relations exist).
const std::string kTypes = R"(DEFINE TYPES
OWNER BOSS
ATTRIBUTES
ID INTEGER KEY
NAME TEXT 10
PRICE REAL
TOTAL DOUBLE
COUNTS IVEC 3
V RVEC VAR
DM DMAT 2 2
IM IMAT 2 VAR
MEMO TEXT VAR KEY
SECRET TEXT 8
RELATIONS
ITEMS WITH ID NAME PRICE TOTAL COUNTS V DM IM MEMO
HIDDEN WITH ID SECRET
PASSWORDS
RPW FOR HIDDEN IS PEEK
MPW FOR HIDDEN IS CHANGE
RULES
ID IN HIDDEN GT 0
END
USER BOSS
LOAD ITEMS
7 WIDGET 2.5 1.25 ( 1 2 3 ) ( 0.1 -2.5 ) ( ( 1.0 2.0 ) ( 3.0 4.0 ) ) +
( ( 1 2 ) ( 3 4 ) ( 5 6 ) ) "HELLO, WORLD"
3 "A, B" -0- -0- -0- -0- -0- -0- -0-
5 "" 1.0E20 -0.5 ( -1 0 1 ) ( 7.0 ) -0- ( ( 9 10 ) ) "SAY ""HI"""
END
LOAD HIDDEN
1 TOPSECRT
END
EXIT
)";

// Each test gets its own scratch folder, in which SetUp builds the database TYPES from kTypes
// before the test body runs.
class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    const ProgramResult built = zel(kTypes);
    ASSERT_EQ(built.exit_status, 0) << built.out;
  }
  ProgramResult zel(const std::string& script) {
    // Runs the zel binary in batch mode with the script on its input, working in the scratch
    // folder, where the database files are created.
    return run_program(ZEL_BINARY, {"-b"}, folder.path(), script);
  }
  ProgramResult zel_export(const std::vector<std::string>& args, const std::string& input = "") {
    return run_program(ZEL_EXPORT_BINARY, args, folder.path(), input);
  }
  // The rows of SQL (every column through quote()) from the SQLite file FILE.
  std::vector<std::string> sql_rows(const std::string& file, const std::string& sql) {
    // If the open fails, an empty list is returned after recording a failure. The close still
    // runs, because sqlite3_open_v2 can hand back a handle even on error.
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    const std::string path = (folder.path() / file).string();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
      sqlite3_close(db);
      return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    // The statement is null after a failed prepare, so the loop is skipped and the failure already
    // recorded stands.
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int k = 0; k < sqlite3_column_count(statement); ++k) {
        const unsigned char* text = sqlite3_column_text(statement, k);
        // Columns are joined with '|'. A NULL column gives an empty string, so an unquoted NULL
        // and '' look the same; the tests use quote() where that matters.
        row += (k > 0 ? "|" : "") +
               std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
  }
  std::set<std::string> folder_files() const {
    std::set<std::string> names;
    // Lists files and folders at every depth as paths relative to the folder. Comparing two
    // snapshots shows any file the export created or left behind.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
      names.insert(fs::relative(entry.path(), folder.path()).string());
    return names;
  }
  std::string tables(const std::string& file) {
    std::string names;
    for (const std::string& name :
         sql_rows(file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
      names += name + " ";
    return names;
  }

  ScratchFolder folder{"export", ScratchFolder::OnFailure::Keep};
};

// INTEGER stays INTEGER, and REAL and DOUBLE both become REAL. Vectors, matrices and texts become
// TEXT. SECRET is absent because it belongs only to HIDDEN.
TEST_F(Export, EveryTypeToSqlite) {
  const ProgramResult run = zel_export({"TYPES", "--sqlite", "t.db"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "ITEMS: 3 rows -> table ITEMS\n");
  // The matrix input ( ( 1.0 2.0 ) ( 3.0 4.0 ) ) comes out as [[1,3],[2,4]], so each loaded group
  // becomes a column. IM's three groups of two give two rows of three. A -0- value comes out as
  // NULL.
  EXPECT_EQ(
      sql_rows("t.db",
               "SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('ITEMS')"),
      std::vector<std::string>{"ID INTEGER, NAME TEXT, PRICE REAL, TOTAL REAL, COUNTS TEXT, "
                               "V TEXT, DM TEXT, IM TEXT, MEMO TEXT"});
  // In stored order; vectors as JSON arrays, matrices as arrays of rows.
  EXPECT_EQ(sql_rows("t.db",
                     "SELECT quote(ID), quote(NAME), quote(PRICE), quote(TOTAL), quote(COUNTS), "
                     "quote(V), quote(DM), quote(IM), quote(MEMO) FROM ITEMS ORDER BY rowid"),
            (std::vector<std::string>{
                "7|'WIDGET'|2.5|1.25|'[1,2,3]'|'[0.1,-2.5]'|'[[1,3],[2,4]]'|'[[1,3,5],[2,4,6]]'|"
                "'HELLO, WORLD'",
                "3|'A, B'|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
                "5|''|1.0e+20|-0.5|'[-1,0,1]'|'[7]'|NULL|'[[9],[10]]'|'SAY \"HI\"'"}));
  // Each KEY attribute, ID and MEMO here, gets an index named after its relation and attribute.
  EXPECT_EQ(sql_rows("t.db",
                     "SELECT name || ' ' || tbl_name || ' ' || sql FROM sqlite_master WHERE type = "
                     "'index' ORDER BY name"),
            (std::vector<std::string>{
                "ITEMS_ID ITEMS CREATE INDEX \"ITEMS_ID\" ON \"ITEMS\" (\"ID\")",
                "ITEMS_MEMO ITEMS CREATE INDEX \"ITEMS_MEMO\" ON \"ITEMS\" (\"MEMO\")"}));
}

// HIDDEN is exported only with its read password, its modify password or the owner's name. A wrong
// password is not an error: the export succeeds with ITEMS alone. "-" reads the password from
// input.
TEST_F(Export, ShowsWhatTheUserMayReadAndNoPassword) {
  struct Case {
    std::vector<std::string> user;
    std::string input;
    std::string tables;
  };
  const std::vector<Case> cases = {
      {{}, "", "ITEMS "},
      {{"--user", "PEEK"}, "", "HIDDEN ITEMS "},
      {{"--user", "CHANGE"}, "", "HIDDEN ITEMS "},  // the modify password reads too
      {{"--user", "BOSS"}, "", "HIDDEN ITEMS "},    // the owner
      {{"--user", "GUESS"}, "", "ITEMS "},
      {{"--user", "-"}, "PEEK\n", "HIDDEN ITEMS "},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new file is used for each case because the export refuses to overwrite one.
    const std::string file = "v" + std::to_string(++n) + ".db";
    std::vector<std::string> args = {"TYPES", "--sqlite", file};
    args.insert(args.end(), c.user.begin(), c.user.end());
    const ProgramResult run = zel_export(args, c.input);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(tables(file), c.tables) << file;
    const std::string bytes = folder.text_of(file);
    // The raw bytes of each file are searched, so no password or owner name may appear anywhere in
    // it, whether in table contents or in metadata.
    for (const char* secret : {"PEEK", "CHANGE", "BOSS", "KORVAT"})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << file << " holds " << secret;
  }
}

TEST_F(Export, CsvReadsBackWithPython) {
  const ProgramResult run = zel_export({"TYPES", "--csv", "out", "--user", "PEEK"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "ITEMS: 3 rows -> ITEMS.csv\nHIDDEN: 1 row -> HIDDEN.csv\n");
  // The CSV export writes no file for ZLRULRRC, which exists because of the rule in kTypes.
  EXPECT_FALSE(folder.exists("out/ZLRULRRC.csv"));
  EXPECT_EQ(folder.text_of("out/HIDDEN.csv"), "ID,SECRET\r\n1,TOPSECRT\r\n");
  // Python's csv reader parses the quoted commas and doubled quotes. It shows empty strings for
  // NULLs and 1e+20 for the REAL that SQLite quoted as 1.0e+20.
  const ProgramResult parsed = run_program("python3",
                                           {"-c",
                                            "import csv, json, sys\n"
                                            "with open('out/ITEMS.csv', newline='') as f:\n"
                                            "    print(json.dumps(list(csv.reader(f))))\n"},
                                           folder.path());
  ASSERT_EQ(parsed.exit_status, 0) << parsed.err;
  EXPECT_EQ(parsed.out,
            R"([["ID", "NAME", "PRICE", "TOTAL", "COUNTS", "V", "DM", "IM", "MEMO"], )"
            R"(["7", "WIDGET", "2.5", "1.25", "[1,2,3]", "[0.1,-2.5]", "[[1,3],[2,4]]", )"
            R"("[[1,3,5],[2,4,6]]", "HELLO, WORLD"], ["3", "A, B", "", "", "", "", "", "", ""], )"
            R"(["5", "", "1e+20", "-0.5", "[-1,0,1]", "[7]", "", "[[9],[10]]", "SAY \"HI\""]])"
            "\n");
}

// The cells of a SELECT report, column by column as its dashes lay them out.
std::vector<std::vector<std::string>> report_cells(const std::string& report) {
  // Only the first line holding eight dashes is used, and the break at the end stops after that
  // one table.
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<std::vector<std::string>> rows;
  for (std::size_t d = 0; d < lines.size(); ++d) {
    if (lines[d].find("--------") == std::string::npos) continue;
    std::vector<std::pair<std::size_t, std::size_t>> columns;
    const std::string& dashes = lines[d];
    // Each run of dashes gives a column's start and width; the last run has npos as its width and
    // so reaches to the end of the line.
    for (std::size_t at = dashes.find('-'); at != std::string::npos;) {
      const std::size_t end = dashes.find(' ', at);
      columns.emplace_back(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? end : dashes.find('-', end);
    }
    // Data rows start with a blank and run until a line that does not, or until the " INPUT LINE"
    // echo of the next command.
    for (std::size_t r = d + 1; r < lines.size() && lines[r].size() > 1 && lines[r][0] == ' ';
         ++r) {
      if (lines[r].find(" INPUT LINE") == 0) break;
      std::vector<std::string> cells;
      for (const auto& [start, width] : columns) {
        // A row shorter than a column's start gives an empty cell. Each cell is trimmed of the
        // blanks that pad it to the column width.
        std::string cell = start < lines[r].size() ? lines[r].substr(start, width) : "";
        const auto first = cell.find_first_not_of(' ');
        const auto last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
      }
      rows.push_back(cells);
    }
    break;
  }
  return rows;
}

// A number as SELECT prints it (".5", "7.", "1.000+20") read as a double.
double report_number(std::string text) {
  // The search starts at index 1, so a leading sign is not taken as an exponent sign. "1.000+20"
  // gets an 'e' at 5 and reads as 1e20, "-0.5" is left as it is, and ".5" and "7." are parsed by
  // stod directly.
  const auto sign = text.find_first_of("+-", 1);
  if (sign != std::string::npos && text.find('e') == std::string::npos) text.insert(sign, "e");
  return std::stod(text);
}

// Whether SELECT's cell and sqlite3's value say the same.
bool same_value(const std::string& zel_cell, std::string sql_value) {
  // A null cell in the report matches only an empty sqlite3 value.
  if (zel_cell == "-0-") return sql_value.empty();
  if (!sql_value.empty() && sql_value.front() == '[') {
    // A vector: its elements in order, blank-separated in the report.
    for (char& c : sql_value)
      if (c == '[' || c == ']' || c == ',') c = ' ';
    std::istringstream zel_elements(zel_cell);
    std::istringstream sql_elements(sql_value);
    std::string a;
    std::string b;
    while (sql_elements >> b) {
      if (!(zel_elements >> a) || !same_value(a, b)) return false;
    }
    // Equal only if the report cell has no element left over either.
    return !(zel_elements >> a);
  }
  // A cell is treated as a number if it holds only digits, '.', '+' and '-'. Anything else, names
  // included, must match exactly.
  const bool numeric =
      !zel_cell.empty() && zel_cell.find_first_not_of("0123456789.+-") == std::string::npos;
  if (!numeric) return zel_cell == sql_value;
  const double x = report_number(zel_cell);
  const double y = std::stod(sql_value);
  // The tolerance is relative, 1e-5 of the larger of 1 and |y|, so small values get an absolute
  // tolerance of 1e-5. This absorbs SELECT's rounded print.
  return std::abs(x - y) <= 1e-5 * std::max(1.0, std::abs(y));
}

TEST_F(Export, Sqlite3AnswersAsSelectDoes) {
  std::string load =
      "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER KEY\nNAME TEXT 10\n"
      "PRICE REAL\nQTY INTEGER\nV IVEC 3\nRELATIONS\n"
      "GOODS WITH ID NAME PRICE QTY V\nEND\nLOAD GOODS\n";
  // Nulls are spread across columns: PRICE is null when k is divisible by 7, QTY when divisible by
  // 5, and V when divisible by 4.
  for (int k = 1; k <= 40; ++k) {
    // 41 is prime, so k*17 mod 41 gives each ID from 1 to 40 once, in the order 17, 34, 10, …
    const int id = (k * 17) % 41;  // not in key order
    load += std::to_string(id) + " ITEM" + std::to_string(k) + " " +
            (k % 7 == 0 ? "-0-" : std::to_string(k * 0.25)) + " " +
            (k % 5 == 0 ? "-0-" : std::to_string(100 - 3 * k)) + " " +
            (k % 4 == 0 ? "-0-" : "( " + std::to_string(k) + " " + std::to_string(-k) + " 0 )") +
            "\n";
  }
  ASSERT_EQ(zel(load + "END\nEXIT\n").exit_status, 0);
  ASSERT_EQ(zel_export({"SHOP", "--sqlite", "s.db"}).exit_status, 0);
  struct Query {
    std::string zel;
    std::string sql;
  };
  const std::vector<Query> queries = {
      {"SELECT ALL FROM GOODS", "SELECT * FROM GOODS"},
      {"SELECT ID NAME PRICE FROM GOODS WHERE PRICE GT 5.0",
       "SELECT ID, NAME, PRICE FROM GOODS WHERE PRICE > 5.0"},
      {"SELECT NAME QTY FROM GOODS WHERE QTY LE 40 AND ID GE 10",
       "SELECT NAME, QTY FROM GOODS WHERE QTY <= 40 AND ID >= 10"},
      {"SELECT ID V FROM GOODS WHERE ID LT 8", "SELECT ID, V FROM GOODS WHERE ID < 8"},
      {"SELECT ID NAME FROM GOODS WHERE NAME EQ ITEM12",
       "SELECT ID, NAME FROM GOODS WHERE NAME = 'ITEM12'"},
      {"SELECT ID PRICE FROM GOODS WHERE PRICE FAILS",
       "SELECT ID, PRICE FROM GOODS WHERE PRICE IS NULL"},
  };
  for (const Query& query : queries) {
    SCOPED_TRACE(query.zel);
    const ProgramResult selected = zel("OPEN SHOP\nWIDTH 132\n" + query.zel + "\nEXIT\n");
    ASSERT_EQ(selected.exit_status, 0) << selected.out;
    // The report is cut at the echo of the SELECT, so any dashed line printed earlier cannot be
    // taken as the table header.
    const auto cells =
        report_cells(selected.out.substr(selected.out.find(" INPUT LINE ... SELECT")));
    const ProgramResult answered = run_program(
        "sqlite3", {"-separator", "|", "s.db", query.sql + " ORDER BY rowid"}, folder.path());
    ASSERT_EQ(answered.exit_status, 0) << answered.err;
    std::vector<std::vector<std::string>> sql;
    std::istringstream in(answered.out);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> values;
      std::size_t start = 0;
      // The loaded values contain no '|', so splitting on the separator gives exactly one value
      // per column.
      for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
        values.push_back(line.substr(start, bar - start));
      values.push_back(line.substr(start));
      sql.push_back(values);
    }
    ASSERT_EQ(cells.size(), sql.size()) << selected.out << answered.out;
    // Guards against a query that matches no rows on either side passing without any cell being
    // compared.
    ASSERT_FALSE(sql.empty());
    for (std::size_t r = 0; r < sql.size(); ++r) {
      ASSERT_EQ(cells[r].size(), sql[r].size()) << "row " << r;
      for (std::size_t c = 0; c < sql[r].size(); ++c)
        EXPECT_TRUE(same_value(cells[r][c], sql[r][c]))
            << "row " << r << " column " << c << ": " << cells[r][c] << " vs " << sql[r][c];
    }
  }
}

// The bytes and times of the database files.
std::string file_state(const ScratchFolder& folder) {
  // The modification time is appended as well as the bytes, so even rewriting identical bytes
  // would change the result.
  std::string state;
  for (const char* name : {"TYPES1", "TYPES2", "TYPES3"}) {
    state += folder.text_of(name);
    state += std::to_string(fs::last_write_time(folder.path() / name).time_since_epoch().count());
  }
  return state;
}

// The owner's password and both targets are used, so every relation is read. Afterwards the folder
// holds exactly the new outputs and nothing else, such as a lock or temporary file.
TEST_F(Export, WritesNothingOfTheDatabase) {
  const std::string before = file_state(folder);
  std::set<std::string> files = folder_files();
  ASSERT_EQ(zel_export({"TYPES", "--sqlite", "t.db", "--csv", "c", "--user", "BOSS"}).exit_status,
            0);
  EXPECT_EQ(file_state(folder), before);
  files.insert({"t.db", "c", "c/ITEMS.csv", "c/HIDDEN.csv"});
  EXPECT_EQ(folder_files(), files);
}

TEST_F(Export, RefusesWhatItMayNotDo) {
  // This file must come through unchanged, since neither target may overwrite it.
  std::ofstream(folder.path() / "taken.db") << "mine";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no such database",
       {"NOPE", "--sqlite", "n.db"},
       1,
       "zel-export: there is no database NOPE here\n"},
      {"an existing file",
       {"TYPES", "--sqlite", "taken.db"},
       1,
       "zel-export: taken.db exists; zel-export does not overwrite it\n"},
      {"a file as the CSV folder",
       {"TYPES", "--csv", "taken.db"},
       1,
       "zel-export: taken.db is not a folder\n"},
      {"no target", {"TYPES"}, 2, "zel-export: say where to: --sqlite FILE or --csv FOLDER\n"},
      {"a long name", {"TOOLONG", "--csv", "c"}, 2, ""},
      {"a path as name", {"../X", "--csv", "c"}, 2, ""},
      {"an unknown option", {"TYPES", "--json", "x"}, 2, "zel-export: unknown option --json\n"},
      {"a long password", {"TYPES", "--csv", "c", "--user", "NINECHARS"}, 2, ""},
  };
  // The snapshot is taken after taken.db exists. Every refused run must leave the folder exactly
  // as it was, with no partial output.
  const std::set<std::string> files = folder_files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramResult run = zel_export(c.args);
    EXPECT_EQ(run.exit_status, c.status) << run.err;
    if (!c.message.empty()) {
      // Only a prefix is compared, so a message may go on after it. Cases with an empty message
      // check only the exit status.
      EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
    }
    EXPECT_EQ(folder_files(), files);
  }
  EXPECT_EQ(folder.text_of("taken.db"), "mine");
}

TEST_F(Export, RefusesADamagedSet) {
  // The root node of the first key zeroed: its rows could not be told.
  std::vector<unsigned char> keys = folder.bytes_of("TYPES3");
  // Makes sure the zeroed range 504 to 1008 lies within the file.
  ASSERT_GE(keys.size(), 2u * 504);
  std::fill(keys.begin() + 504, keys.begin() + 2 * 504, 0);
  folder.write_bytes("TYPES3", keys);
  const ProgramResult run = zel_export({"TYPES", "--csv", "out"});
  // The export fails with status 1 and creates no output folder, and the damaged key file is left
  // exactly as it was.
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("the files of the database TYPES are damaged: file 3 has a broken key"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(folder.exists("out"));
  EXPECT_TRUE(folder.bytes_of("TYPES3") == keys);
}

TEST_F(Export, WaitsForNoSessionAndRollsNothingBack) {
  // A session holding the database keeps the export out.
  {
    // This in-process session keeps the database open while a separate export process tries to
    // read it.
    Context session(std::make_unique<StringConsole>(""), folder.path());
    ZLOPEN(session.storage, session.platform, make_name8("TYPES"));
    ASSERT_EQ(session.storage.status, 0);
    const ProgramResult run = zel_export({"TYPES", "--sqlite", "t.db"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("is in use by a session"), std::string::npos) << run.err;
    // The session is closed before the readers below open the database.
    ZLCLOS(session.storage, session.platform);
  }
  // Readers share it.
  DatabaseReader first(folder.path());
  DatabaseReader second(folder.path());
  // Two readers in one process can both open the database. With an empty password only ITEMS is
  // visible, so HIDDEN and the rule relation are not counted.
  EXPECT_EQ(first.open("TYPES", ""), "");
  EXPECT_EQ(second.open("TYPES", ""), "");
  std::vector<RelationSchema> relations;
  EXPECT_EQ(second.visible_relations(relations), "");
  EXPECT_EQ(relations.size(), 1u);
  // A journal left by a session that did not commit is not rolled back.
  std::ofstream(folder.path() / "TYPES4") << "unfinished";
  const ProgramResult run = zel_export({"TYPES", "--sqlite", "t.db"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("open it once with zel"), std::string::npos) << run.err;
  EXPECT_EQ(folder.text_of("TYPES4"), "unfinished");
  EXPECT_FALSE(folder.exists("t.db"));
}

TEST_F(Export, AnInterruptLeavesNoFile) {
  // Each kind of interrupt is set before an export starts. Both exports must then return the
  // interrupted message without leaving an output file.
  for (const InterruptRequest request : {InterruptRequest::kCancel, InterruptRequest::kEnd}) {
    DatabaseReader reader(folder.path());
    ASSERT_EQ(reader.open("TYPES", "BOSS"), "");
    std::set<std::string> files = folder_files();
    files.erase("c");  // the CSV folder may stay, empty
    request_interrupt(request);
    ExportSummary summary;
    EXPECT_EQ(export_to_sqlite(reader, folder.path() / "t.db", summary),
              "interrupted: nothing was written");
    // The request is set again so that the CSV export also sees it pending, whatever the SQLite
    // export did with the first one.
    request_interrupt(request);
    EXPECT_EQ(export_to_csv(reader, folder.path() / "c", summary).rfind("interrupted", 0), 0u);
    // Cleared so that the next pass of the loop, and later tests, run without an interrupt.
    request_interrupt(InterruptRequest::kNone);
    EXPECT_FALSE(folder.exists("t.db"));
    EXPECT_FALSE(folder.exists("c/ITEMS.csv"));
    std::set<std::string> after = folder_files();
    // The CSV folder is expected to exist, and empty, after the interrupted export. Apart from it
    // the folder holds what it held before.
    EXPECT_EQ(after.erase("c"), 1u);
    EXPECT_EQ(after, files);
  }
}

}  // namespace
}  // namespace zel
