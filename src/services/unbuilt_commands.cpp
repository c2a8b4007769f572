/*
 * Gives each listed command a body that does no work: ten return at once, TALLY and CMPUTE write
 * one NOT AVAILABLE YET error line, and INTCON always answers COM.
 */
#include "services/unbuilt_commands.h"

#include <string>
#include <string_view>

#include "context.h"
#include "services/messages.h"

namespace zel {

namespace {

// Going through write_message makes the line count in SessionState::error_lines.
void report_not_available(Context& ctx, std::string_view what) {
  write_message(ctx, std::string(" -ERROR- ") + std::string(what) + " IS NOT AVAILABLE YET");
}

}  // namespace

void LSTREL(Context&) {}
void XHIBIT(Context&) {}
void MODIFY(Context&) {}
void ISREL(Context&) {}
void PJECT(Context&) {}
void SUBREL(Context&) {}
void JOIREL(Context&) {}
void RELOAD(Context&) {}
void UNLOAD(Context&) {}
void ZLHELP(Context&) {}

void TALLY(Context& ctx) {
  report_not_available(ctx, "TALLY");
}

void CMPUTE(Context& ctx) {
  report_not_available(ctx, "COMPUTE");
}

void INTCON(Context&, Word& code) {
  code = make_word("COM");
}

}  // namespace zel
