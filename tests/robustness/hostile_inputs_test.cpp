// BLIF written by other tools, by hand or cut short: whatever norvex cannot
// read as written must end with a clear message and a failure status, never
// with a crash, a hang or a verdict on a circuit it misread.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "norvex_process.h"

namespace {

// y = a and b.
const char kReference[] = ".model ref\n.inputs a b\n.outputs y\n.names a b y\n11 1\n.end\n";

std::string with_body(const std::string& body) {
  return ".model h\n.inputs a b\n.outputs y\n" + body + ".end\n";
}

// Bytes of every value, in a fixed pseudo-random order.
std::string binary_bytes(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

bool has_verdict(const norvex_outcome& o) {
  return o.out.find(" equivalent") != std::string::npos ||
         o.out.find(" differ on outputs") != std::string::npos;
}

struct hostile_case {
  const char* label;
  std::string text;
  std::string message;  // must appear on the standard error stream
};

TEST(HostileInputs, EndWithAMessageAndAFailure) {
  const std::string kParseError = "parsing error in file h.blif";
  const std::string kIdentExpected =
      "syntax error, unexpected TOKEN_ident, expecting TOKEN_latch or TOKEN_names or TOKEN_end";
  const std::string kValueExpected = "expecting TOKEN_ZERO or TOKEN_ONE";
  const std::string kDefinitionError = "error in blif definition";
  // After the .outputs line the unknown keyword's words extend the list.
  const std::string kNewlineUnexpected =
      "syntax error, unexpected TOKEN_NL, expecting TOKEN_latch or TOKEN_names or TOKEN_end";
  const std::vector<hostile_case> cases = {
      {"latch of a type that is level-sensitive", with_body(".latch n q ah a 0\n.names a b n\n11 1\n"),
       "is level-sensitive"},
      {"asynchronous latch", with_body(".latch n q as a 0\n.names a b n\n11 1\n"),
       "is asynchronous"},
      {"latches on two controls",
       with_body(".latch n q re a 0\n.latch n r re b 0\n.names a b n\n11 1\n"),
       "and an earlier latch by"},
      {"latch value that is no value", with_body(".latch n q 5\n.names a b n\n11 1\n"),
       "unexpected TOKEN_names, " + kValueExpected},
      {"subcircuit", with_body(".subckt and2 A=a B=b O=y\n"), "\".subckt\" in file h.blif, line 4"},
      {"library gate", with_body(".gate and2 A=a B=b O=y\n"), "synth -flatten"},
      {"external don't care", with_body(".names a b y\n11 1\n.exdc\n.names a y\n1 1\n"),
       "\".exdc\" in file h.blif"},
      {"clock declaration", with_body(".clock clk\n.names a b y\n11 1\n"), "\".clock\" in file"},
      {"second model", with_body(".names a b y\n11 1\n") + kReference,
       "\".model\" in file h.blif, line 7"},
      {"unknown keyword among the tables", with_body(".names a b y\n11 1\n.foo x\n"),
       kIdentExpected},
      {"unknown keyword after the outputs", with_body(".foo x\n.names a b y\n11 1\n"),
       kNewlineUnexpected},
      {"table with two output columns", with_body(".names a b y\n11 11\n"),
       "error in blif definition about \"y\" variable"},
      {"only comments", "# written by a tool\n# nothing else\n",
       "unexpected $end, expecting TOKEN_model"},
      {"empty file", "", "unexpected $end, expecting TOKEN_model"},
      {"binary bytes", binary_bytes(4096), "syntax error"},
      {"10 MB single line", std::string(10u << 20, 'x'), "expecting TOKEN_model"},
  };
  for (const hostile_case& c : cases) {
    // As the first and as the second file: both are read by one scanner.
    for (const bool first : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (first ? ", first file" : ", second file"));
      scratch_dir dir;
      dir.write_blif("h", c.text);
      dir.write_blif("ref", kReference);
      const norvex_outcome o =
          first ? run_norvex(dir.path(), "h", "ref") : run_norvex(dir.path(), "ref", "h");
      EXPECT_EQ(o.signal, 0);
      EXPECT_EQ(o.status, 1);
      EXPECT_FALSE(has_verdict(o)) << o.out;
      EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err.substr(0, 2000);
      if (o.err.find("syntax error") != std::string::npos) {
        EXPECT_NE(o.err.find(kParseError), std::string::npos) << o.err.substr(0, 2000);
      }
    }
  }
}

// What other tools write: names of any printable characters, latch types,
// controls and initial values, timing directives. Each reads as the circuit
// it describes, y = a and b (or y = a and b one step late, for the latches).
TEST(HostileInputs, ToolFormsAreRead) {
  const std::string kLate =
      ".model late\n.inputs a b\n.outputs y\n.latch d y 0\n.names a b d\n11 1\n.end\n";
  const struct {
    const char* label;
    std::string text;
    const std::string& reference;
  } cases[] = {
      {"bus names", ".model h\n.inputs a b\n.outputs y\n.names a r[0]\n1 1\n.names r[0] b y\n11 1\n.end\n",
       kReference},
      {"dotted names", ".model h\n.inputs a b\n.outputs y\n.names a P.0\n1 1\n.names P.0 b y\n11 1\n.end\n",
       kReference},
      {"dollar, colon and backslash",
       ".model top/h\n.inputs a b\n.outputs y\n.names a $x:1\n1 1\n.names b \\b\n1 1\n"
       ".names $x:1 \\b y\n11 1\n.end\n",
       kReference},
      {"control character before a keyword",
       ".model h\x10.inputs a b\n.outputs y\n.names a b y\n11 1\n.end\n", kReference},
      {"latch with type and clock",
       ".model h\n.inputs a b clk\n.outputs y\n.latch n y re clk 0\n.names a b n\n11 1\n.end\n", kLate},
      {"initial value 2", ".model h\n.inputs a b\n.outputs y\n.latch n y 2\n.names a b n\n11 1\n.end\n",
       kLate},
      {"no initial value",
       ".model h\n.inputs a b\n.outputs y\n.names a b n\n11 1\n.latch n y fe NIL\n.end\n", kLate},
      // Each file is read afresh, whatever the other one left behind.
      {"comment and empty line first", "# made by hand\n\n" + std::string(kReference), kReference},
      {"open comment at the end", std::string(kReference) + "# no final line feed", kReference},
      {"timing directives",
       ".model h\n.inputs a b\n.outputs y\n.default_input_arrival 0 0\n.names a b y\n11 1\n"
       ".area 4\n.output_required y 1 \\\n 2\n.end\n",
       kReference},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    scratch_dir dir;
    dir.write_blif("h", c.text);
    dir.write_blif("r", c.reference);
    for (const bool first : {true, false}) {
      const norvex_outcome o = first ? run_norvex(dir.path(), "h", "r") : run_norvex(dir.path(), "r", "h");
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_NE(o.out.find(" are equivalent"), std::string::npos) << o.out << o.err;
    }
  }
}

// Line ends written as carriage return and line feed read exactly like line
// feeds: the verdicts are those of the same files with plain line feeds.
TEST(HostileInputs, CarriageReturnLineEndsKeepTheVerdict) {
  const std::string kOr =
      ".model or\n.inputs a b\n.outputs y\n.latch d q 1\n.names a d\n1 1\n"
      ".names a b q y\n1-- 1\n-1- 1\n--0 1\n.end\n";
  std::string crlf;
  for (const char c : std::string(kReference)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string or_crlf;
  for (const char c : kOr) or_crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  scratch_dir dir;
  dir.write_blif("lf", kReference);
  dir.write_blif("crlf", crlf);
  dir.write_blif("or_crlf", or_crlf);

  norvex_outcome o = run_norvex(dir.path(), "crlf", "lf");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "parsing of crlf.blif and lf.blif\nFile crlf.blif and file lf.blif are equivalent\n");

  o = run_norvex(dir.path(), "or_crlf", "crlf");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("are not equivalent !!!"), std::string::npos) << o.out << o.err;
}

// A folder where an input file is expected opens but cannot be read: the
// scanner's input failure ends the run, which must not wait for an end of
// file that never comes.
TEST(HostileInputs, FolderInPlaceOfAFile) {
  scratch_dir dir;
  dir.write_blif("ref", kReference);
  ASSERT_EQ(mkdir((dir.path() + "/d.blif").c_str(), 0755), 0);
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first file" : "second file");
    const norvex_outcome o =
        first ? run_norvex(dir.path(), "d", "ref") : run_norvex(dir.path(), "ref", "d");
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 2);
    EXPECT_FALSE(has_verdict(o)) << o.out;
    EXPECT_NE(o.err.find("input in flex scanner failed\n"), std::string::npos) << o.err;
  }
}

}  // namespace
