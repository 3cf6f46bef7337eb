#ifndef NORVEX_UTIL_STOP_REQUEST_H
#define NORVEX_UTIL_STOP_REQUEST_H

#include <atomic>

// A request that the run stop, made by a signal handler, and polled by the
// engines on any thread: they wind down and the main thread writes what was
// found. Process-wide, as signals are.
class stop_request {
  // The flags a thread lives under, innermost first.
  struct flag_link {
    const std::atomic<bool>* flag;
    const flag_link* outer;
  };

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
  // has decided. signal() stays 0 for it. Flags nest: made() is true once
  // any flag the thread lives under is set.
  class thread_flag {
   public:
    explicit thread_flag(const std::atomic<bool>& flag) : link_{&flag, thread_flags()} { set_thread_flags(&link_); }
    ~thread_flag() { set_thread_flags(link_.outer); }
    thread_flag(const thread_flag&) = delete;
    thread_flag& operator=(const thread_flag&) = delete;

   private:
    flag_link link_;
  };

  // From now on SIGINT and SIGTERM make a request instead of ending the
  // process; restore_default_handling gives them their default action back.
  static void handle_signals();
  static void restore_default_handling();

 private:
  // The calling thread's innermost flag (null: none).
  static const flag_link* thread_flags() noexcept { return flags_of_thread_; }
  static void set_thread_flags(const flag_link* innermost) noexcept { flags_of_thread_ = innermost; }
  static thread_local const flag_link* flags_of_thread_;
};

#endif
