#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

#include "blif/blifFlexLexer.h"
#include "blif/blif_tokens.h"

namespace {

std::string token_text(int code, const char* text) {
  switch (code) {
    case TOKEN_NL: return "NL";
    case TOKEN_model: return ".model";
    case TOKEN_inputs: return ".inputs";
    case TOKEN_outputs: return ".outputs";
    case TOKEN_latch: return ".latch";
    case TOKEN_names: return ".names";
    case TOKEN_end: return ".end";
    case TOKEN_ZERO: return "0";
    case TOKEN_ONE: return "1";
    case TOKEN_indif: return "-";
    case TOKEN_ident: return std::string("id:") + text;
    default: return "?" + std::to_string(code);
  }
}

// Tokens of `lexer` up to the end of input, blank-separated.
std::string drain(blifFlexLexer& lexer) {
  std::string out;
  for (int code = lexer.yylex(); code != 0; code = lexer.yylex()) {
    if (!out.empty()) out += ' ';
    out += token_text(code, lexer.YYText());
  }
  return out;
}

struct scan_result {
  std::string tokens;
  std::string echo;
};

// Scans `text` with a fresh scanner, the newline mode starting at 0.
scan_result scan(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream echo;
  lex_blif_newline_mode = 0;
  blifFlexLexer lexer(&in, &echo);
  scan_result r;
  r.tokens = drain(lexer);
  EXPECT_EQ(lexer.yylex(), 0) << "end of input must stay the end";
  r.echo = echo.str();
  return r;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(BlifScanner, TokenSequences) {
  struct row {
    const char* input;
    const char* tokens;
    const char* echo;
  };
  const row rows[] = {
      {".model top\n.inputs a b\n.outputs y\n.names a b y\n11 1\n.end\n",
       ".model id:top .inputs id:a id:b .outputs id:y .names id:a id:b id:y NL 1 1 1 NL .end", ""},
      // Mode 0 at the start swallows a leading line end.
      {"\n.model m\n", ".model id:m", ""},
      // Empty lines collapse; a blank line splits the run.
      {".names a\n\n\n1\n\n.end\n", ".names id:a NL 1 NL .end", ""},
      {".names a\n \n1\n", ".names id:a NL NL 1 NL", ""},
      {".latch d q 0\n\n.names y\n", ".latch id:d id:q 0 .names id:y NL", ""},
      // Continuation.
      {".names a \\\nb y\n11 1\n", ".names id:a id:b id:y NL 1 1 1 NL", ""},
      {".names a b y\n1\\\n1 1\n", ".names id:a id:b id:y NL 1 1 1 NL", ""},
      // On every line, without touching the newline mode.
      {".inputs a \\\nb\n.names y\n", ".inputs id:a id:b .names id:y NL", ""},
      {".model m\\\n.inputs a\\ \\\n\n \\\nb\n.outputs y\n",
       ".model id:m .inputs id:a\\ id:b .outputs id:y", ""},
      // Comments consume their line end without touching the mode.
      {"# c\n.model m # x\n.names a y # h\n1 1\n", ".model id:m .names id:a id:y 1 1 NL", ""},
      {".names a b y\n11 1 # c\n01 1\n", ".names id:a id:b id:y NL 1 1 1 0 1 1 NL", ""},
      {"#.names x\n", "", ""},
      // Characters of no token go to the echo stream.
      {"a[0]", "id:a 0", "[]"},
      {"a[3]", "id:a", "[3]"},
      {".models", ".model id:s", ""},
      {".mod", "id:mod", "."},
      {"x.names", "id:x .names", ""},
      // Latch words after the names give one value token.
      {".latch a b 2\n", ".latch id:a id:b 0", ""},
      {".latch a b 1 x\n", ".latch id:a id:b 1 id:x", ""},
      {".latch d q re clk 1\n.end", ".latch id:d id:q 1 .end", ""},
      {".latch d q fe NIL\n.end", ".latch id:d id:q 0 .end", ""},
      {".latch d q # c\n.end", ".latch id:d id:q 0 .end", ""},
      {".latch d q\n.end", ".latch id:d id:q 0 .end", ""},
      {".latch d q\n1\n.end", ".latch id:d id:q 0 1 NL .end", ""},
      {".latch d q", ".latch id:d id:q 0", ""},
      {".latch d q re\n.end", ".latch id:d id:q .end", ""},
      {".latch d q xx 1\n", ".latch id:d id:q id:xx 1", ""},
      {".latch d q 5\n", ".latch id:d id:q", "5"},
      // Names on declaration lines; the old words elsewhere.
      {".names r[0] $0\\s[0:0] a.b x:y 3x \\z\n1[0] 1\n",
       ".names id:r[0] id:$0\\s[0:0] id:a.b id:x:y id:3x id:\\z NL 1 0 1 NL", "[]"},
      {".model top/b01 .x\x80y\n", ".model id:top/b01 id:x id:y", ".\x80"},
      {".outputs x.names y", ".outputs id:x.names id:y", ""},
      // Timing directives vanish; refused keywords read as before.
      {".names a\n1\n.area 2 \\\n 3\n.delay a\n.end\n", ".names id:a NL 1 NL .end", ""},
      {".gate x\n", "id:gate id:x", "."},
      {"1-0 1", "1 - 0 1", ""},
      {"a\rb", "id:a id:b", "\r"},
      {"\x80@x_1\xff$y:", "id:@x_1 id:y", "\x80\xff$:"},
      {".MODEL\t.subckt", "id:MODEL id:subckt", ".."},
      {"_9 a9", "id:_9 id:a9", ""},
      {".end", ".end", ""},
      {"", "", ""},
  };
  for (const row& r : rows) {
    const scan_result got = scan(r.input);
    EXPECT_EQ(got.tokens, r.tokens) << "input: " << r.input;
    EXPECT_EQ(got.echo, r.echo) << "input: " << r.input;
    // A carriage return before each line feed changes nothing.
    const scan_result twin = scan(crlf(r.input));
    EXPECT_EQ(twin.tokens, r.tokens) << "CRLF input: " << r.input;
    EXPECT_EQ(twin.echo, r.echo) << "CRLF input: " << r.input;
  }
}

// A restarted scanner reads the next file as if it were the only one,
// whatever state the last one left it in.
TEST(BlifScanner, StartsAfreshOnEveryFile) {
  std::ostringstream echo;
  std::istringstream first(".names y\n.end\n");
  lex_blif_newline_mode = 0;
  blifFlexLexer lexer(&first, &echo);
  EXPECT_EQ(drain(lexer), ".names id:y NL .end");

  std::istringstream second("\n.model m # open comment");
  lexer.yyrestart(&second);
  blif_scanner_start_afresh();
  EXPECT_EQ(drain(lexer), ".model id:m");
  EXPECT_EQ(lexer.lineno(), 2);

  std::istringstream third(".model shown\n.latch a b\n");
  lexer.yyrestart(&third);
  blif_scanner_start_afresh();
  EXPECT_EQ(drain(lexer), ".model id:shown .latch id:a id:b 0");
}

TEST(BlifScanner, StreamFailureEndsWithStatus2) {
  struct failing_buf : std::streambuf {
    int_type underflow() override { throw std::ios_base::failure("read error"); }
  };
  EXPECT_EXIT(
      {
        failing_buf buf;
        std::istream in(&buf);
        std::ostringstream echo;
        blifFlexLexer lexer(&in, &echo);
        lexer.yylex();
      },
      testing::ExitedWithCode(2), "input in flex scanner failed");
}

}  // namespace
