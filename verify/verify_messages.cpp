#include "verify/verify_messages.h"

#include <cstdlib>
#include <iostream>

namespace verify_messages {

const char* const kTooManyNextStates = "Too many next states! aborting ...";
const char* const kCannotWriteResult = "WARNING: cannot write result file ";
const char* const kCannotWriteWaveform = "WARNING: cannot write waveform file ";
const char* const kFirstDisagreement = "first disagreement at step ";

void fatal(const std::string& text, int status) {
  std::cerr << text << std::endl;
  std::exit(status);
}

}  // namespace verify_messages
