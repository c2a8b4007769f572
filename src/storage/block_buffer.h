// The BlockBuffer: the one pool of bulk work space, 4608 words carved into
// numbered blocks (1..20) packed from the start with no gaps, in the order in
// which they were defined. Releasing or resizing a block moves every block
// behind it, so a block is addressed by its number and its place (BLKLOC) is
// asked for again after any definition, resize or release.
//
// Block numbers in use: 1-3 the DataFile record slots (one record of 1024
// words each, see row_storage.h); 4 sort and RELOAD work space; 10 and 11 the
// tables of the commands that build new relations.
//
// BlockDirectory, per block IB (arrays indexed [IB - 1]):
//   start           first word in the BlockBuffer (1-based), 0 = undefined
//   element_length  LEN; the block has LEN x NUM words
//   element_count   NUM
// then next_free (1 when empty), capacity (4608) and the highest block
// number defined. Invariant: the defined blocks cover words 1 .. next_free-1
// exactly; at most 4607 words are ever in use.
//
// Failures go to StorageStatus (StorageState::status), which a successful
// call leaves untouched: 1001 the pool cannot hold the request (nothing
// changes), 1002 BLKLOC of an undefined block, 2200 + s BLKCLN could not
// write a DataFile slot. A block number outside 1..20 or a negative size is
// treated like a request the pool cannot hold. Inside the storage engine,
// define_block and change_block return the result instead (storage_result.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ground/packed_text.h"
#include "storage/storage_result.h"

namespace zel {

inline constexpr int kBlockBufferWords = 4608;
inline constexpr int kMaxBlocks = 20;

struct BlockBuffer {
  std::array<Word, kBlockBufferWords> words{};  // word I is words[I - 1]
};

struct BlockDirectory {
  std::array<Word, kMaxBlocks> start{};  // 0 = block not defined
  std::array<Word, kMaxBlocks> element_length{};
  std::array<Word, kMaxBlocks> element_count{};
  Word next_free = 1;
  Word capacity = kBlockBufferWords;
  Word highest = 0;
  // Order of definition, telling apart blocks of zero words that share a
  // start index with the block behind them.
  std::array<std::uint64_t, kMaxBlocks> defined_order{};
  std::uint64_t next_order = 1;
};

}  // namespace zel

namespace zel {

struct StorageState;

// BLKDEF: block IB = NUM elements of LEN words, zeroed; a defined block IB is
// released first. Reads and changes the BlockDirectory and the BlockBuffer.
// Pool full: StorageStatus 1001 and block IB stays undefined (even when it
// was defined before the call); success leaves StorageStatus untouched.
void BLKDEF(StorageState& storage, int ib, Word len, Word num);
// BLKCHG: resizes block IB to LEN x NUM words keeping its first
// min(old, new) words, zeroing any new words and moving the blocks behind
// it; defines it (as BLKDEF) when undefined. The same size changes nothing
// at all (the directory keeps the old LEN and NUM). Pool full: StorageStatus
// 1001, nothing changes; success leaves StorageStatus untouched.
void BLKCHG(StorageState& storage, int ib, Word len, Word num);
// BLKDEF and BLKCHG without the status word: the result is success or 1001.
StorageResult define_block(StorageState& storage, int ib, Word len, Word num);
StorageResult change_block(StorageState& storage, int ib, Word len, Word num);
// BLKCLR: releases block IB, zeroing it and moving the blocks behind it
// down; nothing when it is not defined. Sets no status.
void BLKCLR(StorageState& storage, int ib);
// BLKLOC: start index (1-based) of block IB; 0 and StorageStatus 1002 when
// it is not defined (a defined block leaves StorageStatus untouched).
// block_words asks the same without the status word.
Word BLKLOC(StorageState& storage, int ib);
// BLKCLN: writes every changed DataFile slot back to its record, leaves all
// three slots empty and unchanged, and empties the whole pool. A slot whose
// write fails is still emptied; StorageStatus = 2200 + IOS of the last write
// that failed, untouched when all succeed.
void BLKCLN(StorageState& storage);
// BLKMOV: N >= 0 copies TO(I) = FROM(I) for I = 1..N ascending; N < 0 copies
// I = -N down to 1, for a move to a higher place within one array.
void BLKMOV(Word* to, const Word* from, Word n);
// ZEROIT: A(1..N) = 0; nothing when N <= 0.
void ZEROIT(Word* a, Word n);

// The words of block IB as a span (empty when IB is not defined). Like the
// start index, it is valid only until the next definition, resize or release.
// Sets no status.
std::span<Word> block_words(StorageState& storage, int ib);
// The words LEN x NUM of block IB, 0 when it is not defined. Sets no status.
Word block_size(const StorageState& storage, int ib);

}  // namespace zel
