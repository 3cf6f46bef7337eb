#ifndef NORVEX_TESTS_CROSSCHECK_VERDICT_RUNNER_H
#define NORVEX_TESTS_CROSSCHECK_VERDICT_RUNNER_H

#include <string>

// Runs the two checkers on a pair of BLIF files and reads their answers.
enum class verdict { equivalent, different, unknown };

std::string verdict_name(verdict v);

struct tool_answer {
  verdict answer = verdict::unknown;
  int status = -1;   // exit status of the process, -1 when it did not exit normally
  std::string out;   // standard output
  std::string err;   // standard error
  std::string note;  // why the answer is unknown, empty otherwise
};

// Runs `binary base1 base2` in `dir` with DISPLAY unset (so message windows
// go to standard error), no standard input and a time limit. The verdict is
// read from standard output: a line ending in " are equivalent" or the text
// "are not equivalent !!!".
// options come before the file names.
tool_answer run_norvex(const std::string& binary, const std::string& dir, const std::string& base1,
                       const std::string& base2, const std::string& options = "");

// Builds ABC's miter of the two files (outputs paired by position) and proves
// it with dprove, in `dir`.
tool_answer run_abc(const std::string& abc, const std::string& dir, const std::string& file1,
                    const std::string& file2);

// Proves the pair with ABC's dsec (outputs paired by position, latches of
// initial value 2 or 3 starting at 0), in `dir`.
tool_answer run_abc_dsec(const std::string& abc, const std::string& dir, const std::string& file1,
                         const std::string& file2);

// Creates a fresh directory under the system temporary directory.
std::string make_scratch_dir(const std::string& tag);

bool write_file(const std::string& path, const std::string& text);
bool read_file(const std::string& path, std::string* text);

#endif
