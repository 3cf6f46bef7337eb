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
      {".inputs a \\\nb\n.names y\n", ".inputs id:a id:b NL .names id:y NL", ""},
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
      {".latch a b 2\n", ".latch id:a id:b", "2"},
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

TEST(BlifScanner, RestartKeepsModeAndStartState) {
  std::ostringstream echo;
  std::istringstream first(".names y\n.end\n");
  lex_blif_newline_mode = 0;
  blifFlexLexer lexer(&first, &echo);
  EXPECT_EQ(drain(lexer), ".names id:y NL .end");
  EXPECT_EQ(lex_blif_newline_mode, 1);

  // The mode left by the first file makes a leading line end a token.
  std::istringstream second("\n.model m # open comment");
  lexer.yyrestart(&second);
  EXPECT_EQ(drain(lexer), "NL .model id:m");

  // The first file ended inside a comment: the next file's first line is
  // comment text.
  std::istringstream third(".model hidden\n.end\n");
  lexer.yyrestart(&third);
  EXPECT_EQ(drain(lexer), ".end");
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
