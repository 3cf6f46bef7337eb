/*
 * Appended text waits in memory until a piece is large enough or close() writes the remainder; the
 * first failure silences later writes.
 */
#include "verify/result_file_writer.h"

#include <iostream>

#include "verify/verify_messages.h"

result_file_writer::result_file_writer(const std::string& name)
    : name_(name), file_(name, std::ios::out | std::ios::trunc) {
  if (!file_) report();
}

void result_file_writer::write() {
  if (!failed_ && !pending_.empty()) {
    file_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    file_.flush();
    if (!file_) report();
  }
  // Emptied after a failure too, or text would pile up while the check goes on.
  pending_.clear();
}

void result_file_writer::close() {
  write();
  if (failed_) return;
  file_.close();
  if (!file_) report();
}

void result_file_writer::report() {
  if (failed_) return;
  failed_ = true;
  std::cerr << verify_messages::kCannotWriteResult << name_ << verify_messages::kWriteResultElsewhere << std::endl;
}
