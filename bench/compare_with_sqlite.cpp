// The zel program beside the sqlite3 command on the same rows, each timed as
// a whole process, the two alternating, the median of several runs each.
// `make bench` runs it last; it prints one table: each workload, zel's time,
// sqlite3's time and the ratio zel / sqlite3.
//
// Workloads (ITEMS: ID INTEGER, NAME TEXT 8, PRICE REAL, QTY INTEGER,
// CODE TEXT 4; sqlite3 a table of the same columns):
//   - LOAD with the script piped on standard input, and LOAD of a data file
//     through INPUT, against sqlite3's .import of the same rows as CSV;
//   - LOAD through INPUT into ITEMS under three integrity rules (PRICE GE
//     0.0; QTY GE 0 AND QTY LT 1000; CODE IN ITEMS EQA CCODE IN CODES, a
//     keyed relation of the 1000 codes), against the .import into a table
//     with the equivalent CHECK and FOREIGN KEY constraints, foreign keys on;
//   - three scans with a WHERE clause and a SELECT of every row, each report
//     written to a file, against the same SELECT in sqlite3 with .output;
//   - zel-export of the database to a new SQLite file, against sqlite3's
//     .import of the same rows as CSV;
//   - UNLOAD of the whole database to a file, against sqlite3's .dump;
//   - RELOAD after about half the rows were deleted (QTY LT 500), against
//     VACUUM after the same DELETE; each run starts from a copy of the
//     loaded database and deletes untimed.
//   - COMPUTE AVE PRICE against SELECT avg(price);
//   - JOIN of SMALL (SID INTEGER, TAG INTEGER; a tenth as many rows, each
//     SID naming one ITEMS row) with ITEMS on its key ID, forming a new
//     relation, against CREATE TABLE ... AS SELECT ... JOIN with an index on
//     items(id). Both databases are built untimed and copied before each run.
//   - keys: LOAD through INPUT into ITEMS keyed on ID (database KEYED)
//     against .import into a table with an index on id; 10,000 lookups
//     SELECT ALL FROM ITEMS WHERE ID EQ k in one script, reports to a file,
//     against the same indexed SELECTs in one sqlite3 script; BUILD KEY FOR
//     QTY IN ITEMS on the loaded BENCH against CREATE INDEX on qty (both
//     start from the unkeyed database each run).
//   - CHANGE of one attribute and DELETE ROWS in the tenth of the rows that a
//     WHERE clause selects, against UPDATE and DELETE, each run on a fresh
//     copy of the loaded database.
//   - SELECT ALL ... SORTED BY the TEXT attribute CODE against ORDER BY, and
//     TALLY of the INT attribute QTY against GROUP BY ... COUNT, reports to
//     a file.
//
// ZEL_BENCH_ROWS sets the number of rows (default 1,000,000), ZEL_BENCH_RUNS
// the runs of each workload (default 5).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "item_rows.h"

