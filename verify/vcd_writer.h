#ifndef NORVEX_VERIFY_VCD_WRITER_H
#define NORVEX_VERIFY_VCD_WRITER_H

#include <ostream>
#include <string>
#include <vector>

#include "verify/disagreement_trace.h"

// Writes a disagreement trace as a value change dump (IEEE 1364), timescale
// 1 ns, one clock period of 10 ns per step, the clock rising at the start of
// each step. Scopes: one for the pair with the clock and the inputs, inside
// it one per circuit (named after its file) with its outputs and latches,
// and one for the observer with "equiv". An input named in latch_controls is
// drawn as the clock; without one, the clock is a signal of its own whose
// name is no signal's of the pair. Names are written as in the files,
// escaped where the format needs it; blanks in scope names become '_'.
class vcd_writer {
 public:
  static constexpr int kStepNanoseconds = 10;

  // One variable of the dump. values is null for the clock.
  struct variable {
    std::string name;       // as in the files
    std::string reference;  // as written in the dump
    std::string code;
    const std::vector<int>* values;
  };
  struct scope {
    std::string name;  // as written in the dump, before escaping
    std::vector<variable> variables;
  };

  // The trace is only read and must outlive the writer.
  vcd_writer(const disagreement_trace& trace, std::vector<std::string> latch_controls);

  // The pair's scope: the clock and the inputs, in input order.
  const scope& pair_scope() const { return pair_; }
  // Inside the pair's scope: the first circuit's, the second circuit's and
  // the observer's scopes, in this order.
  const std::vector<scope>& inner_scopes() const { return inner_; }
  // The clock's variable in the pair's scope.
  const variable& clock() const;

  void write(std::ostream& os) const;
  // Creates or replaces path; false when it cannot be written.
  bool write_file(const std::string& path) const;

  // How every dump written here begins, so that a stale one can be told
  // from a file of the user's.
  static const char* const kFirstLineStart;

  // name as a reference of the format: kept when it is a plain identifier,
  // otherwise escaped with a leading backslash (names hold no blank).
  static std::string escaped(const std::string& name);

 private:
  const disagreement_trace& trace_;
  std::string clock_code_;
  scope pair_;
  std::vector<scope> inner_;
};

#endif
