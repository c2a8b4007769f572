#include "io/interrupts.h"

#include <atomic>
#include <csignal>

namespace zel {

namespace {

constexpr int kNone = static_cast<int>(InterruptRequest::kNone);
constexpr int kCancel = static_cast<int>(InterruptRequest::kCancel);
constexpr int kEnd = static_cast<int>(InterruptRequest::kEnd);

// Written by the signal handlers, hence a lock-free atomic at namespace
// scope: the one mutable static of the system (see interrupts.h).
std::atomic<int> pending_request{kNone};
static_assert(std::atomic<int>::is_always_lock_free);

void on_signal(int signal_number) {
  if (signal_number == SIGINT) {
    int expected = kNone;
    pending_request.compare_exchange_strong(expected, kCancel);
  } else {
    pending_request.store(kEnd);
  }
}

}  // namespace

void install_interrupt_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns with EINTR
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

InterruptRequest pending_interrupt() {
  return static_cast<InterruptRequest>(pending_request.load());
}

bool end_requested() {
  return pending_interrupt() == InterruptRequest::kEnd;
}

bool take_cancel() {
  int expected = kCancel;
  return pending_request.compare_exchange_strong(expected, kNone);
}

void request_interrupt(InterruptRequest request) {
  pending_request.store(static_cast<int>(request));
}

}  // namespace zel
