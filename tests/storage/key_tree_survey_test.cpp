// The survey of key trees made when a database is opened, on hand-made
// key file images: a root over two leaves, the lower one the lower half of
// a split (no end entry), the upper one holding an occurrence list.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "storage/database_files.h"
#include "storage/key_index.h"

namespace zel {
namespace {

constexpr Word kInt = make_word("INT ");
constexpr Word kRealType = make_word("REAL");
constexpr Word kNextNode = 6;

// Records 1..5 of a key file: 1 the header (not read), 2 the root, 3 and 4
// leaves, 5 a list node.
struct Image {
  std::vector<Word> words = std::vector<Word>(5 * kWordsPerKeyNode, 0);

  void entry(Word record, int number, Word key, Word pointer, Word list) {
    const std::size_t at =
        static_cast<std::size_t>(record - 1) * kWordsPerKeyNode + (number - 1) * 3;
    words[at] = key;
    words[at + 1] = pointer;
    words[at + 2] = list;
  }
  Word& word(Word record, int number) {
    return words[static_cast<std::size_t>(record - 1) * kWordsPerKeyNode + number - 1];
  }
};

Image sound_image() {
  Image image;
  image.entry(2, 1, 10, -3, 0);
  image.entry(2, 2, kKeyEndWord, -4, 0);
  image.entry(3, 1, 5, 2000001, 0);
  image.entry(3, 2, 7, 0, 0);  // its row was deleted
  image.entry(3, 3, 10, 3000001, 0);
  // Key 20 holds two rows: cells at words 1 and 3 of record 5.
  image.entry(4, 1, 20, 300005, 100005);
  image.entry(4, 2, kKeyEndWord, 1, 0);
  image.word(5, 1) = 300005;
  image.word(5, 2) = 4000001;
  image.word(5, 3) = 0;
  image.word(5, 4) = 5000001;
  return image;
}

KeyTreeSurvey survey(const Image& image, Word root = 2, Word type = kInt) {
  KeyFileMarks marks(kNextNode);
  KeyTreeSurvey result;
  survey_key_tree(image.words, kNextNode, root, type, marks, result);
  return result;
}

TEST(KeyTreeSurvey, ASoundTreeGivesItsOccurrences) {
  const KeyTreeSurvey found = survey(sound_image());
  EXPECT_FALSE(found.broken);
  EXPECT_EQ(found.occurrences, 4);
  EXPECT_EQ(found.digest, key_occurrence_digest(5, 2000001) + key_occurrence_digest(10, 3000001) +
                              key_occurrence_digest(20, 4000001) +
                              key_occurrence_digest(20, 5000001));
  // Another RowId under a key gives another digest.
  EXPECT_NE(key_occurrence_digest(20, 4000001), key_occurrence_digest(20, 4000002));
  EXPECT_NE(key_occurrence_digest(20, 4000001), key_occurrence_digest(21, 4000001));
}

TEST(KeyTreeSurvey, DamageIsFound) {
  const std::vector<std::pair<std::string, std::function<void(Image&)>>> damages = {
      {"keys of a leaf out of order", [](Image& i) { i.entry(3, 1, 8, 2000001, 0); }},
      {"a key above the key leading to its leaf", [](Image& i) { i.entry(3, 3, 11, 3000001, 0); }},
      {"a key below the keys of the leaves before",
       [](Image& i) { i.entry(4, 1, 9, 300005, 100005); }},
      {"a child beyond the records handed out", [](Image& i) { i.entry(2, 1, 10, -6, 0); }},
      {"the header record as a child", [](Image& i) { i.entry(2, 1, 10, -1, 0); }},
      {"one child under two keys", [](Image& i) { i.entry(2, 2, kKeyEndWord, -3, 0); }},
      {"a node leading to itself", [](Image& i) { i.entry(3, 1, 5, -3, 0); }},
      {"a list node used as a tree node", [](Image& i) { i.entry(2, 2, kKeyEndWord, -5, 0); }},
      {"a list running backwards", [](Image& i) { i.word(5, 3) = 100005; }},
      {"a list ending before its last cell", [](Image& i) { i.word(5, 1) = 0; }},
      {"a list cell in a tree node", [](Image& i) { i.entry(4, 1, 20, 300005, 100003); }},
      {"a cell pointer beyond the node", [](Image& i) { i.entry(4, 1, 20, 300005, 12700005); }},
      {"a negative RowId in a cell", [](Image& i) { i.word(5, 2) = -4000001; }},
      {"no end entry in the rightmost node", [](Image& i) { i.entry(4, 2, 0, 0, 0); }},
      {"an end word that is no end entry", [](Image& i) { i.entry(4, 2, kKeyEndWord, 7, 0); }},
      {"a list word in an interior entry", [](Image& i) { i.entry(2, 1, 10, -3, 100005); }},
  };
  for (const auto& [what, damage] : damages) {
    Image image = sound_image();
    damage(image);
    EXPECT_TRUE(survey(image).broken) << what;
  }
}

TEST(KeyTreeSurvey, ARootThatIsNoNodeOrAShortImageIsBroken) {
  EXPECT_TRUE(survey(sound_image(), 0).broken);
  EXPECT_TRUE(survey(sound_image(), kNextNode).broken);
  Image short_image = sound_image();
  short_image.words.resize(3 * kWordsPerKeyNode);
  EXPECT_TRUE(survey(short_image).broken);
}

// Reals are ordered by value, -0.0 just below +0.0: keys rising as
// integers may fall as reals.
TEST(KeyTreeSurvey, KeysAreOrderedAsTheirTypeOrdersThem) {
  Image image;
  image.entry(2, 1, std::bit_cast<Word>(-2.0f), 2000001, 0);
  image.entry(2, 2, std::bit_cast<Word>(-0.0f), 2000011, 0);
  image.entry(2, 3, std::bit_cast<Word>(0.0f), 2000021, 0);
  image.entry(2, 4, std::bit_cast<Word>(3.5f), 2000031, 0);
  image.entry(2, 5, kKeyEndWord, 1, 0);
  EXPECT_FALSE(survey(image, 2, kRealType).broken);
  EXPECT_TRUE(survey(image, 2, kInt).broken);
}

}  // namespace
}  // namespace zel
