/*
 * Runs external equivalence checkers through the shell and turns their printed output into a
 * verdict. Each run function builds a quoted command line, hands it to run_in, which fills in the
 * exit status and both captured streams, and then searches that text for the tool's wording.
 * Contradictory or missing wording sets a note in place of an answer. write_file, read_file and
 * make_scratch_dir handle the files and the working directory.
 */
#include "verdict_runner.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Inside single quotes the shell gives no character a special meaning except the quote itself,
// which is written by closing the string, adding an escaped quote and reopening: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// Runs a shell command in dir; standard output and error land in the answer.
void run_in(const std::string& dir, const std::string& command, const std::string& tag, tool_answer* a) {
  // The shell opens these paths after its cd, while read_file opens them from this process's own
  // directory, so dir should be absolute for both to mean the same files.
  const std::string out = dir + "/" + tag + ".stdout", err = dir + "/" + tag + ".stderr";
  const std::string line = "cd " + quoted(dir) + " && " + command + " </dev/null >" + quoted(out) + " 2>" + quoted(err);
  const int raw = std::system(line.c_str());
  // -1 stands for a shell that could not be started or did not exit normally, so it cannot be
  // confused with a real exit code.
  a->status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
  read_file(out, &a->out);
  read_file(err, &a->err);
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string verdict_name(verdict v) {
  switch (v) {
    case verdict::equivalent:
      return "equivalent";
    case verdict::different:
      return "different";
    default:
      return "unknown";
  }
}

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return static_cast<bool>(f);
}

bool read_file(const std::string& path, std::string* text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  *text = s.str();
  return true;
}

std::string make_scratch_dir(const std::string& tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/norvex_" + tag + "_XXXXXX";
  // mkdtemp replaces the trailing X characters in place, so it needs a writable, null-terminated
  // buffer; the finished path is read back from it. An empty result means failure.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return "";
  return buf.data();
}

tool_answer run_norvex(const std::string& binary, const std::string& dir, const std::string& base1,
                       const std::string& base2, const std::string& options) {
  tool_answer a;
  // options is left unquoted so that the shell splits it into separate arguments; the binary and
  // the two base names stay one word each.
  run_in(dir,
         "env -u DISPLAY timeout 60 " + quoted(binary) + " " + options + (options.empty() ? "" : " ") + quoted(base1) +
             " " + quoted(base2),
         "norvex", &a);
  bool same = false, differ = a.out.find("are not equivalent !!!") != std::string::npos;
  std::istringstream lines(a.out);
  std::string l;
  while (std::getline(lines, l))
    if (ends_with(l, " are equivalent")) same = true;
  // Exactly one of the two phrases must appear. The exit status does not decide the verdict; 124,
  // the code timeout uses on expiry, only selects the note.
  if (same != differ)
    a.answer = same ? verdict::equivalent : verdict::different;
  else if (a.out.find("not implemented") != std::string::npos || a.err.find("not implemented") != std::string::npos)
    a.note = "norvex says it is not implemented";
  else if (a.status == 124)
    a.note = "norvex ran out of time";
  else
    a.note = same ? "norvex gave both verdicts" : "norvex gave no verdict";
  return a;
}

tool_answer run_abc(const std::string& abc, const std::string& dir, const std::string& file1,
                    const std::string& file2) {
  tool_answer a;
  run_in(dir, "timeout 60 " + quoted(abc) + " -c " + quoted("miter " + file1 + " " + file2 + "; dprove; print_status"),
         "abc", &a);
  // dprove's closing words vary with the engine that settles the miter
  // ("Networks are equivalent.", "UNSATISFIABLE", ...), so the answer is
  // read from print_status: "Status = 1" proved, "Status = 0" disproved,
  // anything else (-1 undecided, a read or miter failure) unknown.
  const size_t at = a.out.rfind("Status = ");
  // "Status = " is 9 characters long, so at + 9 is the character after it: '1', '0', or '-' for
  // -1. If the text ends there, the index equals the size and yields a null character, which
  // counts as no verdict.
  const char code = at == std::string::npos ? '?' : a.out[at + 9];
  if (a.status == 0 && (code == '0' || code == '1'))
    a.answer = code == '1' ? verdict::equivalent : verdict::different;
  else
    a.note = "ABC gave no verdict";
  return a;
}

tool_answer run_abc_dsec(const std::string& abc, const std::string& dir, const std::string& file1,
                         const std::string& file2) {
  tool_answer a;
  run_in(dir, "timeout 60 " + quoted(abc) + " -c " + quoted("dsec " + file1 + " " + file2), "dsec", &a);
  // The search is case-sensitive, so the NOT EQUIVALENT message does not also match the first
  // phrase.
  const bool same = a.out.find("Networks are equivalent") != std::string::npos;
  const bool differ = a.out.find("Networks are NOT EQUIVALENT") != std::string::npos;
  if (a.status == 0 && same != differ)
    a.answer = same ? verdict::equivalent : verdict::different;
  else
    a.note = "ABC's dsec gave no verdict";
  return a;
}
