/*
 * Ends the process through std::exit once the message is out, so atexit handlers and static
 * destructors still run.
 */
#include "expr/expr_messages.h"

#include <cstdlib>
#include <iostream>

namespace expr_messages {

void fatal(int status) {
  std::cerr.flush();
  std::exit(status);
}

void fatal_lines(const char* first, const char* second) {
  std::cerr << first << "\n" << second << "\n";
  fatal(1);
}

}  // namespace expr_messages
