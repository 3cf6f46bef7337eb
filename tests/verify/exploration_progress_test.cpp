#include "verify/exploration_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

namespace {

using clock_point = std::chrono::steady_clock::time_point;
using std::chrono::milliseconds;

const char kErase[] = "\r\033[K";

// The line on a terminal, driven by a clock the test moves by hand.
TEST(ExplorationProgress, DrawnAfterASecondRewrittenInPlaceAndErased) {
  std::ostringstream terminal;
  std::streambuf* own = terminal.rdbuf();
  clock_point now;
  exploration_figures f;
  {
    exploration_progress progress(terminal, true, [&] { return now; });
    struct step {
      int at_ms;
      long states;
      const char* written;  // what this update adds to the terminal
    };
    const step steps[] = {
        {0, 1, ""},
        {999, 2, ""},
        {1000, 3, "\rexploring: 3 states covered, 4 queued, depth 5, 6 bad cases, 1 s"},
        {1200, 4, ""},  // a quarter of a second has not passed
        {2500, 5, "\r\033[Kexploring: 5 states covered, 4 queued, depth 5, 6 bad cases, 2 s"},
    };
    f.queue_length = 4;
    f.depth = 5;
    f.bad_cases = 6;
    std::string expected;
    for (const step& s : steps) {
      now = clock_point(milliseconds(s.at_ms));
      f.states_covered = s.states;
      progress.update(f);
      expected += s.written;
      EXPECT_EQ(terminal.str(), expected) << s.at_ms;
    }
    // Other text on the stream erases the line first, once.
    terminal << "message" << std::endl;
    expected += std::string(kErase) + "message\n";
    EXPECT_EQ(terminal.str(), expected);
    now = clock_point(milliseconds(3000));
    progress.update(f);
    progress.erase();
    progress.erase();
    expected += "\rexploring: 5 states covered, 4 queued, depth 5, 6 bad cases, 3 s" +
                std::string(kErase);
    EXPECT_EQ(terminal.str(), expected);
  }
  EXPECT_EQ(terminal.rdbuf(), own);
}

// Every stage draws the same line, with its own text and the seconds since
// the start; due tells a stage when its text is wanted.
TEST(ExplorationProgress, OtherStagesShareTheLine) {
  std::ostringstream terminal;
  clock_point now;
  exploration_progress progress(terminal, true, [&] { return now; });
  EXPECT_FALSE(progress.due());
  progress.update("enumerating: 10 states found");
  EXPECT_EQ(terminal.str(), "");
  now = clock_point(milliseconds(1500));
  EXPECT_TRUE(progress.due());
  progress.update("enumerating: 20 states found");
  EXPECT_FALSE(progress.due());
  now = clock_point(milliseconds(2100));
  exploration_figures f;
  f.states_covered = 7;
  progress.update(f);
  EXPECT_EQ(terminal.str(),
            "\renumerating: 20 states found, 1 s"
            "\r\033[Kexploring: 7 states covered, 0 queued, depth 0, 0 bad cases, 2 s");
}

TEST(ExplorationProgress, NothingWhenNotATerminal) {
  std::ostringstream stream;
  std::streambuf* own = stream.rdbuf();
  clock_point now;
  {
    exploration_progress progress(stream, false, [&] { return now; });
    EXPECT_EQ(stream.rdbuf(), own);
    for (int s = 0; s < 10; ++s) {
      now = clock_point(std::chrono::seconds(s));
      EXPECT_FALSE(progress.due());
      progress.update(exploration_figures{});
      progress.update("enumerating: 1 states found");
    }
    stream << "message\n";
  }
  EXPECT_EQ(stream.str(), "message\n");
}

// Erased at destruction when still shown.
TEST(ExplorationProgress, ErasedWhenDestroyed) {
  std::ostringstream terminal;
  clock_point now;
  {
    exploration_progress progress(terminal, true, [&] { return now; });
    now = clock_point(std::chrono::seconds(2));
    progress.update(exploration_figures{});
  }
  EXPECT_EQ(terminal.str(),
            "\rexploring: 0 states covered, 0 queued, depth 0, 0 bad cases, 2 s" +
                std::string(kErase));
}

}  // namespace
