/*
 * Checks what class_blif_parser accepts, refuses and reports before and while it builds equations.
 * Most tests run the preparse alone through preparse_text and look at the ready flag, the captured
 * standard error text and the declaration record with its variable order. Cases that must end the
 * process go through read_blif, which follows the preparse with a parse, inside a death test.
 * Expected reports are built with the same message functions as the reader uses, so the tests fix
 * the choice, order and line of a report more than its wording.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "bdd/quenda_manager.h"
#include "blif/blif_messages.h"
#include "blif/class_blif_parser.h"
#include "tests/blif/blif_test_support.h"

namespace {

using blif_test::read_blif;
using blif_test::regex_escape;
using blif_test::report_text;

// What one preparse leaves behind: the reader itself, the value preparse returned (1 accepted, 0
// refused) and its standard error text.
struct preparsed {
  class_blif_parser* reader;
  int ready;
  std::string err;
};

preparsed preparse_text(const std::string& text, const std::string& file_name = "") {
  // Readers are kept in a list that is not freed, so p.reader and the records it points to stay
  // valid after this function returns.
  static auto* kept = new std::vector<class_blif_parser*>();
  preparsed p;
  p.reader = new class_blif_parser();
  kept->push_back(p.reader);
  std::istringstream in(text);
  testing::internal::CaptureStderr();
  p.ready = p.reader->preparse(in, file_name);
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

TEST(BlifPreparse, DeclaresVariablesInClassOrder) {
  // Variables are numbered by role: states, next states, inputs, outputs, locals. Here q is the
  // state (0), y the next state (1) and a the input (2). y is also a table name, but it already
  // has a role and gets no second number. The model name t is no variable, hence -1.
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
  // The table names are a, l2, l1 and z; a and z are already placed as input and output, so l1 and
  // l2 alone remain as locals at 8 and 9.
  const std::vector<std::string> order = {"s2", "s1", "n2", "n1", "a", "b", "c", "z", "l1", "l2"};
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(q.reader->declarations->ident_associe(order[i]), static_cast<long>(i)) << order[i];
}

// Line `n` of `text`, without its line end.
std::string line_of(const std::string& text, int n) {
  // Lines count from 1, as in the reports; n = 0 gives an empty text.
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i < n; ++i) std::getline(in, line);
  return line;
}

// Refused files: every report in order, ready 0, no declaration record.
TEST(BlifPreparse, RefusedFilesAreReported) {
  using namespace blif_messages;
  struct row {
    const char* text;
    std::vector<std::pair<std::string, int>> reports;  // message, line
  };
  const row rows[] = {
      // Inputs and outputs overlap: the latch checks are skipped.
      {".model m\n.inputs b a c\n.outputs c a\n.latch a q 0\n.latch b q 0\n.end\n",
       {{inputs_outputs_overlap("a"), 3}, {inputs_outputs_overlap("c"), 3}}},
      // A latch output with a second driver, each name once, byte order.
      {".model m\n.inputs q\n.latch d q 0\n.end\n", {{latch_classes_overlap("q"), 3}}},
      {".model m\n.latch a q 0\n.latch b q 1\n.end\n", {{latch_classes_overlap("q"), 3}}},
      {".model m\n.inputs z\n.latch d z 0\n.latch d b 1\n.latch e b 1\n.end\n",
       {{latch_classes_overlap("b"), 5}, {latch_classes_overlap("z"), 3}}},
      // Latches that are not edge-triggered on one control: the first one.
      {".model m\n.inputs c\n.latch d q re c 0\n.latch e r ah c 0\n.latch f s as c 0\n.end\n",
       {{level_sensitive_latch("r", "ah", "t.blif", 4), 4}}},
      {".model m\n.inputs c\n.latch d q al c 1\n.end\n",
       {{level_sensitive_latch("q", "al", "t.blif", 3), 3}}},
      {".model m\n.inputs c\n.latch f s as c 0\n.end\n", {{asynchronous_latch("s", "t.blif", 3), 3}}},
      {".model m\n.inputs c k\n.latch d q re NIL 0\n.latch e r re c 0\n.latch f s fe k 0\n.end\n",
       {{second_control("s", "k", "c", "t.blif", 5), 5}}},
      // Constructs outside one flat model: the first one, before any other
      // check.
      {".model m\n.inputs a\n.outputs a\n.subckt f x=a\n.end\n",
       {{refused_construct(".subckt", "t.blif", 4), 4}}},
      {".model m\n.gate and2 A=a\n.end\n", {{refused_construct(".gate", "t.blif", 2, "and2"), 2}}},
      {".model m\n.inputs c r\n.subckt \t$_DFF_PP0_ C=c D=d Q=q R=r\n.end\n",
       {{refused_construct(".subckt", "t.blif", 3, "$_DFF_PP0_"), 3}}},
      {".model m\n.mlatch d q c 0\n.end\n", {{refused_construct(".mlatch", "t.blif", 2), 2}}},
      {".model m\n.clock c\n.end\n", {{refused_construct(".clock", "t.blif", 2), 2}}},
      {".model m\n.end\n.exdc\n.names y\n.end\n", {{refused_construct(".exdc", "t.blif", 3), 3}}},
      {".search lib.blif\n.model m\n.end\n", {{refused_construct(".search", "t.blif", 1), 1}}},
      {".model m\n.start_kiss\n.end\n", {{refused_construct(".start_kiss", "t.blif", 2), 2}}},
      {".model m\n.end\n.model n\n.end\n", {{refused_construct(".model", "t.blif", 3), 3}}},
  };
  for (const row& r : rows) {
    const preparsed p = preparse_text(r.text, "t.blif");
    std::string expected;
    // report_text opens its own capture, so it may run only once preparse_text has closed the one
    // around the preparse.
    for (const auto& [m, line] : r.reports)
      expected += report_text(m + "\n" + location("t.blif", line, line_of(r.text, line)));
    std::string err = p.err;
    // The number of progress lines varies with the text, so those at the front are cut off before
    // comparing. One that came between two reports would stay and fail the test.
    const std::string preparsing = "preparsing file ...\n";
    while (err.compare(0, preparsing.size(), preparsing) == 0) err.erase(0, preparsing.size());
    EXPECT_EQ(err, expected) << r.text;
    EXPECT_EQ(p.ready, 0) << r.text;
    EXPECT_EQ(p.reader->declarations, nullptr) << r.text;
  }
  // The advice to flatten belongs to constructs that instantiate another circuit; .exdc must not
  // get it.
  EXPECT_NE(refused_construct(".gate", "f", 1).find("synth -flatten"), std::string::npos);
  EXPECT_EQ(refused_construct(".exdc", "f", 1).find("synth -flatten"), std::string::npos);
}

// A Yosys flip-flop or latch cell left as a subcircuit is refused with the
// Yosys commands that write it as latches and tables: async2sync for
// asynchronous or level-sensitive controls, dffunmap for the others.
TEST(BlifPreparse, YosysCellsGetTheCommandsThatMapThem) {
  struct row {
    const char* cell;
    bool async2sync, dffunmap, flatten;
  };
  // dffunmap is expected in every row, async2sync just for the first eight cells. The last three
  // names, among them `$_DFF` without its closing underscore, are treated as ordinary subcircuits
  // and get the flatten advice instead of the Yosys wording.
  const row rows[] = {
      {"$_DFF_PP0_", true, true, false},     {"$_DFF_NN1_", true, true, false},
      {"$_DFFE_PP0P_", true, true, false},   {"$_DFFSR_PPP_", true, true, false},
      {"$_DFFSRE_PPPP_", true, true, false}, {"$_ALDFF_PP_", true, true, false},
      {"$_DLATCH_P_", true, true, false},    {"$_DLATCH_PN0_", true, true, false},
      {"$_DFF_P_", false, true, false},      {"$_DFFE_PN_", false, true, false},
      {"$_SDFF_PP0_", false, true, false},   {"$_SDFFCE_PN1P_", false, true, false},
      {"counter", false, true, true},        {"$_DFF", false, true, true},
      {"", false, true, true},
  };
  for (const row& r : rows) {
    // Both keywords must lead to the same advice for a cell.
    for (const char* keyword : {".subckt", ".gate"}) {
      const std::string text = blif_messages::refused_construct(keyword, "f", 1, r.cell);
      EXPECT_EQ(text.find("async2sync") != std::string::npos, r.async2sync) << r.cell;
      EXPECT_EQ(text.find("dffunmap") != std::string::npos, r.dffunmap) << r.cell;
      EXPECT_EQ(text.find("synth -flatten") != std::string::npos, r.flatten) << r.cell;
      // The sentence that calls the cell a Yosys one and the flatten advice exclude each other.
      EXPECT_EQ(text.find(std::string("\"") + r.cell + "\" is a Yosys") != std::string::npos,
                !r.flatten)
          << r.cell;
    }
  }
}

// A latch in a role that its written names cannot carry alone gets variables
// of its own, named so that no file name can meet them; the written names
// keep their roles.
TEST(BlifPreparse, LatchRolesGetVariablesOfTheirOwn) {
  struct row {
    const char* text;
    const char* variables;  // by index: states, next states, inputs, outputs, locals
    const char* control;
  };
  // An extra variable is named after the latch output plus `#next` or `#state`; `#` starts a
  // comment in BLIF, so no written name contains it. When d feeds latches q and r, neither can own
  // it: both get a #next variable and d becomes a local. When q is also a primary output, the
  // output keeps the name q and the state becomes q#state.
  const row rows[] = {
      {".model m\n.inputs a\n.latch a q 0\n.end\n", "q q#next a", ""},
      {".model m\n.outputs q\n.latch d q 0\n.names d\n.end\n", "q#state d q", ""},
      {".model m\n.outputs y\n.latch y q 0\n.names y\n.end\n", "q q#next y", ""},
      {".model m\n.latch q q 0\n.end\n", "q q#next", ""},
      {".model m\n.latch a b 0\n.latch b c 0\n.names a\n.end\n", "b c a c#next", ""},
      {".model m\n.inputs k\n.latch d q re k 0\n.latch d r fe k\n.names d\n.end\n",
       "q r q#next r#next k d", "k"},
      {".model m\n.outputs q\n.latch q q NIL 1\n.end\n", "q#state q#next q", ""},
  };
  for (const row& r : rows) {
    const preparsed p = preparse_text(r.text, "t.blif");
    // A refused text has no declaration record, so the test must stop before the pointer is used.
    ASSERT_EQ(p.ready, 1) << r.text << p.err;
    std::string variables;
    const b_autom_dec* d = p.reader->declarations;
    quenda_manager* m = d->manager_associe();
    // State variables count twice, once for the state and once for its next state. The row with
    // latches q and r gives 2*2 + 1 input + 0 outputs + 1 local = 6 names.
    const int n = 2 * d->nb_state_vars + d->nb_inputs + d->nb_outputs + d->nb_locals;
    for (int i = 0; i < n; ++i)
      variables += (i ? " " : "") + m->Name_var_by_index(i);
    EXPECT_EQ(variables, r.variables) << r.text;
    // Latches on different edges of one control are accepted (re k and fe k give k); with no
    // control, or NIL, the name is empty.
    EXPECT_EQ(p.reader->latch_control_name(), r.control) << r.text;
  }
  EXPECT_EQ(class_blif_parser::written_name("q#state"), "q");
  EXPECT_EQ(class_blif_parser::written_name("r[0]"), "r[0]");
}

TEST(BlifPreparse, OneWarningForLatchesWithoutInitialValue) {
  // Three latches count as having no initial value: the ones with 2, with 3 and with nothing. The
  // one that ends in 1 does not, and the missing values do not make the file refused.
  const preparsed p = preparse_text(
      ".model m\n.inputs c\n.latch d q re c 2\n.latch d r 3\n.latch d s\n.latch d t 1\n.end\n",
      "w.blif");
  EXPECT_EQ(p.ready, 1);
  EXPECT_EQ(p.err, "preparsing file ...\n" +
                       blif_messages::latches_without_initial_value(3, "w.blif") + "\n");
  EXPECT_EQ(blif_messages::latches_without_initial_value(1, "w.blif"),
            "WARNING: 1 latch of file w.blif gives no initial value (2, 3 or none): it starts at 0");
}

TEST(BlifPreparse, ErrorKeepsEarlierRecordAndParseEndsWithStatus1) {
  // One reader runs both preparses, so the second could overwrite what the first built. After a
  // refusal declarations still points to the earlier record; a caller must go by ready, not by a
  // non-null pointer.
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

  // read_blif parses even though the preparse refused the file, and it is the parse that ends the
  // process. Capture is off because the death test itself has to see the child's standard error
  // text.
  const std::string file = ".model m\n.inputs a\n.outputs a\n.end\n";
  EXPECT_EXIT(read_blif(file, 1, false), testing::ExitedWithCode(1),
              regex_escape(blif_messages::inputs_outputs_overlap("a")));
}

TEST(BlifPreparse, MissingFileReadsAsEmpty) {
  class_blif_parser reader;
  // A path that cannot be opened is no error at this stage: it is accepted like an empty text,
  // with a declaration record.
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
    int line;  // of the table, in the location line after the message
  };
  // The location is the .names line, not the row at fault. In the last text the comment swallows
  // its line end, so `11 1` and `01 1` join into one row of six values for three names.
  const row rows[] = {
      {".model m\n.inputs a\n.names a y\n1 1\n.names a y\n0 1\n.end\n", defined_twice("y"), 5},
      {".model m\n.inputs a b\n.names b a\n1 1\n.end\n", defines_input_or_latch_output("a"), 3},
      {".model m\n.inputs a\n.latch d q 0\n.names a q\n1 1\n.names a d\n1 1\n.end\n",
       defines_input_or_latch_output("q"), 4},
      // A latch output that is also a primary output stays a latch output.
      {".model m\n.inputs a\n.outputs q\n.latch a q 0\n.names a q\n1 1\n.end\n",
       defines_input_or_latch_output("q"), 5},
      {".model m\n.inputs a\n.names a y\n1 1 1\n.end\n", row_too_long("y"), 3},
      {".model m\n.inputs a b\n.names a b y\n11 1 # joined\n01 1\n.end\n", row_too_long("y"), 3},
  };
  for (const row& r : rows) {
    // Messages hold dots, brackets and quotes, so they are escaped to match literally. The pattern
    // has to occur somewhere in the child's output, so progress lines before it do no harm.
    EXPECT_EXIT(read_blif(r.text, 1, false), testing::ExitedWithCode(1),
                regex_escape(r.message + "\n" +
                             location("t.blif", r.line, line_of(r.text, r.line)) + "\n"))
        << r.text;
  }
}

}  // namespace
