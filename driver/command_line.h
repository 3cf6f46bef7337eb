#ifndef NORVEX_DRIVER_COMMAND_LINE_H
#define NORVEX_DRIVER_COMMAND_LINE_H

#include <string>
#include <vector>

// What the arguments ask for. Options come before the two file names; the
// arguments after the second file name are ignored, but an option there is
// refused, since it would otherwise be silently dropped.
struct command_line {
  enum class action { help, version, usage, refused, check };
  action what = action::usage;
  // refused: the message that says why.
  std::string refusal;
  // check: the two file arguments and the options.
  std::string argument1, argument2;
  bool prove = false;  // --prove, -p
  bool stats = false;  // --stats
  // --batch: no window opens; help and version go to the standard output.
  // Help and version are also taken right after the options when it is
  // given. A refusal has it when "--batch" is anywhere in the arguments.
  bool batch = false;
  // --output-dir DIR, -o DIR: the folder for the log, the result and the
  // waveform; empty when not given.
  std::string output_dir;
};

// Reads the arguments after the program name.
command_line parse_command_line(const std::vector<std::string>& arguments);

#endif
