// norvex: tells whether two sequential circuits in BLIF behave the same.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "automaton/b_automaton.h"
#include "blif/blifFlexLexer.h"
#include "blif/class_blif_parser.h"
#include "driver/command_line.h"
#include "driver/run_names.h"
#include "reach/lane_program.h"
#include "ui/messages.h"
#include "util/huge_page_heap.h"
#include "util/stop_request.h"
#include "verify/FSM_context.h"
#include "verify/check_b_automaton.h"
#include "verify/disagreement_trace.h"
#include "verify/equiv_observer.h"
#include "verify/gtkwave_save_writer.h"
#include "verify/vcd_writer.h"
#include "verify/verify_messages.h"

namespace {

const char kVersion[] = "0.2.1";

std::string help_text() {
  return std::string("        norvex: check the equivalence of blif automata\n") +
         "        author Tessaro, version " + kVersion +
         "\n\n   syntax:\n\n"
         "         norvex [--prove] [--stats] [--batch] [-o DIR] <filename1> <filename2>\n\n"
         "         or norvex -v\n\n"
         "         or norvex -h\n\n"
         "   options:\n\n"
         "      -h : this help\n\n"
         "      -v : version\n\n"
         "      -p, --prove : also decide pairs the search cannot finish (status 3: no verdict)\n\n"
         "      --stats : which stage decided, with its figures, on the error stream\n\n"
         "      --batch : for scripts: no window opens, its text goes to the error stream;\n"
         "                -h and -v may follow it and print to the standard output\n\n"
         "      -o DIR, --output-dir DIR : write the log, the result and the waveform\n"
         "                into DIR, created if missing\n\n";
}

std::string version_text() { return std::string("norvex : version  ") + kVersion; }

const std::string kSyntaxText =
    "syntax :\n\n"
    "   norvex <filename1> <filename2>\n\n"
    "   or norvex -v\n\n"
    "   or norvex -h";
const std::string kUsageText = "missing input filename in parameter !\n" + kSyntaxText;

const char kCannotOpenFile[] = "ERROR: cannot open file ";
const char kCannotCreateFolder[] = "ERROR: cannot create output folder ";
const std::string kParsingError = "parsing error in file ";

const int kMessageWidth = 80;

// Address space the heap takes at start, advised for huge pages: a large
// pair's reading alone makes some hundred thousand small blocks.
constexpr std::size_t kHeapReservation = std::size_t(1) << 30;

// With --prove the last enumeration that may decide agreeing pairs before
// the search gets no more word operations than the quick one, so it is left
// out; a default run lets it go on as long as its memory lasts.
constexpr std::uint64_t kProveEnumerationWork = std::uint64_t(1) << 32;

// What a run makes lives until the process ends and is never released. It
// stays referenced from here, so that none of it becomes unreachable when
// the reader and the run's locals go (a leak checker at exit reports that).
std::vector<const void*>& kept_objects() {
  static auto* objects = new std::vector<const void*>;
  return *objects;
}

// Reads one circuit with the shared reader and scanner. Returns its
// automaton, or null after a parse error.
b_automaton* read_circuit(class_blif_parser& reader, const std::string& name, std::ifstream& in,
                          std::ofstream& log) {
  reader.preparse(name);
  kept_objects().push_back(reader.declarations);
  kept_objects().push_back(reader.initial_values);
  reader.lexer->yyrestart(&in);
  if (reader.parse(log, 1) != 0) return nullptr;
  kept_objects().push_back(reader.automaton);
  return reader.automaton;
}

// Writes the waveform of the first disagreement, a real execution of both
// circuits along path, and names that disagreement on the standard error
// stream. An input named in latch_controls is drawn as the clock. A waveform
// that cannot be written is reported and left out.
void report_first_disagreement(const run_names& names, b_automaton* composed,
                               const FSM_context& path, b_automaton* first, b_automaton* second,
                               const std::vector<std::string>& latch_controls) {
  const disagreement_trace trace(composed, path, first, names.input1, second, names.input2,
                                 class_blif_parser::written_name);
  const vcd_writer writer(trace, latch_controls);
  if (writer.write_file(names.waveform)) {
    const gtkwave_save_writer view(trace, writer);
    if (!view.write_file(names.waveform_view, names.waveform))
      std::cerr << verify_messages::kCannotWriteWaveformView << names.waveform_view << std::endl;
    std::cerr << trace.first_disagreement_line(names.waveform) << std::endl;
  } else {
    std::cerr << verify_messages::kCannotWriteWaveform << names.waveform << std::endl;
    std::cerr << trace.first_disagreement_line("") << std::endl;
  }
}

// Removes path when it begins with first_line_start, the mark of a file
// that an earlier run wrote; anything else there is the user's and stays.
void remove_if_written_by_a_run(const std::string& path, const std::string& first_line_start) {
  std::ifstream in(path, std::ios::binary);
  std::string start(first_line_start.size(), '\0');
  if (!in.read(&start[0], static_cast<std::streamsize>(start.size())) || start != first_line_start) return;
  in.close();
  unlink(path.c_str());
}

// An equivalent pair has no disagreement to show: a waveform of the pair
// left by an earlier run would look like a current failure.
void remove_stale_waveform(const run_names& names) {
  remove_if_written_by_a_run(names.waveform, vcd_writer::kFirstLineStart);
  remove_if_written_by_a_run(names.waveform_view, gtkwave_save_writer::kFirstLineStart);
}

// The parse-error window's text: the file, then the reader's first syntax
// error with its location, so that the window says why.
std::string parse_error_text(const std::string& file, const class_blif_parser& reader) {
  std::string text = kParsingError + file;
  if (!reader.syntax_error().empty()) text += "\n\n" + reader.syntax_error();
  return text;
}

// One line per stage that ran, the deciding one last.
void print_stages(const std::vector<stage_report>& stages) {
  for (const stage_report& stage : stages) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", stage.seconds);
    std::cerr << "stats: " << stage.stage << ": " << outcome_text(stage.said) << "; " << stage.figures << "; "
              << seconds << " s" << std::endl;
  }
}

