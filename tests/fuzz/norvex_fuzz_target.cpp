// One whole norvex run in-process on two circuits made from the fuzzer's
// bytes: both files are read with one reader and one scanner, composed with
// the equivalence observer and checked, as the driver does it, with no
// window (DISPLAY is unset) and with the log and the result thrown away.
//
// Input layout: the first circuit, a NUL byte, the second circuit. Without a
// NUL byte both circuits are the whole input; a complete circuit (every
// output, register input and local defined by a table, no loop) that reads
// cleanly must then be found equivalent to itself, and anything else aborts.
// A signal that no table defines is free in each copy, so an incomplete
// circuit may rightly differ from itself.
//
// The reader and the checker end the process on the inputs they treat as
// fatal (exit status 1 or 2), so every input runs in a process of its own:
// the fuzzer's fork server or the replay program's child.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "automaton/b_automaton.h"
#include "expr/Bddexpressionwood.h"
#include "blif/blifFlexLexer.h"
#include "blif/class_blif_parser.h"
#include "verify/FSM_context.h"
#include "verify/check_b_automaton.h"
#include "verify/disagreement_trace.h"
#include "verify/equiv_observer.h"
#include "verify/vcd_writer.h"

namespace {

// A stream buffer that accepts and drops everything.
class discard_buffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Objects of a run that live until the process ends keep being referenced
// from here, so that the leak checker reports only memory nobody can reach.
std::vector<const void*>& kept() {
  static std::vector<const void*>* objects = new std::vector<const void*>;
  return *objects;
}

void keep(const void* p) {
  if (p != nullptr) kept().push_back(p);
}

void keep_reader_state(const class_blif_parser* reader) {
  keep(reader->declarations);
  keep(reader->initial_values);
  keep(reader->automaton);
}

// Reads one circuit; null after a syntax error.
b_automaton* read_circuit(class_blif_parser* reader, const std::string& text, std::ostream& log) {
  std::istringstream words(text);
  auto* in = new std::istringstream(text);  // the scanner keeps reading it
  keep(in);
  reader->preparse(words);
  keep_reader_state(reader);
  reader->lexer->yyrestart(in);
  const int status = reader->parse(log, 1);
  keep_reader_state(reader);
  return status == 0 ? reader->automaton : nullptr;
}

// Every variable but the inputs and the state variables has an equation.
bool complete(const b_automaton* a) {
  Bddexpressionwood* wood = a->wood_associee();
  const int s = a->nb_state_vars(), first_input = 2 * s, end_inputs = 2 * s + a->nb_inputs();
  const int n = end_inputs + a->nb_outputs() + a->nb_locals();
  if (n > wood->Nb_bdd_vars()) return false;
  for (int k = s; k < n; ++k)
    if ((k < first_input || k >= end_inputs) && wood->Exp_table()[k] == nullptr) return false;
  return true;
}

void run_one(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, '\0', size);
  const bool same = nul == nullptr;
  const size_t cut = same ? size : static_cast<size_t>(static_cast<const char*>(nul) - bytes);
  const std::string first(bytes, cut);
  const std::string second = same ? first : std::string(bytes + cut + 1, size - cut - 1);

  // The newline mode is process-wide; each run starts as a fresh process.
  lex_blif_newline_mode = 0;

  static discard_buffer sink;
  static std::ostream log(&sink);

  auto* reader = new class_blif_parser;
  keep(reader);
  std::istringstream start(first);
  reader->lexer = new blifFlexLexer(&start, &log);
  keep(reader->lexer);

  b_automaton* a1 = read_circuit(reader, first, log);
  if (a1 == nullptr) return;
  b_automaton* a2 = read_circuit(reader, second, log);
  if (a2 == nullptr) return;

  b_automaton* composed = observateur_equivalence(a1, a2);
  keep(composed);
  const bool loops = !composed->sort().empty();
  if (composed->nb_outputs() != 1) return;  // outputs that cannot be paired
  FSM_context first_bad_path;
  const int verdict = check_always_true_property("/dev/null", composed, 0, &first_bad_path);
  if (same && !loops && complete(a1) && verdict == 0) {
    std::fprintf(stderr, "a circuit was found not equivalent to itself\n");
    std::abort();
  }
  if (verdict != 0) return;

  // The waveform of the first disagreement is a real run of both circuits:
  // when every signal has a table, it disagrees at its last step only.
  const disagreement_trace trace(composed, first_bad_path, a1, "a.blif", a2, "b.blif");
  std::ostringstream dump;
  vcd_writer(trace, {}).write(dump);
  if (!loops && complete(a1) && complete(a2)) {
    for (int step = 1; step <= trace.steps(); ++step) {
      if (trace.differences(step).empty() == (step == trace.steps())) {
        std::fprintf(stderr, "the waveform does not disagree at its last step only\n");
        std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("DISPLAY");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  run_one(data, size);
  return 0;
}
