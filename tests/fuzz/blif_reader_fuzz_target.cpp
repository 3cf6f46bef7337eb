// The BLIF reader alone on one file made from the fuzzer's bytes: preparse,
// parse and automaton, with no window (DISPLAY is unset) and the log kept in
// memory. A file that reads cleanly is read a second time by the same reader
// and scanner; the two logs must be the same (each file is read afresh),
// and no name the reader makes for itself may reach the log.
//
// The reader ends the process on the files it refuses (exit status 1 or 2),
// so every input runs in a process of its own: the fuzzer's fork server or
// the replay program's child.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "blif/blifFlexLexer.h"
#include "blif/class_blif_parser.h"

namespace {

// Objects of a run live until the process ends and stay referenced here.
std::vector<const void*>& kept() {
  static std::vector<const void*>* objects = new std::vector<const void*>;
  return *objects;
}

void keep(const void* p) {
  if (p != nullptr) kept().push_back(p);
}

// Reads `text` with the reader; returns the parse result and the log.
int read_once(class_blif_parser* reader, const std::string& text, std::string* log_text) {
  auto* log = new std::ostringstream;
  auto* in = new std::istringstream(text);  // the scanner keeps reading it
  keep(log);
  keep(in);
  std::istringstream whole(text);
  reader->preparse(whole, "fuzz.blif");
  keep(reader->declarations);
  keep(reader->initial_values);
  if (reader->lexer == nullptr) {
    reader->lexer = new blifFlexLexer(in, log);
    keep(reader->lexer);
  }
  reader->lexer->switch_streams(in, log);
  const int status = reader->parse(log, 1);
  keep(reader->automaton);
  *log_text = log->str();
  return status;
}

void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("DISPLAY");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto* reader = new class_blif_parser;
  keep(reader);
  std::string first_log, second_log;
  if (read_once(reader, text, &first_log) != 0) return 0;
  if (first_log.find("#state") != std::string::npos || first_log.find("#next") != std::string::npos)
    fail("a name made by the reader reached the log");
  if (read_once(reader, text, &second_log) != 0) fail("a file read once is refused the second time");
  if (second_log != first_log) fail("a file read twice gives two logs");
  return 0;
}
