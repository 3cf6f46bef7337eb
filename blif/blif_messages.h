#ifndef NORVEX_BLIF_BLIF_MESSAGES_H
#define NORVEX_BLIF_BLIF_MESSAGES_H

#include <ostream>
#include <string>
#include <vector>

// Every text the BLIF reader shows or prints, so that tests check the same
// strings the code writes.
namespace blif_messages {

inline constexpr const char* kPreparsing = "preparsing file ...";
inline constexpr const char* kParsingTerminated = "parsing terminated ...";
inline constexpr const char* kMemoryExhausted = "memory exhausted";

// "Found Signal" reports of the preparse, one per offending name.
std::string inputs_outputs_overlap(const std::string& name);
std::string latch_classes_overlap(const std::string& name);

// Rejected tables; `defined` is the table's last name.
std::string row_too_long(const std::string& defined);
std::string unknown_signal(const std::string& name, const std::string& defined);
std::string defined_twice(const std::string& name);
std::string defines_input_or_latch_output(const std::string& name);
// A declared name that the two passes over the file read differently.
std::string misread_name(const std::string& name);

// Files that are no flat netlist of edge-triggered latches on one control.
// `file` and `line` locate the construct; `latch` is a latch's output.
// `cell` is the word after ".subckt" or ".gate": a Yosys flip-flop or latch
// cell gets the Yosys commands that turn it into latches and tables.
std::string refused_construct(const std::string& keyword, const std::string& file, int line,
                              const std::string& cell = "");
std::string level_sensitive_latch(const std::string& latch, const std::string& type,
                                  const std::string& file, int line);
std::string asynchronous_latch(const std::string& latch, const std::string& file, int line);
std::string second_control(const std::string& latch, const std::string& control,
                           const std::string& first_control, const std::string& file, int line);
// The line that follows a reader message: "<file>:<line>: <the line as
// written>", then, when `unexpected` is given, what the grammar did not
// expect there (a token's text in quotes, "end of line", "end of file").
std::string location(const std::string& file, int line, const std::string& line_text,
                     const std::string* unexpected = nullptr);

// Warning line for `count` latches of `file` that give no initial value.
std::string latches_without_initial_value(long count, const std::string& file);
// Warning line for the signals of `file` that nothing drives (byte order),
// naming the first few.
std::string undriven_signals(const std::vector<std::string>& names, const std::string& file);

// The trace stream of the parse under way (null between parses). Its lines
// are buffered; it is flushed before every report and when the process ends
// with exit, so that it always holds every line written when a window shows
// or the process ends.
void hold_trace(std::ostream* trace);

// Flushes the held trace, writes message and a line end to the standard
// error stream (flushed), then shows the message in an alert window.
void report(const std::string& message);
// report(message), then ends the process with status 1.
[[noreturn]] void fatal(const std::string& message);

}  // namespace blif_messages

#endif
