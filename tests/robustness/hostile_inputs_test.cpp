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
      {"bus name with brackets", with_body(".names a[0] b y\n11 1\n"), "syntax error"},
      {"dotted names", ".model h\n.inputs P.0 P.1\n.outputs y\n.names P.0 P.1 y\n11 1\n.end\n",
       "syntax error"},
      // Names that the scanner splits where the word-level scan does not.
      {"name with a dollar", ".model h\n.inputs a$x b\n.outputs y\n.names a$x b y\n11 1\n.end\n",
       kDefinitionError},
      {"name with a colon", ".model h\n.inputs top:a b\n.outputs y\n.names top:a b y\n11 1\n.end\n",
       kDefinitionError},
      {"name with a backslash", ".model h\n.inputs a\\b\n.outputs y\n.names a\\b y\n1 1\n.end\n",
       "syntax error"},
      // The word-level scan takes the model name and the keyword as one word,
      // the scanner drops the control character: the inputs would be read
      // as signals that nothing drives.
      {"control character before a keyword",
       ".model h\x10.inputs a b\n.outputs y\n.names a b y\n11 1\n.end\n",
       "signal \"a\" is not declared as written"},
      {"latch with type and clock", with_body(".latch n q re clk 0\n.names a b n\n11 1\n"),
       kValueExpected},
      {"initial value 2", with_body(".latch n q 2\n.names a b n\n11 1\n"),
       "unexpected TOKEN_names, " + kValueExpected},
      {"initial value 3", with_body(".names a b n\n11 1\n.latch n q 3\n"),
       "unexpected TOKEN_end, " + kValueExpected},
      {"subcircuit", with_body(".subckt and2 A=a B=b O=y\n"), kNewlineUnexpected},
      {"library gate", with_body(".gate and2 A=a B=b O=y\n"), kNewlineUnexpected},
      {"external don't care", with_body(".names a b y\n11 1\n.exdc\n.names a y\n1 1\n"),
       kIdentExpected},
      {"clock declaration", with_body(".clock clk\n.names a b y\n11 1\n"), kNewlineUnexpected},
      {"subcircuit among the tables", with_body(".names a b y\n11 1\n.subckt and2 A=a B=b O=z\n"),
       kIdentExpected},
      {"second model", with_body(".names a b y\n11 1\n") + kReference,
       "unexpected TOKEN_model, expecting $end"},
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
