// A corpus of damaged file sets: a sound database's files truncated, with
// records zeroed, swapped, one missing, and with the words the reading
// routines trust changed (headers, catalogue pages, page and entry links,
// counts, row links and row lengths). Each set is opened and every relation
// read: the session either shows exactly what the sound set shows, or the
// open is refused with a message and the files are left as they were. No
// set may show rows missing or extra without a word, crash or hang.
//
// A changed word inside a stored value (a name, a number) cannot be told
// from a sound one without checksums, which the format does not have,
// unless a key holds it; such sets are opened and read only to show that
// nothing breaks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "session/main_routine.h"
#include "support/scratch_folder.h"
#include "support/session_fixture.h"

namespace zel {
namespace {

using testing_support::file_word;
using testing_support::ScratchFolder;
using Bytes = std::vector<unsigned char>;

// Two relations, one of them long enough to fill several data records, a
// key, variable-length values and a deleted row.
const char* const kBuild =
    "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER KEY\nNAME TEXT 12\nNOTE TEXT VAR\n"
    "V IVEC VAR\nRELATIONS\nITEMS WITH ID NAME NOTE V\nOTHER WITH ID NAME\nEND\n"
    "OPEN SHOP\nLOAD ITEMS\n1 BOLT \"A LONG NOTE FOR THE FIRST ROW\" ( 1 2 3 )\n"
    "*+400 1 0 0 0\nEND\nLOAD OTHER\n7 NUT\n8 WASHER\nEND\nEXIT\n";
const char* const kRead =
    "USER BOSS\nOPEN SHOP\nSELECT ID NAME V FROM ITEMS\nSELECT ALL FROM OTHER\n"
    "SELECT ALL FROM ITEMS WHERE ID EQ 300\nSELECT ID NAME FROM ITEMS WHERE ID EQ 1\n"
    "SELECT ID NAME FROM ITEMS WHERE ID EQ 2\nSELECT ID NAME FROM ITEMS WHERE ID EQ 150\n"
    "SELECT ID NAME FROM ITEMS WHERE ID EQ 401\nSELECT ALL FROM OTHER WHERE ID EQ 8\nEXIT\n";

const char* const kRefusals[] = {
    "DATABASE FILES ARE DAMAGED",
    "DATABASE FILES ARE INCOMPATIBLE",
    "DO NOT CONTAIN A ZEL DATA BASE",
    "DATA BASE NAME DOES NOT MATCH",
    "IS NOT A LOCAL FILE",
};

const char* const kFiles[] = {"SHOP1", "SHOP2", "SHOP3"};
constexpr std::size_t kRecordBytes[] = {4096, 4096, 504};

struct FileSet {
  Bytes file[3];
  bool present[3] = {true, true, true};
};

void put_word(Bytes& bytes, std::size_t word_index, Word value) {
  const std::size_t at = word_index * 4;
  if (at + 4 > bytes.size()) return;
  const auto v = static_cast<std::uint32_t>(value);
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<unsigned char>(v >> (8 * k));
}
Word get_word(const Bytes& bytes, std::size_t word_index) {
  const std::size_t at = word_index * 4;
  if (at + 4 > bytes.size()) return 0;
  return static_cast<Word>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                           (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
}

struct Damage {
  std::string what;
  std::function<void(FileSet&)> apply;
  bool must_be_exact_or_refused = true;
};

class DamagedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    run_session_from_string(kBuild, folder_.path(), testing_support::kSessionTime);
    for (int f = 0; f < 3; ++f) sound_.file[f] = folder_.bytes_of(kFiles[f]);
    sound_output_ = read_back(sound_);
    ASSERT_NE(sound_output_.find("WASHER"), std::string::npos) << sound_output_;
    ASSERT_EQ(sound_output_.find("-ERROR-"), std::string::npos) << sound_output_;
  }

  std::string read_back(const FileSet& set) {
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      std::filesystem::remove_all(entry.path());
    for (int f = 0; f < 3; ++f)
      if (set.present[f]) folder_.write_bytes(kFiles[f], set.file[f]);
    return run_session_from_string(kRead, folder_.path(), testing_support::kSessionTime);
  }

