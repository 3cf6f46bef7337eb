/*
 * Runs the norvex binary as a child process and collects what it left behind. A test builds a
 * scratch_dir, writes circuits into it, hands its path to run_norvex and compares the returned
 * status, signal and text. The child's two streams go to files in that same folder, so the folder
 * has to outlive the run.
 */
#include "norvex_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

scratch_dir::scratch_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/norvex_robust_XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
}

scratch_dir::~scratch_dir() {
  if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
}

void scratch_dir::write_blif(const std::string& base, const std::string& bytes) const {
  std::ofstream(path_ + "/" + base + ".blif", std::ios::binary) << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

norvex_outcome run_norvex(const std::string& dir, const std::string& arg1,
                          const std::string& arg2) {
  const std::string out = dir + "/.stdout", err = dir + "/.stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    unsetenv("DISPLAY");
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
    execl(NORVEX_BINARY, NORVEX_BINARY, arg1.c_str(), arg2.c_str(), static_cast<char*>(nullptr));
    // Reached when execl fails; _exit skips the exit handlers and stdio buffers inherited from the
    // test process.
    _exit(127);
  }
  norvex_outcome r;
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  }
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}
