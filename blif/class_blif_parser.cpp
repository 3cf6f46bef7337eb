/*
 * Builds a b_automaton from BLIF text in two passes. preparse reads the whole stream, refuses
 * files with conflicting drivers or unsupported latches, then chooses one variable per signal role
 * and fills declarations and the name sets. parse runs the grammar; while it works, check_table
 * and convert_table turn tables into expressions looked up in those declarations, so a preparse
 * that returned 1 must come first. build_automaton comes last, because it adds the buffers and the
 * constant-0 equations that depend on which tables were converted. Errors reach the current parser
 * through the global pblif_parser.
 */
#include "blif/class_blif_parser.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "bdd/quenda_manager.h"
#include "blif/blif_messages.h"
#include "blif/blif_preparse_scan.h"
#include "blif/class_equation_blif.h"
#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"

// Target of bliferror, which is a free function and has no parser argument. The constructor and
// parse both set it, so the parser constructed or run last receives the errors.
class_blif_parser* pblif_parser = nullptr;

class_blif_parser::class_blif_parser()
    : ready(0),
      debug_level(0),
      trace_stream(nullptr),
      lexer(nullptr),
      declarations(nullptr),
      automaton(nullptr),
      initial_values(nullptr) {
  pblif_parser = this;
}

int class_blif_parser::preparse(const std::string& file_name) {
  std::ifstream in(file_name);
  return preparse(in, file_name);
}

