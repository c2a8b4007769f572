#include "storage/file_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ground/data_type.h"
#include "ground/row_value.h"
#include "storage/catalog_records.h"
#include "storage/key_index.h"
#include "storage/record_io.h"
#include "storage/row_storage.h"
#include "storage/storage_state.h"

namespace zel {

namespace {

constexpr int kCatalogFile = 1;
constexpr int kDataFile = 2;
constexpr int kKeyFile = 3;
constexpr Word kKeyIoBase = 2300;
// Key file records read per transfer (about 64 KB).
constexpr Word kKeyRunRecords = 128;

// A key attribute of a relation: where its key word lies in the rows, and
// what the rows and the tree hold of it.
struct KeyFacts {
  Name8 name{};
  Word column = 0;
  Word length = 0;
  Word type = 0;
  Word root = 0;
  std::int64_t rows_keyed = 0;
  std::uint64_t rows_digest = 0;
};

// What is kept of a live relation while its attributes, rows and keys are
// checked.
struct RelationFacts {
  Word row_length = 0;
  Word attribute_count = 0;
  Word row_count = 0;
  Word first_row = 0;
  Word last_row = 0;
  Word attributes_seen = 0;
  std::int64_t words_seen = 0;  // of the fixed part, by the attributes seen
  std::vector<KeyFacts> keys;
};

// Sums up the key words of the rows of a chain, as the key trees hold them:
// the first word of each key attribute's value, null values and the end
// word left out.
class RowKeyDigest final : public ChainRowVisitor {
 public:
  explicit RowKeyDigest(std::vector<KeyFacts>& keys) : keys_(keys) {}
  void visit(Word row_id, std::span<const Word> data) override {
    for (KeyFacts& key : keys_) {
      const RowValue value = locate_row_value(data, key.column, key.length);
      if (!value.present || value.words.empty()) continue;
      const Word word = value.words[0];
      if (word == kNullValue || word == kKeyEndWord) continue;
      ++key.rows_keyed;
      key.rows_digest += key_occurrence_digest(word, row_id);
    }
  }

 private:
  std::vector<KeyFacts>& keys_;
};

class FileSetCheck {
 public:
  FileSetCheck(StorageState& storage, FileDamage& damage) : storage_(storage), damage_(damage) {}

  StorageResult run() {
    if (!lengths_hold()) return outcome_;
    if (!relations_hold()) return outcome_;
    if (!attributes_hold()) return outcome_;
    if (!chains_hold()) return outcome_;
    keys_hold();
    return outcome_;
  }

 private:
  bool found(int file, std::string what) {
    damage_.file = file;
    damage_.what = std::move(what);
    return false;
  }
  RelationFacts* facts_of(const Name8& name) {
    for (auto& [known, facts] : relations_) {
      if (known == name) return &facts;
    }
    return nullptr;
  }

  // Whether record REC of UNIT can be read (the file reaches it).
  bool record_readable(int unit, Word rec, std::span<Word> buffer, Word words) {
    Word ios = 0;
    RIOIN(storage_, unit, rec, buffer, words, ios);
    return ios == 0;
  }

  bool lengths_hold() {
    const Word catalog_records = storage_.catalog_file.record_count;
    if (!record_readable(kCatalogUnit, catalog_records, page_, kWordsPerRecord)) {
      return found(kCatalogFile, "ENDS BEFORE ITS RECORD " + std::to_string(catalog_records));
    }
    const DataFileState& data = storage_.data_file;
    const Word first_free = data.fill_record == 1 ? kFirstRowWord : 1;
    if (data.fill_record > kMaxDataRecord || data.next_free_word < first_free) {
      return found(kDataFile, "HAS A WRONG FILL POINT IN ITS HEADER");
    }
    if (!record_readable(kDataUnit, data.fill_record, page_, kWordsPerRecord)) {
      return found(kDataFile, "ENDS BEFORE ITS RECORD " + std::to_string(data.fill_record));
    }
    const KeyFileState& keys = storage_.key_file;
    std::array<Word, kWordsPerKeyNode> node{};
    const Word last_node = keys.next_node - 1;
    // No pointer can name a node record above the highest one.
    if (keys.next_node < 2 || keys.next_node > kMaxKeyNodeRecord + 1) {
      return found(kKeyFile, "HAS A WRONG NEXT NODE IN ITS HEADER");
    }
    // No list node yet: the words used make the first cell start one.
    if (keys.list_node >= keys.next_node || keys.list_node == 1 ||
        (keys.list_node != 0 && keys.list_words_used > kWordsPerKeyNode) ||
        (keys.list_node == 0 && keys.list_words_used < kWordsPerKeyNode)) {
      return found(kKeyFile, "HAS A WRONG LIST NODE IN ITS HEADER");
    }
    if (last_node > 1 && !record_readable(kKeyUnit, last_node, node, kWordsPerKeyNode)) {
      return found(kKeyFile, "ENDS BEFORE ITS RECORD " + std::to_string(last_node));
    }
    return true;
  }

