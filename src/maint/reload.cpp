#include "maint/reload.h"
namespace zel {
void RELOAD(Context&) {}
}  // namespace zel
