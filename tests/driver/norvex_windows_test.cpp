// Runs the built norvex binary on an X display (under Xvfb) and plays the
// user with xdotool: the help and version boxes (-h, -v, --help, --version)
// close with their button and end with status 0; the usage window closes with
// Quit and ends with status 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs norvex with args in the background, then the user's script ($P is
// norvex's pid), and prints norvex's exit status and streams.
std::string play(const std::string& args, const std::string& user) {
  const std::string script =
      "set -eu; d=$(mktemp -d); cd \"$d\"\n"
      "'" NORVEX_BINARY "' " + args + " >out 2>err & P=$!\n"
      "(sleep 30; kill $P) >/dev/null 2>&1 & K=$!\n"  // a missed click must not hang the suite
      "W() { timeout 20 xdotool search --all --sync --onlyvisible --pid $P --name \"$1\" | head -1; }\n" +
      user +
      "\nset +e; wait $P; s=$?; kill $K; set -e\n"
      "echo \"status=$s\"; echo \"out=$(cat out)\"; echo \"err=$(cat err)\"; cd /; rm -rf \"$d\"\n";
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

}  // namespace
