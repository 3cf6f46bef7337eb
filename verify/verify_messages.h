#ifndef NORVEX_VERIFY_VERIFY_MESSAGES_H
#define NORVEX_VERIFY_VERIFY_MESSAGES_H

#include <string>
#include <vector>

// Texts of the equivalence check, kept in one place.
namespace verify_messages {

// Standard error, then status 1: one state has more successors than the
// check accepts.
extern const char* const kTooManyNextStates;
// Standard error, the line after kTooManyNextStates: the limit, the cases
// the state has at least, its depth from the initial state and the number
// of inputs of the pair; then a line that points to --prove.
std::string too_many_next_states_detail(int limit, int cases_at_least, long depth, int inputs);
// Standard error, followed by the file name and kWriteResultElsewhere: the
// result file cannot be written; the check goes on without it.
extern const char* const kCannotWriteResult;
// Ends the line of kCannotWriteResult: the verdict still names the file, so
// the warning says how to have it written elsewhere.
extern const char* const kWriteResultElsewhere;
// Standard error, followed by the file name: the waveform of the first
// disagreement cannot be written; the run goes on without it.
extern const char* const kCannotWriteWaveform;
// Standard error, followed by the file name: the GTKWave save file next to
// the waveform cannot be written; the run goes on without it.
extern const char* const kCannotWriteWaveformView;
// Standard error, followed by the step number and the differing outputs:
// the first disagreement found.
extern const char* const kFirstDisagreement;

// Standard error, one line: the inputs that only the first file has and
// those that only the second has (either list may be empty, not both).
std::string unpaired_inputs(const std::vector<std::string>& only_first, const std::string& first,
                            const std::vector<std::string>& only_second,
                            const std::string& second);
// Standard error, when a stop request ended the check: the signal, the
// stage under way, its figures and the disagreements found so far.
std::string stopped_by_signal(int signal, const std::string& stage, const std::string& figures,
                              long disagreements);
// Standard error, after a stop or the successor limit, when disagreements
// were written before it: how many, and that the result file holds them.
std::string disagreements_kept(long disagreements, const std::string& result_file);

// Writes text and a newline to the standard error stream and ends the
// process with status.
[[noreturn]] void fatal(const std::string& text, int status);

}  // namespace verify_messages

#endif
