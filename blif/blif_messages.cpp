/*
 * Builds the texts that the BLIF reader shows or prints, and delivers them. The builders only
 * assemble and return strings; nothing is printed until a caller passes one to report or fatal.
 * Those two share one piece of state with hold_trace, the pointer to the current trace stream,
 * which is flushed before a message goes out and again at process exit. The advice for refused
 * cells depends on a small classifier that reads Yosys cell names.
 */
#include "blif/blif_messages.h"

#include <cstdlib>
#include <iostream>

#include "ui/messages.h"
#include "util/text_helpers.h"

namespace blif_messages {

namespace {

// Not owned. Whoever sets it must call hold_trace(nullptr) before the stream is destroyed, or the
// next report or the exit handler would flush a dead object.
std::ostream* held_trace = nullptr;

// Takes no arguments and returns nothing because std::atexit requires that signature; this is also
// why the stream sits in a namespace variable. Null between parses makes it a no-op.
void flush_held_trace() {
  if (held_trace != nullptr) held_trace->flush();
}

std::string found_signal(const char* heading, const std::string& name) {
  return std::string(heading) + "\n --> Found Signal: \"" + name + "\"";
}

}  // namespace

std::string inputs_outputs_overlap(const std::string& name) {
  return found_signal("PARSING ERROR: sets of inputs and outputs are not exclusive !", name);
}

std::string latch_classes_overlap(const std::string& name) {
  return found_signal(
      "PARSING ERROR: latch variables are not exclusive with each other or with inputs and "
      "outputs !",
      name);
}

std::string row_too_long(const std::string& defined) {
  return "error in blif definition about \"" + defined + "\" variable";
}

std::string unknown_signal(const std::string& name, const std::string& defined) {
  return "error in blif definition: unknown signal \"" + name + "\" in table of \"" + defined +
         "\"";
}

std::string defined_twice(const std::string& name) {
  return "error in blif definition: signal \"" + name + "\" is defined twice";
}

std::string defines_input_or_latch_output(const std::string& name) {
  return "error in blif definition: signal \"" + name + "\" is an input or a latch output";
}

void hold_trace(std::ostream* trace) {
  // The comma expression discards atexit's result and yields true. As a static local it is
  // initialized once, so the handler is registered on the first call only, however many files are
  // parsed.
  static const bool registered = (std::atexit(flush_held_trace), true);
  (void)registered;
  held_trace = trace;
}

std::string misread_name(const std::string& name) {
  return "error in blif definition: signal \"" + name + "\" is not declared as written";
}

namespace {

std::string where(const std::string& file, int line) {
  return "file " + file + ", line " + std::to_string(line);
}

const char kOneModel[] =
    "norvex reads one flat model of tables and latches";

// compare clips the range to the text's length, so a text shorter than the prefix, the empty one
// included, compares unequal instead of throwing.
bool starts_with(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Yosys' fine-grained cell names spell one polarity or value letter per
// control after the type: "$_DFF_P_" (clock), "$_DFF_PN0_" (clock, reset,
// reset value), "$_DFFE_PP_" (clock, enable), "$_DFFE_PP0P_".
std::size_t control_letters(const std::string& cell, const char* type) {
  // For "$_DFF_PN0_" and type "$_DFF_", start is 6 and the next underscore is at 9, giving 3
  // letters. The type must include its trailing underscore, and the cell must already be known to
  // start with it. Without a closing underscore the result is 0, which matches no family.
  const std::size_t start = std::char_traits<char>::length(type);
  const std::size_t end = cell.find('_', start);
  return end == std::string::npos ? 0 : end - start;
}

// Cells with an asynchronous reset, set or load, and level-sensitive
// latches: async2sync turns them into clocked flip-flops.
bool asynchronous_yosys_cell(const std::string& cell) {
  // The underscore ending "$_DFF_" keeps "$_DFFE_PP_" out of that test. Three letters there mean
  // clock, reset and reset value; with an enable the same reset makes four.
  return starts_with(cell, "$_DLATCH") || starts_with(cell, "$_DFFSR") ||
         starts_with(cell, "$_ALDFF") ||
         (starts_with(cell, "$_DFF_") && control_letters(cell, "$_DFF_") == 3) ||
         (starts_with(cell, "$_DFFE_") && control_letters(cell, "$_DFFE_") == 4);
}

// Clocked cells with an enable or a synchronous reset, which dffunmap turns
// into latches and tables on its own.
bool synchronous_yosys_cell(const std::string& cell) {
  // The letter counts 1 and 2 are disjoint from the 3 and 4 of the asynchronous test, so no cell
  // satisfies both.
  return starts_with(cell, "$_SDFF") ||
         (starts_with(cell, "$_DFF_") && control_letters(cell, "$_DFF_") == 1) ||
         (starts_with(cell, "$_DFFE_") && control_letters(cell, "$_DFFE_") == 2);
}

}  // namespace

std::string refused_construct(const std::string& keyword, const std::string& file, int line,
                              const std::string& cell) {
  std::string text = "PARSING ERROR: \"" + keyword + "\" in " + where(file, line) + " is not read: ";
  // A repeated model has no cell to convert, so it returns before any Yosys advice is added.
  if (keyword == ".model") return text + kOneModel + ", and this is a second model";
  text += kOneModel;
  const bool cell_keyword = keyword == ".subckt" || keyword == ".gate";
  // An empty or unrecognized cell name fails both tests and gets the general flattening advice;
  // keywords other than ".subckt" and ".gate" get none.
  if (cell_keyword && asynchronous_yosys_cell(cell))
    text += "; \"" + cell +
            "\" is a Yosys cell with an asynchronous or level-sensitive control: run "
            "\"async2sync\" (it models the cell as synchronous) and \"dffunmap\" before "
            "\"write_blif\"";
  else if (cell_keyword && synchronous_yosys_cell(cell))
    text += "; \"" + cell + "\" is a Yosys flip-flop cell: run \"dffunmap\" before \"write_blif\"";
  else if (cell_keyword)
    text += "; to get a flat file from Yosys, run \"synth -flatten\" and \"dffunmap\" before "
            "\"write_blif\"";
  return text;
}

std::string level_sensitive_latch(const std::string& latch, const std::string& type,
                                  const std::string& file, int line) {
  return "PARSING ERROR: latch \"" + latch + "\" in " + where(file, line) +
         " is level-sensitive (\"" + type +
         "\"): norvex reads only latches that are edge-triggered (\"re\", \"fe\" or no type)";
}

std::string asynchronous_latch(const std::string& latch, const std::string& file, int line) {
  return "PARSING ERROR: latch \"" + latch + "\" in " + where(file, line) +
         " is asynchronous (\"as\"): norvex reads only latches that are edge-triggered "
         "(\"re\", \"fe\" or no type)";
}

std::string second_control(const std::string& latch, const std::string& control,
                           const std::string& first_control, const std::string& file, int line) {
  return "PARSING ERROR: latch \"" + latch + "\" in " + where(file, line) + " is clocked by \"" +
         control + "\" and an earlier latch by \"" + first_control +
         "\": norvex reads only latches on one control signal";
}

std::string location(const std::string& file, int line, const std::string& line_text,
                     const std::string* unexpected) {
  std::string text = file + ":" + std::to_string(line) + ": " + line_text;
  // The text is inserted as given, so the caller supplies the quotes around a token.
  if (unexpected != nullptr) text += "   (unexpected " + *unexpected + ")";
  return text;
}

std::string latches_without_initial_value(long count, const std::string& file) {
  // One flag drives each singular or plural choice, so the sentence agrees throughout: "1 latch
  // ... gives ... it starts", "3 latches ... give ... they start".
  const bool one = count == 1;
  return "WARNING: " + std::to_string(count) + (one ? " latch" : " latches") + " of file " + file +
         (one ? " gives" : " give") + " no initial value (2, 3 or none): " +
         (one ? "it starts" : "they start") + " at 0";
}

std::string undriven_signals(const std::vector<std::string>& names, const std::string& file) {
  const bool one = names.size() == 1;
  return "WARNING: " + std::to_string(names.size()) + (one ? " signal" : " signals") +
         " of file " + file + (one ? " has" : " have") + " no driver (" + quoted_names(names, 5) +
         "): " + (one ? "it reads" : "they read") + " as constant 0";
}

void report(const std::string& message) {
  // Flushing comes first so that the trace is complete by the time the message and the window
  // appear.
  flush_held_trace();
  std::cerr << message << std::endl;
  fl_show_Salert(message);
}

void fatal(const std::string& message) {
  report(message);
  // std::exit runs the atexit flush but does not unwind the stack, so destructors of the callers'
  // local objects do not run; a trace stream held in a local relies on that flush for its buffered
  // lines.
  std::exit(1);
}

}  // namespace blif_messages
