/*
 * Keeps a single status line on a terminal by replacing the stream's buffer with a guard that
 * erases the line before passing other text on. Drawing goes straight to the saved terminal
 * buffer, so it does not pass through the guard and erase itself. Without a terminal the saved
 * buffer stays null, which makes due() false and keeps the stream untouched.
 */
#include "verify/exploration_progress.h"

namespace {

// Carriage return, then erase to the end of the line.
const char kEraseLine[] = "\r\033[K";

}  // namespace

// Forwards everything to the terminal's buffer, erasing the progress line
// first when it is shown, so that messages never land after its text.
class exploration_progress::guard_buffer : public std::streambuf {
 public:
  explicit guard_buffer(exploration_progress& owner) : owner_(owner) {}

 protected:
  int_type overflow(int_type c) override {
    // An eof argument carries no character, so success is reported without erasing or writing.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    owner_.erase();
    return owner_.terminal_->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    owner_.erase();
    return owner_.terminal_->sputn(s, n);
  }
  int sync() override { return owner_.terminal_->pubsync(); }

 private:
  exploration_progress& owner_;
};

// clock_ is declared before start_ in the class, so it is already usable when start_ calls it.
exploration_progress::exploration_progress(std::ostream& out, bool terminal,
                                           clock_function clock)
    : out_(out), clock_(std::move(clock)), start_(clock_()), last_drawn_(start_) {
  if (terminal) {
    guard_.reset(new guard_buffer(*this));
    terminal_ = out_.rdbuf(guard_.get());
  }
}

exploration_progress::~exploration_progress() {
  erase();
  // The stream gets its own buffer back before guard_ is destroyed, so it never points to a dead
  // buffer.
  if (terminal_ != nullptr) out_.rdbuf(terminal_);
}

std::string exploration_progress::line_text(const exploration_figures& figures, long seconds) {
  return line_text("exploring: " + std::to_string(figures.states_covered) + " states covered, " +
                       std::to_string(figures.queue_length) + " queued, depth " + std::to_string(figures.depth) +
                       ", " + std::to_string(figures.bad_cases) + " bad cases",
                   seconds);
}

std::string exploration_progress::line_text(const std::string& stage_text, long seconds) {
  return stage_text + ", " + std::to_string(seconds) + " s";
}

bool exploration_progress::due() const {
  if (terminal_ == nullptr) return false;
  const auto now = clock_();
  if (now - start_ < std::chrono::seconds(1)) return false;
  // The first drawing waits only for the full second: drawn at 1.0 s, the line is due again from
  // 1.25 s.
  return !drawn_once_ || now - last_drawn_ >= std::chrono::milliseconds(250);
}

long exploration_progress::mark_drawn() {
  last_drawn_ = clock_();
  drawn_once_ = true;
  // The cast truncates, so 1.9 s is shown as 1.
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(last_drawn_ - start_).count());
}

void exploration_progress::update(const exploration_figures& figures) {
  if (!due()) return;
  draw(line_text(figures, mark_drawn()));
}

void exploration_progress::update(const std::string& stage_text) {
  if (!due()) return;
  draw(line_text(stage_text, mark_drawn()));
}

void exploration_progress::draw(const std::string& text) {
  // Erasing before a redraw keeps the tail of a longer text from showing after a shorter one.
  const std::string line = (shown_ ? std::string(kEraseLine) : std::string("\r")) + text;
  terminal_->sputn(line.data(), static_cast<std::streamsize>(line.size()));
  terminal_->pubsync();
  shown_ = true;
}

void exploration_progress::erase() {
  if (!shown_) return;
  shown_ = false;
  // The size less one leaves out the terminating null character.
  terminal_->sputn(kEraseLine, sizeof kEraseLine - 1);
  terminal_->pubsync();
}
