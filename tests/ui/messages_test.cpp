// Drives the message windows for real on an X display (run under Xvfb):
// xdotool plays the user on a side thread while the main thread is blocked
// in the window call; a toolkit check callback reads the widgets.
#include "ui/messages.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const double kWatchdogSeconds = 30;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a bash script on a side thread; $PID in it is this process.
class Script {
 public:
  explicit Script(const std::string& body) {
    const std::string cmd = "PID=" + std::to_string(getpid()) +
                            "; set -eu; ${NORVEX_GUI_TRACE:+set -x}; W() { timeout 20 xdotool search --all --sync --onlyvisible "
                            "--pid $PID --name \"$1\" | head -1; }\n"
                            "gone() { for i in $(seq 100); do xdotool search --all --onlyvisible --pid $PID "
                            "--name \"$1\" >/dev/null || return 0; sleep 0.05; done; return 1; }\n" +
                            body;
    thread_ = std::thread([this, cmd] {
      FILE* p = popen(("bash -c '" + escape(cmd) + "'").c_str(), "r");
      if (p == nullptr) return;
      char buf[256];
      while (fgets(buf, sizeof buf, p) != nullptr) output_ += buf;
      status_ = pclose(p);
    });
  }
  // Waits for the script; returns whether it succeeded.
  bool finish() {
    thread_.join();
    return status_ == 0;
  }
  const std::string& output() const { return output_; }

 private:
  static std::string escape(const std::string& s) {
    std::string r;
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r;
  }
  std::thread thread_;
  std::string output_;
  int status_ = -1;
};

// What the check callback saw of the windows while they were open.
struct Seen {
  int width = 0, height = 0;
  std::string label;
  std::vector<std::string> lines;   // the browser of the "Messages" window
  std::set<std::string> boxes;      // widget labels of any other window
};

void collect_labels(Fl_Group* g, std::set<std::string>& out) {
  for (int i = 0; i < g->children(); ++i) {
    Fl_Widget* c = g->child(i);
    if (c->label() != nullptr && c->label()[0] != '\0') out.insert(c->label());
    if (Fl_Group* sub = c->as_group()) collect_labels(sub, out);
  }
}

void probe(void* data) {
  Seen& seen = *static_cast<Seen*>(data);
  for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) {
    const std::string label = w->label() ? w->label() : "";
    if (label == "Messages" && seen.label.empty()) {
      seen.label = label;
      seen.width = w->w();
      seen.height = w->h();
      if (Fl_Browser* b = dynamic_cast<Fl_Browser*>(w->child(0)))
        for (int i = 1; i <= b->size(); ++i) seen.lines.push_back(b->text(i));
    } else if (label != "Messages") {
      collect_labels(w, seen.boxes);
    }
  }
}

bool watchdog_fired = false;

void watchdog(void*) {
  watchdog_fired = true;
  while (Fl_Window* w = Fl::first_window()) w->hide();
}

// Calls show() with the probe and the watchdog installed.
template <class F>
Seen observe(F show) {
  Seen seen;
  watchdog_fired = false;
  Fl::add_check(probe, &seen);
  Fl::add_timeout(kWatchdogSeconds, watchdog);
  show();
  Fl::remove_timeout(watchdog);
  Fl::remove_check(probe, &seen);
  return seen;
}

// Window-relative centres of the buttons of the "Messages" window.
const char kClickQuit[] = "xdotool mousemove --window $M 275 545 click 1\n";
const char kClickSave[] = "xdotool mousemove --window $M 105 545 click 1\n";
const char kFindMessages[] = "M=$(W '^Messages$'); test -n \"$M\"\n";

class MessagesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (xvfb-run)";
    fl_open_display();  // the clipboard needs it before the first window
    std::string pattern = ::testing::TempDir() + "norvex_ui_XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    EXPECT_FALSE(watchdog_fired) << "a window had to be closed by the watchdog";
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
};

TEST_F(MessagesWindow, SizeFollowsWidthAndListHoldsTheRecords) {
  struct Row {
    std::string text;
    int width;
    std::vector<std::string> lines;
    std::string geometry;
  };
  const Row rows[] = {
      {"a\nb\n", 80, {"a", "b"}, "490x570"},
      {"a\n\nb", 80, {"a", "", "b"}, "490x570"},
      {"", 80, {""}, "490x570"},
      {"\n", 50, {""}, "310x570"},
      {"ERROR!\n\n The following outputs list can't be comparated:\n\n   - x", 80,
       {"ERROR!", "", " The following outputs list can't be comparated:", "", "   - x"},
       "490x570"},
  };
  for (const Row& r : rows) {
    Script user(std::string(kFindMessages) +
                "xdotool getwindowgeometry $M | sed -n 's/.*Geometry: //p'\n" + kClickQuit);
    const Seen seen = observe([&] { fl_show_Sbigmessages(r.text, r.width); });
    ASSERT_TRUE(user.finish()) << user.output();
    EXPECT_EQ(user.output(), r.geometry + "\n");
    EXPECT_EQ(seen.width, 6 * r.width + 10);
    EXPECT_EQ(seen.height, 570);
    EXPECT_EQ(seen.lines, r.lines) << "text: " << r.text;
  }
}

