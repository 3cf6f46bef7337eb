#ifndef NORVEX_TESTS_ROBUSTNESS_NORVEX_PROCESS_H
#define NORVEX_TESTS_ROBUSTNESS_NORVEX_PROCESS_H

// Runs of the built norvex binary as a real process in a scratch folder,
// with DISPLAY unset so that every window falls back to the standard error
// stream.
#include <string>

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
  // Writes base.blif (bytes as given).
  void write_blif(const std::string& base, const std::string& bytes) const;

 private:
  std::string path_;
};

// Runs norvex with the given arguments in dir.
norvex_outcome run_norvex(const std::string& dir, const std::string& arg1,
                          const std::string& arg2);

std::string read_file(const std::string& path);

#endif
