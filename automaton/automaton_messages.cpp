/*
 * Writes diagnostics to standard error; fatal then ends through std::exit, which leaves objects on
 * the stack undestroyed.
 */
#include "automaton/automaton_messages.h"

#include <cstdlib>
#include <iostream>

namespace automaton_messages {

void report(const std::string& message) { std::cerr << message << std::endl; }

void fatal(const std::string& message) {
  std::cerr << message << std::endl;
  std::exit(1);
}

}  // namespace automaton_messages
