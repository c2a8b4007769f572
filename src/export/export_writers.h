// The two forms zel-export writes a database in.
//
// SQLite: one table per relation the reader sees, named after it, one
// column per attribute (INT as INTEGER, REAL and DOUBLE as REAL, TEXT as
// TEXT, vectors and matrices as JSON text), nulls as NULL, the rows in
// stored order, one index per key attribute. Everything goes through the
// SQLite C library with bound values; names only ever appear as quoted
// identifiers.
//
// CSV: one file per relation, NAME.csv, a header line of the attribute
// names, then one line per row (RFC 4180: fields quoted when they hold a
// comma, a quote, a carriage return or a line feed, lines ended by CRLF);
// a null is an empty field, an empty text the field "".
//
// Either way nothing existing is overwritten, and nothing is left half
// written: each file is written under a temporary name in its folder
// (mode 0600, as the database files) and given its name only when complete.
// An interrupt (io/interrupts.h) stops the export at the next row, and the
// file under way goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zel {

class DatabaseReader;

// What an export did: one line per relation written, and notes for names
// that had to change.
struct ExportSummary {
  std::vector<std::string> lines;
  std::vector<std::string> notes;
};

// Writes the database of READER to the new SQLite file TARGET. Empty on
// success, else what went wrong (TARGET is then not there).
std::string export_to_sqlite(DatabaseReader& reader, const std::filesystem::path& target,
                             ExportSummary& summary);

// Writes the database of READER as CSV files into FOLDER (made when it is
// missing). Empty on success, else what went wrong; the files completed
// before a fault stay.
std::string export_to_csv(DatabaseReader& reader, const std::filesystem::path& folder,
                          ExportSummary& summary);

// FIELD as a CSV field (RFC 4180 quoting).
std::string csv_field(const std::string& field);

}  // namespace zel