  // Reads catalogue page PAGE into page_; false (and the damage noted) when
  // it is not a page of the file.
  bool read_page(Word page) {
    if (page < 2 || page > storage_.catalog_file.record_count ||
        !record_readable(kCatalogUnit, page, page_, kWordsPerRecord)) {
      return found(kCatalogFile, "HAS A BROKEN PAGE LINK TO RECORD " + std::to_string(page));
    }
    return true;
  }

  // Walks the pages of a table from its first slot to NEXT_FREE, calling
  // ENTRY(words of the entry, its slot) for each entry with a non-zero link;
  // an entry with link 0 ends its page. False when a page link is broken or
  // ENTRY found damage.
  template <typename Entry>
  bool walk_table(Word first_slot, Word per_page, int entry_words, Word next_free,
                  bool ends_at_next_free, Entry entry) {
    if (next_free < first_slot) return found(kCatalogFile, "HAS A WRONG NEXT FREE SLOT");
    if (next_free == first_slot) return true;
    Word page = (first_slot - 1) / per_page + 1;
    Word pages_seen = 0;
    for (;;) {
      if (!read_page(page)) return false;
      if (++pages_seen > storage_.catalog_file.record_count) {
        return found(kCatalogFile, "HAS PAGE LINKS THAT LOOP");
      }
      for (Word index = 1; index <= per_page; ++index) {
        const Word slot = (page - 1) * per_page + index;
        const std::span<const Word> words = std::span<const Word>(page_).subspan(
            static_cast<std::size_t>(entry_words * (index - 1) + 1),
            static_cast<std::size_t>(entry_words));
        if (words[0] == 0) {
          // The relations lie in consecutive slots up to the next free one;
          // the attributes of a relation that did not fit leave the rest of
          // a page unused.
          if (ends_at_next_free && slot != next_free) {
            return found(kCatalogFile, "ENDS ITS TABLE EARLY IN RECORD " + std::to_string(page));
          }
          break;
        }
        // An entry's link, whatever its sign, is the slot that followed it
        // when it was added.
        const std::int64_t link = std::abs(std::int64_t{words[0]});
        if (slot >= next_free || (link != slot + 1 && !(index == per_page && link == page_[0]))) {
          return found(kCatalogFile, "HAS A BROKEN ENTRY LINK IN RECORD " + std::to_string(page));
        }
        if (!entry(words)) return false;
      }
      const Word link = page_[0];
      if (link == 0) return true;
      // The page of a negative link is not worked out: it could overflow.
      if (link < 0 || (link - 1) / per_page + 1 <= page) {
        return found(kCatalogFile, "HAS A BROKEN PAGE LINK IN RECORD " + std::to_string(page));
      }
      page = (link - 1) / per_page + 1;
    }
  }

  bool relations_hold() {
    const Word next_free = storage_.relation_table.next_free_slot;
    return walk_table(kFirstRelationSlot, kRelationsPerPage, kWordsPerRelationEntry, next_free,
                      true, [&](std::span<const Word> entry) { return relation_holds(entry); });
  }

  bool relation_holds(std::span<const Word> entry) {
    if (entry[0] < 0) return true;  // a removed relation: nothing reads it
    const Name8 name{{entry[1], entry[2]}};
    const std::string shown = name8_trimmed(name);
    const Word row_length = entry[5], attribute_count = entry[6], row_count = entry[7];
    const Word first = entry[8], last = entry[9];
    // A name is packed text, blank-padded: zero words name nothing.
    if ((entry[1] == 0 && entry[2] == 0) || row_length < 0 || row_length > kMaxRowWords ||
        attribute_count < 0 || attribute_count > kMaxRowWords || row_count < 0 ||
        (first == 0) != (last == 0) || (first == 0 && row_count != 0)) {
      return found(kCatalogFile, "HAS A WRONG ENTRY FOR RELATION " + shown);
    }
    relations_.emplace_back(
        name, RelationFacts{row_length, attribute_count, row_count, first, last, 0, 0, {}});
    return true;
  }

  // Each relation's chain, followed from its first RowId, holds exactly its
  // row count of live rows and ends at its last RowId; the key words of its
  // rows are summed up on the way.
  bool chains_hold() {
    for (auto& [name, facts] : relations_) {
      if (facts.first_row == 0) continue;
      const std::string shown = name8_trimmed(name);
      ChainSurvey survey;
      RowKeyDigest digest(facts.keys);
      outcome_.note(survey_row_chain(storage_, facts.first_row, facts.last_row, facts.row_length,
                                     facts.row_count, survey,
                                     facts.keys.empty() ? nullptr : &digest));
      if (outcome_.failed()) return false;
      if (survey.broken) return found(kDataFile, "HAS A BROKEN CHAIN OF ROWS FOR " + shown);
      if (survey.live_rows != facts.row_count) {
        return found(kDataFile,
                     "HOLDS " + std::string(survey.live_rows > facts.row_count ? "MORE" : "FEWER") +
                         " ROWS OF " + shown + " THAN ITS COUNT OF " +
                         std::to_string(facts.row_count));
      }
    }
    return true;
  }

