// The commands of command mode that only change session settings or the
// open database: OPEN, CLOSE, USER, ECHO, NOECHO, NEWPAGE, INPUT, OUTPUT,
// TITLE, DATE, BLANK, LINES, WIDTH, MENU, TOLERANCE, CHECK, NOCHECK, EXIT and
// QUIT, and the hand-over of DEFINE and LOAD to the main routine. Each works
// on the current record (item 1 is the command word); faults are messages and
// leave the settings as they were.
#pragma once

namespace zel {

struct Context;

void open_command(Context& ctx);
void close_command(Context& ctx);
void user_command(Context& ctx);
void echo_command(Context& ctx);
void noecho_command(Context& ctx);
void newpage_command(Context& ctx);
void input_command(Context& ctx);
void output_command(Context& ctx);
void title_command(Context& ctx);
void date_command(Context& ctx);
void blank_command(Context& ctx);
void lines_command(Context& ctx);
void width_command(Context& ctx);
void menu_command(Context& ctx);
void tolerance_command(Context& ctx);
void check_command(Context& ctx);
void nocheck_command(Context& ctx);
// EXIT and QUIT: activity EXIT, the database closed.
void exit_command(Context& ctx);
// DEFINE: activity DEFINE, the database closed.
void define_command(Context& ctx);
// LOAD: activity LOAD.
void load_command(Context& ctx);

// The width in force for TITLE and DATE: the WIDTH setting when made, else 78
// at the terminal and 132 on a file.
int report_width_in_force(const Context& ctx);
}  // namespace zel
