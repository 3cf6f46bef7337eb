// Runs the built norvex binary on an X display (under Xvfb) and plays the
// user with xdotool: the help and version boxes (-h, -v, --help, --version)
// close with their button and end with status 0; the usage window closes with
// Quit and ends with status 1. With --batch no window opens even though the
// display is there. GTKWave loads the save file of a disagreement.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs script with bash; returns what it printed on its standard output.
std::string run_bash(const std::string& script) {
  std::string escaped;
  for (char c : script) escaped += c == '\'' ? std::string("'\\''") : std::string(1, c);
  FILE* p = popen(("bash -c '" + escaped + "'").c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string output;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) output += buf;
  pclose(p);
  return output;
}

// Copies both counters of the examples into the current folder.
const std::string kCopyCounters =
    "cp '" NORVEX_EXAMPLES_DIR "/counter3_bin.blif' '" NORVEX_EXAMPLES_DIR "/counter3_bad.blif' .\n";

// Runs norvex with args in the background in a fresh folder prepared by
// setup, then the user's script ($P is norvex's pid), and prints norvex's
// exit status and streams.
std::string play(const std::string& args, const std::string& user, const std::string& setup = "") {
  const std::string script =
      "set -eu; d=$(mktemp -d); cd \"$d\"\n" + setup +
      "'" NORVEX_BINARY "' " + args + " >out 2>err & P=$!\n"
      "(sleep 30; kill $P) >/dev/null 2>&1 & K=$!\n"  // a missed click must not hang the suite
      "W() { timeout 20 xdotool search --all --sync --onlyvisible --pid $P --name \"$1\" | head -1; }\n" +
      user +
      "\nset +e; wait $P; s=$?; kill $K; set -e\n"
      "echo \"status=$s\"; echo \"out=$(cat out)\"; echo \"err=$(cat err)\"; cd /; rm -rf \"$d\"\n";
  return run_bash(script);
}

TEST(NorvexWindows, BoxesAndUsageWindowCloseAndSetTheStatus) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (xvfb-run)";
  // The message box's button sits in its lower right corner.
  const std::string click_box =
      "B=$(W '^$'); test -n \"$B\"; eval $(xdotool getwindowgeometry --shell $B)\n"
      "xdotool mousemove --window $B $((WIDTH - 30)) $((HEIGHT - 20)) click 1";
  const std::string click_quit =
      "M=$(W '^Messages$'); test -n \"$M\"; xdotool mousemove --window $M 275 545 click 1";
  struct Row {
    std::string args, user, expected;
  };
  const Row rows[] = {
      {"-h", click_box, "status=0\nout=\nerr=\n"},
      {"-v x y", click_box, "status=0\nout=\nerr=\n"},
      {"--help", click_box, "status=0\nout=\nerr=\n"},
      {"--version x", click_box, "status=0\nout=\nerr=\n"},
      {"", click_quit, "status=1\nout=\nerr=\n"},
      {"onlyone", click_quit, "status=1\nout=\nerr=\n"},
  };
  for (const Row& r : rows) EXPECT_EQ(play(r.args, r.user), r.expected) << "args: " << r.args;
}

const char kReading[] = "preparsing file ...\nparsing terminated ...\npreparsing file ...\nparsing terminated ...\n";
const char kNotEquivalent[] =
    "File counter3_bin.blif and file counter3_bad.blif\n\n     are not equivalent !!!\n\n"
    " open file: counter3_bin_counter3_bad.rst for understanding ...";

