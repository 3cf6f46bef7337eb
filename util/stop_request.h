#ifndef NORVEX_UTIL_STOP_REQUEST_H
#define NORVEX_UTIL_STOP_REQUEST_H

#include <atomic>

// A request that the run stop, made by a signal handler, and polled by the
// engines on any thread: they wind down and the main thread writes what was
// found. Process-wide, as signals are.
class stop_request {
 public:
  // Records signal as the reason to stop; the first one made stays. Safe in
  // a signal handler and from any thread.
  static void make(int signal) noexcept;
  // Whether a stop was requested, or the calling thread's flag is set.
  static bool made() noexcept;
  // The signal of the request, 0 when none was made.
  static int signal() noexcept;
  // Forgets the request, so that a test can make another.
  static void withdraw() noexcept;
  // While one lives, made() is also true on the calling thread once its
  // flag is set: of two stages run side by side, one stops when the other
  // has decided. signal() stays 0 for it.
  class thread_flag {
   public:
    explicit thread_flag(const std::atomic<bool>& flag) : replaced_(set_thread_flag(&flag)) {}
    ~thread_flag() { set_thread_flag(replaced_); }
    thread_flag(const thread_flag&) = delete;
    thread_flag& operator=(const thread_flag&) = delete;

   private:
    const std::atomic<bool>* replaced_;
  };

  // From now on SIGINT and SIGTERM make a request instead of ending the
  // process; restore_default_handling gives them their default action back.
  static void handle_signals();
  static void restore_default_handling();

 private:
  // The calling thread's flag (null: none); returns the one replaced.
  static const std::atomic<bool>* set_thread_flag(const std::atomic<bool>* flag) noexcept;
};

#endif
