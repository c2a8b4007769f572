// B-tree key indexes in the KeyFile: nodes of 126 words, reached through a
// cache of nodes in memory. KeyCursor is the root record of the tree in use.
#pragma once

#include "lexer/packed_text.h"

namespace zel {

struct Context;

// The node cache: nodes held in memory with their record numbers, use counts
// and changed marks.
struct KeyNodeCache {};

// BTINIT: creates an empty tree; ROOT = its node record.
void BTINIT(Context& ctx, Word& root);
// BTGET: brings node record NODE into the cache; KQ = index of its first word.
void BTGET(Context& ctx, Word node, Word& kq);
// BTPUT: marks cached node NODE changed (StorageStatus 1004 if not cached).
void BTPUT(Context& ctx, Word node);

}  // namespace zel
