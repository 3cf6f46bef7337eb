#include "blif/blif_messages.h"

#include <cstdlib>
#include <iostream>

#include "ui/messages.h"

namespace blif_messages {

namespace {

std::ostream* held_trace = nullptr;

void flush_held_trace() {
  if (held_trace != nullptr) held_trace->flush();
}

std::string found_signal(const char* heading, const std::string& name) {
  return std::string(heading) + "\n --> Found Signal: \"" + name + "\"";
}

}  // namespace

std::string inputs_outputs_overlap(const std::string& name) {
  return found_signal("PARSING ERROR: sets of inputs and outputs are not exclusive !", name);
}

std::string latch_inputs_overlap(const std::string& name) {
  return found_signal(
      "PARSING ERROR: sets of inputs-outputs and latch next variables are not exclusive !", name);
}

std::string latch_classes_overlap(const std::string& name) {
  return found_signal(
      "PARSING ERROR: latch variables are not exclusive with each other or with inputs and "
      "outputs !",
      name);
}

std::string row_too_long(const std::string& defined) {
  return "error in blif definition about \"" + defined + "\" variable";
}

std::string unknown_signal(const std::string& name, const std::string& defined) {
  return "error in blif definition: unknown signal \"" + name + "\" in table of \"" + defined +
         "\"";
}

std::string defined_twice(const std::string& name) {
  return "error in blif definition: signal \"" + name + "\" is defined twice";
}

std::string defines_input_or_latch_output(const std::string& name) {
  return "error in blif definition: signal \"" + name + "\" is an input or a latch output";
}

void hold_trace(std::ostream* trace) {
  static const bool registered = (std::atexit(flush_held_trace), true);
  (void)registered;
  held_trace = trace;
}

std::string misread_name(const std::string& name) {
  return "error in blif definition: signal \"" + name +
         "\" is not declared as written (a name holds only letters, digits, \"_\" and \"@\")";
}

void report(const std::string& message) {
  flush_held_trace();
  std::cerr << message << std::endl;
  fl_show_Salert(message);
}

void fatal(const std::string& message) {
  report(message);
  std::exit(1);
}

}  // namespace blif_messages