  void check(const Damage& damage) {
    FileSet set = sound_;
    damage.apply(set);
    const std::string output = read_back(set);
    bool refused = false;
    for (const char* refusal : kRefusals)
      refused = refused || output.find(refusal) != std::string::npos;
    if (refused) {
      // Refused: nothing of the set was written.
      for (int f = 0; f < 3; ++f) {
        if (!set.present[f]) continue;
        EXPECT_TRUE(folder_.bytes_of(kFiles[f]) == set.file[f])
            << damage.what << ": " << kFiles[f] << " was written";
      }
      EXPECT_EQ(output.find("BOLT"), std::string::npos) << damage.what << ": rows shown";
      ++refused_;
    } else if (damage.must_be_exact_or_refused) {
      // Only the first line that differs is shown: the outputs are long.
      std::size_t at = 0;
      while (at < output.size() && at < sound_output_.size() && output[at] == sound_output_[at])
        ++at;
      const std::size_t line =
          output.rfind('\n', at) == std::string::npos ? 0 : output.rfind('\n', at) + 1;
      EXPECT_TRUE(output == sound_output_)
          << damage.what << " shows, unrefused: " << output.substr(line, 120);
    }
    ++cases_;
  }

  ScratchFolder folder_;
  FileSet sound_;
  std::string sound_output_;
  int cases_ = 0;
  int refused_ = 0;
};

TEST_F(DamagedFiles, EverySetOpensAsItWasOrIsRefused) {
  std::vector<Damage> damages;
  for (int f = 0; f < 3; ++f) {
    const std::string name = kFiles[f];
    const std::size_t size = sound_.file[f].size();
    const std::size_t record = kRecordBytes[f];
    damages.push_back({name + " missing", [f](FileSet& s) { s.present[f] = false; }});
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{3}, record / 2, record, size - record, size - 1}) {
      if (cut >= size) continue;
      damages.push_back({name + " cut to " + std::to_string(cut),
                         [f, cut](FileSet& s) { s.file[f].resize(cut); }});
    }
    for (std::size_t rec = 0; rec * record < size; ++rec) {
      damages.push_back(
          {name + " record " + std::to_string(rec + 1) + " zeroed", [f, rec, record](FileSet& s) {
             std::fill_n(s.file[f].begin() + static_cast<long>(rec * record),
                         std::min(record, s.file[f].size() - rec * record), 0);
           }});
    }
    // The header words each file's open trusts.
    for (std::size_t word = 0; word < 14; ++word) {
      damages.push_back(
          {name + " header word " + std::to_string(word + 1) + " changed", [f, word](FileSet& s) {
             put_word(s.file[f], word, get_word(s.file[f], word) ^ 0x00010001);
           }});
    }
  }
  for (int a = 0; a < 3; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      damages.push_back({std::string("files ") + kFiles[a] + " and " + kFiles[b] + " swapped",
                         [a, b](FileSet& s) { std::swap(s.file[a], s.file[b]); }});
    }
  }
  // The catalogue: page links, entry links, row lengths, attribute counts,
  // row counts and first and last RowIds of the relations (record 2), and
  // the links, columns, lengths, types and keys of the attributes (record 3).
  for (std::size_t index : {0, 1, 15, 29}) {  // page link, entry links
    for (Word value : {0, -1, 9999, 75, 150, std::numeric_limits<Word>::min()}) {
      damages.push_back(
          {"catalogue record 2 word " + std::to_string(index + 1) + " = " + std::to_string(value),
           [index, value](FileSet& s) { put_word(s.file[0], 1024 + index, value); }});
    }
  }
  for (int entry = 0; entry < 2; ++entry) {
    for (int field : {5, 6, 7, 8, 9}) {
      const std::size_t word = 1024 + 1 + static_cast<std::size_t>(14 * entry + field);
      for (Word delta : {1, -1, 100000, 1 << 30}) {
        damages.push_back(
            {"relation " + std::to_string(entry + 1) + " word " + std::to_string(field + 1) +
                 " + " + std::to_string(delta),
             [word, delta](FileSet& s) {
               put_word(s.file[0], word,
                        static_cast<Word>(static_cast<std::uint32_t>(get_word(s.file[0], word)) +
                                          static_cast<std::uint32_t>(delta)));
             }});
      }
    }
  }
  for (int entry = 0; entry < 6; ++entry) {
    for (int field : {0, 5, 6, 7, 8}) {
      const std::size_t word = 2048 + 1 + static_cast<std::size_t>(9 * entry + field);
      for (Word value : {0, -5, 77, 1 << 30}) {
        // A length of 0 is a variable length, which any attribute may have.
        if (field == 6 && value == 0) continue;
        damages.push_back({"attribute " + std::to_string(entry + 1) + " word " +
                               std::to_string(field + 1) + " = " + std::to_string(value),
                           [word, value](FileSet& s) { put_word(s.file[0], word, value); }});
      }
    }
  }
  // A relation named by zero words.
  damages.push_back({"relation 1 name zeroed", [](FileSet& s) {
                       put_word(s.file[0], 1024 + 2, 0);
                       put_word(s.file[0], 1024 + 3, 0);
                     }});
  // Two keys led to one tree: ITEMS' ID (attribute 1) and OTHER's (5).
  for (const auto& [to, from] : {std::pair{4, 0}, std::pair{0, 4}}) {
    const std::size_t key_word = 2048 + 1 + 8;
    damages.push_back({"attribute " + std::to_string(to + 1) + " keyed on the tree of attribute " +
                           std::to_string(from + 1),
                       [to, from](FileSet& s) {
                         put_word(
                             s.file[0], key_word + 9 * static_cast<std::size_t>(to),
                             get_word(s.file[0], key_word + 9 * static_cast<std::size_t>(from)));
                       }});
  }
  // The rows: each row's link and length word, followed along the chain
  // of ITEMS in the sound data file.
  {
    const Bytes& data = sound_.file[1];
    Word id = file_word(sound_.file[0], 1024, 2, 2 + 8);  // ITEMS' first RowId
    int rows = 0;
    while (id > 0 && rows < 500) {
      const std::size_t at = static_cast<std::size_t>((id % 100000 - 1) * 1024 + id / 100000 - 1);
      if (rows % 7 == 0 || rows < 3) {
        for (Word value : {0, -1, 2000001, 99999, -100000, std::numeric_limits<Word>::min()}) {
          damages.push_back({"row " + std::to_string(rows + 1) + " link = " + std::to_string(value),
                             [at, value](FileSet& s) { put_word(s.file[1], at, value); }});
        }
        for (Word value : {0, 1, 3, 2000, -7}) {
          damages.push_back(
              {"row " + std::to_string(rows + 1) + " length = " + std::to_string(value),
               [at, value](FileSet& s) { put_word(s.file[1], at + 1, value); }});
        }
      }
      id = get_word(data, at);
      ++rows;
    }
    EXPECT_EQ(rows, 401);
  }
  // The key trees: in every node of the key file, the key, pointer and list
  // words of entries at its start, middle and end changed, so that keys fall
  // out of order, pointers lead to other nodes, to list cells or nowhere,
  // and occurrences name other rows or are lost.
  for (std::size_t rec = 1; rec * 126 < sound_.file[2].size() / 4; ++rec) {
    for (std::size_t entry : {0, 1, 20, 21, 40, 41}) {
      for (std::size_t field = 0; field < 3; ++field) {
        const std::size_t word = rec * 126 + entry * 3 + field;
        for (Word delta : {1, -1, 2, 100000}) {
          damages.push_back(
              {"key record " + std::to_string(rec + 1) + " entry " + std::to_string(entry + 1) +
                   " word " + std::to_string(field + 1) + " + " + std::to_string(delta),
               [word, delta](FileSet& s) {
                 put_word(s.file[2], word,
                          static_cast<Word>(static_cast<std::uint32_t>(get_word(s.file[2], word)) +
                                            static_cast<std::uint32_t>(delta)));
               }});
        }
      }
    }
  }
  // Bytes of stored values: not told, but harmless.
  for (std::size_t at = 40; at < sound_.file[1].size(); at += 997) {
    damages.push_back({"data byte " + std::to_string(at) + " flipped",
                       [at](FileSet& s) { s.file[1][at] ^= 0x5a; }, false});
  }
  for (const Damage& damage : damages) check(damage);
  EXPECT_GT(refused_, cases_ / 3);
}