// After a check that stopped before its end: points to the disagreements it
// wrote, if any, and draws the first as for a verdict.
void report_kept_disagreements(const stop_position& where, const run_names& names, b_automaton* composed,
                               const FSM_context& first_bad_path, b_automaton* first, b_automaton* second,
                               const std::vector<std::string>& latch_controls) {
  if (where.disagreements == 0) return;
  std::cerr << verify_messages::disagreements_kept(where.disagreements, names.result) << std::endl;
  report_first_disagreement(names, composed, first_bad_path, first, second, latch_controls);
}

bool has_output(const b_automaton* automaton, const std::string& name) {
  const std::list<std::string> outputs = automaton->outputs_list();
  return std::find(outputs.begin(), outputs.end(), name) != outputs.end();
}

// Reads both circuits, composes them with the equivalence observer, checks
// the observer's output and tells the verdict. The streams are open and stay
// owned by the caller. Returns the exit status of the run; outputs that
// cannot be compared end the process at once.
int check_equivalence(const run_names& names, const command_line& line, std::ifstream& in1,
                      std::ifstream& in2, std::ofstream& log) {
  // One reader and one scanner serve both files; the scanner and the
  // automata live until the process ends.
  class_blif_parser reader;
  reader.lexer = new blifFlexLexer(&in1, &log);
  kept_objects().push_back(reader.lexer);

  b_automaton* first = read_circuit(reader, names.input1, in1, log);
  if (first == nullptr) {
    fl_show_Sbigmessages(parse_error_text(names.input1, reader), kMessageWidth);
    return 1;
  }
  // The latches' clock of each file, drawn as the waveform's clock; the
  // reader knows only the last file's.
  std::vector<std::string> latch_controls;
  auto keep_latch_control = [&] {
    if (!reader.latch_control_name().empty()) latch_controls.push_back(reader.latch_control_name());
  };
  keep_latch_control();
  b_automaton* second = read_circuit(reader, names.input2, in2, log);
  if (second == nullptr) {
    fl_show_Sbigmessages(parse_error_text(names.input2, reader), kMessageWidth);
    return 1;
  }
  keep_latch_control();

  const std::vector<std::string> only_first = inputs_only_in(*first, *second);
  const std::vector<std::string> only_second = inputs_only_in(*second, *first);
  if (!only_first.empty() || !only_second.empty())
    std::cerr << verify_messages::unpaired_inputs(only_first, names.input1, only_second,
                                                  names.input2)
              << std::endl;

  b_automaton* composed = observateur_equivalence(first, second);
  kept_objects().push_back(composed);
  composed->sort();

  std::vector<std::string> outputs;
  for (int k = 0; k < composed->nb_outputs(); ++k) outputs.push_back(composed->nom_output(k));

  // A circuit output named "equiv" that the other circuit lacks is joined to
  // the observer's own output and would mask every disagreement: it cannot
  // be compared, and it is listed with the others.
  const bool lone_equiv = has_output(first, kEquivOutput) != has_output(second, kEquivOutput);
  if (outputs.size() > 1 || lone_equiv) {
    std::string text = "ERROR!\n\n The following outputs list can't be comparated:\n";
    for (const std::string& name : outputs)
      if (lone_equiv || name != kEquivOutput) text += "\n   - " + name;
    fl_show_Sbigmessages(text, kMessageWidth);
    std::cout << "File " << names.input1 << " and file " << names.input2 << " differ on outputs !"
              << std::endl;
    std::exit(1);
  }

  FSM_context first_bad_path;
  std::vector<stage_report> stages;
  check_options options;
  if (line.stats) options.reports = &stages;
  std::string known;
  stop_position stopped_at;
  options.stopped_at = &stopped_at;
  if (line.prove) {
    options.prove = true;
    options.known = &known;
    options.budgets.final_enumeration_work = kProveEnumerationWork;
    // Without the successor limit, more inputs can be enumerated.
    options.budgets.most_inputs_without_limit = lane_program::kMostInputs;
    // The images are slow to give up, and the engines decide what they would.
    options.budgets.images.nodes = 0;
  }
  // SIGINT and SIGTERM stop the check, which then keeps what it found.
  stop_request::handle_signals();
  const int verdict = check_always_true_property(names.result, composed, composed->nb_outputs() - 1,
                                                 &first_bad_path, options);
  stop_request::restore_default_handling();
  if (verdict == kStopRequested) {
    const int signal = stop_request::signal();
    std::cerr << verify_messages::stopped_by_signal(signal, stopped_at.stage, stopped_at.figures,
                                                    stopped_at.disagreements)
              << std::endl;
    report_kept_disagreements(stopped_at, names, composed, first_bad_path, first, second, latch_controls);
    print_stages(stages);
    return 128 + signal;
  }
  if (verdict == kSuccessorLimitMet) {
    report_kept_disagreements(stopped_at, names, composed, first_bad_path, first, second, latch_controls);
    std::exit(1);
  }
  // A signal that came after the check's last look at it ends the run as
  // it always did.
  if (stop_request::made()) std::raise(stop_request::signal());
  if (verdict == kUndecided) {
    std::cout << "File " << names.input1 << " and file " << names.input2 << ": no verdict: " << known
              << std::endl;
    print_stages(stages);
    return kUndecided;
  }
  if (verdict != 0) {
    remove_stale_waveform(names);
    std::cout << "File " << names.input1 << " and file " << names.input2 << " are equivalent"
              << std::endl;
  } else {
    report_first_disagreement(names, composed, first_bad_path, first, second, latch_controls);
    const std::string text = "File " + names.input1 + " and file " + names.input2 +
                             "\n\n     are not equivalent !!!\n\n" + " open file: " +
                             names.result + " for understanding ...";
    std::cout << text << std::endl;
    fl_show_Sbigmessages(text, kMessageWidth);
  }
  print_stages(stages);
  return 0;
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Runs the check on the files the two arguments name; returns the exit status.
int run(const command_line& line) {
  run_names names = derive_names(line.argument1, line.argument2, file_exists);
  if (!line.output_dir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(line.output_dir, error);
    if (!std::filesystem::is_directory(line.output_dir, error)) {
      std::cerr << kCannotCreateFolder << line.output_dir << std::endl;
      return 1;
    }
    names = with_outputs_in(names, line.output_dir);
  }
  std::cout << "parsing of " << names.input1 << " and " << names.input2 << std::endl;

  std::ifstream in1(names.input1);
  std::ifstream in2(names.input2);
  // A large circuit's trace is some ten megabytes: written a mebibyte at a
  // time rather than in the stream's own few kilobytes. The buffer lives
  // as long as the process, past any exit that flushes the trace.
  constexpr std::streamsize kLogBuffer = std::streamsize(1) << 20;
  static char* const log_buffer = new char[kLogBuffer];
  std::ofstream log;
  log.rdbuf()->pubsetbuf(log_buffer, kLogBuffer);
  log.open(names.log, std::ios::trunc);  // created even when an input is missing

  // A missing input is a failure, reported for each input that cannot be read.
  bool missing = false;
  if (!in1) {
    std::cerr << kCannotOpenFile << names.input1 << std::endl;
    missing = true;
  }
  if (!in2) {
    std::cerr << kCannotOpenFile << names.input2 << std::endl;
    missing = true;
  }
  if (missing) {
    log.close();
    return 1;
  }

  const int status = check_equivalence(names, line, in1, in2, log);
  in1.close();
  in2.close();
  log.close();
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  use_huge_pages_for_heap(kHeapReservation);
  const command_line line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (line.batch) norvex::never_open_windows();
  switch (line.what) {
    case command_line::action::help:
      if (line.batch) {
        std::cout << help_text() << std::endl;
      } else {
        fl_show_Smessages(help_text());
      }
      return 0;
    case command_line::action::version:
      if (line.batch) {
        std::cout << version_text() << std::endl;
      } else {
        fl_show_Smessages(version_text());
      }
      return 0;
    case command_line::action::refused:
      fl_show_Sbigmessages("ERROR: " + line.refusal + "\n" + kSyntaxText, kMessageWidth);
      std::exit(1);
    case command_line::action::usage:
      fl_show_Sbigmessages(kUsageText, kMessageWidth);
      std::exit(1);
    case command_line::action::check:
      break;
  }
  return run(line);
}
