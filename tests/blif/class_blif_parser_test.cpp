#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "blif/blif_messages.h"
#include "blif/class_blif_parser.h"
#include "tests/blif/blif_test_support.h"

namespace {

using blif_test::read_blif;
using blif_test::regex_escape;
using blif_test::report_text;

struct preparsed {
  class_blif_parser* reader;
  int ready;
  std::string err;
};

preparsed preparse_text(const std::string& text) {
  static auto* kept = new std::vector<class_blif_parser*>();
  preparsed p;
  p.reader = new class_blif_parser();
  kept->push_back(p.reader);
  std::istringstream in(text);
  testing::internal::CaptureStderr();
  p.ready = p.reader->preparse(in);
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

TEST(BlifPreparse, DeclaresVariablesInClassOrder) {
  const preparsed p = preparse_text(".model t\n.inputs a\n.names a y\n0 1\n.latch y q 1\n.end\n");
  EXPECT_EQ(p.ready, 1);
  EXPECT_EQ(p.err, "preparsing file ...\n");
  ASSERT_NE(p.reader->declarations, nullptr);
  ASSERT_NE(p.reader->initial_values, nullptr);
  EXPECT_EQ(p.reader->declarations->ident_associe("q"), 0);
  EXPECT_EQ(p.reader->declarations->ident_associe("y"), 1);
  EXPECT_EQ(p.reader->declarations->ident_associe("a"), 2);
  EXPECT_EQ(p.reader->declarations->ident_associe("t"), -1);

  // Sets give byte order, the latch lists file order.
  const preparsed q = preparse_text(
      ".model m\n.inputs c a b\n.outputs z\n.latch n2 s2 0\n.latch n1 s1 1\n"
      ".names a l2 l1 z\n.end\n");
  const std::vector<std::string> order = {"s2", "s1", "n2", "n1", "a", "b", "c", "z", "l1", "l2"};
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(q.reader->declarations->ident_associe(order[i]), static_cast<long>(i)) << order[i];
}

// Overlapping classes: every report in order, ready 0, no declaration record.
TEST(BlifPreparse, OverlappingClassesAreReported) {
  using namespace blif_messages;
  struct row {
    const char* text;
    std::vector<std::string> reports;
  };
  const row rows[] = {
      // Inputs and outputs overlap: the latch checks are skipped.
      {".model m\n.inputs b a c\n.outputs c a\n.latch a q 0\n.end\n",
       {inputs_outputs_overlap("a"), inputs_outputs_overlap("c")}},
      // Latch inputs among inputs and outputs, in file order, repeats kept.
      {".model m\n.inputs i\n.outputs nx\n.latch nx q 0\n.latch i r 1\n.latch nx s 1\n.end\n",
       {latch_inputs_overlap("nx"), latch_inputs_overlap("i"), latch_inputs_overlap("nx")}},
      // A latch output may play no other role, each name once, byte order.
      {".model m\n.inputs q\n.latch d q 0\n.end\n", {latch_classes_overlap("q")}},
      {".model m\n.outputs q\n.latch d q 0\n.end\n", {latch_classes_overlap("q")}},
      {".model m\n.latch q q 0\n.end\n", {latch_classes_overlap("q")}},
      {".model m\n.latch a b 0\n.latch b c 0\n.end\n", {latch_classes_overlap("b")}},
      {".model m\n.latch a q 0\n.latch b q 1\n.end\n", {latch_classes_overlap("q")}},
      {".model m\n.latch d q 0\n.latch d r 1\n.end\n", {latch_classes_overlap("d")}},
      {".model m\n.inputs z\n.latch d z 0\n.latch d b 1\n.latch e b 1\n.end\n",
       {latch_classes_overlap("b"), latch_classes_overlap("d"), latch_classes_overlap("z")}},
  };
  for (const row& r : rows) {
    const preparsed p = preparse_text(r.text);
    std::string expected = "preparsing file ...\n";
    for (const std::string& m : r.reports) expected += report_text(m);
    EXPECT_EQ(p.err, expected) << r.text;
    EXPECT_EQ(p.ready, 0) << r.text;
    EXPECT_EQ(p.reader->declarations, nullptr) << r.text;
  }
}

TEST(BlifPreparse, ErrorKeepsEarlierRecordAndParseEndsWithStatus1) {
  class_blif_parser reader;
  std::istringstream good(".model m\n.inputs a\n.end\n");
  std::istringstream bad(".model m\n.inputs a\n.outputs a\n.end\n");
  testing::internal::CaptureStderr();
  reader.preparse(good);
  b_autom_dec* first = reader.declarations;
  reader.preparse(bad);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(reader.ready, 0);
  EXPECT_EQ(reader.declarations, first);

  const std::string file = ".model m\n.inputs a\n.outputs a\n.end\n";
  EXPECT_EXIT(read_blif(file, 1, false), testing::ExitedWithCode(1),
              regex_escape(blif_messages::inputs_outputs_overlap("a")));
}

TEST(BlifPreparse, MissingFileReadsAsEmpty) {
  class_blif_parser reader;
  EXPECT_EQ(reader.preparse("/nonexistent/dir/none.blif"), 1);
  EXPECT_NE(reader.declarations, nullptr);
}

// Tables that the scanner splits differently from the preparse, or that give
// a signal a second driver, end the process instead of being converted.
TEST(BlifTables, ImpossibleTablesEndWithStatus1) {
  using namespace blif_messages;
  struct row {
    const char* text;
    std::string message;
  };
  const row rows[] = {
      {".model m\n.inputs a\n.names a $y\n1 1\n.names $y y\n1 1\n.end\n", defined_twice("y")},
      {".model m\n.inputs x[3]\n.names x[3] y\n1 1\n.end\n", unknown_signal("x", "y")},
      {".model m\n.inputs a.b\n.outputs y\n.names a.b y\n1 1\n.end\n", unknown_signal("a", "y")},
      {".model m\n.inputs a\n.names a y.z\n1 1\n.end\n", unknown_signal("y", "z")},
      {".model m\n.inputs a b\n.names b a\n1 1\n.end\n", defines_input_or_latch_output("a")},
      {".model m\n.inputs a\n.latch d q 0\n.names a q\n1 1\n.names a d\n1 1\n.end\n",
       defines_input_or_latch_output("q")},
      {".model m\n.inputs a\n.names a y\n1 1 1\n.end\n", row_too_long("y")},
      {".model m\n.inputs a b\n.names a b y\n11 1 # joined\n01 1\n.end\n", row_too_long("y")},
  };
  for (const row& r : rows) {
    EXPECT_EXIT(read_blif(r.text, 1, false), testing::ExitedWithCode(1),
                regex_escape(r.message + "\n"))
        << r.text;
  }
}

}  // namespace
