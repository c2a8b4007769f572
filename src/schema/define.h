// DEFINE schema compiler: compiles a DEFINE block into the catalogue of a new or existing database.
#pragma once

namespace zel {

struct Context;

void CSC(Context& ctx);

}  // namespace zel
