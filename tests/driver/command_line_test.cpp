// How the arguments are read: options before the two file names, help and
// version first, the second file name taken as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/command_line.h"

namespace {

// Each row goes through parse_command_line directly, so no process is started and no file needs to
// exist.
TEST(CommandLine, ReadsOptionsAndFileNames) {
  using action = command_line::action;
  // Rows fill these fields by position, so swapping prove and stats here would still compile while
  // changing what the rows mean.
  struct row {
    std::vector<std::string> arguments;
    action what;
    std::string argument1, argument2;
    bool prove, stats;
    // Exact message expected, compared on every row, so a command line that is not refused must
    // leave it empty.
    std::string refusal;
  };
  // The number of arguments matters as well as their spelling: a lone --hel gives usage, while -x
  // followed by two names is refused as unknown. After two names a plain third word is ignored,
  // but a known option there is refused. -p and --prove count as one option, so giving both is a
  // repeat.
  const std::vector<row> rows = {
      {{}, action::usage, "", "", false, false, ""},
      {{"a"}, action::usage, "", "", false, false, ""},
      {{"--hel"}, action::usage, "", "", false, false, ""},
      {{"--stats", "a"}, action::usage, "", "", false, false, ""},
      {{"-h", "a", "b"}, action::help, "", "", false, false, ""},
      {{"--version"}, action::version, "", "", false, false, ""},
      {{"a", "b"}, action::check, "a", "b", false, false, ""},
      {{"a", "b", "c"}, action::check, "a", "b", false, false, ""},
      {{"x", "-h", "c"}, action::check, "x", "-h", false, false, ""},
      {{"--prove", "a", "b"}, action::check, "a", "b", true, false, ""},
      {{"-p", "--stats", "a.blif", "b"}, action::check, "a.blif", "b", true, true, ""},
      {{"--stats", "-p", "a", "b", "extra"}, action::check, "a", "b", true, true, ""},
      {{"--prove", "--prove", "a", "b"}, action::refused, "", "", false, false, "option --prove given twice"},
      {{"-p", "--prove", "a", "b"}, action::refused, "", "", false, false, "option --prove given twice"},
      {{"-x", "a", "b"}, action::refused, "", "", false, false, "unknown option -x"},
      {{"--stats", "--proof", "a", "b"}, action::refused, "", "", false, false, "unknown option --proof"},
      {{"a", "b", "--prove"}, action::refused, "", "", false, false,
       "option --prove must come before the file names"},
  };
  for (const row& r : rows) {
    std::string label;
    for (const std::string& a : r.arguments) label += a + " ";
    const command_line line = parse_command_line(r.arguments);
    EXPECT_EQ(line.what, r.what) << label;
    EXPECT_EQ(line.refusal, r.refusal) << label;
    // For other actions the names and flags are not compared, so their values in the table are
    // only fillers: the row with --prove twice lists prove as false without requiring it.
    if (r.what != action::check) continue;
    EXPECT_EQ(line.argument1, r.argument1) << label;
    EXPECT_EQ(line.argument2, r.argument2) << label;
    EXPECT_EQ(line.prove, r.prove) << label;
    EXPECT_EQ(line.stats, r.stats) << label;
  }
}

// --batch and the output folder: -o takes the next argument as written.
// With --batch, help and version may follow the options, and a refusal keeps
// windows closed wherever --batch stands.
TEST(CommandLine, ReadsBatchAndOutputFolder) {
  using action = command_line::action;
  struct row {
    std::vector<std::string> arguments;
    action what;
    // Compared on every row, refusals and usage included, since it must hold even when --batch is
    // the argument being refused.
    bool batch;
    std::string output_dir;
    std::string refusal;
  };
  // In the row -o -p a b, the folder is "-p" and the names are a and b, so -p is consumed as a
  // value. An empty folder name is refused like an absent one, and a repeat under the other
  // spelling is reported with the second spelling.
  const std::vector<row> rows = {
      {{"--batch", "a", "b"}, action::check, true, "", ""},
      {{"-o", "out", "a", "b"}, action::check, false, "out", ""},
      {{"--output-dir", "x/y/", "--batch", "-p", "a", "b"}, action::check, true, "x/y/", ""},
      {{"-o", "-p", "a", "b"}, action::check, false, "-p", ""},
      {{"--batch", "-h"}, action::help, true, "", ""},
      {{"--batch", "-o", "d", "--version", "a"}, action::version, true, "", ""},
      {{"--stats", "-h", "a", "b"}, action::refused, false, "", "unknown option -h"},
      {{"--batch"}, action::usage, true, "", ""},
      {{"-o", "out", "a"}, action::usage, false, "", ""},
      {{"-o"}, action::refused, false, "", "option -o needs a folder name"},
      {{"--batch", "--output-dir", "", "a", "b"}, action::refused, true, "",
       "option --output-dir needs a folder name"},
      {{"-o", "d", "--output-dir", "e", "a", "b"}, action::refused, false, "",
       "option --output-dir given twice"},
      {{"--batch", "--batch", "a", "b"}, action::refused, true, "", "option --batch given twice"},
      {{"a", "b", "-o", "d"}, action::refused, false, "", "option -o must come before the file names"},
      {{"a", "b", "--batch"}, action::refused, true, "", "option --batch must come before the file names"},
  };
  for (const row& r : rows) {
    std::string label;
    for (const std::string& a : r.arguments) label += a + " ";
    const command_line line = parse_command_line(r.arguments);
    EXPECT_EQ(line.what, r.what) << label;
    EXPECT_EQ(line.refusal, r.refusal) << label;
    EXPECT_EQ(line.batch, r.batch) << label;
    // Only a check row pins the folder; --batch -o d --version a lists an empty one although d was
    // given.
    if (r.what == action::check) {
      EXPECT_EQ(line.output_dir, r.output_dir) << label;
    }
  }
}

}  // namespace
