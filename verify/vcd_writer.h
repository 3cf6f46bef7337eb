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
// escaped where the format needs it.
class vcd_writer {
 public:
  vcd_writer(const disagreement_trace& trace, std::vector<std::string> latch_controls);

  void write(std::ostream& os) const;
  // Creates or replaces path; false when it cannot be written.
  bool write_file(const std::string& path) const;

  // name as a reference of the format: kept when it is a plain identifier,
  // otherwise escaped with a leading backslash (names hold no blank).
  static std::string escaped(const std::string& name);

 private:
  const disagreement_trace& trace_;
  std::vector<std::string> latch_controls_;
};

#endif
