/*
 * Combines one process-wide signal number with an optional flag per thread, and polling code sees
 * a stop when either is set. The installed handler only stores the number, so the work of stopping
 * happens later, in the threads that poll.
 */
#include "util/stop_request.h"

#include <atomic>
#include <csignal>

namespace {

// Lock-free, so that a signal handler may write it.
std::atomic<int> requested_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler writes it");

// Starts null on every new thread; a flag set in one thread is not inherited by the threads it
// starts.
thread_local const std::atomic<bool>* flag_of_thread = nullptr;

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
  // Succeeds only while the stored value is 0: after SIGINT (2), a later SIGTERM (15) leaves 2 in
  // place.
  requested_signal.compare_exchange_strong(none, signal);
}

bool stop_request::made() noexcept {
  // Relaxed loads suit frequent polling but order no other memory: seeing true does not make the
  // requester's other writes visible.
  return requested_signal.load(std::memory_order_relaxed) != 0 ||
         (flag_of_thread != nullptr && flag_of_thread->load(std::memory_order_relaxed));
}

const std::atomic<bool>* stop_request::set_thread_flag(const std::atomic<bool>* flag) noexcept {
  const std::atomic<bool>* replaced = flag_of_thread;
  flag_of_thread = flag;
  return replaced;
}

int stop_request::signal() noexcept { return requested_signal.load(); }

void stop_request::withdraw() noexcept { requested_signal.store(0); }

void stop_request::handle_signals() { set_handler(request_stop_on_signal); }

void stop_request::restore_default_handling() { set_handler(SIG_DFL); }
