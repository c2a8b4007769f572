/*
 * Builds the text lines of a DEFINE block from a SchemaDraft, and works out the length word DEFINE
 * would give one draft attribute. schema_block writes the header lines and one line per new
 * attribute, then the RELATIONS and PASSWORDS sections, then END. The helpers in the unnamed
 * namespace each build or append part of those lines and keep no state.
 */
#include "menu/schema_block.h"

#include "ground/data_type.h"
#include "services/messages.h"

namespace zel {

namespace {

constexpr std::size_t kNamesPerRelationLine = 4;
const std::string kIndent = "  ";
// Continuation lines of a relation put their names under those of the
// first line ("  " + name + " WITH").
const std::string kRelationContinuation(15, ' ');

// Every branch puts 12 characters between the type and the key column, so KEY lines up on every
// attribute line: "   VAR      " is 12, a single size is 2 + 4 + 6, and a matrix is 2 + 4 + 4 (a
// number or " VAR") + 2.
std::string attribute_line(const DraftAttribute& attribute) {
  std::string line = kIndent + name8_text(attribute.name) + "  " + word_text(attribute.type);
  const std::string key = attribute.key ? "KEY" : "   ";
  if (attribute.first_size == kVariableSize) {
    line += "   VAR      " + key;
  } else if (is_matrix_type(attribute.type)) {
    line += "  " + integer_field(attribute.first_size, 4);
    line +=
        attribute.second_size == kVariableSize ? " VAR" : integer_field(attribute.second_size, 4);
    line += "  " + key;
  } else {
    line += "  " + integer_field(attribute.first_size, 4) + "      " + key;
  }
  return line;
}

void add_relation_lines(const DraftRelation& relation, std::vector<std::string>& lines) {
  std::string line = kIndent + name8_text(relation.name) + " WITH";
  const std::size_t count = relation.attributes.size();
  for (std::size_t i = 0; i < count; ++i) {
    line += "  " + name8_text(relation.attributes[i]);
    // A line is pushed after every fourth name and after the last one. With 6 names, the first
    // line holds names 1 to 4 and ends "  +"; the second holds names 5 and 6 and ends with a
    // blank. A relation with no attributes writes no line.
    const bool line_full = (i + 1) % kNamesPerRelationLine == 0;
    const bool more = i + 1 < count;
    if (line_full || !more) {
      line += more ? "  +" : " ";
      lines.push_back(line);
      line = kRelationContinuation;
    }
  }
}

void add_password_lines(const DraftRelation& relation, std::vector<std::string>& lines) {
  const std::string name = name8_text(relation.name);
  // A password equal to a default Name8 counts as none and gets no line, so each relation gives
  // zero, one or two lines.
  if (relation.read_password != Name8{})
    lines.push_back(kIndent + "READ PASSWORD FOR " + name + " IS " +
                    name8_text(relation.read_password));
  if (relation.modify_password != Name8{})
    lines.push_back(kIndent + "MODIFY PASSWORD FOR " + name + " IS " +
                    name8_text(relation.modify_password));
}

}  // namespace

std::vector<std::string> schema_block(const SchemaDraft& draft) {
  std::vector<std::string> lines;
  lines.push_back(kIndent + "DEFINE " + name8_text(draft.database));
  lines.push_back(kIndent + "OWNER " + name8_text(draft.owner));
  lines.push_back(kIndent + "ATTRIBUTES");
  for (const DraftAttribute& attribute : draft.attributes)
    lines.push_back(attribute_line(attribute));
  // Without a relation, a PASSWORDS section would be refused by DEFINE on a
  // new database, so neither section is written.
  if (!draft.relations.empty()) {
    lines.push_back(kIndent + "RELATIONS");
    for (const DraftRelation& relation : draft.relations) add_relation_lines(relation, lines);
    lines.push_back(kIndent + "PASSWORDS");
    for (const DraftRelation& relation : draft.relations) add_password_lines(relation, lines);
  }
  lines.push_back(kIndent + "END");
  return lines;
}

Word draft_length_word(const DraftAttribute& attribute) {
  // As DEFINE reads the block: a first size VAR makes every size 0.
  long long n = attribute.first_size;
  long long columns = is_matrix_type(attribute.type) ? attribute.second_size : 1;
  if (attribute.first_size == kVariableSize) columns = 0;
  Word length = 0;
  // The first size is passed as both the second and the third argument. When attribute_length_word
  // fails, the length is 0.
  if (!attribute_length_word(attribute.type, n, n, columns, length)) return 0;
  return length;
}

}  // namespace zel
