#ifndef NORVEX_UI_MESSAGES_H
#define NORVEX_UI_MESSAGES_H

#include <string>

// Each function blocks until the user has dismissed its window. Without a
// reachable X display, or after norvex::never_open_windows, the text goes to
// std::cerr followed by a newline and the call returns at once, as if the
// window had been closed.

// Shows text unchanged in the toolkit's standard message box.
void fl_show_Smessages(const std::string& text);

// Shows text unchanged in the toolkit's standard alert box.
void fl_show_Salert(const std::string& text);

// Shows text one line per newline-separated record in the modal "Messages"
// window, 6 * width + 10 pixels wide, with "save" (writes text to a chosen
// file) and "Quit"; returns on Quit, on the close box or on Escape.
void fl_show_Sbigmessages(const std::string& text, int width);

namespace norvex {

// Alert shown when the file chosen for saving cannot be written; the file
// name follows it.
extern const char* const kCannotWriteFile;

// From now on every window's text goes to std::cerr as without a display,
// even when one is reachable: a script must never wait for a user.
void never_open_windows();

// Pauses the calling thread for (duration / 1000) + 1 milliseconds
// (duration in microseconds, the division truncating toward zero). Kept out
// of the global namespace, where POSIX already has a usleep.
void usleep(int duration);

}  // namespace norvex

#endif
