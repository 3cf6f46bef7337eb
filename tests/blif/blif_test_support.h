#ifndef NORVEX_TESTS_BLIF_BLIF_TEST_SUPPORT_H
#define NORVEX_TESTS_BLIF_BLIF_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "blif/class_blif_parser.h"
#include "ui/messages.h"

namespace blif_test {

// Alerts must not wait for a user: without a display the message windows
// write to the standard error stream instead.
inline const bool kNoDisplay = (unsetenv("DISPLAY"), true);

// What one report of `message` writes to the standard error stream: the
// message and a line end, then whatever the alert box writes without a
// display.
inline std::string report_text(const std::string& message) {
  testing::internal::CaptureStderr();
  fl_show_Salert(message);
  return message + "\n" + testing::internal::GetCapturedStderr();
}

inline std::string regex_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

struct reading {
  class_blif_parser* reader = nullptr;
  int preparse_ready = 0;
  int result = -1;
  std::string trace;
  std::string err;
  std::string echo;
};

// Reads `text` as one BLIF file the way the driver does: preparse, restart
// the scanner on the file, parse with the given trace level. The newline
// mode starts at 0. Everything read stays allocated, as in a run. Without
// capture the standard error stream is left alone (for death tests).
inline reading read_blif(const std::string& text, int level = 1, bool capture = true) {
  static std::vector<class_blif_parser*>* kept = new std::vector<class_blif_parser*>();
  static std::vector<std::istringstream*>* inputs = new std::vector<std::istringstream*>();
  static std::ostringstream* echo = new std::ostringstream();
  lex_blif_newline_mode = 0;
  reading r;
  r.reader = new class_blif_parser();
  kept->push_back(r.reader);
  auto* in = new std::istringstream(text);
  inputs->push_back(in);
  echo->str("");
  r.reader->lexer = new blifFlexLexer(in, echo);
  std::istringstream pre(text);
  std::ostringstream trace;
  if (capture) testing::internal::CaptureStderr();
  r.preparse_ready = r.reader->preparse(pre, "t.blif");
  r.reader->lexer->yyrestart(in);
  r.result = r.reader->parse(trace, level);
  if (capture) r.err = testing::internal::GetCapturedStderr();
  r.trace = trace.str();
  r.echo = echo->str();
  return r;
}

}  // namespace blif_test

#endif
