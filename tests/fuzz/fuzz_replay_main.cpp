// Replays fuzz inputs through LLVMFuzzerTestOneInput without libFuzzer.
// Arguments are files or folders (every regular file inside, in name order).
// Each input runs in a child process, as norvex itself would: an exit with
// status 0, 1 or 2 is a normal end; a signal, a sanitizer report or a run
// longer than the watchdog is a failure, and the child's error output is
// shown for it. Returns 0 when every input ended normally.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Sanitizer reports end the child with this status, apart from the
// statuses norvex itself uses.
extern "C" const char* __asan_default_options() { return "exitcode=86"; }
extern "C" const char* __ubsan_default_options() { return "exitcode=86:print_stacktrace=1"; }

namespace {

constexpr int kWatchdogSeconds = 60;

void add_inputs(const std::string& path, std::vector<std::string>& files) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    std::cerr << "cannot read " << path << '\n';
    std::exit(3);
  }
  if (!S_ISDIR(st.st_mode)) {
    files.push_back(path);
    return;
  }
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) add_inputs(path + "/" + n, files);
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs one input in a child; returns an empty string when it ended
// normally, otherwise what went wrong followed by the child's error output.
std::string replay(const std::string& path, int argc, char** argv) {
  const std::string data = read_all(path);
  char err_name[] = "/tmp/norvex_replay_XXXXXX";
  const int err_fd = mkstemp(err_name);
  if (err_fd < 0) return "cannot create a temporary file";
  unlink(err_name);

  std::cout.flush();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(err_fd, 2);
    alarm(kWatchdogSeconds);
    LLVMFuzzerInitialize(&argc, &argv);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    std::exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);

  std::string verdict;
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (code > 2) verdict = "exit status " + std::to_string(code);
  } else if (WIFSIGNALED(status)) {
    verdict = WTERMSIG(status) == SIGALRM ? "no end after " + std::to_string(kWatchdogSeconds) + " s"
                                          : "signal " + std::to_string(WTERMSIG(status));
  }
  if (!verdict.empty()) {
    lseek(err_fd, 0, SEEK_SET);
    std::string err;
    char buf[4096];
    ssize_t n;
    while ((n = read(err_fd, buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(n));
    if (err.size() > 20000) err = err.substr(0, 20000) + "\n...\n";
    verdict += "\n" + err;
  }
  close(err_fd);
  return verdict;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int k = 1; k < argc; ++k) add_inputs(argv[k], files);
  int failures = 0;
  for (const std::string& f : files) {
    const std::string verdict = replay(f, argc, argv);
    if (!verdict.empty()) {
      ++failures;
      std::cout << "FAILED " << f << ": " << verdict << '\n';
    }
  }
  std::cout << files.size() << " inputs replayed, " << failures << " failed\n";
  return failures == 0 && !files.empty() ? 0 : 1;
}
