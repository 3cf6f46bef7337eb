// norvex: tells whether two sequential circuits in BLIF behave the same.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "ui/messages.h"

namespace {

const char kVersion[] = "0.2.1";

std::string help_text() {
  return std::string("        norvex: check the equivalence of blif automata\n") +
         "        author Tessaro, version " + kVersion +
         "\n\n   syntax:\n\n"
         "         norvex <filename1> <filename2>\n\n"
         "         or norvex -v\n\n"
         "         or norvex -h\n\n"
         "   options:\n\n"
         "      -h : this help\n\n"
         "      -v : version\n\n";
}

std::string version_text() { return std::string("norvex : version  ") + kVersion; }

const char kUsageText[] =
    "missing input filename in parameter !\n"
    "syntax :\n\n"
    "   norvex <filename1> <filename2>\n\n"
    "   or norvex -v\n\n"
    "   or norvex -h";

const char kCannotOpenFile[] = "ERROR: cannot open file ";
const char kNotImplemented[] =
    "norvex: not implemented: reading, composing and checking the circuits";

const int kMessageWidth = 80;

// The files of one run, all derived from the two base names by plain
// concatenation.
struct run_names {
  std::string input1, input2, log, result;
};

run_names derive_names(const std::string& filename1, const std::string& filename2) {
  run_names n;
  n.log = filename1 + "_" + filename2 + ".log";
  n.input1 = filename1 + ".blif";
  n.input2 = filename2 + ".blif";
  n.result = filename1 + "_" + filename2 + ".rst";
  return n;
}

// Reads both circuits, composes them with the equivalence observer, checks
// the observer's output and tells the verdict. The streams are open and stay
// owned by the caller. Returns the exit status of the run.
int check_equivalence(const run_names& names, std::ifstream& in1, std::ifstream& in2,
                      std::ofstream& log) {
  (void)names;
  (void)in1;
  (void)in2;
  (void)log;
  std::cerr << kNotImplemented << std::endl;
  return 1;
}

// Runs the check on filename1.blif and filename2.blif; returns the exit status.
int run(const std::string& filename1, const std::string& filename2) {
  const run_names names = derive_names(filename1, filename2);
  std::cout << "parsing of " << names.input1 << " and " << names.input2 << std::endl;

  std::ifstream in1(names.input1);
  std::ifstream in2(names.input2);
  std::ofstream log(names.log, std::ios::trunc);  // created even when an input is missing

  // A missing input is a failure, reported for each input that cannot be read.
  bool missing = false;
  if (!in1) {
    std::cerr << kCannotOpenFile << names.input1 << std::endl;
    missing = true;
  }
  if (!in2) {
    std::cerr << kCannotOpenFile << names.input2 << std::endl;
    missing = true;
  }
  if (missing) {
    log.close();
    return 1;
  }

  const int status = check_equivalence(names, in1, in2, log);
  in1.close();
  in2.close();
  log.close();
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    fl_show_Sbigmessages(kUsageText, kMessageWidth);
    std::exit(1);
  }
  const std::string first = argv[1];
  if (first == "-h") {
    fl_show_Smessages(help_text());
    return 0;
  }
  if (first == "-v") {
    fl_show_Smessages(version_text());
    return 0;
  }
  if (argc == 2) {
    fl_show_Sbigmessages(kUsageText, kMessageWidth);
    std::exit(1);
  }
  // Further arguments are ignored.
  return run(first, argv[2]);
}
