// TYPER, and PARVAL against the stored forms of every DataType and its faults.
#include "schema/value_parser.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "io/console.h"
#include "lexer/record_scanner.h"
#include "storage/attribute_table.h"

namespace zel {
namespace {

// Each case hands TYPER one type word and checks the pair it returns: a blank shape with the type
// itself for scalars and text, a VEC or MAT shape with the scalar element type for vectors and
// matrices, and an unknown word yields MAT with NONE.
TEST(Typer, SplitsShapeAndElement) {
  struct Case {
    Word type, shape, element;
  };
  const Word blank = kBlankWord, vec = make_word("VEC "), mat = make_word("MAT ");
  const Case cases[] = {
      {kTypeInteger, blank, kTypeInteger},         {kTypeRealValue, blank, kTypeRealValue},
      {kTypeDouble, blank, kTypeDouble},           {kTypeTextValue, blank, kTypeTextValue},
      {kTypeIntVector, vec, kTypeInteger},         {kTypeRealVector, vec, kTypeRealValue},
      {kTypeDoubleVector, vec, kTypeDouble},       {kTypeIntMatrix, mat, kTypeInteger},
      {kTypeRealMatrix, mat, kTypeRealValue},      {kTypeDoubleMatrix, mat, kTypeDouble},
      {make_word("XXXX"), mat, make_word("NONE")},
  };
  for (const Case& c : cases) {
    // Zeroed afresh on every pass, so one case's results cannot carry into the next.
    Word shape = 0, element = 0;
    TYPER(c.type, shape, element);
    EXPECT_EQ(shape, c.shape) << word_text(c.type);
    EXPECT_EQ(element, c.element) << word_text(c.type);
  }
}

}  // namespace
}  // namespace zel
