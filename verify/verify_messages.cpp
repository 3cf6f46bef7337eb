/*
 * Builds the texts of warnings and stop reports as strings for the caller to output, with local
 * helpers that choose singular or plural and name signals. Only fatal prints anything itself, and
 * it ends the process.
 */
#include "verify/verify_messages.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "util/text_helpers.h"

namespace verify_messages {

const char* const kTooManyNextStates = "Too many next states! aborting ...";
const char* const kCannotWriteResult = "WARNING: cannot write result file ";
const char* const kWriteResultElsewhere = "; use -o DIR to write it into a folder DIR";
const char* const kCannotWriteWaveform = "WARNING: cannot write waveform file ";
const char* const kCannotWriteWaveformView = "WARNING: cannot write GTKWave save file ";
const char* const kFirstDisagreement = "first disagreement at step ";

std::string too_many_next_states_detail(int limit, int cases_at_least, long depth, int inputs) {
  // The number of cases is worded as a lower bound. The text spans two lines, the second naming
  // the option to use instead, and has no newline at its end.
  return "the limit is " + std::to_string(limit) + " cases of one state; the state at depth " +
         std::to_string(depth) + " from the initial state has at least " +
         std::to_string(cases_at_least) + " cases over the " + std::to_string(inputs) +
         " inputs of the pair\n"
         "norvex --prove decides such pairs: no limit on the cases of a state, then SAT-based engines";
}

namespace {

// `input "a" is only in f`, or `inputs "a", "b" are only in f`.
std::string inputs_only_in_text(const std::vector<std::string>& names, const std::string& file) {
  // Expects at least one name, as an empty list would read as a plural with nothing in it;
  // unpaired_inputs tests for that before each call.
  const bool one = names.size() == 1;
  return (one ? "input " : "inputs ") + quoted_names(names, 5) + (one ? " is" : " are") +
         " only in " + file;
}

std::string signal_name(int signal) {
  // Signals other than these two are given by number, as "signal 1".
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "signal " + std::to_string(signal);
  }
}

std::string disagreement_count(long count) {
  // Zero takes the plural: "0 disagreements", "1 disagreement", "2 disagreements".
  return std::to_string(count) + (count == 1 ? " disagreement" : " disagreements");
}

}  // namespace

std::string unpaired_inputs(const std::vector<std::string>& only_first, const std::string& first,
                            const std::vector<std::string>& only_second,
                            const std::string& second) {
  // At least one list should hold a name, otherwise only the prefix comes back. The "; " appears
  // only between two parts.
  std::string text = "WARNING: ";
  if (!only_first.empty()) text += inputs_only_in_text(only_first, first);
  if (!only_first.empty() && !only_second.empty()) text += "; ";
  if (!only_second.empty()) text += inputs_only_in_text(only_second, second);
  return text;
}

std::string stopped_by_signal(int signal, const std::string& stage, const std::string& figures,
                              long disagreements) {
  // With SIGINT, stage "search", figures "10 states" and one disagreement: "stopped by SIGINT in
  // search: 10 states, 1 disagreement found".
  return "stopped by " + signal_name(signal) + " in " + stage + ": " + figures + ", " +
         disagreement_count(disagreements) + " found";
}

std::string disagreements_kept(long disagreements, const std::string& result_file) {
  return "the result file " + result_file + " holds the " + disagreement_count(disagreements) +
         " found before the stop, without its closing figures";
}

void fatal(const std::string& text, int status) {
  std::cerr << text << std::endl;
  // Does not return. Static objects are destroyed and open C streams flushed, but destructors of
  // the callers' local objects do not run.
  std::exit(status);
}

}  // namespace verify_messages