  // Each key tree is sound and holds exactly the (key, RowId) pairs of its
  // relation's rows: a key that missed a row would hide it from every
  // search through the key.
  bool keys_hold() {
    const bool any_key = std::ranges::any_of(
        relations_, [](const auto& relation) { return !relation.second.keys.empty(); });
    if (!any_key) return true;
    const Word next_node = storage_.key_file.next_node;
    const Word records = next_node - 1;
    // Every word is read from the file before it is used: no need to zero.
    const std::size_t words =
        static_cast<std::size_t>(std::max<Word>(records, 0)) * kWordsPerKeyNode;
    const std::unique_ptr<Word[]> held(new Word[words]);
    const std::span<Word> file(held.get(), words);
    for (Word record = 1; record <= records; record += kKeyRunRecords) {
      const int count = static_cast<int>(std::min<Word>(kKeyRunRecords, records - record + 1));
      Word ios = 0;
      read_record_run(storage_, kKeyUnit, record, count,
                      file.subspan(static_cast<std::size_t>(record - 1) * kWordsPerKeyNode), ios);
      if (ios != 0) {
        outcome_.note(StorageResult::from_io(kKeyIoBase, ios));
        return false;
      }
    }
    KeyFileMarks marks(next_node);
    for (const auto& [relation, facts] : relations_) {
      for (const KeyFacts& key : facts.keys) {
        const std::string shown = name8_trimmed(key.name) + " OF " + name8_trimmed(relation);
        KeyTreeSurvey survey;
        survey_key_tree(file, next_node, key.root, key.type, marks, survey);
        if (survey.broken) return found(kKeyFile, "HAS A BROKEN KEY FOR " + shown);
        if (survey.occurrences != key.rows_keyed || survey.digest != key.rows_digest) {
          return found(kKeyFile, "HAS A KEY FOR " + shown + " THAT DOES NOT MATCH ITS ROWS");
        }
      }
    }
    return true;
  }

  bool attributes_hold() {
    const Word next_free = storage_.attribute_table.next_free_slot;
    if (!walk_table(kFirstAttributeSlot, kAttributesPerPage, kWordsPerAttributeEntry, next_free,
                    false, [&](std::span<const Word> entry) { return attribute_holds(entry); })) {
      return false;
    }
    // Every relation has its attributes, and they fill its rows' fixed part.
    for (const auto& [name, facts] : relations_) {
      if (facts.attributes_seen != facts.attribute_count || facts.words_seen != facts.row_length) {
        return found(kCatalogFile, "HAS WRONG ATTRIBUTES FOR RELATION " + name8_trimmed(name));
      }
    }
    return true;
  }

  bool attribute_holds(std::span<const Word> entry) {
    if (entry[0] < 0) return true;
    const Name8 relation{{entry[3], entry[4]}};
    // The attributes of a relation that is no longer there are not read.
    RelationFacts* facts = facts_of(relation);
    if (facts == nullptr) return true;
    const Word column = entry[5], length = entry[6], type = entry[7], key = entry[8];
    const Word lo = length % kPackedPairRadix;
    const std::int64_t words = lo == 0 ? 1 : lo;
    const bool known_type = is_text_type(type) || type == kTypeInteger ||
                            type == make_word("REAL") || type == make_word("DOUB") ||
                            is_vector_type(type) || is_matrix_type(type);
    // The attributes of a relation lie one after another in its rows.
    if (!known_type || !shape_holds(type, length) || column != facts->words_seen + 1 || key < 0 ||
        key == 1 || (key != 0 && key >= storage_.key_file.next_node)) {
      return found(kCatalogFile, "HAS A WRONG ENTRY FOR ATTRIBUTE " +
                                     name8_trimmed(Name8{{entry[1], entry[2]}}) + " OF " +
                                     name8_trimmed(relation));
    }
    ++facts->attributes_seen;
    facts->words_seen += words;
    if (key != 0) {
      facts->keys.push_back(KeyFacts{Name8{{entry[1], entry[2]}}, column, length, type, key, 0, 0});
    }
    return true;
  }

  // Whether LENGTH is one DEFINE gives an attribute of TYPE.
  static bool shape_holds(Word type, Word length) {
    if (length < 0) return false;
    const Word hi = length / kPackedPairRadix, lo = length % kPackedPairRadix;
    const Word per_element = is_double_type(type) ? 2 : 1;
    if (is_text_type(type)) return (hi == 0 && lo == 0) || (hi > 0 && lo == (hi + 3) / 4);
    if (is_vector_type(type)) return lo == hi * per_element;
    if (is_matrix_type(type)) return lo == 0 || (hi > 0 && lo % (hi * per_element) == 0);
    // INTEGER n, REAL n, DOUBLE n: n elements (0 = variable), no dimension.
    return hi == 0 && lo % per_element == 0;
  }

  StorageState& storage_;
  FileDamage& damage_;
  StorageResult outcome_;
  std::array<Word, kWordsPerRecord> page_{};
  std::vector<std::pair<Name8, RelationFacts>> relations_;
};

}  // namespace

StorageResult check_database_files(StorageState& storage, FileDamage& damage) {
  damage = FileDamage{};
  return FileSetCheck(storage, damage).run();
}

}  // namespace zel
