#ifndef NORVEX_BLIF_BLIF_PREPARSE_SCAN_H
#define NORVEX_BLIF_BLIF_PREPARSE_SCAN_H

#include <istream>
#include <list>
#include <set>
#include <string>

// Signal classes found by the word-level scan of one BLIF file. The lists
// keep file order and duplicates (one entry each per latch); the sets keep
// each name once in increasing byte order.
struct blif_signal_sets {
  std::set<std::string> inputs;
  std::set<std::string> outputs;
  std::set<std::string> states;            // latch outputs
  std::list<std::string> state_list;
  std::set<std::string> next_states;       // latch inputs
  std::list<std::string> next_state_list;
  std::set<std::string> locals;            // table names of no other class
};

// Reads `in` word by word to its end and sorts the words into classes; lines,
// comments and continuations are not interpreted. Writes "preparsing file
// ..." to std::cerr for every word handled after ".end" (the repeat of the
// last word at the end of the stream included). A stream that cannot be read
// gives empty sets.
blif_signal_sets blif_preparse_scan(std::istream& in);

#endif
