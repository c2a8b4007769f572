// The result of one step inside the storage engine.
//
// StorageState::status (StorageStatus) is sticky: a routine that fails sets
// it, and most routines leave it untouched when they succeed, so the word
// after a call tells nothing about that call alone. Inside the engine every
// helper therefore returns a StorageResult: 0 on success, else the
// StorageStatus code its step produced (database_files.h lists the codes).
// A named routine of the system copies the result into the status word at
// its boundary, as its contract says; a routine that calls another and must
// know whether that step failed calls the result-returning variant instead.
#pragma once

#include "ground/packed_text.h"

namespace zel {

class [[nodiscard]] StorageResult {
 public:
  constexpr StorageResult() = default;  // success

  static constexpr StorageResult success() { return StorageResult(); }
  // A step that ended with StorageStatus CODE (0 is success).
  static constexpr StorageResult fault(Word code) { return StorageResult(code); }
  // A record transfer on a database file: IOS 0 is success, anything else
  // the code BASE + IOS (BASE 2100, 2200 or 2300).
  static constexpr StorageResult from_io(Word base, Word ios) {
    return ios == 0 ? success() : fault(base + ios);
  }

  constexpr bool ok() const { return code_ == 0; }
  constexpr bool failed() const { return code_ != 0; }
  constexpr Word code() const { return code_; }

  // For a routine that goes on after a failed step: a failed STEP replaces
  // this result, so the last step that failed is the one reported.
  constexpr void note(StorageResult step) {
    if (step.failed()) code_ = step.code_;
  }

  // The boundary of a routine whose success leaves StorageStatus untouched:
  // a failure sets STATUS to its code, a success changes nothing.
  constexpr void report_to(Word& status) const {
    if (failed()) status = code_;
  }

  friend constexpr bool operator==(StorageResult, StorageResult) = default;

 private:
  constexpr explicit StorageResult(Word code) : code_(code) {}

  Word code_ = 0;
};

}  // namespace zel
