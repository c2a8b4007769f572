// Names for what an export makes: SQLite tables, columns and indexes, and
// CSV files. A zel name may hold any character and tells upper from lower
// case; SQLite compares names without case and keeps "sqlite_" for itself,
// and a file name must stay inside its folder. So every name is checked
// against those taken before it and given a suffix (_2, _3 ...) when it
// would clash, and a file name keeps only letters, digits, "_" and "-".
#pragma once

#include <set>
#include <string>

namespace zel {

class UniqueNames {
 public:
  // NAME, or NAME_2, NAME_3 ... the first that no earlier call gave
  // (compared without case); a name starting "sqlite_" is given "t_" first.
  std::string take(const std::string& name);

 private:
  std::set<std::string> taken_;  // in lower case
};

// NAME made fit to be a file name: characters other than letters, digits,
// "_" and "-" become "_"; an empty name becomes "_".
std::string file_name_part(const std::string& name);

// NAME as a quoted SQL identifier ("A""B" for A"B).
std::string quoted_identifier(const std::string& name);

}  // namespace zel
