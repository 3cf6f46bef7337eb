#ifndef NORVEX_VERIFY_EXPLORATION_PROGRESS_H
#define NORVEX_VERIFY_EXPLORATION_PROGRESS_H

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

// Where an exploration stands.
struct exploration_figures {
  long states_covered = 0;
  long queue_length = 0;
  long depth = 0;
  long bad_cases = 0;
};

// One progress line on a terminal, rewritten in place while a check runs
// for more than a second, whatever stage it is in, and erased before
// anything else is written to the same stream. It writes nothing when the stream is not a terminal,
// so files and pipes receive exactly what they would without it.
class exploration_progress {
 public:
  using clock_function = std::function<std::chrono::steady_clock::time_point()>;

  // terminal: whether out is a terminal. The clock is read at construction
  // and at every update. While the line is shown, any other text written
  // to out erases it first.
  exploration_progress(std::ostream& out, bool terminal,
                       clock_function clock = std::chrono::steady_clock::now);
  exploration_progress(const exploration_progress&) = delete;
  exploration_progress& operator=(const exploration_progress&) = delete;
  // Erases the line and gives out back its own buffer.
  ~exploration_progress();

  // Whether the line is to be redrawn now: on a terminal, when a second
  // has passed since the start and a quarter of a second since the last
  // drawing. Lets a caller make the text only when it is shown.
  bool due() const;
  // Redraws the line when due: the search's figures.
  void update(const exploration_figures& figures);
  // Redraws the line when due: stage_text names another stage and gives its
  // figures ("enumerating: 5000 states").
  void update(const std::string& stage_text);
  // Removes the line, if shown, and leaves the cursor where it began.
  void erase();

  // Text of the line, without the control characters around it.
  static std::string line_text(const exploration_figures& figures, long seconds);
  static std::string line_text(const std::string& stage_text, long seconds);

 private:
  class guard_buffer;
  void draw(const std::string& text);
  // Seconds since the start; marks the line drawn now.
  long mark_drawn();

  std::ostream& out_;
  std::streambuf* terminal_ = nullptr;  // out's own buffer while guarded
  std::unique_ptr<guard_buffer> guard_;
  clock_function clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_drawn_;
  bool shown_ = false;
  bool drawn_once_ = false;
};

#endif
