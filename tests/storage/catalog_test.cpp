/*
 * Builds a new database's catalogue through the storage calls and checks both the words that reach
 * CAT1 and what later searches return: relations are added with RELADD, attributes with ATTNEW
 * followed by one ATTADD each, and reopen writes the catalogue. Searches start with LOCREL or
 * LOCATT, where 0 means found and 1 not found, and RELGET, ATTGET or CHKREL then step through the
 * matches until status turns nonzero. RELPUT and ATTPUT write back only the entry last fetched.
 * The damage tests close the database, patch bytes of CAT1 directly, reopen it, and require the
 * walks to end, the file not to grow, and the header to stay unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "storage/attribute_table.h"
#include "storage/catalog_records.h"
#include "storage/database_files.h"
#include "storage/record_io.h"
#include "storage/relation_table.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

using testing_support::file_word;
using testing_support::make_context;
using testing_support::ScratchFolder;

// Builds "R" plus three digits, so 74 becomes "R074"; numbers above 999 do not fit.
std::string relation_name(int number) {
  std::string name = "R000";
  name[1] = static_cast<char>('0' + number / 100);
  name[2] = static_cast<char>('0' + number / 10 % 10);
  name[3] = static_cast<char>('0' + number % 10);
  return name;
}

// A new database, open as DEFINE has it: the catalogue is written by
// reopen(), which closes the files and opens them again.
class Catalog : public ::testing::Test {
 protected:
  // Each test starts from a new database, so ZLOPEN must report kStatusNewDatabase; the owner and
  // the open flag are then set as DEFINE would set them.
  void SetUp() override {
    ZLOPEN(ctx->storage, ctx->platform, make_name8("CAT"));
    ASSERT_EQ(ctx->storage.status, kStatusNewDatabase);
    ctx->storage.db.owner = make_name8("BOSS");
    ctx->storage.db.open = 1;
  }

  void add_relation(const std::string& name, const char* read_pw = "NONE",
                    const char* modify_pw = "NONE") {
    CurrentRelation& relation = ctx->storage.current_relation;
    // Clears the current relation so nothing from the previous one reaches RELADD, which adds an
    // entry from these fields.
    relation = CurrentRelation{};
    relation.name = make_name8(name);
    relation.read_password = make_name8(read_pw);
    relation.modify_password = make_name8(modify_pw);
    RELADD(ctx->storage);
  }

  void add_attributes(const std::string& relation, const std::vector<std::string>& names,
                      Word length = 1) {
    // ATTNEW gets the count of attributes before the ATTADD calls; columns are numbered from 1,
    // and every attribute is an integer of the same length.
    ATTNEW(ctx->storage, make_name8(relation), static_cast<Word>(names.size()));
    Word column = 1;
    for (const std::string& name : names) {
      CurrentAttribute& attribute = ctx->storage.current_attribute;
      attribute = CurrentAttribute{};
      attribute.name = make_name8(name);
      attribute.relation = make_name8(relation);
      attribute.column = column++;
      attribute.length = length;
      attribute.type = kTypeInteger;
      ATTADD(ctx->storage);
    }
  }

  void reopen() {
    // Marks the database changed so the catalogue is written out when ZLOPEN closes the files; a
    // failure message shows damage_found.
    ctx->storage.db.changed = 1;
    ZLOPEN(ctx->storage, ctx->platform, make_name8("CAT"));
    ASSERT_EQ(ctx->storage.status, 0) << ctx->storage.file_set.damage_found;
  }

  // "attribute.relation" for every entry ATTGET returns from now on.
  std::vector<std::string> remaining_attributes() {
    std::vector<std::string> found;
    Word status = 0;
    // Stops at the first nonzero status, which means no further match.
    for (ATTGET(ctx->storage, status); status == 0; ATTGET(ctx->storage, status)) {
      found.push_back(name8_trimmed(ctx->storage.current_attribute.name) + "." +
                      name8_trimmed(ctx->storage.current_attribute.relation));
    }
    return found;
  }

  std::vector<std::string> listed_relations() {
    std::vector<std::string> found;
    // An empty name sets the search to list every relation; if the search fails, nothing is
    // listed.
    if (LOCREL(ctx->storage, Name8{}) != 0) return found;
    Word status = 0;
    for (RELGET(ctx->storage, status); status == 0; RELGET(ctx->storage, status)) {
      found.push_back(name8_trimmed(ctx->storage.current_relation.name));
    }
    return found;
  }

  // folder is declared before ctx, so it is built first for make_context and destroyed after ctx.
  ScratchFolder folder;
  std::unique_ptr<Context> ctx = make_context(folder);
};

TEST_F(Catalog, TheSeventyFourthRelationGoesToAPageAfterTheLastRecord) {
  add_attributes("R001", {"A"});  // the attribute page 3 comes first
  for (int number = 1; number <= 73; ++number) add_relation(relation_name(number));
  // Relation slots are numbered 73 to a page, so page 2 holds slots 74 to 146 and page 3 would
  // start at 147; after the 73rd relation fills page 2, the next free slot is 3 * 73 + 1 = 220,
  // the first slot of page 4, because attributes hold page 3.
  EXPECT_EQ(ctx->storage.relation_table.next_free_slot, 3 * 73 + 1);
  add_relation(relation_name(74));
  EXPECT_EQ(ctx->storage.relation_table.next_free_slot, 221);
  reopen();

  const std::vector<unsigned char> catalog = folder.bytes_of("CAT1");
  ASSERT_EQ(catalog.size(), 4u * 4096);
  EXPECT_EQ(file_word(catalog, 1024, 1, 11), 4);    // records
  EXPECT_EQ(file_word(catalog, 1024, 1, 12), 221);  // next relation slot
  EXPECT_EQ(file_word(catalog, 1024, 1, 13), 228);  // next attribute slot
  // Each 1024-word page starts with a link word, and each relation entry takes 14 words from word
  // 2: slot 74 is at word 2 and slot 146 at word 14 * 72 + 2 = 1010. Each entry's first word links
  // to the next slot, so slot 146 links across to 220.
  EXPECT_EQ(file_word(catalog, 1024, 2, 1), 220);   // page link of the full page
  EXPECT_EQ(file_word(catalog, 1024, 2, 2), 75);    // link of slot 74
  EXPECT_EQ(file_word(catalog, 1024, 2, 3), make_word("R001"));
  EXPECT_EQ(file_word(catalog, 1024, 2, 14 * 72 + 2), 220);  // link of slot 146
  EXPECT_EQ(file_word(catalog, 1024, 2, 1024), 0);
  EXPECT_EQ(file_word(catalog, 1024, 4, 1), 0);
  EXPECT_EQ(file_word(catalog, 1024, 4, 2), 221);  // link of slot 220
  EXPECT_EQ(file_word(catalog, 1024, 4, 3), make_word("R074"));
  // Attribute slots are numbered 113 to a page, so slot 227 = 2 * 113 + 1 is the first entry of
  // page 3, and its link to 228 is the next slot.
  EXPECT_EQ(file_word(catalog, 1024, 3, 2), 228);  // attribute slot 227
  EXPECT_EQ(file_word(catalog, 1024, 3, 3), make_word("A"));

  const std::vector<std::string> names = listed_relations();
  ASSERT_EQ(names.size(), 74u);
  EXPECT_EQ(names.front(), "R001");
  EXPECT_EQ(names.back(), "R074");
  EXPECT_EQ(LOCREL(ctx->storage, make_name8("R074")), 0);
}

TEST_F(Catalog, ARelationWhoseAttributesDoNotFitStartsANewAttributePage) {
  struct Case {
    Word free_index;  // index of the next free attribute slot on page 3
    Word count;
    bool new_page;
  };
  // 105 means 104 attributes already fill indices 1 to 104 of page 3; from index 104, ten
  // attributes must start a new page while nine stay on page 3.
  const Case cases[] = {{105, 10, true}, {104, 10, true}, {104, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("free index " + std::to_string(c.free_index) + ", " + std::to_string(c.count) +
                 " attributes");
    // Removing the files and making a new context lets SetUp see a new database for each case.
    for (const char* file : {"CAT1", "CAT2", "CAT3"}) std::filesystem::remove(folder.path() / file);
    ctx = make_context(folder);
    SetUp();
    std::vector<std::string> filler;
    for (int number = 1; number < c.free_index; ++number) filler.push_back(relation_name(number));
    add_attributes("FILL", filler);
    // The free slot must be exactly where the case puts it, or the page break below would be
    // tested at the wrong place.
    ASSERT_EQ(ctx->storage.attribute_table.next_free_slot, kFirstAttributeSlot + c.free_index - 1);
    const std::vector<std::string> names = {"A1", "A2", "A3", "A4", "A5",
                                            "A6", "A7", "A8", "A9", "A10"};
    add_attributes("NEXT", {names.begin(), names.begin() + c.count});
    reopen();

    const std::vector<unsigned char> catalog = folder.bytes_of("CAT1");
    const int first_record = c.new_page ? 4 : 3;
    const int first_index = c.new_page ? 1 : c.free_index;
    // Page 3's link names page 4's first slot, 3 * 113 + 1 = 340, only when a new page was
    // started, and it is 0 otherwise.
    EXPECT_EQ(file_word(catalog, 1024, 3, 1), c.new_page ? 3 * 113 + 1 : 0);
    for (int k = 0; k < c.count; ++k) {
      // Attribute entries take 9 words from word 2: a link word, two name words, then two relation
      // words starting at entry_word + 3.
      const int entry_word = 9 * (first_index + k - 1) + 2;
      EXPECT_EQ(file_word(catalog, 1024, first_record, entry_word + 3), make_word("NEXT"));
    }
    if (c.new_page) {
      // When a new page is started, the slots from the free index to 113 on page 3 stay zero.
      for (int index = c.free_index; index <= 113; ++index) {
        EXPECT_EQ(file_word(catalog, 1024, 3, 9 * (index - 1) + 2), 0) << "index " << index;
      }
    }
    // An empty attribute name matches every attribute of the relation, and all of NEXT's
    // attributes must be found on whichever page holds them.
    ASSERT_EQ(LOCATT(ctx->storage, Name8{}, make_name8("NEXT")), 0);
    EXPECT_EQ(remaining_attributes().size(), static_cast<std::size_t>(c.count));
  }
}

TEST_F(Catalog, SearchesSkipRemovedRelationsAndTheirAttributes) {
  add_relation("A");
  add_attributes("A", {"X", "Y", "Z"});
  add_relation("B");
  add_attributes("B", {"Y", "W"});
  add_relation("C");
  add_attributes("C", {"Y"});
  reopen();

  // Removing B as the modification commands do.
  ASSERT_EQ(LOCREL(ctx->storage, make_name8("B")), 0);
  Word status = 0;
  // RELDEL removes the entry last fetched, so RELGET must run after LOCREL first.
  RELGET(ctx->storage, status);
  RELDEL(ctx->storage);
  ASSERT_EQ(LOCATT(ctx->storage, Name8{}, make_name8("B")), 0);
  for (ATTGET(ctx->storage, status); status == 0; ATTGET(ctx->storage, status))
    ATTDEL(ctx->storage, status);
  reopen();

  EXPECT_EQ(LOCREL(ctx->storage, make_name8("B")), 1);
  EXPECT_EQ(listed_relations(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(LOCATT(ctx->storage, make_name8("W"), make_name8("B")), 1);
  // With both names empty, the search finds nothing even though attributes of A and C remain.
  EXPECT_EQ(LOCATT(ctx->storage, Name8{}, Name8{}), 1);

  // An empty relation name matches Y in every relation, and B's Y is gone with B.
  ASSERT_EQ(LOCATT(ctx->storage, make_name8("Y"), Name8{}), 0);
  EXPECT_EQ(remaining_attributes(), (std::vector<std::string>{"Y.A", "Y.C"}));
  ASSERT_EQ(LOCATT(ctx->storage, Name8{}, make_name8("A")), 0);
  EXPECT_EQ(remaining_attributes(), (std::vector<std::string>{"X.A", "Y.A", "Z.A"}));

  // Defined again, B gets a new entry behind C.
  add_relation("B");
  add_attributes("B", {"V"});
  // The re-added B takes a new slot behind C rather than B's old one.
  EXPECT_EQ(listed_relations(), (std::vector<std::string>{"A", "C", "B"}));
  ASSERT_EQ(LOCATT(ctx->storage, Name8{}, make_name8("B")), 0);
  EXPECT_EQ(remaining_attributes(), (std::vector<std::string>{"V.B"}));
}

TEST_F(Catalog, EntriesAreChangedOnlyThroughTheEntryLastFetched) {
  add_relation("PARTS");
  add_attributes("PARTS", {"NAME", "GRID"}, 1000003);
  reopen();

  // RELPUT right after RELADD (cursor 0) changes nothing.
  add_relation("OTHER");
  ctx->storage.current_relation.row_count = 99;
  RELPUT(ctx->storage);
  ASSERT_EQ(LOCREL(ctx->storage, make_name8("PARTS")), 0);
  // LOCREL loads the found entry, so 0 here shows that the 99 never reached PARTS.
  EXPECT_EQ(ctx->storage.current_relation.row_count, 0);

  Word status = 0;
  RELGET(ctx->storage, status);
  ctx->storage.current_relation.row_count = 12;
  // first_row comes back after the next LOCREL as scan.next_row_id.
  ctx->storage.current_relation.first_row = 2000001;
  RELPUT(ctx->storage);

  // ATTPUT before any ATTGET has nothing to write to.
  ASSERT_EQ(LOCATT(ctx->storage, make_name8("GRID"), make_name8("PARTS")), 0);
  ATTPUT(ctx->storage, status);
  // Without a fetched attribute, ATTPUT reports status 1.
  EXPECT_EQ(status, 1);
  ATTGET(ctx->storage, status);
  ASSERT_EQ(status, 0);
  // The length word is read as hi = length / 100000 and lo = length % 100000: 1000003 gives 10 and
  // 3, and 300024 below gives 3 and 24.
  EXPECT_EQ(ctx->storage.current_attribute.hi, 10);
  EXPECT_EQ(ctx->storage.current_attribute.lo, 3);
  ctx->storage.current_attribute.length = 300024;  // DMAT of 3 by 4
  ctx->storage.current_attribute.type = kTypeDoubleMatrix;
  ctx->storage.current_attribute.key = 7;
  ATTPUT(ctx->storage, status);
  EXPECT_EQ(status, 0);
  reopen();

  ASSERT_EQ(LOCREL(ctx->storage, make_name8("PARTS")), 0);
  EXPECT_EQ(ctx->storage.current_relation.row_count, 12);
  EXPECT_EQ(ctx->storage.scan.next_row_id, 2000001);
  ASSERT_EQ(LOCATT(ctx->storage, make_name8("GRID"), make_name8("PARTS")), 0);
  ATTGET(ctx->storage, status);
  EXPECT_EQ(ctx->storage.current_attribute.hi, 3);
  EXPECT_EQ(ctx->storage.current_attribute.lo, 24);
  EXPECT_EQ(ctx->storage.current_attribute.type, kTypeDoubleMatrix);
  EXPECT_EQ(ctx->storage.current_attribute.key, 7);
  EXPECT_EQ(ctx->storage.current_attribute.column, 2);
}

TEST_F(Catalog, AnUnreadableCataloguePageIsReportedAndNotReplaced) {
  add_relation("PARTS");
  reopen();
  const std::vector<unsigned char> before = folder.bytes_of("CAT1");
  // Makes the next read of the catalogue unit fail once.
  ctx->storage.direct_units.find(kCatalogUnit)->faults.failing_reads = 1;
  EXPECT_EQ(LOCREL(ctx->storage, make_name8("PARTS")), 1);
  // The error is reported as kStatusCatalogIo plus the errno value of the failed read.
  EXPECT_EQ(ctx->storage.status, kStatusCatalogIo + EIO);
  reopen();
  // After reopening, the file is the same size and PARTS is still listed, so the failed read did
  // not lead to a fresh page being written over it.
  EXPECT_EQ(folder.bytes_of("CAT1").size(), before.size());
  EXPECT_EQ(listed_relations(), (std::vector<std::string>{"PARTS"}));
}

TEST_F(Catalog, DamagedPageLinksAndCountersNeitherHangNorCrash) {
  for (int number = 1; number <= 73; ++number) add_relation(relation_name(number));
  reopen();
  ZLCLOS(ctx->storage, ctx->platform);
  const auto patch_word = [&](int rec, int index, Word value) {
    std::vector<unsigned char> bytes = folder.bytes_of("CAT1");
    // Writes the value as four little-endian bytes at byte ((rec - 1) * 1024 + index - 1) * 4, so
    // record 2, word 1 is byte 4096.
    const std::size_t at = (static_cast<std::size_t>(rec - 1) * 1024 + (index - 1)) * 4;
    for (int byte = 0; byte < 4; ++byte) {
      bytes[at + static_cast<std::size_t>(byte)] =
          static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * byte));
    }
    folder.write_bytes("CAT1", bytes);
  };
  // A page link back to its own page, and one far beyond the file: the walk
  // ends at the end of the page instead of looping or growing the file.
  for (Word link : {Word{74}, Word{2147483647}}) {
    patch_word(2, 1, link);
    ZLOPEN(ctx->storage, ctx->platform, make_name8("CAT"));
    ASSERT_EQ(ctx->storage.status, 0);
    EXPECT_EQ(LOCREL(ctx->storage, make_name8("NOWHERE")), 1) << "link " << link;
    // The 73 relations before the damaged link are all still listed.
    EXPECT_EQ(listed_relations().size(), 73u);
    ZLCLOS(ctx->storage, ctx->platform);
  }
  // Header counters no file written by the system holds.
  for (int word : {11, 12, 13}) {
    const std::vector<unsigned char> good = folder.bytes_of("CAT1");
    patch_word(1, word, 0);
    ZLOPEN(ctx->storage, ctx->platform, make_name8("CAT"));
    EXPECT_EQ(ctx->storage.status, kStatusNotADatabase) << "header word " << word;
    EXPECT_EQ(ctx->storage.db.open, 0);
    folder.write_bytes("CAT1", good);
  }
}

TEST_F(Catalog, DamagedAttributePageLinksEndTheAttributeWalks) {
  std::vector<std::string> filler;
  for (int number = 1; number <= 104; ++number) filler.push_back(relation_name(number));
  add_attributes("FILL", filler);
  add_attributes("NEXT", {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10"});
  reopen();
  // The 104 FILL attributes leave too little room on page 3 for NEXT's ten, so NEXT starts page 4
  // and page 3's link points to it.
  ASSERT_EQ(file_word(folder.bytes_of("CAT1"), 1024, 3, 1), 3 * 113 + 1);  // on to page 4
  ZLCLOS(ctx->storage, ctx->platform);
  const std::vector<unsigned char> good = folder.bytes_of("CAT1");
  // A page link back to its own page, and one far beyond the file: every
  // walk over the attributes ends at the end of page 3 instead of looping or
  // growing the file.
  for (Word link : {Word{kFirstAttributeSlot}, Word{2147483647}}) {
    SCOPED_TRACE("link " + std::to_string(link));
    std::vector<unsigned char> bad = good;
    for (int byte = 0; byte < 4; ++byte) {
      // Byte 2 * 4096 is word 1 of record 3, which is the attribute page's link.
      bad[2 * 4096 + static_cast<std::size_t>(byte)] =
          static_cast<unsigned char>(static_cast<std::uint32_t>(link) >> (8 * byte));
    }
    folder.write_bytes("CAT1", bad);
    ZLOPEN(ctx->storage, ctx->platform, make_name8("CAT"));
    ASSERT_EQ(ctx->storage.status, 0);
    // NEXT lies only on page 4, which the broken link no longer reaches, while every FILL
    // attribute is on page 3 and is still found.
    EXPECT_EQ(LOCATT(ctx->storage, Name8{}, make_name8("NEXT")), 1);
    EXPECT_EQ(LOCATT(ctx->storage, make_name8("A1"), Name8{}), 1);
    ASSERT_EQ(LOCATT(ctx->storage, make_name8("R001"), Name8{}), 0);
    EXPECT_EQ(remaining_attributes(), (std::vector<std::string>{"R001.FILL"}));
    ASSERT_EQ(LOCATT(ctx->storage, Name8{}, make_name8("FILL")), 0);
    EXPECT_EQ(remaining_attributes().size(), 104u);
    EXPECT_EQ(ctx->storage.status, 0);
    ZLCLOS(ctx->storage, ctx->platform);
    EXPECT_EQ(folder.bytes_of("CAT1").size(), good.size());
  }
}

// The unused slots that end an attribute page hold no attributes, whatever
// words lie there. The database fuzzer found a catalogue whose relation was
// named by zero words: every unused slot read as one of its attributes, and
// so did words after them that no check of the file had looked at; UNLOAD
// then wrote one of those as an attribute 268435456 words long and ended
// the program.
TEST_F(Catalog, TheUnusedSlotsThatEndAnAttributePageHoldNoAttributes) {
  std::vector<std::string> filler;
  for (int number = 1; number <= 104; ++number) filler.push_back(relation_name(number));
  add_attributes("FILL", filler);
  add_attributes("NEXT", {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10"});
  reopen();
  ZLCLOS(ctx->storage, ctx->platform);
  // Slot 105 of page 3 is the first unused one; slot 107 gets the words of
  // an attribute A1 of FILL, as damage or an old page could leave there.
  std::vector<unsigned char> catalog = folder.bytes_of("CAT1");
  const Name8 a1 = make_name8("A1"), fill = make_name8("FILL");
  // Nine words in the entry layout: the link to the next slot (2 * 113 + 108, one past slot 107 at
  // 2 * 113 + 107), A1's two name words, FILL's two relation words, then three further words and a
  // 0.
  const Word planted[] = {2 * 113 + 108, a1.w[0], a1.w[1],      fill.w[0], fill.w[1],
                          105,           1,       kTypeInteger, 0};
  for (int word = 0; word < 9; ++word) {
    // Record 3 begins at word 2 * 1024, and entry 107 begins at word 9 * 106 + 2, which is 9 * 106
    // + 1 counted from zero.
    const std::size_t at = (2 * 1024 + 9 * (107 - 1) + 1 + static_cast<std::size_t>(word)) * 4;
    for (int byte = 0; byte < 4; ++byte) {
      catalog[at + static_cast<std::size_t>(byte)] =
          static_cast<unsigned char>(static_cast<std::uint32_t>(planted[word]) >> (8 * byte));
    }
  }
  folder.write_bytes("CAT1", catalog);
  ZLOPEN(ctx->storage, ctx->platform, make_name8("CAT"));
  ASSERT_EQ(ctx->storage.status, 0);

  // A relation named by zero words must match none of the unused slots.
  EXPECT_EQ(LOCATT(ctx->storage, Name8{}, Name8{{0, 0}}), 1);
  ASSERT_EQ(LOCATT(ctx->storage, make_name8("A1"), Name8{}), 0);
  // Only NEXT's A1 is found, not the words planted for FILL.
  EXPECT_EQ(remaining_attributes(), std::vector<std::string>{"A1.NEXT"});
  ASSERT_EQ(LOCATT(ctx->storage, Name8{}, make_name8("FILL")), 0);
  EXPECT_EQ(remaining_attributes().size(), 104u);
  ASSERT_EQ(LOCATT(ctx->storage, Name8{}, make_name8("NEXT")), 0);
  EXPECT_EQ(remaining_attributes().size(), 10u);
  EXPECT_EQ(ctx->storage.status, 0);
}

TEST_F(Catalog, CataloguePagesOfRandomWordsAreReadSafely) {
  add_relation("PARTS");
  add_attributes("PARTS", {"NAME", "PRICE"});
  add_relation("ORDERS");
  add_attributes("ORDERS", {"NAME", "QTY"});
  reopen();
  ZLCLOS(ctx->storage, ctx->platform);
  const std::vector<unsigned char> good = folder.bytes_of("CAT1");
  std::uint32_t seed = 12345;
  // A simple linear congruential generator with a fixed seed, so every round's damage is the same
  // on each run.
  const auto next_random = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<unsigned char> bad = good;
    // Pages 2 and 3 only: a damaged header is refused at open.
    for (int flip = 0; flip < 30; ++flip) {
      // Offsets from byte 4096 up to byte 3 * 4096 - 1, so only records 2 and 3 are hit.
      const std::size_t at = 4096 + next_random() % (2 * 4096);
      bad[at] = static_cast<unsigned char>(next_random());
    }
    folder.write_bytes("CAT1", bad);
    ZLOPEN(ctx->storage, ctx->platform, make_name8("CAT"));
    ASSERT_EQ(ctx->storage.status, 0);
    listed_relations();
    for (const char* relation : {"PARTS", "ORDERS", ""}) {
      // For PARTS and ORDERS this searches every attribute of the relation; for the empty relation
      // it searches NAME across all relations.
      if (LOCATT(ctx->storage, make_name8(relation[0] ? "" : "NAME"), make_name8(relation)) == 0) {
        remaining_attributes();
      }
    }
    ZLCLOS(ctx->storage, ctx->platform);
    const std::vector<unsigned char> after = folder.bytes_of("CAT1");
    ASSERT_GE(after.size(), 4096u);
    // Only reads happened in this session, so the header page must come back from the close byte
    // for byte.
    EXPECT_TRUE(std::equal(good.begin(), good.begin() + 4096, after.begin()))
        << "round " << round << ": a read-only session changed the header";
  }
}

TEST_F(Catalog, ChkrelShowsRelationsTheUserMayModifyAndNeverTheRuleRelations) {
  add_relation("OPEN");
  add_relation("LOCKED", "NONE", "SECRET");
  // The names of the two rule relations are added like any other, but CHKREL must never show them.
  add_relation("ZLRULRRC");
  add_relation("ZLRULRDT");
  struct Case {
    const char* user;
    std::vector<std::string> visible;
  };
  const Case cases[] = {
      {"NONE", {"OPEN"}},
      {"SECRET", {"OPEN", "LOCKED"}},
      {"BOSS", {"OPEN", "LOCKED"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(LOCREL(ctx->storage, Name8{}), 0);
    std::vector<std::string> visible;
    Word shown = 0;
    Word status = 0;
    // shown is nonzero for each relation the user may see; the loop ends at the first nonzero
    // status, and shown is then 0.
    for (CHKREL(ctx->storage, shown, 0, status, make_name8(c.user)); status == 0;
         CHKREL(ctx->storage, shown, 0, status, make_name8(c.user))) {
      if (shown != 0) visible.push_back(name8_trimmed(ctx->storage.current_relation.name));
    }
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(visible, c.visible) << c.user;
  }
}

TEST(Locprm, ReadNeedsAPasswordTheRelationSetsModifyTheModifyPasswordOrTheOwner) {
  ScratchFolder folder;
  auto ctx = make_context(folder);
  ctx->storage.db.owner = make_name8("BOSS");
  struct Case {
    const char* read_pw;
    const char* modify_pw;
    const char* user;
    Word mode;
    int result;
  };
  // Mode 1 is allowed with the read password, the modify password, or the owner's name, and a read
  // password of NONE lets any user read. Mode 2 needs the modify password or the owner, unless the
  // modify password is NONE. Mode 3 is refused even for the owner.
  const Case cases[] = {
      {"READER", "WRITER", "READER", 1, 0}, {"READER", "WRITER", "WRITER", 1, 0},
      {"READER", "WRITER", "BOSS", 1, 0},   {"READER", "WRITER", "OTHER", 1, 1},
      {"READER", "WRITER", "READER", 2, 1}, {"READER", "WRITER", "WRITER", 2, 0},
      {"READER", "WRITER", "BOSS", 2, 0},   {"NONE", "WRITER", "OTHER", 1, 0},
      {"READER", "NONE", "OTHER", 1, 1},    {"READER", "NONE", "OTHER", 2, 0},
      {"READER", "NONE", "NONE", 1, 1},     {"READER", "NONE", "BOSS", 1, 0},
      {"NONE", "NONE", "BOSS", 3, 1},
  };
  for (const Case& c : cases) {
    ctx->storage.current_relation.name = make_name8("PARTS");
    ctx->storage.current_relation.read_password = make_name8(c.read_pw);
    ctx->storage.current_relation.modify_password = make_name8(c.modify_pw);
    ctx->storage.db.user_password = make_name8(c.user);
    // Starting from -1 shows that LOCPRM writes status on every call, success included.
    ctx->storage.status = -1;
    EXPECT_EQ(LOCPRM(ctx->storage, make_name8("PARTS"), c.mode), c.result)
        << c.read_pw << "/" << c.modify_pw << " user " << c.user << " mode " << c.mode;
    EXPECT_EQ(ctx->storage.status, c.result == 0 ? 0 : kStatusAccessRefused);
  }
  // Another relation than the one in CurrentRelation is refused.
  ctx->storage.db.user_password = make_name8("BOSS");
  EXPECT_EQ(LOCPRM(ctx->storage, make_name8("OTHER"), 1), 1);
  EXPECT_EQ(ctx->storage.status, kStatusAccessRefused);
}

}  // namespace
}  // namespace zel
