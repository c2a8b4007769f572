/*
 * Checks the tables ZLCONS fills in the session: keywords, constant names, short words and type
 * words, each indexed by its own enum. Each test samples entries and then checks the enum's
 * kCount, so a change in a table's size or order fails. The fixture runs ZLCONS before each test
 * body.
 */
#include "services/vocabulary.h"

#include <gtest/gtest.h>

#include "context.h"

namespace zel {
namespace {

class Vocabulary : public ::testing::Test {
 protected:
  // Members are initialized before the constructor body runs, so ctx exists when ZLCONS fills it.
  Vocabulary() { ZLCONS(ctx); }
  Context ctx{std::make_unique<StringConsole>("")};
};

// Entries spread over each table, chosen after every run of similar words, so
// a word left out or doubled shifts a checked name.
TEST_F(Vocabulary, KeywordsHoldTheirWordsCutToEightCharacters) {
  // Words longer than eight characters hold their first eight, as "ATTRIBUT" and "INTERSEC".
  // Shorter ones are compared as make_name8 builds them.
  const std::pair<Keyword, const char*> cases[] = {
      {Keyword::By, "BY"},
      {Keyword::Integer, "INTEGER"},
      {Keyword::Zip, "ZIP"},
      {Keyword::Help, "HELP"},
      {Keyword::With, "WITH"},
      {Keyword::Blank, "BLANK"},
      {Keyword::Width, "WIDTH"},
      {Keyword::Change, "CHANGE"},
      {Keyword::Unload, "UNLOAD"},
      {Keyword::Compute, "COMPUTE"},
      {Keyword::Project, "PROJECT"},
      {Keyword::Attribut, "ATTRIBUT"},
      {Keyword::Intersec, "INTERSEC"},
      {Keyword::Terminal, "TERMINAL"},
      {Keyword::Toleranc, "TOLERANC"},
  };
  for (const auto& [keyword, text] : cases)
    EXPECT_EQ(ctx.session.keywords[keyword], make_name8(text)) << text;
  // The table holds 84 keywords, so any added or removed entry fails here even if the sampled ones
  // still match.
  EXPECT_EQ(static_cast<int>(Keyword::kCount), 84);
}

TEST_F(Vocabulary, ConstantNamesInTheirOrder) {
  // Compared as Name8 values. " ROW COL" keeps its leading blank.
  const std::pair<ConstantName, const char*> cases[] = {
      {ConstantName::RuleRelationRelations, "ZLRULRRC"},
      {ConstantName::RuleValue, "ZLRULVAL"},
      {ConstantName::And, "AND"},
      {ConstantName::ReloadScratchFile, "ZZZELZZ"},
      {ConstantName::RowCol, " ROW COL"},
      {ConstantName::FileMagic, "ZELDATA"},
      {ConstantName::Begin, "BEGIN"},
      {ConstantName::Output, "OUTPUT"},
      {ConstantName::Zz99, "ZZ99"},
  };
  for (const auto& [name, text] : cases)
    EXPECT_EQ(ctx.session.constant_names[name], make_name8(text)) << text;
  // Only the length of this entry is checked, eight characters, not its text.
  EXPECT_EQ(name8_text(ctx.session.constant_names[ConstantName::UnloadPasswordKey]).size(), 8u);
  EXPECT_EQ(static_cast<int>(ConstantName::kCount), 38);
}

TEST_F(Vocabulary, ShortWordsInTheirOrder) {
  // Short words are single Words built with make_word, unlike the Name8 tables above.
  const std::pair<ShortWord, const char*> cases[] = {
      {ShortWord::PromptDefine, "D>"},  {ShortWord::PromptHelp, "H>"},
      {ShortWord::Dim, "DIM"},          {ShortWord::Con, "CON"},
      {ShortWord::Hash, "HASH"},        {ShortWord::LetterM, "M"},
      {ShortWord::Digit0, "0"},         {ShortWord::Digit9, "9"},
      {ShortWord::QuoteMark, "\""},     {ShortWord::MinusSign, "-"},
      {ShortWord::CompareEqAlso, "EQ"}, {ShortWord::CompareLt, "LT"},
      {ShortWord::OpExi, "EXI"},        {ShortWord::OpEqs, "EQS"},
      {ShortWord::OpEqa, "EQA"},        {ShortWord::OpLea, "LEA"},
  };
  for (const auto& [word, text] : cases)
    EXPECT_EQ(ctx.session.short_words[word], make_word(text)) << text;
  // Single characters are CharWords, comparable with GETT results.
  EXPECT_EQ(ctx.session.short_words[ShortWord::Digit7], char_word('7'));
  // The six words from Heading1 onward, unpacked to 24 characters, spell one heading including its
  // trailing blanks.
  std::array<Word, 6> heading{};
  for (int k = 0; k < 6; ++k) {
    // The enum is stepped through consecutive values by casting to int and back.
    heading[k] =
        ctx.session.short_words[static_cast<ShortWord>(static_cast<int>(ShortWord::Heading1) + k)];
  }
  EXPECT_EQ(unpack_text(heading, 24), "NUMBER OF OCCURRENCES   ");
  EXPECT_EQ(static_cast<int>(ShortWord::kCount), 94);
}

TEST_F(Vocabulary, TypeWordsInTheirOrder) {
  // Type words are also single Words, sampled at three entries before the count check.
  EXPECT_EQ(ctx.session.type_words[TypeWord::Vec], make_word("VEC"));
  EXPECT_EQ(ctx.session.type_words[TypeWord::Doub], make_word("DOUB"));
  EXPECT_EQ(ctx.session.type_words[TypeWord::Dmat], make_word("DMAT"));
  EXPECT_EQ(static_cast<int>(TypeWord::kCount), 13);
}

}  // namespace
}  // namespace zel
