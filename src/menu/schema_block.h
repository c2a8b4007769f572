// The schema that the schema dialogue gathers, and the DEFINE block it is
// written as to the file SCHEMA, which the main routine then compiles with
// DEFINE. The block's layout (every line starts with 2 blanks):
//
//   DEFINE name
//   OWNER owner
//   ATTRIBUTES
//   name      type  size            KEY      one line per new attribute
//   RELATIONS                                when a relation remains
//   rel WITH  a1  a2  a3  a4  +              4 names to a line, "+" when
//                a5 ...                      more follow
//   PASSWORDS                                when a relation remains
//   READ PASSWORD FOR rel IS pw
//   MODIFY PASSWORD FOR rel IS pw
//   END
//
// The sizes: a first size VAR is written "VAR"; a matrix has its rows and
// its columns (a number or VAR); every other type its first size.
#pragma once

#include <string>
#include <vector>

#include "ground/packed_text.h"

namespace zel {

// A size of the dialogue: a count, or kVariableSize for VAR.
inline constexpr Word kVariableSize = 0;

struct DraftAttribute {
  Name8 name{};
  Word type = kBlankWord;  // "INT ", "REAL", "TEXT", "DOUB", "IVEC" ... "DMAT"
  Word first_size = 1;     // characters, elements or rows
  Word second_size = 1;    // columns of a matrix
  bool key = false;
};

struct DraftRelation {
  Name8 name{};
  Name8 read_password{};  // blank: none
  Name8 modify_password{};
  std::vector<Name8> attributes;
};

struct SchemaDraft {
  Name8 database{};
  Name8 owner{};
  std::vector<DraftAttribute> attributes;  // the new ones, in order of definition
  std::vector<DraftRelation> relations;
};

// The lines of the DEFINE block of DRAFT, without line ends.
std::vector<std::string> schema_block(const SchemaDraft& draft);

// The length word that DEFINE computes for ATTRIBUTE.
Word draft_length_word(const DraftAttribute& attribute);

}  // namespace zel
