// The data of the whole-process benchmarks: the database BENCH with the
// relation ITEMS (ID INTEGER, NAME TEXT 8, PRICE REAL, QTY INTEGER,
// CODE TEXT 4), the same rows as zel data records and as CSV for the sqlite3
// command, and running a command with a stopwatch.
//
// ZEL_BENCH_ROWS sets the number of rows (default 1,000,000).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zel_bench {

namespace fs = std::filesystem;

inline long rows_wanted() {
  const char* text = std::getenv("ZEL_BENCH_ROWS");
  const long rows = text ? std::atol(text) : 1000000;
  return rows > 0 ? rows : 1000000;
}

// Row K in both notations: zel data record and CSV line.
struct RowText {
  char zel[64];
  char csv[64];
};

inline RowText row_text(long k) {
  RowText row;
  const long id = k + 1;
  const long cents = (k * 37) % 100000;
  const long qty = (k * 7) % 1000;
  const long code = (k * 13) % 1000;
  std::snprintf(row.zel, sizeof row.zel, "%ld N%07ld %ld.%02ld %ld C%03ld", id, k % 10000000,
                cents / 100, cents % 100, qty, code);
  std::snprintf(row.csv, sizeof row.csv, "%ld,N%07ld,%ld.%02ld,%ld,C%03ld", id, k % 10000000,
                cents / 100, cents % 100, qty, code);
  return row;
}

// The DEFINE block of BENCH; EARLIER_RELATIONS relations of the same
// attributes come before ITEMS, so that its attributes lie deep in the
// AttributeTable.
inline std::string define_bench_database(int earlier_relations) {
  std::string text =
      "DEFINE BENCH\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nNAME TEXT 8\nPRICE REAL\n"
      "QTY INTEGER\nCODE TEXT 4\nRELATIONS\n";
  for (int k = 0; k < earlier_relations; ++k) {
    text += "X" + std::to_string(k) + " WITH ID NAME PRICE QTY CODE\n";
  }
  return text + "ITEMS WITH ID NAME PRICE QTY CODE\nEND\n";
}

// Writes ROWS (a LOAD ITEMS block for INPUT), rows.csv and import.sql (the
// sqlite3 import of the same rows into a table of the same columns).
inline void write_item_rows(const fs::path& dir, long rows) {
  std::ofstream data(dir / "ROWS");
  std::ofstream csv(dir / "rows.csv");
  data << "LOAD ITEMS\n";
  for (long k = 0; k < rows; ++k) {
    const RowText row = row_text(k);
    data << row.zel << '\n';
    csv << row.csv << '\n';
  }
  data << "END\n";
  std::ofstream sql(dir / "import.sql");
  sql << "CREATE TABLE items(id INTEGER, name TEXT, price REAL, qty INTEGER, code TEXT);\n"
         ".mode csv\n.import rows.csv items\n";
}

// Runs COMMAND through the shell; seconds taken, or a negative value when
// it failed.
inline double timed_run(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto end = std::chrono::steady_clock::now();
  if (status != 0) return -1.0;
  return std::chrono::duration<double>(end - start).count();
}

inline bool sqlite3_available() {
  return std::system("command -v sqlite3 >/dev/null 2>&1") == 0;
}

}  // namespace zel_bench
