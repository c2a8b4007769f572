/*
 * Keeps export names distinct under SQLite's caseless comparison, and makes zel names fit to be
 * file names and SQL text. UniqueNames remembers each name it has given, so one instance must
 * serve every name of a single namespace.
 */
#include "export/export_names.h"

#include <cctype>

namespace zel {

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string UniqueNames::take(const std::string& name) {
  std::string base = name.empty() ? "_" : name;
  if (lower(base).rfind("sqlite_", 0) == 0) base = "t_" + base;
  std::string candidate = base;
  // With "Item" already taken, "ITEM" becomes "ITEM_2", and a third call gives "ITEM_3"; the
  // suffix keeps the caller's case.
  for (int suffix = 2; taken_.count(lower(candidate)) != 0; ++suffix)
    candidate = base + "_" + std::to_string(suffix);
  taken_.insert(lower(candidate));
  return candidate;
}

std::string file_name_part(const std::string& name) {
  std::string part;
  for (const char c : name) {
    const bool kept = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
    part += kept ? c : '_';
  }
  return part.empty() ? "_" : part;
}

std::string quoted_identifier(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) {
    // A NUL byte would end the statement's text early.
    quoted += c == '\0' ? '_' : c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace zel
