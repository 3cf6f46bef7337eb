/*
 * Keeps the number of the stop signal in one atomic int for the whole process, 0 meaning none. The
 * installed handler does no more than store it through make; running code learns of it by polling
 * made, which also looks at the calling thread's own chain of flags.
 */
#include "util/stop_request.h"

#include <atomic>
#include <csignal>

namespace {

// Lock-free, so that a signal handler may write it.
std::atomic<int> requested_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler writes it");


extern "C" void request_stop_on_signal(int signal) { stop_request::make(signal); }

void set_handler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A read or write under way goes on rather than failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

void stop_request::make(int signal) noexcept {
  int none = 0;
  // Replaces only a 0: SIGTERM (15) arriving after SIGINT (2) leaves 2 in place until withdraw.
  requested_signal.compare_exchange_strong(none, signal);
}

bool stop_request::made() noexcept {
  if (requested_signal.load(std::memory_order_relaxed) != 0) return true;
  // Each thread walks only its own chain, so the links need no lock; the flags are atomic because
  // other threads may set them.
  for (const flag_link* link = thread_flags(); link != nullptr; link = link->outer)
    if (link->flag->load(std::memory_order_relaxed)) return true;
  return false;
}

thread_local const stop_request::flag_link* stop_request::flags_of_thread_ = nullptr;

int stop_request::signal() noexcept { return requested_signal.load(); }

void stop_request::withdraw() noexcept { requested_signal.store(0); }

void stop_request::handle_signals() { set_handler(request_stop_on_signal); }

void stop_request::restore_default_handling() { set_handler(SIG_DFL); }