namespace {

namespace fs = std::filesystem;
using namespace zel_bench;

int runs_wanted() {
  const char* text = std::getenv("ZEL_BENCH_RUNS");
  const int runs = text ? std::atoi(text) : 5;
  return runs > 0 ? runs : 5;
}

struct Workload {
  std::string title;
  std::string zel_command;     // run in the bench folder
  std::string sqlite_command;  // likewise
  std::string before_zel;      // untimed, before each zel run
  std::string before_sqlite;   // untimed, before each sqlite3 run
};

struct Result {
  std::string title;
  double zel = -1.0;
  double sqlite = -1.0;
};

double median(std::vector<double> times) {
  if (times.empty()) return -1.0;
  std::sort(times.begin(), times.end());
  const std::size_t middle = times.size() / 2;
  return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2.0;
}

// The join workload: JOINS (SMALL and ITEMS keyed on ID) built by
// join_build.zel, the same tables and index in join.db, the timed scripts.
void write_join_inputs(const fs::path& dir, long rows) {
  const long small_rows = std::max(1L, rows / 10);
  {
    std::ofstream build(dir / "join_build.zel");
    build << "DEFINE JOINS\nOWNER BOSS\nATTRIBUTES\nSID INTEGER\nTAG INTEGER\nID INTEGER KEY\n"
             "NAME TEXT 8\nPRICE REAL\nQTY INTEGER\nCODE TEXT 4\nRELATIONS\nSMALL WITH SID TAG\n"
             "ITEMS WITH ID NAME PRICE QTY CODE\nEND\nOPEN JOINS\nUSER BOSS\nLOAD SMALL\n";
    std::ofstream csv(dir / "small.csv");
    for (long k = 0; k < small_rows; ++k) {
      const long sid = (k * 7919) % rows + 1;  // spread over ITEMS, each once
      build << sid << ' ' << k << '\n';
      csv << sid << ',' << k << '\n';
    }
    build << "END\nINPUT ROWS\nEXIT\n";
  }
  std::ofstream(dir / "join_build.sql")
      << "CREATE TABLE small(sid INTEGER, tag INTEGER);\n"
         "CREATE TABLE items(id INTEGER, name TEXT, price REAL, qty INTEGER, code TEXT);\n"
         ".mode csv\n.import small.csv small\n.import rows.csv items\n"
         "CREATE INDEX items_id ON items(id);\n";
  std::ofstream(dir / "join.zel")
      << "OPEN JOINS\nUSER BOSS\nJOIN SMALL USING SID WITH ITEMS USING ID FORMING RES\nEXIT\n";
  std::ofstream(dir / "join.sql")
      << "CREATE TABLE res AS SELECT * FROM small JOIN items ON items.id = small.sid;\n";
}

// The LOAD under rules: the codes every row's CODE must be one of.
void write_rule_inputs(const fs::path& dir) {
  std::string codes_zel = "LOAD CODES\n";
  std::string codes_sql;
  char code[8];
  for (int k = 0; k < 1000; ++k) {
    std::snprintf(code, sizeof code, "C%03d", k);
    codes_zel += std::string(code) + "\n";
    codes_sql += "INSERT INTO codes VALUES('" + std::string(code) + "');\n";
  }
  std::ofstream(dir / "load_rules.zel")
      << "DEFINE BENCH\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nNAME TEXT 8\nPRICE REAL\n"
         "QTY INTEGER\nCODE TEXT 4\nCCODE TEXT 4 KEY\nRELATIONS\n"
         "ITEMS WITH ID NAME PRICE QTY CODE\nCODES WITH CCODE\nRULES\nPRICE GE 0.0\n"
         "QTY GE 0 AND QTY LT 1000\nCODE IN ITEMS EQA CCODE IN CODES\nEND\nUSER BOSS\n"
      << codes_zel << "END\nINPUT ROWS\nEXIT\n";
  std::ofstream(dir / "import_rules.sql")
      << "PRAGMA foreign_keys = ON;\nCREATE TABLE codes(code TEXT PRIMARY KEY);\nBEGIN;\n"
      << codes_sql
      << "COMMIT;\nCREATE TABLE items(id INTEGER, name TEXT, price REAL CHECK (price >= 0.0), "
         "qty INTEGER CHECK (qty >= 0 AND qty < 1000), code TEXT REFERENCES codes(code));\n"
         ".mode csv\n.import rows.csv items\n";
}

// Writes the scripts and the data of every workload into DIR.
void write_inputs(const fs::path& dir, long rows) {
  write_item_rows(dir, rows);
  const std::string define = define_bench_database(0);
  std::ofstream(dir / "load_input.zel") << define << "INPUT ROWS\nEXIT\n";
  {
    std::ofstream piped(dir / "load_piped.zel");
    piped << define;
    std::ifstream data(dir / "ROWS");
    piped << data.rdbuf() << "EXIT\n";
  }
  write_rule_inputs(dir);
  const struct {
    const char* name;
    const char* zel;
    const char* sql;
  } selects[] = {
      {"qty", "SELECT ALL FROM ITEMS WHERE QTY GT 400", "SELECT * FROM items WHERE qty > 400;"},
      {"name", "SELECT ID NAME FROM ITEMS WHERE NAME EQS \"AB\"",
       "SELECT id, name FROM items WHERE instr(name, 'AB') > 0;"},
      // zel reads the clause from left to right: (QTY LT 10 OR PRICE GT
      // 990.0) AND CODE EQ XXXX.
      {"three", "SELECT ALL FROM ITEMS WHERE QTY LT 10 OR PRICE GT 990.0 AND CODE EQ XXXX",
       "SELECT * FROM items WHERE (qty < 10 OR price > 990.0) AND code = 'XXXX';"},
      {"all", "SELECT ALL FROM ITEMS", "SELECT * FROM items;"},
      {"sorted", "SELECT ALL FROM ITEMS SORTED BY CODE", "SELECT * FROM items ORDER BY code;"},
      {"tally", "TALLY QTY FROM ITEMS",
       "SELECT qty, count(*) FROM items GROUP BY qty ORDER BY qty;"},
  };
  std::ofstream(dir / "unload.zel") << "OPEN BENCH\nUSER BOSS\nOUTPUT DUMP\nUNLOAD\nEXIT\n";
  std::ofstream(dir / "dump.sql") << ".output dump.sql.txt\n.dump\n";
  std::ofstream(dir / "delete_half.zel")
      << "OPEN BENCH\nUSER BOSS\nDELETE ROWS FROM ITEMS WHERE QTY LT 500\nEXIT\n";
  std::ofstream(dir / "delete_half.sql") << "DELETE FROM items WHERE qty < 500;\n";
  std::ofstream(dir / "reload.zel") << "OPEN BENCH\nUSER BOSS\nRELOAD\nEXIT\n";
  std::ofstream(dir / "vacuum.sql") << "VACUUM;\n";
  std::ofstream(dir / "compute.zel")
      << "OPEN BENCH\nUSER BOSS\nOUTPUT REPORT\nCOMPUTE AVE PRICE FROM ITEMS\nEXIT\n";
  std::ofstream(dir / "compute.sql") << ".output report.txt\nSELECT avg(price) FROM items;\n";
  write_join_inputs(dir, rows);
  const struct {
    const char* name;
    const char* zel;
    const char* sql;
  } changes[] = {
      {"change", "CHANGE PRICE TO 1.5 IN ITEMS WHERE QTY LT 100",
       "UPDATE items SET price = 1.5 WHERE qty < 100;"},
      {"delete", "DELETE ROWS FROM ITEMS WHERE QTY LT 100", "DELETE FROM items WHERE qty < 100;"},
  };
  for (const auto& change : changes) {
    std::ofstream(dir / (std::string(change.name) + ".zel")) << "OPEN BENCH\nUSER BOSS\n"
                                                             << change.zel << "\nEXIT\n";
    std::ofstream(dir / (std::string(change.name) + ".sql")) << change.sql << "\n";
  }
  for (const auto& select : selects) {
    std::ofstream(dir / (std::string(select.name) + ".zel"))
        << "OPEN BENCH\nUSER BOSS\nOUTPUT REPORT\n"
        << select.zel << "\nEXIT\n";
    std::ofstream(dir / (std::string(select.name) + ".sql")) << ".output report.txt\n"
                                                             << select.sql << "\n";
  }
}

constexpr int kKeyLookups = 10000;

// The scripts of the key workloads.
void write_key_inputs(const fs::path& dir, long rows) {
  std::ofstream(dir / "load_keyed.zel")
      << "DEFINE KEYED\nOWNER BOSS\nATTRIBUTES\nID INTEGER KEY\nNAME TEXT 8\nPRICE REAL\n"
         "QTY INTEGER\nCODE TEXT 4\nRELATIONS\nITEMS WITH ID NAME PRICE QTY CODE\nEND\n"
         "INPUT ROWS\nEXIT\n";
  std::ofstream(dir / "import_keyed.sql")
      << "CREATE TABLE items(id INTEGER, name TEXT, price REAL, qty INTEGER, code TEXT);\n"
         "CREATE INDEX items_id ON items(id);\n.mode csv\n.import rows.csv items\n";
  std::ofstream zel_lookups(dir / "lookups.zel");
  std::ofstream sql_lookups(dir / "lookups.sql");
  zel_lookups << "OPEN KEYED\nUSER BOSS\nOUTPUT REPORT\n";
  sql_lookups << ".output report.txt\n";
  for (long k = 0; k < kKeyLookups; ++k) {
    const long id = (k * 7919) % rows + 1;
    zel_lookups << "SELECT ALL FROM ITEMS WHERE ID EQ " << id << "\n";
    sql_lookups << "SELECT * FROM items WHERE id = " << id << ";\n";
  }
  zel_lookups << "EXIT\n";
  std::ofstream(dir / "build_key.zel")
      << "OPEN BENCH\nUSER BOSS\nBUILD KEY FOR QTY IN ITEMS\nEXIT\n";
  std::ofstream(dir / "create_index.sql") << "CREATE INDEX items_qty ON items(qty);\n";
}

std::string zel_run(const std::string& script) {
  return "ZEL_NOW='2026-12-12 10:00:00' '" ZEL_BINARY "' < " + script + " > zel.out 2>&1";
}

std::string export_run() {
  return "'" ZEL_EXPORT_BINARY "' BENCH --sqlite export.db --user BOSS > export.out 2>&1";
}

// 1000000 as "1,000,000".
std::string with_thousands(long value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

std::string sqlite_run(const std::string& script) {
  return "sqlite3 bench.db < " + script + " > sqlite.out 2>&1";
}

// A preparation step; a failure shows in the timed run that follows.
void run_untimed(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// Runs WORK RUNS times, zel and sqlite3 alternating; the medians.
Result measure(const Workload& work, const std::string& cd, int runs, bool with_sqlite) {
  std::vector<double> zel_times;
  std::vector<double> sqlite_times;
  for (int run = 0; run < runs; ++run) {
    if (!work.before_zel.empty()) run_untimed(cd + work.before_zel);
    const double zel = timed_run(cd + work.zel_command);
    if (zel < 0) return {work.title, -1.0, -1.0};
    zel_times.push_back(zel);
    if (!with_sqlite) continue;
    if (!work.before_sqlite.empty()) run_untimed(cd + work.before_sqlite);
    const double sqlite = timed_run(cd + work.sqlite_command);
    if (sqlite >= 0) sqlite_times.push_back(sqlite);
  }
  return {work.title, median(zel_times), median(sqlite_times)};
}

void print_table(const std::vector<Result>& results, long rows, int runs) {
  std::printf("\nzel beside sqlite3: %ld rows, median of %d runs each, alternating\n", rows, runs);
  std::printf("%-56s %10s %10s %12s\n", "workload", "zel s", "sqlite3 s", "zel/sqlite3");
  for (const Result& result : results) {
    if (result.zel < 0) {
      std::printf("%-56s %10s\n", result.title.c_str(), "failed");
    } else if (result.sqlite <= 0) {
      std::printf("%-56s %10.3f %10s %12s\n", result.title.c_str(), result.zel, "-", "-");
    } else {
      std::printf("%-56s %10.3f %10.3f %12.2f\n", result.title.c_str(), result.zel, result.sqlite,
                  result.zel / result.sqlite);
    }
  }
}

}  // namespace

int main() {
  const long rows = rows_wanted();
  const int runs = runs_wanted();
  const fs::path dir = fs::temp_directory_path() / ("zel_compare_" + std::to_string(getpid()));
  fs::create_directories(dir);
  write_inputs(dir, rows);
  write_key_inputs(dir, rows);
  const std::string cd = "cd '" + dir.string() + "' && ";
  const bool with_sqlite = sqlite3_available();
  const std::string fresh_zel = "rm -f BENCH1 BENCH2 BENCH3";
  const std::string fresh_sqlite = "rm -f bench.db";
  const std::string import = sqlite_run("import.sql");
  const std::string keep_zel = "cp BENCH1 KEEP1 && cp BENCH2 KEEP2 && cp BENCH3 KEEP3";
  const std::string restore_zel = "cp KEEP1 BENCH1 && cp KEEP2 BENCH2 && cp KEEP3 BENCH3";
  const std::string keep_sqlite = "cp bench.db keep.db";
  const std::string restore_sqlite = "cp keep.db bench.db";

  // The join's databases, built once; each run starts from a copy.
  run_untimed(cd + "rm -f JOINS1 JOINS2 JOINS3 join.db && " + zel_run("join_build.zel") +
              " && mkdir -p joinsaved && cp JOINS1 JOINS2 JOINS3 joinsaved/");
  if (with_sqlite) run_untimed(cd + "sqlite3 join.db < join_build.sql > /dev/null 2>&1");
  const std::string fresh_join_zel = "cp joinsaved/JOINS1 joinsaved/JOINS2 joinsaved/JOINS3 .";
  const std::string fresh_join_sqlite = "cp join.db joinrun.db";

  // The loads make BENCH and bench.db (the plain ones last, so that the
  // database under rules is replaced); a copy of each is kept, and every
  // workload that changes the database starts from that copy.
  const std::vector<Workload> loads = {
      {"LOAD through INPUT, three rules (one EQA to a keyed rel)", zel_run("load_rules.zel"),
       sqlite_run("import_rules.sql"), fresh_zel, fresh_sqlite},
      {"LOAD, script piped on standard input", zel_run("load_piped.zel"), import, fresh_zel,
       fresh_sqlite},
      {"LOAD through INPUT", zel_run("load_input.zel"), import, fresh_zel, fresh_sqlite},
  };
  const std::vector<Workload> workloads = {
      {"SELECT ALL ... WHERE QTY GT 400, to a file", zel_run("qty.zel"), sqlite_run("qty.sql"), "",
       ""},
      {"SELECT ID NAME ... WHERE NAME EQS \"AB\", to a file", zel_run("name.zel"),
       sqlite_run("name.sql"), "", ""},
      {"SELECT ALL ... QTY LT 10 OR PRICE GT 990.0 AND CODE EQ", zel_run("three.zel"),
       sqlite_run("three.sql"), "", ""},
      {"SELECT ALL FROM ITEMS (every row), to a file", zel_run("all.zel"), sqlite_run("all.sql"),
       "", ""},
      {"SELECT ALL ... SORTED BY CODE (TEXT), to a file", zel_run("sorted.zel"),
       sqlite_run("sorted.sql"), "", ""},
      {"TALLY QTY (INT), to a file", zel_run("tally.zel"), sqlite_run("tally.sql"), "", ""},
      {"COMPUTE AVE PRICE FROM ITEMS, to a file", zel_run("compute.zel"), sqlite_run("compute.sql"),
       "", ""},
      {"export of " + with_thousands(rows) + " rows to SQLite", export_run(), import,
       "rm -f export.db", fresh_sqlite},
      {"UNLOAD to a file (sqlite3 .dump)", zel_run("unload.zel"), sqlite_run("dump.sql"), "", ""},
      {"CHANGE PRICE ... WHERE QTY LT 100 (a tenth of the rows)", zel_run("change.zel"),
       sqlite_run("change.sql"), restore_zel, restore_sqlite},
      {"DELETE ROWS ... WHERE QTY LT 100 (a tenth of the rows)", zel_run("delete.zel"),
       sqlite_run("delete.sql"), restore_zel, restore_sqlite},
      {"RELOAD after deleting half the rows (sqlite3 VACUUM)", zel_run("reload.zel"),
       sqlite_run("vacuum.sql"), restore_zel + " && " + zel_run("delete_half.zel"),
       restore_sqlite + " && " + sqlite_run("delete_half.sql")},
      {"BUILD KEY FOR QTY IN ITEMS (CREATE INDEX)", zel_run("build_key.zel"),
       sqlite_run("create_index.sql"), restore_zel, restore_sqlite},
      {"JOIN EQ, a tenth as many rows with ITEMS keyed on ID", zel_run("join.zel"),
       "sqlite3 joinrun.db < join.sql > sqlite.out 2>&1", fresh_join_zel, fresh_join_sqlite},
      {"LOAD into ITEMS keyed on ID (index on id)", zel_run("load_keyed.zel"),
       "sqlite3 keyed.db < import_keyed.sql > sqlite.out 2>&1", "rm -f KEYED1 KEYED2 KEYED3",
       "rm -f keyed.db"},
      {"10,000 key lookups WHERE ID EQ k in one script, to a file", zel_run("lookups.zel"),
       "sqlite3 keyed.db < lookups.sql > sqlite.out 2>&1", "", ""},
  };
  std::vector<Result> results;
  for (const Workload& work : loads) results.push_back(measure(work, cd, runs, with_sqlite));
  run_untimed(cd + keep_zel);
  if (with_sqlite) run_untimed(cd + keep_sqlite);
  for (const Workload& work : workloads) results.push_back(measure(work, cd, runs, with_sqlite));
  print_table(results, rows, runs);
  if (!with_sqlite) std::printf("sqlite3 is not available: no comparison\n");
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
