#ifndef NORVEX_VERIFY_RESULT_FILE_WRITER_H
#define NORVEX_VERIFY_RESULT_FILE_WRITER_H

#include <cstddef>
#include <fstream>
#include <string>

// The line that ends each PATH block.
inline constexpr char kPathBlockEnd[] = "-----------------------------------------------";

// The result file, written in large pieces. The first failure to open or
// to write it is reported once on the standard error stream; the check goes
// on without it.
class result_file_writer {
 public:
  explicit result_file_writer(const std::string& name);
  // Text not written yet; append to it, then call write_if_large().
  std::string& text() { return pending_; }
  void write_if_large() {
    if (pending_.size() >= kWriteChunk) write();
  }
  void write();
  void close();

 private:
  // Text is handed to the file in pieces of about this size.
  static constexpr std::size_t kWriteChunk = std::size_t(1) << 20;

  void report();

  std::string name_;
  std::ofstream file_;
  std::string pending_;
  bool failed_ = false;
};

#endif
