// The values of a stored row as another tool takes them: what zel-export
// writes to SQLite and CSV. One attribute's value becomes one ExportValue:
//   null ("-0-" first word, or a value not wholly inside its row)  kNull
//   INT                                          kInteger
//   REAL, DOUBLE (the single they hold)          kReal, with the shortest
//                                                decimal text that reads back
//                                                as the same single
//   TEXT                                         kText: a fixed-length text
//                                                without its blank padding,
//                                                a variable one as stored
//   vectors                                      kJson: [1,2,3]
//   matrices                                     kJson: an array of rows,
//                                                [[11,12,13],[21,22,23]]
//                                                (stored column after column)
// A real that is not a finite number (a damaged word) is null, and an
// element so inside a JSON array.
#pragma once

#include <span>
#include <string>

#include "access/relation_schema.h"
#include "ground/packed_text.h"

namespace zel {

struct ExportValue {
  enum class Kind { kNull, kInteger, kReal, kText, kJson };
  Kind kind = Kind::kNull;
  long long integer = 0;
  double real = 0.0;
  std::string text;  // kText, kJson; for kInteger and kReal their decimal text
};

// The column type a value of TYPE takes in SQLite: "INTEGER", "REAL" or
// "TEXT" (vectors and matrices are JSON text).
const char* sqlite_column_type(Word type);

// The value of ATTRIBUTE in ROW (the row's data words).
ExportValue export_value(const SchemaAttribute& attribute, std::span<const Word> row);

// The shortest decimal text of the single VALUE that reads back as VALUE
// ("0.1", "2.5", "1e+20"); empty for a value that is not finite.
std::string real_text(float value);

}  // namespace zel