// Chooses a file in the open selector: the path is pasted from the clipboard
// in one piece, since the selector reacts to every keystroke in its field.
const char kChoosePastedFile[] =
    "C=$(W '^save message$'); test -n \"$C\"\n"
    "xdotool windowfocus --sync $C; xdotool key End shift+Home ctrl+v; sleep 0.2\n"
    "xdotool key Return; gone '^save message$'\n";
const char kCancelSelector[] =
    "C=$(W '^save message$'); test -n \"$C\"\n"
    "xdotool windowfocus --sync $C; xdotool key Escape; gone '^save message$'\n";

void put_on_clipboard(const std::string& s) { Fl::copy(s.data(), static_cast<int>(s.size()), 1); }

// Save writes exactly the text passed (no newline added), again on every use;
// a cancelled selector writes nothing; Quit then returns.
TEST_F(MessagesWindow, SaveWritesTheTextToTheChosenFile) {
  const std::string text =
      "File a.blif and file b.blif\n\n     are not equivalent !!!\n\n"
      " open file: a_b.rst for understanding ...";
  const std::string file = dir_ + "/verdict.txt";
  put_on_clipboard(file);
  Script user(std::string(kFindMessages) + "F='" + file + "'\n" +
              kClickSave + kCancelSelector + "test ! -e \"$F\"\n" +
              kClickSave + kChoosePastedFile + "echo junk > \"$F\"\n" +
              kClickSave + kChoosePastedFile + kClickQuit);
  observe([&] { fl_show_Sbigmessages(text, 80); });
  ASSERT_TRUE(user.finish()) << user.output();
  EXPECT_EQ(read_file(file), text);
}

TEST_F(MessagesWindow, UnwritableChoiceRaisesAnAlert) {
  // A dangling link into a missing directory cannot be created.
  const std::string bad = dir_ + "/broken.txt";
  ASSERT_EQ(symlink("missing/out.txt", bad.c_str()), 0);
  put_on_clipboard(bad);
  Script user(std::string(kFindMessages) + kClickSave + kChoosePastedFile +
              "A=$(W '^$'); test -n \"$A\"; xdotool windowfocus --sync $A; xdotool key Return\n"
              "gone '^$'\n" + kClickQuit);
  const Seen seen = observe([&] { fl_show_Sbigmessages("text", 80); });
  ASSERT_TRUE(user.finish()) << user.output();
  EXPECT_EQ(seen.boxes.count(norvex::kCannotWriteFile + bad), 1u);
}

// What the toolkit does on a window manager's close request (WM_DELETE_WINDOW).
void close_request(void*) {
  if (Fl_Window* w = Fl::first_window()) w->do_callback();
}

// Escape and the window manager's close request both act as Quit.
TEST_F(MessagesWindow, EscapeAndCloseRequestReturn) {
  Script user(std::string(kFindMessages) +
              "xdotool mousemove --window $M 200 200; xdotool windowfocus --sync $M; "
              "xdotool key Escape\n");
  observe([&] { fl_show_Sbigmessages("escape", 80); });
  ASSERT_TRUE(user.finish()) << user.output();

  Fl::add_check(close_request);
  observe([&] { fl_show_Sbigmessages("close box", 80); });
  Fl::remove_check(close_request);
}

// The short boxes show the text as it stands (no format expansion) and
// return when their button is clicked.
TEST_F(MessagesWindow, MessageAndAlertBoxesCloseWithTheirButton) {
  const std::string click =
      "B=$(W '^$'); test -n \"$B\"\n"
      "eval $(xdotool getwindowgeometry --shell $B)\n"
      "xdotool mousemove --window $B $((WIDTH - 30)) $((HEIGHT - 20)) click 1\n";
  for (int alert = 0; alert < 2; ++alert) {
    const std::string text = "100% sure %s %d\nsecond line";
    Script user(click);
    const Seen seen = observe([&] { alert ? fl_show_Salert(text) : fl_show_Smessages(text); });
    ASSERT_TRUE(user.finish()) << user.output();
    EXPECT_EQ(seen.boxes.count(text), 1u) << "alert " << alert;
  }
}

}  // namespace
