/*
 * Runs BLIF texts through preparse, scanner restart and parse, then checks the result code, the
 * trace, the standard error text, the equations in the forest and the automaton. Most tests go
 * through read_blif with a reader of their own; those about reusing a reader or writing to a log
 * file set one up by hand in the same order of calls. Inputs that may end the process run in a
 * child, either under EXPECT_EXIT or in read_in_child, so that the exit status can be checked.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "bdd/quenda_manager.h"
#include "blif/blif_messages.h"
#include "blif/class_blif_parser.h"
#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"
#include "tests/blif/blif_test_support.h"

namespace {

using blif_test::read_blif;
using blif_test::report_text;

// One table and one latch: the row "0 1" makes y the complement of a, and the latch takes y to q
// with initial value 1.
const char* const kWorkedExample = ".model t\n.inputs a\n.names a y\n0 1\n.latch y q 1\n.end\n";

// Right side of the equation that defines `name`; empty handle when none.
bdd definition(const blif_test::reading& r, const std::string& name) {
  Bddexpressionwood* wood = r.reader->declarations->wood_associee();
  const long i = r.reader->declarations->ident_associe(name);
  // The sign is tested first because the index is used as a subscript right after. A known name
  // can still have an empty slot: in the worked example a, y and q are known but only y has an
  // equation.
  if (i < 0 || wood->Exp_table()[i] == nullptr) return bdd();
  return wood->Exp_table()[i]->getBddExp();
}

// Trace lines are made in a buffer of their own; longer names go past it
// and are still written whole.
TEST(BlifGrammar, TraceKeepsLongNamesWhole) {
  for (std::size_t length : {249, 250, 300, 5000}) {
    const std::string name(length, 'n');
    const blif_test::reading r = read_blif(".model t\n.inputs " + name + "\n.outputs y\n.names " + name +
                                           " y\n1 1\n.end\n");
    EXPECT_EQ(r.result, 0) << length;
    // The pattern takes in the line end before the name's line and the whole line after it, so a
    // name cut short, or one that runs into the next line, is not found.
    EXPECT_NE(r.trace.find("\n6 --> " + name + "\n5 --> creation liste ident\n"), std::string::npos) << length;
  }
}

TEST(BlifGrammar, TraceOfTheWorkedExample) {
  const blif_test::reading r = read_blif(kWorkedExample);
  EXPECT_EQ(r.result, 0);
  // Parts are reported before the whole they belong to. For the row "0 1" that means the value 0,
  // a list of one element, the value 1, its addition to the list, and then the product; the
  // table's own lines follow once its rows are done, and the line for the whole file comes last.
  EXPECT_EQ(r.trace,
            "6 --> t\n"
            "19 --> nom circuit\n"
            "2 --> definition nom declaration\n"
            "6 --> a\n"
            "5 --> creation liste ident\n"
            "3,2 --> definition liste inputs\n"
            "4 --> definition liste output vide\n"
            "7 --> equation booleenne gen seule\n"
            "6 --> a\n"
            "5 --> creation liste ident\n"
            "6 --> y\n"
            "5,2 --> ajout ident liste\n"
            "11 --> def declaration bool\n"
            "18 --> operateur ``0 logique''\n"
            "17 -->  liste de var a 1 element\n"
            "18,2 --> operateur ``1 logique''\n"
            "17,2 -->  add var liste\n"
            "16 --> produit\n"
            "15 --> premier produit\n"
            "10 --> def equation bool\n"
            "8 --> equation boolenne\n"
            "7,2 --> ajout equation gen liste\n"
            "6 --> y\n"
            "12 --> def var suivante\n"
            "6 --> q\n"
            "13 --> def var actuelle\n"
            "14,2 --> valeur initiale 1\n"
            "9 --> def equation latch\n"
            "8 --> equation de latch\n"
            "7,2 --> ajout equation gen liste\n"
            "1 --> definition finale\n");
  EXPECT_EQ(r.err, "preparsing file ...\nparsing terminated ...\n");
  EXPECT_EQ(r.reader->ready, 0);
  ASSERT_NE(r.reader->automaton, nullptr);
  EXPECT_EQ(r.reader->automaton->valeur_initiale_state_var(0), 1);
  quenda_manager* m = r.reader->declarations->manager_associe();
  EXPECT_EQ(definition(r, "y"), m->Bdd_not(m->Bdd_var_by_name("a")));
  // Only the table of y counts here; the latch shows up in the automaton and adds no equation to
  // the forest.
  EXPECT_EQ(r.reader->declarations->wood_associee()->exp_number(), 1);

  // The same file with CRLF line ends, and with no trace.
  const blif_test::reading crlf =
      read_blif(".model t\r\n.inputs a\r\n.names a y\r\n0 1\r\n.latch y q 1\r\n.end\r\n");
  EXPECT_EQ(crlf.result, 0);
  EXPECT_EQ(crlf.trace, r.trace);
  const blif_test::reading quiet = read_blif(kWorkedExample, 0);
  EXPECT_EQ(quiet.result, 0);
  EXPECT_EQ(quiet.trace, "");
}

TEST(BlifGrammar, SyntaxErrors) {
  struct row {
    const char* text;
    const char* message;
    const char* where;  // the location line after it, file t.blif
  };
  const row rows[] = {
      {".inputs a\n.end\n", "unexpected TOKEN_inputs, expecting TOKEN_model",
       "t.blif:1: .inputs a   (unexpected \".inputs\")"},
      {"", "unexpected $end, expecting TOKEN_model",
       "t.blif:1:    (unexpected end of file)"},
      {"\x01\x02", "unexpected $end, expecting TOKEN_model",
       "t.blif:1: \x01\x02   (unexpected end of file)"},
      {".model\n.end\n", "unexpected TOKEN_end, expecting TOKEN_ident",
       "t.blif:2: .end   (unexpected \".end\")"},
      {".model m\n.inputs\n.outputs y\n.end\n", "unexpected TOKEN_outputs, expecting TOKEN_ident",
       "t.blif:3: .outputs y   (unexpected \".outputs\")"},
      {".model m\n.latch\n.end\n", "unexpected TOKEN_end, expecting TOKEN_ident",
       "t.blif:3: .end   (unexpected \".end\")"},
      {".model m\n.names\n.end\n", "unexpected TOKEN_NL, expecting TOKEN_ident",
       "t.blif:2: .names   (unexpected end of line)"},
      {".model m\n.latch d\n.end\n", "unexpected TOKEN_end, expecting TOKEN_ident",
       "t.blif:3: .end   (unexpected \".end\")"},
      // Latch words that are no type, control and value.
      {".model m\n.latch d q xx 0\n.end\n", "unexpected TOKEN_ident, expecting TOKEN_ZERO or TOKEN_ONE",
       "t.blif:2: .latch d q xx 0   (unexpected \"xx\")"},
      {".model m\n.latch d q re\n.end\n", "unexpected TOKEN_end, expecting TOKEN_ZERO or TOKEN_ONE",
       "t.blif:3: .end   (unexpected \".end\")"},
      {".model m\n.latch d q 5\n.names d\n.end\n", "unexpected TOKEN_names, expecting TOKEN_ZERO or TOKEN_ONE",
       "t.blif:3: .names d   (unexpected \".names\")"},
      {".model m\n.latch d q 0 1\n.end\n", "unexpected TOKEN_ONE, expecting TOKEN_latch or TOKEN_names or TOKEN_end",
       "t.blif:2: .latch d q 0 1   (unexpected \"1\")"},
      {".model m\n.names a y # c\n1 1\n.end\n", "unexpected TOKEN_ONE, expecting TOKEN_NL",
       "t.blif:3: 1 1   (unexpected \"1\")"},
      {".model m\n.names y\n1 .end\n", "unexpected TOKEN_end, expecting TOKEN_NL",
       "t.blif:3: 1 .end   (unexpected \".end\")"},
      {".model m\n.names y\n1", "unexpected $end, expecting TOKEN_NL",
       "t.blif:3: 1   (unexpected end of file)"},
      {".model m\n.names y\n1\n\n \n.end\n", "unexpected TOKEN_NL, expecting TOKEN_latch or TOKEN_names or TOKEN_end",
       "t.blif:5:     (unexpected end of line)"},
      {".model m\n.outputs y\n.inputs a\n.end\n", "unexpected TOKEN_inputs, expecting TOKEN_latch or TOKEN_names or TOKEN_end",
       "t.blif:3: .inputs a   (unexpected \".inputs\")"},
      {".model m\n.inputs a\n.inputs b\n.end\n", "unexpected TOKEN_inputs, expecting TOKEN_latch or TOKEN_names or TOKEN_end",
       "t.blif:3: .inputs b   (unexpected \".inputs\")"},
      {".model m\n", "unexpected $end, expecting TOKEN_latch or TOKEN_names or TOKEN_end",
       "t.blif:1: .model m   (unexpected end of file)"},
      {".model m\n.names y\n", "unexpected $end, expecting TOKEN_latch or TOKEN_names or TOKEN_end",
       "t.blif:2: .names y   (unexpected end of file)"},
      {".model m\n.end\nx\n", "unexpected TOKEN_ident, expecting $end",
       "t.blif:3: x   (unexpected \"x\")"},
  };
  for (const row& r : rows) {
    const blif_test::reading got = read_blif(r.text);
    const std::string message = std::string("syntax error, ") + r.message;
    EXPECT_EQ(got.result, 1) << r.text;
    // The expected text goes through the same alert call, so whatever the alert box adds is part
    // of the comparison. report_text captures the standard error stream itself, and only one
    // capture can be open at a time, so it has to come after read_blif has closed its own.
    EXPECT_NE(got.err.find(report_text(message + "\n" + r.where)), std::string::npos)
        << r.text << "\nstderr: " << got.err;
    // Only an error after ".end" comes after the automaton is built.
    EXPECT_EQ(got.reader->automaton != nullptr, message.find("$end\n") != std::string::npos ||
                                                    message.find("expecting $end") != std::string::npos)
        << r.text;
  }
}

TEST(BlifGrammar, TablesAndInitialValues) {
  const blif_test::reading r = read_blif(
      ".model m\n.inputs a b\n.outputs y1 y2 y3 y4 y5 y6 y7 y8\n"
      ".latch n0 q0 0\n.latch n1 q1 1\n"
      ".names a b y1\n11 1\n"
      ".names a b y2\n1- 1\n-1 1\n"
      ".names a b y3\n00 0\n"
      ".names a b y4\n11 0\n00 0\n"
      ".names a b y5\n"
      ".names a b y6\n1\n"
      ".names a b y7\n1 1 -\n"
      ".names y8\n1\n"
      ".names q0 q1 n0\n1 1 1\n"
      ".names n1\n0\n"
      ".end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  quenda_manager* m = r.reader->declarations->manager_associe();
  const bdd a = m->Bdd_var_by_name("a");
  const bdd b = m->Bdd_var_by_name("b");
  const bdd ab = m->Bdd_and(a, b);
  const bdd a_or_b = m->Bdd_or(a, b);
  EXPECT_EQ(definition(r, "y1"), ab);
  EXPECT_EQ(definition(r, "y2"), a_or_b);
  EXPECT_EQ(definition(r, "y3"), a_or_b);
  // The rows "11 0" and "00 0" take away both cases where a and b are equal, which leaves
  // exclusive or.
  EXPECT_EQ(definition(r, "y4"), m->Bdd_not(m->Bdd_or(ab, m->Bdd_not(a_or_b))));
  EXPECT_EQ(definition(r, "y5"), m->Bdd_zero());
  // The row of y6 has a single value: it binds a, and the missing column for b counts as free. In
  // y7 the "-" in the output column counts like a 1.
  EXPECT_EQ(definition(r, "y6"), a);
  EXPECT_EQ(definition(r, "y7"), ab);
  EXPECT_EQ(definition(r, "y8"), m->Bdd_one());
  EXPECT_EQ(definition(r, "n0"), m->Bdd_and(m->Bdd_var_by_name("q0"), m->Bdd_var_by_name("q1")));
  // A table with no inputs is a constant: "1" gives 1 for y8, while "0" gives the complement of 1
  // for n1.
  EXPECT_EQ(definition(r, "n1"), m->Bdd_zero());
  const b_automaton* aut = r.reader->automaton;
  ASSERT_NE(aut, nullptr);
  EXPECT_EQ(aut->nb_state_vars(), 2);
  EXPECT_EQ(aut->nb_inputs(), 2);
  EXPECT_EQ(aut->nb_outputs(), 8);
  // State variables are numbered here in the order of the latch lines, so 0 is q0 and 1 is q1.
  EXPECT_EQ(aut->valeur_initiale_state_var(0), 0);
  EXPECT_EQ(aut->valeur_initiale_state_var(1), 1);
  EXPECT_EQ(aut->assertion(), m->Bdd_one());
  EXPECT_EQ(aut->invariant(), m->Bdd_zero());
}

// A signal that a table or latch reads, or an output, that nothing drives
// is the constant 0; one warning line names such signals, byte order. Inputs,
// latch outputs and the buffers of latch roles count as drivers.
TEST(BlifGrammar, SignalsWithoutDriverAreConstantZero) {
  struct row {
    const char* text;
    std::vector<std::string> undriven;
    const char* warning;  // between the preparse and the end of the parse
  };
  // The warning names a signal once however many readers it has: e feeds two latches and is listed
  // once. Beyond five names the rest is only counted, so b1 to b6 print as five names "and 1
  // more", sorted although the table starts with b6.
  const row rows[] = {
      {".model m\n.inputs a\n.outputs y\n.names a b y\n11 1\n.end\n", {"b"},
       "WARNING: 1 signal of file t.blif has no driver (\"b\"): it reads as constant 0\n"},
      // An output, the input of one latch, the input of two latches.
      {".model m\n.inputs a\n.outputs y z\n.latch d q 0\n.latch e r 1\n.latch e s 0\n"
       ".names q r s a y\n1111 1\n.end\n",
       {"d", "e", "z"},
       "WARNING: 3 signals of file t.blif have no driver (\"d\", \"e\", \"z\"): they read as "
       "constant 0\n"},
      {".model m\n.outputs y\n.names b6 b2 b3 b4 b5 b1 y\n111111 1\n.end\n",
       {"b1", "b2", "b3", "b4", "b5", "b6"},
       "WARNING: 6 signals of file t.blif have no driver (\"b1\", \"b2\", \"b3\", \"b4\", \"b5\" "
       "and 1 more): they read as constant 0\n"},
      // Every signal driven: by an input, a latch output, a table.
      {".model m\n.inputs a\n.outputs q y\n.latch a q 0\n.latch q r 1\n.latch y s 0\n"
       ".names r s y\n11 1\n.end\n",
       {}, ""},
  };
  for (const row& r : rows) {
    const blif_test::reading read = read_blif(r.text);
    ASSERT_EQ(read.result, 0) << r.text << read.err;
    // The comparison is exact, so a file with all signals driven must leave nothing between the
    // two progress lines.
    EXPECT_EQ(read.err,
              std::string("preparsing file ...\n") + r.warning + "parsing terminated ...\n")
        << r.text;
    quenda_manager* m = read.reader->declarations->manager_associe();
    // Such a signal gets an equation of its own with constant 0; definition would return an empty
    // handle if it were merely left out.
    for (const std::string& name : r.undriven)
      EXPECT_EQ(definition(read, name), m->Bdd_zero()) << r.text << name;
  }
}

// One reader and one scanner read two files; each is read as if it were the
// only one, so the order of the files changes nothing.
TEST(BlifGrammar, EachFileReadAfresh) {
  const std::string plain = ".model a\n.inputs x\n.outputs y\n.names x y\n1 1\n.end\n";
  const std::string comment_first = "# made by hand\n\n.model b\n.inputs x\n.outputs y\n"
                                    ".names x y\n1 1\n.end\n";
  // The file ends inside a comment with no line end, so the scanner meets the end of input in the
  // middle of it. A state kept from there would affect the start of the next file.
  const std::string open_comment = ".model c\n.inputs x\n.outputs y\n.names x y\n1 1\n.end\n# end";
  const std::pair<std::string, std::string> orders[] = {
      {plain, comment_first}, {comment_first, plain}, {open_comment, plain}, {plain, open_comment}};
  for (const auto& [first_text, second_text] : orders) {
    // Two streams for each text, because preparse reads its stream before the scanner needs the
    // same text from the beginning.
    std::istringstream first(first_text), second(second_text);
    std::istringstream pre1(first_text), pre2(second_text);
    std::ostringstream echo, trace1, trace2;
    class_blif_parser reader;
    reader.lexer = new blifFlexLexer(&first, &echo);
    testing::internal::CaptureStderr();
    reader.preparse(pre1);
    reader.lexer->yyrestart(&first);
    const int r1 = reader.parse(trace1, 1);
    b_automaton* a1 = reader.automaton;
    reader.preparse(pre2);
    // Neither the newline mode nor the scanner state is reset by the test, so the clean start has
    // to come from the reader's own calls.
    reader.lexer->yyrestart(&second);
    const int r2 = reader.parse(trace2, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r1, 0) << first_text << err;
    EXPECT_EQ(r2, 0) << second_text << err;
    EXPECT_NE(reader.automaton, a1);
    // read_blif opens a capture of its own, so it can run only after the one above has been
    // closed. Its fresh reader supplies the trace to compare with.
    EXPECT_EQ(trace2.str(), read_blif(second_text).trace);
  }
}

// The trace is complete in the log file when a table error ends the process.
TEST(BlifGrammar, TraceReachesTheLogBeforeAFatalError) {
  const std::string log_name = testing::TempDir() + "blif_fatal_trace.log";
  // The row has two values for one name, so the child exits inside parse. Exit does not destroy
  // local objects, so log is not closed on the way out, and its text is in the file only if it was
  // flushed before the error.
  EXPECT_EXIT(
      {
        std::ofstream log(log_name);
        std::istringstream pre(".model m\n.names y\n1 1\n.end\n");
        std::istringstream in(pre.str());
        lex_blif_newline_mode = 0;
        class_blif_parser reader;
        reader.lexer = new blifFlexLexer(&in, &log);
        reader.preparse(pre);
        reader.lexer->yyrestart(&in);
        reader.parse(log, 1);
      },
      testing::ExitedWithCode(1), "");
  std::ifstream log(log_name);
  std::stringstream content;
  content << log.rdbuf();
  const std::string expected_end = "15 --> premier produit\n10 --> def equation bool\n";
  // Guards the subtraction below: with a shorter log the start position would wrap round and
  // substr would throw.
  ASSERT_GE(content.str().size(), expected_end.size());
  EXPECT_EQ(content.str().substr(content.str().size() - expected_end.size()), expected_end);
  EXPECT_EQ(content.str().substr(0, 8), "6 --> m\n");
}

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(NORVEX_BLIF_FIXTURES) + name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  // Reading through rdbuf leaves the state of the stream itself alone, so it is still good at the
  // end of the file and bad only if opening failed. The test then goes on with an empty text.
  EXPECT_TRUE(in.good()) << name;
  return content.str();
}

TEST(BlifGrammar, Fixtures) {
  const blif_test::reading lf = read_blif(fixture("worked_example.blif"));
  const blif_test::reading crlf = read_blif(fixture("worked_example_crlf.blif"));
  EXPECT_EQ(lf.result, 0);
  EXPECT_EQ(crlf.result, 0);
  // The same number of lines as the trace written out in TraceOfTheWorkedExample.
  EXPECT_EQ(std::count(lf.trace.begin(), lf.trace.end(), '\n'), 31);
  EXPECT_EQ(crlf.trace, lf.trace);
  EXPECT_EQ(crlf.echo, "");

  const blif_test::reading counter = read_blif(fixture("counter2.blif"));
  ASSERT_EQ(counter.result, 0);
  EXPECT_EQ(counter.reader->automaton->nb_state_vars(), 2);
  const blif_test::reading onehot = read_blif(fixture("counter2_onehot.blif"));
  ASSERT_EQ(onehot.result, 0);
  EXPECT_EQ(onehot.reader->automaton->nb_state_vars(), 4);
  EXPECT_EQ(onehot.reader->automaton->valeur_initiale_state_var(0), 1);

  EXPECT_EQ(read_blif(fixture("syntax_error.blif")).result, 1);
  // A latch output that is a primary output, and a name with brackets.
  for (const char* name : {"latch_output_is_output.blif", "bracket_name.blif"}) {
    const blif_test::reading r = read_blif(fixture(name));
    EXPECT_EQ(r.result, 0) << name << r.err;
    // Characters that fit no token land in the echo, so an empty echo shows that the brackets were
    // read as part of the name.
    EXPECT_EQ(r.echo, "") << name;
  }
  const std::pair<const char*, std::string> fatal[] = {
      {"inputs_outputs_overlap.blif", blif_messages::inputs_outputs_overlap("y")},
  };
  // Capture is off because EXPECT_EXIT matches what the child writes to the standard error stream.
  // The message is escaped since it is taken as a regular expression.
  for (const auto& [name, message] : fatal)
    EXPECT_EXIT(read_blif(fixture(name), 1, false), testing::ExitedWithCode(1),
                blif_test::regex_escape(message))
        << name;
}

// Runs `text` through a reader in a child process; returns its wait status.
int read_in_child(const std::string& text) {
  // Output still in the buffers would be copied into the child and could be written twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stderr);
    const blif_test::reading r = read_blif(text, 1, false);
    // The offset keeps parse results apart from exits made inside the reader: a syntax error gives
    // 11, a fatal table error 1. _exit skips the exit handlers and static destructors that belong
    // to the parent's test run.
    _exit(10 + r.result);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Malformed input ends with a parse result or a reader error, never with a
// signal: truncations of a valid file, random bytes, very long lines.
TEST(BlifGrammar, MalformedInputNeverCrashes) {
  const std::string valid =
      ".model m # c\n.inputs a b\n.outputs y\n.latch n q 1\n"
      ".names a b \\\n q n\n1-1 1\n0-- 1\n.names n y\n0 0\n.end\n";
  std::vector<std::string> inputs;
  for (size_t n = 0; n <= valid.size(); ++n) inputs.push_back(valid.substr(0, n));
  // The fixed seed makes the same inputs on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int k = 0; k < 40; ++k) {
    std::string bytes = k % 2 ? valid : "";
    for (int i = 0; i < 200; ++i) {
      const char c = static_cast<char>(random() % 256);
      // The + 1 allows insertion at the end and keeps the modulus above zero while bytes is still
      // empty, as it is at the start for even k.
      if (c != 0) bytes.insert(bytes.begin() + random() % (bytes.size() + 1), c);
    }
    inputs.push_back(bytes);
  }
  inputs.push_back(".model " + std::string(1 << 20, 'x') + "\n.end\n");
  inputs.push_back(".model m\n.names y\n" + std::string(1 << 20, '1') + "\n.end\n");
  for (const std::string& text : inputs) {
    const int status = read_in_child(text);
    ASSERT_TRUE(WIFEXITED(status)) << "input: " << text;
    const int code = WEXITSTATUS(status);
    // 1 and 2 are exits from inside the reader, such as a row that is too long or a scanner stream
    // failure; 10 to 12 are parse results 0 to 2.
    EXPECT_TRUE(code == 1 || code == 2 || code == 10 || code == 11 ||
                code == 12) << code << " on " << text;
  }
}

TEST(BlifGrammar, ManyTablesAndLongLines) {
  const int n = 100000;
  std::string text = ".model big\n.inputs a\n.outputs";
  for (int i = 0; i < n; ++i) text += " o" + std::to_string(i);
  text += "\n";
  // Even tables get the row "0 1" and odd ones "1 1", so the outputs alternate between not a and
  // a.
  for (int i = 0; i < n; ++i) text += ".names a o" + std::to_string(i) + "\n" + (i % 2 ? "1" : "0") + " 1\n";
  text += ".end\n";
  // Level 0, because a trace would add many lines for each of the 100000 tables.
  const blif_test::reading r = read_blif(text, 0);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.reader->declarations->wood_associee()->exp_number(), n);
  EXPECT_EQ(r.reader->automaton->nb_outputs(), n);
}

}  // namespace
