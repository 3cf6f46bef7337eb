/*
 * Starts programs as child processes and turns their end into values a test can compare. Each
 * runner forks, prepares the child's folder, display or streams as it needs, and lets exec_program
 * replace the child, while the parent gathers output and reaps it with waitpid. run_norvex
 * captures through files and reads them after the end; the terminal and signal runners read while
 * the child is running, since a terminal or pipe holds little and a full one would block it.
 */
#include "norvex_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// In a forked child: replaces it with binary run on args; 127 when that fails.
[[noreturn]] void exec_program(const std::string& binary, const std::vector<std::string>& args) {
  // The array borrows the characters of binary and args, which stay alive until execv replaces the
  // process. The program's own path comes first and a null pointer has to close the list.
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

}  // namespace

scratch_dir::scratch_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/norvex_test_XXXXXX";
  if (mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
}

scratch_dir::~scratch_dir() {
  if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
}

void scratch_dir::write_blif(const std::string& base, const std::string& bytes) const {
  std::ofstream(file(base + ".blif"), std::ios::binary) << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

norvex_outcome run_norvex(const std::string& dir, const std::vector<std::string>& args,
                          const char* display) {
  // The captured streams live beside the scratch folder's contents and are
  // removed after reading, so that tests see only what norvex wrote.
  const std::string out = dir + "/.stdout", err = dir + "/.stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (display != nullptr) {
      setenv("DISPLAY", display, 1);
    } else {
      unsetenv("DISPLAY");
    }
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
    exec_program(NORVEX_BINARY, args);
  }
  norvex_outcome r;
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  }
  r.out = read_file(out);
  r.err = read_file(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

int run_program(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    // Opened for both reading and writing because one descriptor replaces input and both outputs;
    // a read by the program then meets end of file at once.
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
    exec_program(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
  }
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  return -1;
}

norvex_outcome run_norvex_on_terminal(const std::string& dir, const std::vector<std::string>& args) {
  int terminal = -1;
  // forkpty already makes the terminal the child's standard input, output and error, so no dup2 is
  // needed.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    unsetenv("DISPLAY");
    exec_program(NORVEX_BINARY, args);
  }
  norvex_outcome r;
  if (pid < 0) return r;
  // Read until the child's side closes (EIO on Linux once it has exited).
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      r.out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(terminal);
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) == pid) {
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  }
  return r;
}

// Works in three stages: connect the child to a terminal or two pipes, loop over reading and the
// signal condition until the streams close, then reap the child. The child is not reaped before
// the loop ends, so pid still names it when the signal is sent.
stopped_run run_norvex_and_signal(const std::string& dir, const std::vector<std::string>& args, int signal,
                                  double after_seconds, const std::string& wait_for, bool on_terminal) {
  stopped_run r;
  int out_fd = -1, err_fd = -1;
  pid_t pid = -1;
  if (on_terminal) {
    pid = forkpty(&out_fd, nullptr, nullptr, nullptr);
  } else {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return r;
    pid = fork();
    if (pid == 0) {
      if (dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(127);
      for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    }
    if (pid != 0) {
      // The parent has to drop its copies of the write ends: while one stays open, read cannot
      // report end of file and the loop below would not finish.
      close(out_pipe[1]);
      close(err_pipe[1]);
      out_fd = out_pipe[0];
      err_fd = err_pipe[0];
    }
  }
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    unsetenv("DISPLAY");
    exec_program(NORVEX_BINARY, args);
  }
  if (pid < 0) return r;

  using clock = std::chrono::steady_clock;
  const clock::time_point start = clock::now();
  clock::time_point signalled_at;
  auto seconds_since = [](clock::time_point t) { return std::chrono::duration<double>(clock::now() - t).count(); };
  // Reads both streams until they close (EIO on a terminal once the child
  // has exited), sending the signal on the way when it is due.
  std::string* texts[2] = {&r.outcome.out, &r.outcome.err};
  // On a terminal err_fd is still -1, so the second slot is skipped from the start and err stays
  // empty.
  int fds[2] = {out_fd, err_fd};
  while (fds[0] >= 0 || fds[1] >= 0) {
    // The search covers all text gathered so far, so a wait_for split over two reads is still
    // found. With after_seconds 2 and the text arriving at 5 seconds, the signal goes out at about
    // 5. The one-minute limit replaces only the wait for the text, not after_seconds.
    if (!r.signalled && seconds_since(start) >= after_seconds &&
        (wait_for.empty() || r.outcome.out.find(wait_for) != std::string::npos ||
         r.outcome.err.find(wait_for) != std::string::npos || seconds_since(start) > 60)) {
      kill(pid, signal);
      r.signalled = true;
      signalled_at = clock::now();
    }
    pollfd watched[2];
    int count = 0;
    for (int fd : fds)
      if (fd >= 0) watched[count++] = pollfd{fd, POLLIN, 0};
    // The 20 ms limit brings the loop back to the signal condition even when the child prints
    // nothing. After an interrupted poll no revents are set, so the pass below reads nothing.
    if (poll(watched, static_cast<nfds_t>(count), 20) < 0 && errno != EINTR) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k] < 0) continue;
      for (int w = 0; w < count; ++w) {
        // Any event leads to a read, not just POLLIN, because a closed stream may report only a
        // hangup; the read then returns 0 or an error and retires the descriptor.
        if (watched[w].fd != fds[k] || watched[w].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[k], buffer, sizeof buffer);
        if (n > 0) {
          texts[k]->append(buffer, static_cast<std::size_t>(n));
        } else if (!(n < 0 && errno == EINTR)) {
          close(fds[k]);
          // The -1 takes the stream out of later polls, and the loop ends once both slots hold it.
          fds[k] = -1;
        }
      }
    }
  }
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) == pid) {
    // Taken after the streams have closed and the child is reaped, so it covers the whole
    // shutdown; without a signal the field keeps its -1.
    if (r.signalled) r.seconds_to_end = seconds_since(signalled_at);
    if (WIFEXITED(wstatus)) r.outcome.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) r.outcome.signal = WTERMSIG(wstatus);
  }
  return r;
}
