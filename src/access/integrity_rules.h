// Integrity rules: gathering the rules of a relation (CHKRUL), testing a
// candidate row against them (CHKTUP) and printing one rule (PRULE). LOAD
// and CHANGE both test their rows here, so the module sits below every
// command.
//
// Rules are rows of two ordinary relations of the database:
//   ZLRULRRC (row of 3 words), the directory, one row per rule:
//     1-2 ZLRULNAM  relation the rule applies to     3 ZLRULNUM  rule number
//   ZLRULRDT (row of 24 words), one row per condition, in the order written:
//     1 ZLRULNUM   2-3 ZLRULAOR (AND/OR joining it to the ones before)
//     4-5 ZLRULAN1 attribute tested   6-7 ZLRULRN1 its IN relation or blank
//     8-9 ZLRULOPR operator as written (4 characters)   10 ZLRULTYP kind
//     11-12 ZLRULAN2, 13-14 ZLRULRN2 (attribute comparisons)
//     15-24 ZLRULVAL the constant (40 characters of text, or word 1)
//   ZLRULTYP: 1 an integer, 2 a real (32 bits, also for a DOUBLE attribute),
//   3 another attribute, n * 100000 a text of n characters.
//
// Conditions combine strictly from left to right, without precedence, and
// compare exactly whatever TOLERANCE says. A text constant is compared with
// the value as two blank-padded texts; EQS holds when the value contains it,
// as in a WHERE clause. An attribute comparison (EQA .. LEA) looks at every
// row of the relation ZLRULRN2: EQA holds when some row holds the value, NEA
// when none does, GTA/GEA/LTA/LEA when the value is greater (or equal, less,
// less or equal) than every value there; one whose relation or attribute no
// longer exists fails. The rules of a relation are read once by CHKRUL; the
// rows of another relation compared with are read once, at the first row
// that needs them, while the rows of the relation itself are searched for
// every row (they grow as rows are stored).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "ground/packed_text.h"
#include "storage/relation_table.h"

namespace zel {

struct Context;

inline constexpr Name8 kRuleRelationField = constant_name8("ZLRULNAM");
inline constexpr Name8 kRuleNumberField = constant_name8("ZLRULNUM");

// The fixed layout of the rule rows (1-based words).
inline constexpr Word kDirectoryRowWords = 3;
inline constexpr Word kConditionRowWords = 24;
inline constexpr int kRuleValueWords = 10;
inline constexpr int kRuleValueChars = 40;
inline constexpr Word kRuleKindInteger = 1;
inline constexpr Word kRuleKindReal = 2;
inline constexpr Word kRuleKindAttribute = 3;

// StorageStatus of CHKRUL: a rule relation (or an attribute of it) missing,
// and more rules than a relation may have.
inline constexpr Word kStatusRuleRelation = 110;
inline constexpr Word kStatusTooManyRules = 111;
inline constexpr int kMaxRulesPerRelation = 10;

// One condition of a rule as stored in ZLRULRDT.
struct RuleConditionRow {
  Word number = 0;
  Word connector = kBlankWord;  // first word of ZLRULAOR
  Name8 attribute{};
  Name8 relation{};
  Word op_word = kBlankWord;  // first word of ZLRULOPR
  Word kind = 0;
  Name8 attribute2{};
  Name8 relation2{};
  std::array<Word, kRuleValueWords> value{};
};
// The condition row in ROW (its data words); false when it is too short.
bool read_condition_row(std::span<const Word> row, RuleConditionRow& condition);

// A condition made ready for the rows of one relation.
struct CompiledCondition {
  RuleConditionRow row;
  Word op = 0;  // LOCBOO of the operator
  bool or_connector = false;
  Word column = 0;  // of the attribute in the candidate's relation
  Word length_word = 0;
  Word type = kBlankWord;     // the attribute's type word
  Word element = kBlankWord;  // its element type
};

struct GatheredRule {
  Word number = 0;
  bool attribute_missing = false;  // CHKTUP answers -number
  std::vector<CompiledCondition> conditions;
};

// The values of one attribute of another relation, grouped by shape (HI and
// words) and sorted, for the attribute comparisons of the rules.
struct CrossValues {
  bool exists = false;  // the relation and the attribute were found
  Word element = kBlankWord;
  Word type = kBlankWord;
  Word length_word = 0;
  std::map<std::pair<Word, Word>, std::vector<std::vector<Word>>> sorted;
  std::vector<std::vector<Word>> unordered;  // values holding a NaN, with their HI last
};

// The rules gathered for the current relation (rebuilt by every CHKRUL).
struct ActiveRules {
  Name8 relation{};
  bool checking = false;  // rules were gathered and apply
  std::vector<GatheredRule> rules;
  // The values of other relations read so far, by relation and attribute.
  std::map<std::array<Word, 4>, CrossValues> cross;
  // A search of the rule routines stopped for an interrupt (the cancel is
  // left pending for the record reader).
  bool search_interrupted = false;
};

// CHKRUL(RELNAME): gathers the rules of relation RELNAME into ActiveRules.
// StorageStatus 0 (checking says whether any rule applies), 110 when a rule
// relation or its ZLRULNAM or ZLRULNUM is missing, 111 when more than 10
// rules apply (checking off then), -2 when an interrupt stopped it (the
// cancel stays pending), or a storage fault left by a search.
// Moves the catalogue cursors, CurrentRelation and the ScanState.
void CHKRUL(Context& ctx, const Name8& relname);

// CHKTUP(ROW, RESULT): tests ROW (the data words of a row of the relation
// CHKRUL gathered for) against the gathered rules in order: RESULT 0 when
// every rule holds, n when rule n fails, -n when rule n tests an attribute
// the relation does not have, or when an interrupt stopped a search of rule
// n (the cancel stays pending, so the command ends at its next record). CurrentRelation (with the
// relation cursor on its entry), CurrentAttribute, the ScanState and the ConditionTable are as they
// were before the call.
void CHKTUP(Context& ctx, std::span<const Word> row, Word& result);

// Whether rows must be tested: the rule checking switch (CHECK) is on and
// CHKRUL found rules.
bool rules_apply(const Context& ctx);

// What LOAD and CHANGE do with the rules of relation NAME before its rows:
// CHKRUL, and for a rule relation fault its message ("-ERROR- UNRECOGNIZED
// RULE RELATION", "-ERROR- MORE THAN 10 RULES APPLY TO THIS RELATION");
// false when that fault (or a storage fault, or an interrupt) must end the
// command.
bool gather_rules(Context& ctx, const Name8& name);
// And for each row: the result of CHKTUP on ROW when the rules apply, 0
// when they do not.
Word rule_broken_by(Context& ctx, std::span<const Word> row);

// PRULE(N): prints rule N on the report unit through SPOUT: " RULE NUMBER"
// and N, then one line per condition. Leaves the search state as CHKTUP
// does.
void PRULE(Context& ctx, Word n);
// PRULE with the report unit pointed at the message unit for the call.
void print_rule_on_message_unit(Context& ctx, Word n);

// Every row of relation NAME in stored order, each passed to VISIT as its
// data words; VISIT returns false to stop. False when the relation does not
// exist. Leaves StorageStatus 0 unless a storage fault ended the search. An
// interrupt ends the walk early with ActiveRules::search_interrupted set and
// the cancel still pending (the record reader answers it).
bool for_each_stored_row(Context& ctx, const Name8& name,
                         const std::function<bool(std::span<const Word>)>& visit);

}  // namespace zel
