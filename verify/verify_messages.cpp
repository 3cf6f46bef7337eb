#include "verify/verify_messages.h"

#include <cstdlib>
#include <iostream>

namespace verify_messages {

const char* const kTooManyNextStates = "Too many next states! aborting ...";
const char* const kCannotWriteResult = "WARNING: cannot write result file ";
const char* const kWriteResultElsewhere = "; use -o DIR to write it into a folder DIR";
const char* const kCannotWriteWaveform = "WARNING: cannot write waveform file ";
const char* const kCannotWriteWaveformView = "WARNING: cannot write GTKWave save file ";
const char* const kFirstDisagreement = "first disagreement at step ";

std::string too_many_next_states_detail(int limit, int cases_at_least, long depth, int inputs) {
  return "the limit is " + std::to_string(limit) + " cases of one state; the state at depth " +
         std::to_string(depth) + " from the initial state has at least " +
         std::to_string(cases_at_least) + " cases over the " + std::to_string(inputs) +
         " inputs of the pair\n"
         "norvex --prove decides such pairs: no limit on the cases of a state, then SAT-based engines";
}

void fatal(const std::string& text, int status) {
  std::cerr << text << std::endl;
  std::exit(status);
}

}  // namespace verify_messages
