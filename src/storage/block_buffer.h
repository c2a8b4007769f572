// The BlockBuffer: one fixed pool of 4608 words carved into numbered blocks
// (1..20) packed from the start with no gaps. Blocks 1-3 are the DataFile
// record slots; 4 is sort and RELOAD work space; 10 and 11 command tables.
// A block is addressed by number; its place (BLKLOC) must be asked for again
// after any definition, resize or release.
#pragma once

#include <array>

#include "lexer/packed_text.h"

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
};

}  // namespace zel

namespace zel {

struct Context;

// BLKDEF: block IB = NUM elements of LEN words, zeroed (released first if
// defined). Pool full: StorageStatus 1001, block stays undefined.
void BLKDEF(Context& ctx, int ib, Word len, Word num);
// BLKCHG: resizes block IB keeping its content (defines it when undefined).
void BLKCHG(Context& ctx, int ib, Word len, Word num);
// BLKCLR: releases block IB, moving the blocks behind it down.
void BLKCLR(Context& ctx, int ib);
// BLKLOC: start index (1-based) of block IB; 0 and StorageStatus 1002 when
// undefined.
Word BLKLOC(Context& ctx, int ib);
// BLKCLN: writes back changed DataFile slots and empties the pool.
void BLKCLN(Context& ctx);
// BLKMOV: N >= 0 copies TO(I) = FROM(I) ascending; N < 0 descending over -N.
void BLKMOV(Word* to, const Word* from, Word n);
// ZEROIT: A(1..N) = 0.
void ZEROIT(Word* a, Word n);

}  // namespace zel
