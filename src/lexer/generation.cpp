/*
 * Builds record items out of the previous record. Copy options append previous items at the
 * matching position, and a repeat option appends the last item again with an optional increment. A
 * generation makes a run of records and goes in order: start_generation_record clears its state,
 * then LXGENS takes the generation line's items, each claiming previous items through the 1-based
 * cursor next_item. Next, check_generation_range tests the last record, and
 * finish_generation_record calls copy_previous_to_current and sets the pending count. Finally,
 * each LXGENR call steps the current items by the stored increments.
 */
#include "lexer/generation.h"

#include <cstdint>
#include <limits>

#include "io/platform.h"
#include "lexer/item_store.h"
#include "lexer/lexer_records.h"

namespace zel {

namespace {

// A + B, false when the sum does not fit in a Word: a generated integer
// that would wrap to the other end of the range is a fault, never a value.
bool add_in_range(Word a, Word b, Word& sum) {
  // __builtin_add_overflow (GCC and Clang) stores the wrapped sum and reports whether it wrapped.
  return !__builtin_add_overflow(a, b, &sum);
}

// Appends previous item INDEX (0-based) to the current record; for text the int value is the
// 1-based word it starts in and the real value its length, so word 3 starts at character 2 *
// kCharsPerWord + 1.
Word copy_previous_item(LexerState& lexer, int index) {
  const ItemTable& items = lexer.items;
  const Word type = items.previous_types[index];
  if (type == kTypeText) {
    const int first = (items.previous_int_values[index] - 1) * kCharsPerWord + 1;
    const int length = static_cast<int>(items.previous_real_values[index]);
    return LXSTOR(lexer, TextSource::kPreviousRecord, first, length, {}, type, 0, 0.0f);
  }
  return LXSTOR(lexer, TextSource::kLine, 0, 0, {}, type, items.previous_int_values[index],
                items.previous_real_values[index]);
}

// The type of the last increment given: integer, real or none (both 0).
Word last_increment_type(const GenerationState& generation) {
  // A zero increment cannot be told from none, so it counts as none.
  if (generation.last_int != 0) return kTypeInt;
  if (generation.last_real != 0.0f) return kTypeReal;
  return kTypeNull;
}

}  // namespace

// Copies previous items from the position the current record has reached, keeping items aligned:
// with 2 current and 5 previous items, copy-all takes indices 2 to 4, and copy 4 fails as 2 + 4 >
// 5; the long sum keeps a huge count from wrapping.
Word expand_copy_option(LexerState& lexer, const ItemScanState& item) {
  const int from = lexer.items.item_count;  // 0-based index of the first item to copy
  const int previous_count = lexer.items.previous_item_count;
  int count = 0;
  if (item.type == kTypeCopyAll) {
    count = previous_count - from;
    if (count <= 0) return kFaultCopyNothing;
  } else {
    count = item.int_value;
    if (count <= 0) return kFaultCopyNothing;
    if (static_cast<long>(from) + count > previous_count) return kFaultCopyPastPrevious;
  }
  for (int index = from; index < from + count; ++index) {
    if (const Word fault = copy_previous_item(lexer, index)) return fault;
  }
  return 0;
}

Word expand_repeat_option(LexerState& lexer, const ItemScanState& item) {
  ItemTable& items = lexer.items;
  if (items.item_count == 0) return kFaultRepeatFirst;
  if (item.int_value <= 0) return kFaultRepeatCount;
  const int last = items.item_count - 1;
  const Word type = items.types[last];
  // An increment must match the repeated item's type; no increment fits any type.
  if (item.increment_type != kTypeNull && item.increment_type != type) return kFaultRepeatType;
  for (Word repetition = 0; repetition < item.int_value; ++repetition) {
    // The source is read afresh each pass, so when LXSTOR appends, each repetition builds on the
    // one before: 5 repeated 3 times with increment 2 gives 7, 9, 11.
    const int source = items.item_count - 1;
    Word fault = 0;
    if (type == kTypeText) {
      const int first = (items.int_values[source] - 1) * kCharsPerWord + 1;
      const int length = static_cast<int>(items.real_values[source]);
      fault = LXSTOR(lexer, TextSource::kCurrentRecord, first, length, {}, type, 0, 0.0f);
    } else if (type == kTypeInt) {
      Word value = 0;
      if (!add_in_range(items.int_values[source], item.increment_int, value)) {
        return kFaultGenerationRange;
      }
      fault = LXSTOR(lexer, TextSource::kLine, 0, 0, {}, type, value, 0.0f);
    } else if (type == kTypeReal) {
      fault = LXSTOR(lexer, TextSource::kLine, 0, 0, {}, type, 0,
                     items.real_values[source] + item.increment_real);
    } else {
      fault = LXSTOR(lexer, TextSource::kLine, 0, 0, {}, type, items.int_values[source],
                     items.real_values[source]);
    }
    if (fault != 0) return fault;
  }
  return 0;
}

// Clears the increments and points next_item at the first previous item; nothing is pending until
// finish_generation_record.
void start_generation_record(LexerState& lexer, Word records) {
  GenerationState& generation = lexer.generation;
  generation.pending = 0;
  generation.records = records;
  generation.next_item = 1;
  generation.increments_seen = 0;
  generation.last_int = 0;
  generation.last_real = 0.0f;
  generation.int_increments.fill(0);
  generation.real_increments.fill(0.0f);
}

Word LXGENS(LexerState& lexer, const ItemScanState& item) {
  GenerationState& generation = lexer.generation;
  const ItemTable& items = lexer.items;
  const Word previous_count = items.previous_item_count;
  // Taken before the count goes up, so a repeat as the first item is refused; the count grows even
  // when the item faults.
  const bool first_increment = generation.increments_seen == 0;
  ++generation.increments_seen;
  if (item.type == kTypeText || item.type == kTypeNull || item.type == kTypeGenerate) {
    return kFaultGenerationItem;
  }
  if (item.type == kTypeCopyAll) {
    // Copy-all skips every remaining previous item, leaving their increments 0.
    generation.next_item = previous_count + 1;
    return 0;
  }
  if (item.type == kTypeCopyN) {
    if (item.int_value <= 0) return 0;
    if (static_cast<long>(generation.next_item) - 1 + item.int_value > previous_count) {
      return kFaultGenerationCount;
    }
    generation.next_item += item.int_value;
    return 0;
  }
  if (item.type == kTypeRepeat) {
    // Repeat gives the next items the last increment, each step adding the repeat's own increment:
    // integer 1, then repeat 2 with increment 1, gives increments 1, 2, 3; without one it gives 1,
    // 1, 1.
    if (first_increment) return kFaultRepeatFirst;
    if (item.int_value <= 0) return kFaultRepeatCount;
    const Word last_type = last_increment_type(generation);
    if (last_type != kTypeNull && item.increment_type != kTypeNull &&
        item.increment_type != last_type) {
      return kFaultGenerationType;
    }
    const Word repeated_type = last_type != kTypeNull ? last_type : item.increment_type;
    for (Word repetition = 0; repetition < item.int_value; ++repetition) {
      if (generation.next_item > previous_count) return kFaultGenerationCount;
      const int index = generation.next_item - 1;
      if (repeated_type != kTypeNull && items.previous_types[index] != repeated_type) {
        return kFaultGenerationType;
      }
      if (item.increment_type == kTypeInt) {
        if (!add_in_range(generation.last_int, item.increment_int, generation.last_int)) {
          return kFaultGenerationRange;
        }
      } else if (item.increment_type == kTypeReal) {
        generation.last_real += item.increment_real;
      }
      generation.int_increments[index] = generation.last_int;
      generation.real_increments[index] = generation.last_real;
      ++generation.next_item;
    }
    return 0;
  }
  // An integer or a real increment for the next previous item.
  if (generation.next_item > previous_count) return kFaultGenerationCount;
  const int index = generation.next_item - 1;
  const Word previous_type = items.previous_types[index];
  if (item.type == kTypeInt) {
    // An integer 0 may stand against a text or null item, leaving it unchanged.
    const bool zero_for_text =
        item.int_value == 0 && (previous_type == kTypeText || previous_type == kTypeNull);
    if (previous_type != kTypeInt && !zero_for_text) return kFaultGenerationType;
    generation.int_increments[index] = item.int_value;
    generation.last_int = item.int_value;
    generation.last_real = 0.0f;
  } else if (item.type == kTypeReal) {
    if (previous_type != kTypeReal) return kFaultGenerationType;
    generation.real_increments[index] = item.real_value;
    generation.last_int = 0;
    generation.last_real = item.real_value;
  } else {
    return kFaultGenerationItem;
  }
  ++generation.next_item;
  return 0;
}

// Checks each integer item of the last generated record in 64 bits; each record adds the same
// step, so the ends bound every record between. Previous 10, 3 records and increment 5 give 25.
Word check_generation_range(const LexerState& lexer) {
  const GenerationState& generation = lexer.generation;
  const ItemTable& items = lexer.items;
  if (generation.records <= 0) return 0;
  for (int index = 0; index < items.previous_item_count; ++index) {
    if (items.previous_types[index] != kTypeInt) continue;
    const std::int64_t last = std::int64_t{items.previous_int_values[index]} +
                              std::int64_t{generation.records} * generation.int_increments[index];
    if (last < std::numeric_limits<Word>::min() || last > std::numeric_limits<Word>::max()) {
      return kFaultGenerationRange;
    }
  }
  return 0;
}

// With no records asked for, the generation is dropped; otherwise the pending count is set for
// LXGENR.
bool finish_generation_record(LexerState& lexer) {
  GenerationState& generation = lexer.generation;
  if (generation.records <= 0) {
    cancel_generation(lexer);
    return false;
  }
  copy_previous_to_current(lexer);
  generation.pending = generation.records;
  return true;
}

void cancel_generation(LexerState& lexer) {
  lexer.generation.pending = 0;
  lexer.generation.records = 0;
}

// Each call steps the current integer and real items by their increments and counts one record
// off, so after k calls an integer item is its previous value plus k times its increment.
void LXGENR(LexerState& lexer) {
  ItemTable& items = lexer.items;
  GenerationState& generation = lexer.generation;
  if (generation.pending <= 0) return;
  for (int index = 0; index < items.item_count; ++index) {
    if (items.types[index] == kTypeInt) {
      // check_generation_range let the record through only when its last
      // record stays in range, so no step here can leave it.
      (void)add_in_range(items.int_values[index], generation.int_increments[index],
                         items.int_values[index]);
    } else if (items.types[index] == kTypeReal) {
      items.real_values[index] += generation.real_increments[index];
    }
  }
  --generation.pending;
}

}  // namespace zel
