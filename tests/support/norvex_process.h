#ifndef NORVEX_TESTS_SUPPORT_NORVEX_PROCESS_H
#define NORVEX_TESTS_SUPPORT_NORVEX_PROCESS_H

// Runs of the built norvex binary as a real process in a scratch folder.
// Unless a display is named, DISPLAY is unset so that every window falls back
// to the standard error stream.
#include <string>
#include <vector>

struct norvex_outcome {
  int status = -1;  // exit status; -1 when the process did not exit
  int signal = 0;   // the signal that ended it, 0 when it exited
  std::string out, err;
};

// A fresh scratch folder, removed with the object.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes base.blif (bytes as given).
  void write_blif(const std::string& base, const std::string& bytes) const;

 private:
  std::string path_;
};

// Runs norvex with the given arguments in dir; display, when not null, is
// the DISPLAY the process sees.
norvex_outcome run_norvex(const std::string& dir, const std::vector<std::string>& args,
                          const char* display = nullptr);
inline norvex_outcome run_norvex(const std::string& dir, const std::string& arg1,
                                 const std::string& arg2) {
  return run_norvex(dir, std::vector<std::string>{arg1, arg2});
}

// Runs the program at argv[0] with the arguments that follow, its standard
// streams discarded; returns its exit status, -1 when it did not exit.
int run_program(const std::vector<std::string>& argv);

// Runs norvex in dir, without a display, with both standard streams on one
// pseudo-terminal; out receives every byte written to it, err stays empty.
norvex_outcome run_norvex_on_terminal(const std::string& dir, const std::vector<std::string>& args);

// A run of norvex that is sent a signal while it runs.
struct stopped_run {
  norvex_outcome outcome;
  bool signalled = false;      // false when it ended before the signal was due
  double seconds_to_end = -1;  // from the signal to the end of the process
};

// Runs norvex in dir without a display and sends it signal once at least
// after_seconds have passed and, when wait_for is not empty, its output
// holds wait_for (or a minute has passed). Both standard streams go to
// pipes, or, on_terminal, to one pseudo-terminal (err then stays empty).
stopped_run run_norvex_and_signal(const std::string& dir, const std::vector<std::string>& args, int signal,
                                  double after_seconds, const std::string& wait_for, bool on_terminal);

// The whole file, bytes as stored; empty when it cannot be read.
std::string read_file(const std::string& path);

#endif
