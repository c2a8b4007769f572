// Interrupts from outside the program: SIGINT (Ctrl-C) asks to cancel what
// is going on, SIGTERM and SIGHUP ask the program to end in order.
//
// The signal handlers only set a flag; the program looks at it where it can
// stop cleanly: the console while it waits for a line (SIGINT drops the line
// being typed and prompts again; an end request ends the reading as an end
// of input would), the record reader before every record and the row search
// before every row (services/record_reader.h, access/row_search.h).
//
// The flag is the one piece of process-wide state of the system: a signal
// handler can reach nothing else. It lives here, in the platform, and is
// read and changed only through the routines below.
#pragma once

namespace zel {

enum class InterruptRequest {
  kNone = 0,
  kCancel = 1,  // SIGINT: stop the command or the line under way
  kEnd = 2,     // SIGTERM, SIGHUP: close the database and end the program
};

// Installs the handlers of SIGINT, SIGTERM and SIGHUP (for the program;
// sessions run by tests have none). They do not restart an interrupted
// read, so a console waiting for input notices at once.
void install_interrupt_handlers();

// The request pending (an end outranks a cancel).
InterruptRequest pending_interrupt();
// Whether an end is pending. It stays pending until the program ends.
bool end_requested();
// Takes a pending cancel: true when there was one (it is cleared); an end
// request is left as it is.
bool take_cancel();
// Makes REQUEST pending as the handlers do (a test's stand-in for a signal);
// kNone clears whatever is pending.
void request_interrupt(InterruptRequest request);

}  // namespace zel