// Without --batch the "not equivalent" verdict waits for its window to be
// closed; with it nothing opens: the window's text goes to the error
// stream, help and version to the standard output, and the run never
// waits for a user (the guard in play would end it with status 143).
TEST(NorvexWindows, BatchOpensNoWindowOnADisplay) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (xvfb-run)";
  const std::string click_quit =
      "M=$(W '^Messages$'); test -n \"$M\"; xdotool mousemove --window $M 275 545 click 1";
  const std::string verdict_out = std::string("out=parsing of counter3_bin.blif and counter3_bad.blif\n") +
                                  kNotEquivalent + "\n";
  const std::string disagreement =
      "first disagreement at step 4: output msb is 0 in counter3_bin.blif and 1 in counter3_bad.blif, output "
      "top is 0 in counter3_bin.blif and 1 in counter3_bad.blif (see counter3_bin_counter3_bad.vcd)\n";
  struct Row {
    std::string args, user, expected;
  };
  const Row rows[] = {
      {"counter3_bin counter3_bad", click_quit,
       "status=0\n" + verdict_out + "err=" + kReading + disagreement},
      {"--batch counter3_bin counter3_bad", "",
       "status=0\n" + verdict_out + "err=" + kReading + disagreement + kNotEquivalent + "\n"},
      {"--batch -v", "", "status=0\nout=norvex : version  0.2.1\nerr=\n"},
      {"--batch --help", "", "status=0\nout=        norvex: check the equivalence of blif automata\n"},
      {"--batch onlyone", "", "status=1\nout=\nerr=missing input filename in parameter !\n"},
      {"--batch counter3_bin missing", "", "status=1\nout=parsing of counter3_bin.blif and missing.blif\n"
       "err=ERROR: cannot open file missing.blif\n"},
  };
  for (const Row& r : rows) {
    const std::string seen = play(r.args, r.user, kCopyCounters);
    EXPECT_EQ(seen.substr(0, r.expected.size()), r.expected) << "args: " << r.args << "\n" << seen;
  }

  // A reader error is an alert box without --batch; with it, text only.
  const std::string subcircuit = "printf '.model a\\n.inputs x\\n.outputs y\\n.subckt m a=x b=y\\n.end\\n' > bad.blif\n";
  const std::string seen = play("--batch bad counter3_bin", "", kCopyCounters + subcircuit);
  EXPECT_EQ(seen.rfind("status=1\nout=parsing of bad.blif and counter3_bin.blif\nerr=preparsing file ...\n"
                       "PARSING ERROR: \".subckt\" in file bad.blif, line 4 is not read",
                       0),
            0u)
      << seen;
}

// GTKWave opens the save file of a disagreement with the clock, the input,
// both circuits' differing outputs and equiv, the marker at the start of
// the step where they differ.
TEST(NorvexWindows, GtkwaveLoadsTheSaveFileReadyToRead) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (xvfb-run)";
  const std::string script =
      "set -eu; d=$(mktemp -d); cd \"$d\"\n" + kCopyCounters +
      "'" NORVEX_BINARY "' --batch counter3_bin counter3_bad >/dev/null 2>&1\n"
      "cat > shown.tcl <<'END'\n"
      "for {set i 0} {$i < [gtkwave::getTotalNumTraces]} {incr i} { puts \"trace [gtkwave::getTraceNameFromIndex $i]\" }\n"
      "puts \"marker [gtkwave::getMarker]\"\n"
      "gtkwave::/File/Quit\n"
      "END\n"
      "mkdir elsewhere; cd elsewhere\n"  // the save file finds its dump wherever GTKWave starts
      "set +e; timeout 60 '" NORVEX_GTKWAVE "' -S ../shown.tcl ../counter3_bin_counter3_bad.gtkw >gtkwave.out 2>&1; "
      "echo \"status=$?\"; set -e\n"
      "grep -E '^(trace|marker) ' gtkwave.out || cat gtkwave.out\n"
      "cd /; rm -rf \"$d\"\n";
  EXPECT_EQ(run_bash(script),
            "status=0\n"
            "trace clock\n"
            "trace en\n"
            "trace msb in counter3_bin\n"
            "trace msb in counter3_bad\n"
            "trace top in counter3_bin\n"
            "trace top in counter3_bad\n"
            "trace equiv\n"
            "marker 30\n");
}

}  // namespace
