#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "blif/blif_preparse_scan.h"

namespace {

template <class C>
std::string join(const C& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
  return "{" + out + "}";
}

int count_of(const std::string& text, const std::string& line) {
  int n = 0;
  for (size_t p = text.find(line); p != std::string::npos; p = text.find(line, p + 1)) ++n;
  return n;
}

TEST(BlifPreparseScan, SignalClasses) {
  struct row {
    const char* text;
    const char* inputs;
    const char* outputs;
    const char* states;       // state list, file order
    const char* next_states;  // next-state list, file order
    const char* locals;
    int preparsing_lines;
  };
  const row rows[] = {
      {".model t\n.inputs a\n.names a y\n0 1\n.latch y q 1\n.end\n", "{a}", "{}", "{q}", "{y}",
       "{}", 1},
      // Words before .model are ignored; without .model nothing is kept.
      {"# x y\n.model m\n.inputs a\n.end\n", "{a}", "{}", "{}", "{}", "{}", 1},
      {".inputs a\n.names a y\n1 1\n", "{}", "{}", "{}", "{}", "{}", 0},
      {".model m\n.inputs a b a\n.outputs c\n.end\n", "{a,b}", "{c}", "{}", "{}", "{}", 1},
      // A second .inputs is a word of the first section.
      {".model m\n.inputs a\n.inputs b\n.end\n", "{.inputs,a,b}", "{}", "{}", "{}", "{}", 1},
      // Comments are words; in tables they become locals unless classified.
      {".model m\n.inputs a # clock\n.names a y\n1 1 # z\n.end\n", "{#,a,clock}", "{}", "{}",
       "{}", "{y,z}", 1},
      // Extra latch words fall into the table state.
      {".model m\n.latch d q re clk 0\n.end\n", "{}", "{}", "{q}", "{d}", "{clk}", 1},
      // Cube rows and names starting with a digit or '-' are skipped.
      {".model m\n.names 3x -y y\n1-0 1\n.end\n", "{}", "{}", "{}", "{}", "{y}", 1},
      // Only a lone backslash is dropped, once per step.
      {".model m\n.inputs a \\\n b\\ c \\ \\ d\n.end\n", "{\\,a,b\\,c,d}", "{}", "{}", "{}",
       "{}", 1},
      // Locals lose latch names seen later; both latch lists keep duplicates.
      {".model m\n.names q d e\n1- 1\n.latch d q 0\n.latch e q 1\n.end\n", "{}", "{}", "{q,q}",
       "{d,e}", "{}", 1},
      // Table names are not locals when already inputs, outputs or states.
      {".model m\n.inputs a\n.outputs o\n.latch n s 0\n.names a o s n l\n.end\n", "{a}", "{o}",
       "{s}", "{n}", "{l}", 1},
      // .end with and without a final line feed, and words after it.
      {".model m\n.names a\n.end", "{}", "{}", "{}", "{}", "{a}", 0},
      {".model m\n.names a\n.end x", "{}", "{}", "{}", "{}", "{a}", 1},
      {".model m\n.end\nfoo bar\n", "{}", "{}", "{}", "{}", "{}", 3},
      // Words of .outputs that look like keywords of other sections.
      {".model m\n.outputs .model .inputs .outputs\n.end\n", "{}", "{.inputs,.model,.outputs}",
       "{}", "{}", "{}", 1},
      // A latch cut short by the end keeps the last word it could read.
      {".model m\n.latch d", "{}", "{}", "{d}", "{d}", "{}", 0},
      {"", "{}", "{}", "{}", "{}", "{}", 0},
  };
  for (const row& r : rows) {
    std::istringstream in(r.text);
    testing::internal::CaptureStderr();
    const blif_signal_sets s = blif_preparse_scan(in);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(join(s.inputs), r.inputs) << r.text;
    EXPECT_EQ(join(s.outputs), r.outputs) << r.text;
    EXPECT_EQ(join(s.state_list), r.states) << r.text;
    EXPECT_EQ(join(s.next_state_list), r.next_states) << r.text;
    EXPECT_EQ(join(s.locals), r.locals) << r.text;
    EXPECT_EQ(count_of(err, "preparsing file ...\n"), r.preparsing_lines) << r.text;
    EXPECT_EQ(err.size(), r.preparsing_lines * std::string("preparsing file ...\n").size())
        << r.text;
  }
}

TEST(BlifPreparseScan, UnreadableStreamEndsAtOnce) {
  std::ifstream missing("/nonexistent/dir/none.blif");
  const blif_signal_sets s = blif_preparse_scan(missing);
  EXPECT_TRUE(s.inputs.empty() && s.locals.empty() && s.state_list.empty());
}

}  // namespace
