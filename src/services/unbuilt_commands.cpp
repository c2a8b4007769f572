#include "services/unbuilt_commands.h"

#include <string>
#include <string_view>

#include "context.h"
#include "services/messages.h"

namespace zel {

namespace {

void report_not_available(Context& ctx, std::string_view what) {
  write_message(ctx, std::string(" -ERROR- ") + std::string(what) + " IS NOT AVAILABLE YET");
}

}  // namespace

void RULES(Context&) {}

void TALLY(Context& ctx) {
  report_not_available(ctx, "TALLY");
}

}  // namespace zel