namespace {

// A '#' starts a comment in BLIF, so no name written in a file can contain one. Names built with
// these suffixes therefore cannot clash with a signal of the file, and written_name can cut them
// off again.
const char kStateSuffix[] = "#state";
const char kNextSuffix[] = "#next";

// The word that follows keyword on line (what a ".subckt" instantiates);
// empty when there is none.
std::string word_after(const std::string& line, const std::string& keyword) {
  // For the line ".subckt adder a=x" and the keyword ".subckt", start lands on the 'a' of "adder"
  // and end on the blank after it, which gives "adder".
  const size_t at = line.find(keyword);
  if (at == std::string::npos) return "";
  const size_t start = line.find_first_not_of(" \t\r", at + keyword.size());
  if (start == std::string::npos || line[start] == '#') return "";
  const size_t end = line.find_first_of(" \t\r#", start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// Maps "q#state" back to "q". A name without '#' comes back whole, since find then gives npos and
// substr takes everything.
std::string class_blif_parser::written_name(const std::string& variable_name) {
  return variable_name.substr(0, variable_name.find('#'));
}

// Reports the first latch that is not edge-triggered on the file's one
// control; records that control. Returns false after a report.
bool class_blif_parser::check_latches(const blif_signal_sets& s, const std::string& file_name) {
  // The control belongs to one file, so a value left from an earlier preparse must not be compared
  // with this one.
  latch_control_.clear();
  for (const blif_latch_line& latch : s.latches) {
    const blif_latch_form& form = latch.form;
    if (form.type == "ah" || form.type == "al") {
      blif_messages::report(located(
          blif_messages::level_sensitive_latch(latch.output, form.type, file_name, form.line),
          form.line));
      return false;
    }
    if (form.type == "as") {
      blif_messages::report(
          located(blif_messages::asynchronous_latch(latch.output, file_name, form.line), form.line));
      return false;
    }
    // A latch without a type, or with the control NIL, names no clock, so it neither sets nor
    // contradicts the file's control. The type tests come first, so "ah NIL" is still refused.
    if (form.type.empty() || form.control == "NIL") continue;
    if (latch_control_.empty()) {
      latch_control_ = form.control;
    } else if (form.control != latch_control_) {
      blif_messages::report(located(blif_messages::second_control(latch.output, form.control,
                                                                  latch_control_, file_name,
                                                                  form.line),
                                    form.line));
      return false;
    }
  }
  return true;
}

std::string class_blif_parser::line_text(int line) const {
  size_t start = 0;
  for (int l = 1; l < line && start != std::string::npos; ++l) {
    start = text_.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos || start > text_.size()) return "";
  size_t end = text_.find('\n', start);
  if (end == std::string::npos) end = text_.size();
  // Drops the carriage return of a CRLF line end, so that it does not show in a message.
  if (end > start && text_[end - 1] == '\r') --end;
  return text_.substr(start, end - start);
}

// A final line feed ends the last line and does not open another: "a\nb" and "a\nb\n" both give 2.
// Empty text gives 1.
int class_blif_parser::last_line() const {
  int lines = 1;
  for (char c : text_) lines += c == '\n';
  if (!text_.empty() && text_.back() == '\n') --lines;
  return lines;
}

std::string class_blif_parser::located(const std::string& message, int line,
                                       const std::string* unexpected) const {
  // A line of 0 means the place is unknown, and the message goes out without a location. Larger
  // numbers are clamped to the last line, because at the end of input the scanner can stand one
  // past it.
  if (line <= 0) return message;
  line = std::min(line, last_line());
  return message + "\n" + blif_messages::location(file_name_, line, line_text(line), unexpected);
}

void class_blif_parser::report_at_scanner(const std::string& message,
                                          const std::string* unexpected) {
  int line = lexer != nullptr ? lexer->lineno() : 0;
  // A run of line ends belongs to the line it ends.
  if (lexer != nullptr && lexer->YYText() != nullptr)
    for (const char* c = lexer->YYText(); *c != '\0'; ++c) line -= *c == '\n';
  const std::string report = located(message, line, unexpected);
  // Keeps only the first error of a parse; parse clears it before the next one.
  if (syntax_error_.empty()) syntax_error_ = report;
  blif_messages::report(report);
}

// Each refusal returns with ready still 0 and before declarations is replaced. The later steps
// rely on the earlier checks: past them, no name is both input and output, and each latch output
// has one latch and is no input.
int class_blif_parser::preparse(std::istream& in, const std::string& file_name) {
  const blif_signal_sets s = blif_preparse_scan(in);
  ready = 0;
  file_name_ = file_name;
  text_ = s.text;
  table_lines_ = s.table_lines;
  tables_read_ = 0;

  if (!s.refused.empty()) {
    // The refused constructs are in file order, so only the first one in the file is reported.
    const auto& [keyword, line] = s.refused.front();
    const std::string cell = word_after(line_text(line), keyword);
    blif_messages::report(
        located(blif_messages::refused_construct(keyword, file_name, line, cell), line));
    return ready;
  }

  bool inputs_outputs_overlap = false;
  for (const std::string& name : s.inputs) {
    if (s.outputs.count(name)) {
      blif_messages::report(located(blif_messages::inputs_outputs_overlap(name), s.outputs_line));
      inputs_outputs_overlap = true;
    }
  }
  if (inputs_outputs_overlap || !check_latches(s, file_name)) return ready;

  // Only a true second driver of a latch output is refused: a primary
  // input, or another latch.
  // Looked up for every table name: by hash.
  std::unordered_map<std::string, int> drivers;
  std::map<std::string, int> second_driver_line;  // a latch line, for the report
  for (const blif_latch_line& latch : s.latches) {
    if (++drivers[latch.output] > 1 || s.inputs.count(latch.output))
      second_driver_line.insert({latch.output, latch.form.line});
  }
  bool doubly_driven = false;
  for (const auto& [name, line] : second_driver_line) {
    blif_messages::report(located(blif_messages::latch_classes_overlap(name), line));
    doubly_driven = true;
  }
  if (doubly_driven) return ready;

  // One variable per role: a latch keeps the written names for its state
  // and next-state variables unless that name already has another role;
  // then it gets a name of its own, read through a buffer.
  std::unordered_map<std::string, int> readers;  // latches reading each input
  // Must be complete before the naming loop, which has to know at the first latch whether a later
  // one reads the same input.
  for (const blif_latch_line& latch : s.latches) ++readers[latch.input];
  std::list<std::string> state_list, next_state_list;
  std::unordered_set<std::string> next_state_set;
  buffers_.clear();
  latch_slot_.clear();
  latch_inputs_.clear();
  latch_outputs_.clear();
  long slot = 0;
  for (const blif_latch_line& latch : s.latches) {
    std::string state = latch.output;
    // With ".latch d q" and q a primary output, the name q stays with the output variable. The
    // state becomes "q#state" and the buffer sets q equal to it.
    if (s.outputs.count(latch.output)) {
      state = latch.output + kStateSuffix;
      buffers_.push_back({latch.output, state});
    }
    std::string next = latch.input;
    // The next-state variable can take the input's name only if that name has no other role and
    // one reader. In ".latch a b" followed by ".latch b c", b is already a state, so the second
    // latch gets "c#next" and a buffer that reads b. Two latches sharing d get one such variable
    // each.
    if (s.inputs.count(next) || s.outputs.count(next) || drivers.count(next) || readers[next] > 1) {
      next = latch.output + kNextSuffix;
      buffers_.push_back({next, latch.input});
    }
    state_list.push_back(state);
    next_state_list.push_back(next);
    next_state_set.insert(next);
    // Keyed by the written output, not by the possibly suffixed state name. The slot equals the
    // latch's position in state_list, and so its index in initial_values.
    latch_slot_[latch.output] = slot++;
    latch_inputs_.insert(latch.input);
    latch_outputs_.insert(latch.output);
  }
  // Every other name of a table or a latch input is a local, once, in
  // increasing byte order: the table names come so, the latch inputs are
  // merged in after them.
  std::unordered_set<std::string_view> inputs_or_outputs;
  // The set holds views into the strings of s, which stays unchanged until the method returns.
  for (const std::string& name : s.inputs) inputs_or_outputs.insert(name);
  for (const std::string& name : s.outputs) inputs_or_outputs.insert(name);
  // True for a name that has no variable yet. next_state_set must be full before the first call. A
  // latch input passes only when several latches share it, since each of them then took a "#next"
  // variable instead.
  auto is_local = [&](const std::string& name) {
    return !inputs_or_outputs.count(name) && !drivers.count(name) && !next_state_set.count(name);
  };
  std::vector<std::string> locals;
  for (const std::string& name : s.table_names)
    if (is_local(name)) locals.push_back(name);
  const std::ptrdiff_t from_tables = static_cast<std::ptrdiff_t>(locals.size());
  for (const blif_latch_line& latch : s.latches)
    if (is_local(latch.input)) locals.push_back(latch.input);
  // Only the part from the latches needs sorting. With a, c from tables and d, b, b from latches,
  // the merge gives a, b, b, c, d; unique then removes the repeats, which also arise when a table
  // names the same signal.
  std::sort(locals.begin() + from_tables, locals.end());
  std::inplace_merge(locals.begin(), locals.begin() + from_tables, locals.end());
  locals.erase(std::unique(locals.begin(), locals.end()), locals.end());

  ready = 1;
  declarations = new b_autom_dec(std::vector<std::string>(state_list.begin(), state_list.end()),
                                 std::vector<std::string>(next_state_list.begin(), next_state_list.end()),
                                 std::vector<std::string>(s.inputs.begin(), s.inputs.end()),
                                 std::vector<std::string>(s.outputs.begin(), s.outputs.end()), std::move(locals));
  nb_initial_values_ = static_cast<long>(state_list.size());
  // One slot per latch, 0 until the grammar stores the value.
  initial_values = new int[state_list.size() + 1]();
  // Inputs and latch outputs already have a driver, so check_table refuses a table that defines
  // one. This covers a latch output that is also a primary output, whose equation comes from its
  // buffer.
  undefinable_ = std::unordered_set<std::string>(s.inputs.begin(), s.inputs.end());
  undefinable_.insert(latch_outputs_.begin(), latch_outputs_.end());
  only_tables_drive_.clear();
  const std::set<std::string>& latch_inputs = latch_inputs_;
  // Collects the names that need a table, for build_automaton to find those left without one. The
  // end hint makes insertion cheap for names arriving in increasing order; elsewhere it costs time
  // but does not change the result.
  auto only_tables_drive = [&](const auto& names) {
    for (const std::string& name : names)
      if (!undefinable_.count(name)) only_tables_drive_.insert(only_tables_drive_.end(), name);
  };
  only_tables_drive(s.table_names);
  only_tables_drive(s.outputs);
  only_tables_drive(latch_inputs);
  defined_.clear();
  inputs_ = s.inputs;
  outputs_ = s.outputs;
  misread_.clear();

  long without_initial_value = 0;
  // Counts the values '2' and '3' as well as a missing one. This leads to a warning only, and
  // ready stays 1.
  for (const blif_latch_line& latch : s.latches)
    if (latch.form.init != '0' && latch.form.init != '1') ++without_initial_value;
  if (without_initial_value > 0)
    std::cerr << blif_messages::latches_without_initial_value(without_initial_value, file_name)
              << std::endl;
  return ready;
}

int class_blif_parser::parse(std::ostream& trace, int level) { return parse(&trace, level); }

// The scanner's state is global, so it is reset here to keep the preparse or an earlier file from
// affecting this reading. The trace is held during blifparse so that reports can flush it, and
// released afterwards because the caller's stream may not outlive the call.
int class_blif_parser::parse(std::ostream* trace, int level) {
  trace_stream = trace;
  debug_level = level;
  pblif_parser = this;
  blif_scanner_start_afresh();
  syntax_error_.clear();
  blif_messages::hold_trace(trace);
  const int result = blifparse();
  if (trace != nullptr) trace->flush();
  blif_messages::hold_trace(nullptr);
  return result;
}

// Needs at least one name, the last being the signal defined. Tables are matched to their ".names"
// lines by counting calls, so this must run once per table in file order. A failed check ends the
// process, so on return indexes holds one valid index per name, in the order of names.
void class_blif_parser::check_table(const std::list<std::string>& names,
                                    const std::list<std::list<int>>& rows, std::vector<long>& indexes) {
  const std::string& defined = names.back();
  const int line = tables_read_ < table_lines_.size() ? table_lines_[tables_read_] : 0;
  ++tables_read_;
  indexes.clear();
  for (const std::string& name : names) {
    indexes.push_back(declarations->ident_associe(name));
    if (indexes.back() < 0) blif_messages::fatal(located(blif_messages::unknown_signal(name, defined), line));
  }
  if (defined_.count(defined))
    blif_messages::fatal(located(blif_messages::defined_twice(defined), line));
  if (undefinable_.count(defined))
    blif_messages::fatal(located(blif_messages::defines_input_or_latch_output(defined), line));
  // For the names a, b, y a row may hold up to three values; a fourth would have no name to belong
  // to.
  for (const std::list<int>& row : rows)
    if (row.size() > names.size())
      blif_messages::fatal(located(blif_messages::row_too_long(defined), line));
}

// The check must precede the moves, which give up names and rows; afterwards the defined name is
// read from table.vars. Entering it in defined_ lets check_table catch a second table for it and
// keeps build_automaton from setting it to 0.
void class_blif_parser::convert_table(std::list<std::string>&& names, std::list<std::list<int>>&& rows) {
  std::vector<long>& indexes = table_indexes_;
  check_table(names, rows, indexes);
  class_equation_blif table;
  table.vars = std::move(names);
  table.pla = std::move(rows);
  table.bddexpression_convert(declarations->wood_associee(), &indexes);
  defined_.insert(table.vars.back());
}

void class_blif_parser::store_initial_value(const std::string& state_name, int value) {
  // State variables hold the first indexes, in latch order.
  const auto slot = latch_slot_.find(state_name);
  // A name that is no latch output is ignored. With latches q0 and q1 in file order, a value for
  // q1 goes to initial_values[1].
  if (slot != latch_slot_.end() && slot->second < nb_initial_values_)
    initial_values[slot->second] = value;
}

// Call it once every table has been converted: a signal whose table is still to come would count
// as undriven and get a second equation.
void class_blif_parser::build_automaton() {
  if (!misread_.empty()) blif_messages::fatal(blif_messages::misread_name(misread_));
  quenda_manager* m = declarations->manager_associe();
  Bddexpressionwood* wood = declarations->wood_associee();
  // Each pair gives the equation defined = read, such as q = q#state or q#next = d.
  for (const auto& [defined, read] : buffers_)
    new Bddexpression(defined, wood, m->Bdd_var_by_name(defined), m->Bdd_var_by_name(read), 0, 0);
  // A signal that nothing drives is constant 0, as ABC reads it: left
  // without an equation it would take any value at every step, and apart
  // in each circuit of a pair.
  std::vector<std::string> undriven;
  // This includes latch inputs: with ".latch d q" and no table for d, the next state of q is 0.
  for (const std::string& name : only_tables_drive_)
    if (!defined_.count(name)) undriven.push_back(name);
  for (const std::string& name : undriven)
    new Bddexpression(name, wood, m->Bdd_var_by_name(name), m->Bdd_zero(), 0, 0);
  if (!undriven.empty())
    std::cerr << blif_messages::undriven_signals(undriven, file_name_) << std::endl;
  automaton = new b_automaton(declarations, initial_values, m->Bdd_one(), m->Bdd_zero());
  std::cerr << blif_messages::kParsingTerminated << std::endl;
  ready = 0;
}

// Remembers only the first name that the preparse did not declare. Nothing is reported here;
// build_automaton stops on it.
void class_blif_parser::check_names(const std::list<std::string>& names,
                                    const std::set<std::string>& declared) {
  for (const std::string& name : names)
    if (misread_.empty() && !declared.count(name)) misread_ = name;
}

void class_blif_parser::check_inputs(const std::list<std::string>& names) {
  check_names(names, inputs_);
}

void class_blif_parser::check_outputs(const std::list<std::string>& names) {
  check_names(names, outputs_);
}

// Expects the names as written in the file, without the "#state" or "#next" suffix.
void class_blif_parser::check_latch(const std::string& next_state, const std::string& state) {
  check_names({next_state}, latch_inputs_);
  check_names({state}, latch_outputs_);
}

// Called by the generated parser on an error. Without a current parser there is no text to locate
// the error in, so the bare message is reported.
void bliferror(const char* message) {
  if (pblif_parser != nullptr) pblif_parser->report_at_scanner(message, nullptr);
  else blif_messages::report(message);
}

void blif_debuger_law(int group, int alternative, std::string_view text, int debug_level,
                      std::ostream* out) {
  // Level 1 exactly turns the trace on; any other level writes nothing.
  if (debug_level != 1 || out == nullptr) return;
  // One call to the buffer a line, past the stream's sentry and locale: the
  // trace of a large circuit has a million lines, and formatting them
  // through the stream cost more than parsing.
  char line[256];
  // Group 12 with alternative 1 starts the line "12 --> ", and with alternative 3 "12,3 --> ". A
  // 32-bit int takes at most 11 characters, so each number fits its 16 and the whole prefix stays
  // far below 256.
  char* end = std::to_chars(line, line + 16, group).ptr;
  if (alternative != 1) {
    *end++ = ',';
    end = std::to_chars(end, end + 16, alternative).ptr;
  }
  static constexpr std::string_view kArrow = " --> ";
  end = std::copy(kArrow.begin(), kArrow.end(), end);
  std::streambuf* buffer = out->rdbuf();
  bool written = buffer != nullptr;
  // The strict comparison keeps one byte for the line end. After the 7 characters of "12 --> ",
  // 249 remain, so a text of up to 248 is written in one call.
  if (text.size() < static_cast<std::size_t>(line + sizeof line - end)) {
    end = std::copy(text.begin(), text.end(), end);
    *end++ = '\n';
    written = written && buffer->sputn(line, end - line) == end - line;
  } else {
    const std::streamsize size = static_cast<std::streamsize>(text.size());
    // A longer text skips the local array and goes out in three pieces; the first short write
    // stops the rest.
    written = written && buffer->sputn(line, end - line) == end - line &&
              buffer->sputn(text.data(), size) == size && buffer->sputc('\n') == '\n';
  }
  // Buffered: the parse flushes the trace before any window and at exit.
  if (!written) out->setstate(std::ios::badbit);
}
