#include "ui/messages.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include "util/text_helpers.h"

// Declared in the toolkit's forms-compatibility header, which would also
// bring in its many macros.
FL_EXPORT char* fl_show_file_selector(const char* message, const char* dir,
                                      const char* pat, const char* fname);

namespace norvex {

const char* const kCannotWriteFile = "cannot write file ";

namespace {
bool windows_refused = false;
}  // namespace

void never_open_windows() { windows_refused = true; }

void usleep(int duration) {
  std::this_thread::sleep_for(std::chrono::milliseconds(duration / 1000 + 1));
}

}  // namespace norvex

namespace {

// Opens the display once, before the first window: the toolkit would end the
// process on its own when no display is reachable. Returns whether windows
// can be shown.
bool display_ready() {
  if (norvex::windows_refused) return false;
  static int state = -1;  // -1 not tried yet, 0 no display, 1 open
  if (state < 0) {
    if (fl_display != nullptr) {
      state = 1;
    } else {
      Display* d = XOpenDisplay(nullptr);
      if (d != nullptr) fl_open_display(d);
      state = d != nullptr ? 1 : 0;
    }
  }
  return state == 1;
}

void save_text(const std::string& text) {
  const char* name = fl_show_file_selector("save message", "", "*.txt", "");
  if (name == nullptr) return;  // cancelled
  const std::string file = name;  // the selector reuses its buffer
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) {
    out << text;
    out.close();
  }
  if (!out) fl_show_Salert(norvex::kCannotWriteFile + file);
}

}  // namespace

void fl_show_Smessages(const std::string& text) {
  if (!display_ready()) {
    std::cerr << text << '\n';
    return;
  }
  char* a = Stoa(text);
  fl_message("%s", a);  // the text is no format
  delete[] a;
}

void fl_show_Salert(const std::string& text) {
  if (!display_ready()) {
    std::cerr << text << '\n';
    return;
  }
  char* a = Stoa(text);
  fl_alert("%s", a);
  delete[] a;
}

void fl_show_Sbigmessages(const std::string& text, int width) {
  if (!display_ready()) {
    std::cerr << text << '\n';
    return;
  }
  Fl_Window* window = new Fl_Window(6 * width + 10, 570, "Messages");
  window->begin();
  Fl_Multi_Browser* list = new Fl_Multi_Browser(5, 10, 6 * width, 500);
  Fl_Button* quit = new Fl_Button(250, 530, 50, 30, "Quit");
  Fl_Button* save = new Fl_Button(80, 530, 50, 30, "save");
  window->end();
  window->set_modal();

  // The first record is always a line, even empty; a final newline adds none.
  std::string rest;
  list->add(next_record(text, '\n', rest).c_str());
  while (!rest.empty()) list->add(next_record(rest, '\n', rest).c_str());

  window->show();
  for (;;) {
    Fl::check();
    Fl_Widget* w = Fl::readqueue();
    if (w == quit) break;
    // The close box and Escape hide the window and queue it: same as Quit.
    if (w == window || !window->shown()) break;
    if (w == save) save_text(text);
    norvex::usleep(1000);
  }
  delete window;
}
