#pragma once
namespace zel {
struct Context;
void RELOAD(Context& ctx);
}  // namespace zel
