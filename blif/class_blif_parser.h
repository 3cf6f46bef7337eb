#ifndef NORVEX_BLIF_CLASS_BLIF_PARSER_H
#define NORVEX_BLIF_CLASS_BLIF_PARSER_H

#include <istream>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "blif/blifFlexLexer.h"

class b_autom_dec;
class b_automaton;
struct blif_signal_sets;

// Reader of BLIF files. For each file: preparse (declares every signal as a
// variable of a new manager), point the scanner at the file with yyrestart,
// then parse (converts the tables, records the initial values, builds the
// automaton). One reader and one scanner serve every file of a run; the
// scanner starts afresh on each file. The
// reader owns none of what it points to, and its destructor releases
// nothing: the record, the table and the automaton outlive it.
class class_blif_parser {
public:
  int ready;           // 1 after a clean preparse, 0 otherwise and after a parse
  int debug_level;     // set by parse; 1 writes the rule trace
  std::ostream* trace_stream;  // set by parse
  blifFlexLexer* lexer;        // the scanner; set by the caller, not owned
  b_autom_dec* declarations;   // made by a clean preparse
  b_automaton* automaton;      // made by a successful parse
  int* initial_values;         // by state index; made by a clean preparse

  // Empty reader; becomes the current reader pblif_parser.
  class_blif_parser();
  ~class_blif_parser() = default;

  // Scans the named file (or the stream, named `file_name` in messages)
  // and classifies its signals. Constructs outside a flat model, latches
  // that are not edge-triggered on one control, and overlapping classes are
  // reported (standard error stream and alert window) and leave ready at 0;
  // otherwise ready becomes 1 and a new declaration record and initial-value
  // table replace the old ones. A latch whose output is a primary output,
  // or whose input is a primary input or output, a latch output or the input
  // of another latch, gets a variable of its own, joined to the written
  // signal by a buffer equation that build_automaton adds. Returns ready.
  int preparse(const std::string& file_name);
  int preparse(std::istream& in, const std::string& file_name = "");

  // Parses the scanner's input with the trace written to `trace` when
  // debug_level is 1. Returns 0 when the file was accepted (automaton then
  // holds its automaton), 1 after a syntax error, 2 when the parser stack
  // overflows. Ends the process with status 1 when ready is 0.
  int parse(std::ostream& trace, int debug_level);
  int parse(std::ostream* trace, int debug_level);

  // Grammar actions.
  // Checks the table and enters its equation in the file's forest; a table
  // that cannot be what the file meant ends the process with status 1.
  // The lists are taken over, not copied: a large circuit has some hundred
  // thousand row entries.
  void convert_table(std::list<std::string>&& names, std::list<std::list<int>>&& rows);
  // Records the initial value (0 or 1) of the latch whose output is written
  // state_name; a name that is no latch output stores nothing.
  void store_initial_value(const std::string& state_name, int value);
  // Enters the buffers of the latch roles and the constant 0 of every
  // signal that nothing drives (one warning line names them), then builds
  // the automaton from the record and the initial values.
  void build_automaton();
  // The names of the .inputs and .outputs lines and of a latch as the
  // grammar reads them must be the ones the preparse found in that role; a
  // file that changed between the two passes would otherwise be read as
  // another circuit. The first name that is not is
  // kept, and build_automaton then ends the process with status 1, so that
  // a syntax error further on is still reported as such.
  void check_inputs(const std::list<std::string>& names);
  void check_outputs(const std::list<std::string>& names);
  void check_latch(const std::string& next_state, const std::string& state);

  // The control signal that the latches of the last preparsed file name;
  // empty when they name none or "NIL".
  std::string latch_control_name() const { return latch_control_; }

  // The name as written in the file of a state variable: the reader names
  // the variable of a latch output that is also a primary output
  // "<output>#state", and the variable of a latch input that it buffers
  // "<output>#next"; no written name holds "#", which starts a comment.
  static std::string written_name(const std::string& variable_name);

  // Reports `message` (see blif_messages::report) followed by the location
  // of the scanner's current token in the file under parse; `unexpected`,
  // when given, is the text of that token as the grammar met it.
  void report_at_scanner(const std::string& message, const std::string* unexpected);
  // The first syntax error of the last parse with its location line; empty
  // when that parse met none.
  const std::string& syntax_error() const { return syntax_error_; }

private:
  // message, then its location line when `line` is a line of the file.
  std::string located(const std::string& message, int line,
                      const std::string* unexpected = nullptr) const;
  std::string line_text(int line) const;
  int last_line() const;
  std::string file_name_;
  std::string syntax_error_;
  std::string text_;               // the file under reading
  std::vector<int> table_lines_;   // line of each ".names"
  std::vector<long> table_indexes_;  // the variable indexes of the table being converted
  size_t tables_read_ = 0;         // tables the grammar has handed over
  // Ends the run on a table the declarations cannot take; otherwise gives
  // the names' variable indexes in indexes.
  void check_table(const std::list<std::string>& names, const std::list<std::list<int>>& rows,
                   std::vector<long>& indexes);

  long nb_initial_values_ = 0;
  // Looked up once a table: by hash.
  std::unordered_set<std::string> undefinable_;  // inputs and latch outputs of the file
  std::unordered_set<std::string> defined_;      // signals defined by a table so far
  // Names read by a table or a latch, and outputs, that are no input or
  // latch output: a table must define them, or they are constant 0.
  std::set<std::string> only_tables_drive_;
  std::set<std::string> inputs_, outputs_;  // as preparsed
  std::set<std::string> latch_inputs_, latch_outputs_;  // as written
  std::map<std::string, long> latch_slot_;  // written latch output -> state index
  std::vector<std::pair<std::string, std::string>> buffers_;  // defined, read
  std::string latch_control_;
  bool check_latches(const blif_signal_sets& s, const std::string& file_name);
  std::string misread_;  // first name the grammar read in another role
  void check_names(const std::list<std::string>& names, const std::set<std::string>& declared);
};

// The current reader, reached by the grammar actions.
extern class_blif_parser* pblif_parser;

// Parses the input of pblif_parser's scanner; see class_blif_parser::parse.
int blifparse();
// Writes message and a line end to the standard error stream, then shows it
// in an alert window.
void bliferror(const char* message);
// Writes one trace line "group[,alternative] --> text" to out when
// debug_level is 1; nothing otherwise. An alternative of 1 is not written.
// During a parse the trace is flushed before every window, at the end of
// the parse and when the process ends with exit.
void blif_debuger_law(int group, int alternative, std::string_view text, int debug_level,
                      std::ostream* out);

#endif