// Every command that opens an existing database makes the check: OPEN,
// DEFINE adding to it, and the menu's query and update.
TEST_F(DamagedFiles, EveryWayInRefusesTheSet) {
  FileSet set = sound_;
  std::fill_n(set.file[2].begin() + 504, 504, 0);  // the first node of the key file
  for (const char* script :
       {"OPEN SHOP\nSELECT ALL FROM OTHER\nEXIT\n",
        "DEFINE SHOP\nATTRIBUTES\nEXTRA INTEGER\nRELATIONS\nMORE WITH EXTRA\nEND\nEXIT\n",
        "MENU\n3\nSHOP\n", "MENU\n2\nSHOP\n"}) {
    SCOPED_TRACE(script);
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      std::filesystem::remove_all(entry.path());
    for (int f = 0; f < 3; ++f) folder_.write_bytes(kFiles[f], set.file[f]);
    const std::string output =
        run_session_from_string(script, folder_.path(), testing_support::kSessionTime);
    EXPECT_NE(output.find("-ERROR- THE SHOP    DATABASE FILES ARE DAMAGED: SHOP3 HAS A BROKEN KEY "
                          "FOR ID OF ITEMS"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("NUT"), std::string::npos) << output;
    for (int f = 0; f < 3; ++f) EXPECT_TRUE(folder_.bytes_of(kFiles[f]) == set.file[f]) << f;
  }
}

}  // namespace
}  // namespace zel
