#ifndef NORVEX_BLIF_BLIF_PREPARSE_SCAN_H
#define NORVEX_BLIF_BLIF_PREPARSE_SCAN_H

#include <istream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "blif/blif_scan_notes.h"

// One ".latch" line: its two names as written and the rest of its words.
struct blif_latch_line {
  std::string input;   // the latch input (next value)
  std::string output;  // the latch output (present value)
  blif_latch_form form;
};

// The signals of one BLIF file as its model declares them, read with the
// scanner that the grammar reads it with. Sets keep each name once in
// increasing byte order.
struct blif_signal_sets {
  std::set<std::string> inputs;
  std::set<std::string> outputs;
  std::vector<blif_latch_line> latches;  // file order; lines with two names
  // Every name of the ".names" lines, once each, in increasing byte order.
  std::vector<std::string> table_names;
  std::vector<int> table_lines;          // line of each ".names", file order
  int outputs_line = 0;                  // line of ".outputs", 0 when none
  std::string text;                      // the whole file as read
  // Constructs outside one flat model, in file order: the keyword as
  // written (a second ".model" included) and its line.
  std::vector<std::pair<std::string, int>> refused;
};

// Reads `in` to its end and sorts the model's names into classes; what
// comes before ".model" is ignored. Writes "preparsing file ..." to
// std::cerr once for every word after ".end" and once more when blanks end
// the file after its last word. A stream that cannot be read gives empty
// sets.
blif_signal_sets blif_preparse_scan(std::istream& in);

#endif
