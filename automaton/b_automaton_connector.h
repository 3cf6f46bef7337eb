#ifndef NORVEX_AUTOMATON_B_AUTOMATON_CONNECTOR_H
#define NORVEX_AUTOMATON_B_AUTOMATON_CONNECTOR_H

#include <ostream>

// One connection of a composition: output `from_output` of automaton
// `from_automaton` drives input `to_input` of automaton `to_automaton`.
// Positions index the array of automata given to the composition; every
// field is -1 while unset.
class b_automaton_connector {
public:
  int from_automaton = -1;
  int from_output = -1;
  int to_automaton = -1;
  int to_input = -1;

  b_automaton_connector() = default;
  b_automaton_connector(int from_automaton_, int from_output_, int to_automaton_, int to_input_)
      : from_automaton(from_automaton_), from_output(from_output_),
        to_automaton(to_automaton_), to_input(to_input_) {}
};

// Writes "fa:fo --> ta:ti" and a line end.
inline std::ostream& operator<<(std::ostream& os, const b_automaton_connector& c) {
  return os << c.from_automaton << ":" << c.from_output << " --> " << c.to_automaton << ":"
            << c.to_input << "\n";
}

#endif
