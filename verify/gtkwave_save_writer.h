#ifndef NORVEX_VERIFY_GTKWAVE_SAVE_WRITER_H
#define NORVEX_VERIFY_GTKWAVE_SAVE_WRITER_H

#include <ostream>
#include <string>

#include "verify/disagreement_trace.h"
#include "verify/vcd_writer.h"

// Writes a GTKWave save file (.gtkw) that opens the dump of a vcd_writer
// ready to read: the clock, the inputs, for each output that differs at the
// last step the first circuit's value above the second's, then "equiv";
// the whole run in view and the marker at the start of the last step. Bits
// named x[3] ... x[0] of one list show as one vector x[3:0].
class gtkwave_save_writer {
 public:
  // The trace and the dump's writer are only read and must outlive this one.
  gtkwave_save_writer(const disagreement_trace& trace, const vcd_writer& dump);

  // dump_file and save_file are the absolute names of the dump and of this
  // file: GTKWave finds the dump through them even when both have moved
  // together.
  void write(std::ostream& os, const std::string& dump_file, const std::string& save_file) const;
  // Creates or replaces path, naming dump_path as the dump; false when it
  // cannot be written.
  bool write_file(const std::string& path, const std::string& dump_path) const;

  // How every save file written here begins, so that a stale one can be
  // told from a file of the user's.
  static const char* const kFirstLineStart;

 private:
  const disagreement_trace& trace_;
  const vcd_writer& dump_;
};

#endif
