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
//     written to a file, against the same SELECT in sqlite3 with .output.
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
  };
  for (const auto& select : selects) {
    std::ofstream(dir / (std::string(select.name) + ".zel"))
        << "OPEN BENCH\nUSER BOSS\nOUTPUT REPORT\n"
        << select.zel << "\nEXIT\n";
    std::ofstream(dir / (std::string(select.name) + ".sql")) << ".output report.txt\n"
                                                             << select.sql << "\n";
  }
}

std::string zel_run(const std::string& script) {
  return "ZEL_NOW='2026-12-12 10:00:00' '" ZEL_BINARY "' < " + script + " > zel.out 2>&1";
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
  const std::string cd = "cd '" + dir.string() + "' && ";
  const bool with_sqlite = sqlite3_available();
  const std::string fresh_zel = "rm -f BENCH1 BENCH2 BENCH3";
  const std::string fresh_sqlite = "rm -f bench.db";
  const std::string import = sqlite_run("import.sql");

  const std::vector<Workload> workloads = {
      {"LOAD, script piped on standard input", zel_run("load_piped.zel"), import, fresh_zel,
       fresh_sqlite},
      {"LOAD through INPUT", zel_run("load_input.zel"), import, fresh_zel, fresh_sqlite},
      {"LOAD through INPUT, three rules (one EQA to a keyed rel)", zel_run("load_rules.zel"),
       sqlite_run("import_rules.sql"), fresh_zel, fresh_sqlite},
      {"SELECT ALL ... WHERE QTY GT 400, to a file", zel_run("qty.zel"), sqlite_run("qty.sql"), "",
       ""},
      {"SELECT ID NAME ... WHERE NAME EQS \"AB\", to a file", zel_run("name.zel"),
       sqlite_run("name.sql"), "", ""},
      {"SELECT ALL ... QTY LT 10 OR PRICE GT 990.0 AND CODE EQ", zel_run("three.zel"),
       sqlite_run("three.sql"), "", ""},
      {"SELECT ALL FROM ITEMS (every row), to a file", zel_run("all.zel"), sqlite_run("all.sql"),
       "", ""},
  };
  std::vector<Result> results;
  for (const Workload& work : workloads) {
    results.push_back(measure(work, cd, runs, with_sqlite));
  }
  print_table(results, rows, runs);
  if (!with_sqlite) std::printf("sqlite3 is not available: no comparison\n");
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
