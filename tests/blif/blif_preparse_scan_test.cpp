/*
 * Feeds short BLIF texts from memory to blif_preparse_scan and compares the returned name sets,
 * latch list and refused keywords with expected strings. The helpers flatten a blif_signal_sets
 * into those strings, so a table row can hold one plain text per class. The scan also writes
 * progress lines to the standard error stream, which the table tests capture around the call. The
 * last case hands over a stream that could not be opened.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "blif/blif_preparse_scan.h"

namespace {

// Keeps the container's iteration order, so an expected text must list names as the set yields
// them: `.inputs a b a` reads as {a,b}.
template <class C>
std::string join(const C& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
  return "{" + out + "}";
}

// Latches as "input>output/type/control/init/line".
std::string latches(const blif_signal_sets& s) {
  std::string out;
  for (const blif_latch_line& l : s.latches) {
    out += (out.empty() ? "" : ",") + l.input + ">" + l.output + "/" + l.form.type + "/" +
           l.form.control + "/" + (l.form.init ? std::string(1, l.form.init) : "") + "/" +
           std::to_string(l.form.line);
  }
  return "{" + out + "}";
}

std::string refused(const blif_signal_sets& s) {
  std::string out;
  for (const auto& [keyword, line] : s.refused)
    out += (out.empty() ? "" : ",") + keyword + "@" + std::to_string(line);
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
    const char* latches;
    const char* tables;
    // Number of progress lines, which depends on what follows .end: 0 when the text stops right
    // there, 1 when a line feed or ` x` follows, 3 for a line feed and then `foo bar`. Without
    // .model it is 0.
    int preparsing_lines;
  };
  const row rows[] = {
      {".model t\n.inputs a\n.names a y\n0 1\n.latch y q 1\n.end\n", "{a}", "{}",
       "{y>q///1/5}", "{a,y}", 1},
      // Words before .model are ignored; without .model nothing is kept.
      {"# x y\n.model m\n.inputs a\n.end\n", "{a}", "{}", "{}", "{}", 1},
      {".inputs a\n.names a y\n1 1\n", "{}", "{}", "{}", "{}", 0},
      {".model m\n.inputs a b a\n.outputs c\n.end\n", "{a,b}", "{c}", "{}", "{}", 1},
      // Comments are no names.
      {".model m\n.inputs a # clock\n.names a y\n1 1 # z\n.end\n", "{a}", "{}", "{}", "{a,y}",
       1},
      // Latch forms: type, control, initial value, each optional.
      {".model m\n.latch d q re clk 0\n.latch e r fe NIL\n.latch f s 3\n.latch g t\n.end\n", "{}",
       "{}", "{d>q/re/clk/0/2,e>r/fe/NIL//3,f>s///3/4,g>t////5}", "{}", 1},
      // Names of every printable character but "#", not starting with ".".
      {".model top/b01\n.inputs r[0] $0\\s[0:0] a.b x:y 3x\n.names 3x -y y\n1- 1\n.end\n",
       "{$0\\s[0:0],3x,a.b,r[0],x:y}", "{}", "{}", "{-y,3x,y}", 1},
      // A backslash before the line end continues every kind of line.
      {".model m\n.inputs a \\\n b\\\nc\n.latch d\\\n q \\\n 1\n.end\n", "{a,b,c}", "{}",
       "{d>q///1/5}", "{}", 1},
      // Both latch lists keep duplicates.
      {".model m\n.latch d q 0\n.latch e q 1\n.end\n", "{}", "{}", "{d>q///0/2,e>q///1/3}", "{}",
       1},
      // .end with and without a final line feed, and words after it.
      {".model m\n.names a\n.end", "{}", "{}", "{}", "{a}", 0},
      {".model m\n.names a\n.end x", "{}", "{}", "{}", "{a}", 1},
      {".model m\n.end\nfoo bar\n", "{}", "{}", "{}", "{}", 3},
      // Timing directives are skipped, continuation included.
      {".model m\n.inputs a\n.input_arrival a 1.0 \\\n 2.0\n.area 3\n.names a y\n1 1\n.end\n",
       "{a}", "{}", "{}", "{a,y}", 1},
      {"", "{}", "{}", "{}", "{}", 0},
  };
  for (const row& r : rows) {
    std::istringstream in(r.text);
    testing::internal::CaptureStderr();
    const blif_signal_sets s = blif_preparse_scan(in);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(join(s.inputs), r.inputs) << r.text;
    EXPECT_EQ(join(s.outputs), r.outputs) << r.text;
    EXPECT_EQ(latches(s), r.latches) << r.text;
    EXPECT_EQ(join(s.table_names), r.tables) << r.text;
    EXPECT_EQ(refused(s), "{}") << r.text;
    EXPECT_EQ(count_of(err, "preparsing file ...\n"), r.preparsing_lines) << r.text;
    // Together with the count this proves that nothing else was written: 3 lines of 20 characters
    // must make exactly 60.
    EXPECT_EQ(err.size(), r.preparsing_lines * std::string("preparsing file ...\n").size())
        << r.text;
  }
}

// Constructs outside one flat model, with their lines, in file order.
TEST(BlifPreparseScan, RefusedConstructs) {
  struct row {
    const char* text;
    const char* refused;
  };
  // The first .model is accepted and a later one is refused, yet the scan goes on past it, so a
  // .subckt inside the second model is listed too. .search counts even before .model, where
  // ordinary words are ignored.
  const row rows[] = {
      {".model m\n.subckt f a=b\n.end\n", "{.subckt@2}"},
      {".model m\n.inputs a\n.gate and2 A=a\n.end\n", "{.gate@3}"},
      {".model m\n.mlatch d q c 0\n.end\n", "{.mlatch@2}"},
      {".model m\n.clock c\n.end\n", "{.clock@2}"},
      {".model m\n.end\n.exdc\n.names y\n.end\n", "{.exdc@3}"},
      {".search lib.blif\n.model m\n.end\n", "{.search@1}"},
      {".model m\n.start_kiss\n.end\n", "{.start_kiss@2}"},
      {".model m\n.end\n.model n\n.subckt g\n.end\n", "{.model@3,.subckt@4}"},
  };
  for (const row& r : rows) {
    std::istringstream in(r.text);
    testing::internal::CaptureStderr();
    const blif_signal_sets s = blif_preparse_scan(in);
    // The text is dropped, but the capture must be closed before the next round opens one, since
    // GoogleTest allows one at a time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused(s), r.refused) << r.text;
  }
}

TEST(BlifPreparseScan, UnreadableStreamEndsAtOnce) {
  // The failed open sets the fail bit, so reads yield nothing; the scan must still return, with
  // these sets empty.
  std::ifstream missing("/nonexistent/dir/none.blif");
  const blif_signal_sets s = blif_preparse_scan(missing);
  EXPECT_TRUE(s.inputs.empty() && s.table_names.empty() && s.latches.empty());
}

}  // namespace
