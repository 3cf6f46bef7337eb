#ifndef NORVEX_BLIF_BLIF_SCAN_NOTES_H
#define NORVEX_BLIF_BLIF_SCAN_NOTES_H

#include <string>
#include <utility>
#include <vector>

// The words of one ".latch" line after its two names, as the scanner read
// them; empty strings and init 0 for what the line leaves out.
struct blif_latch_form {
  int line = 0;          // of the ".latch" keyword
  std::string type;      // "fe", "re", "ah", "al", "as" or empty
  std::string control;   // the word after the type
  char init = 0;         // '0' to '3', 0 when the line gives none
};

// What the scanner reads beside the grammar's tokens, for the preparse.
struct blif_scan_notes {
  std::vector<blif_latch_form> latches;                  // file order
  std::vector<std::pair<std::string, int>> refused;      // keyword, line
};

#endif
