#include "driver/command_line.h"

#include <algorithm>

namespace {

// The options a check takes; null when argument is none of them.
bool* option_flag(command_line& line, const std::string& argument) {
  if (argument == "--prove" || argument == "-p") return &line.prove;
  if (argument == "--stats") return &line.stats;
  if (argument == "--batch") return &line.batch;
  return nullptr;
}

// The options that take the next argument as a folder name.
bool is_output_dir_option(const std::string& argument) {
  return argument == "--output-dir" || argument == "-o";
}

bool is_help(const std::string& argument) { return argument == "-h" || argument == "--help"; }
bool is_version(const std::string& argument) { return argument == "-v" || argument == "--version"; }

bool looks_like_option(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// A refusal keeps windows closed when --batch is anywhere, even misplaced:
// a script must not wait for a user because of its own mistake.
command_line refused(const std::vector<std::string>& arguments, const std::string& why) {
  command_line line;
  line.what = command_line::action::refused;
  line.refusal = why;
  line.batch = std::find(arguments.begin(), arguments.end(), "--batch") != arguments.end();
  return line;
}

}  // namespace

command_line parse_command_line(const std::vector<std::string>& arguments) {
  command_line line;
  if (arguments.empty()) return line;
  const std::string& first = arguments[0];
  if (is_help(first)) {
    line.what = command_line::action::help;
    return line;
  }
  if (is_version(first)) {
    line.what = command_line::action::version;
    return line;
  }
  std::size_t next = 0;
  for (; next < arguments.size(); ++next) {
    if (is_output_dir_option(arguments[next])) {
      if (!line.output_dir.empty()) return refused(arguments, "option " + arguments[next] + " given twice");
      if (next + 1 == arguments.size() || arguments[next + 1].empty())
        return refused(arguments, "option " + arguments[next] + " needs a folder name");
      line.output_dir = arguments[++next];
      continue;
    }
    bool* flag = option_flag(line, arguments[next]);
    if (flag == nullptr) break;
    if (*flag) return refused(arguments, "option " + arguments[next] + " given twice");
    *flag = true;
  }
  // A script asks for help or version after --batch so that the answer
  // comes on the standard output; without --batch the first argument only.
  if (line.batch && next < arguments.size()) {
    if (is_help(arguments[next])) line.what = command_line::action::help;
    if (is_version(arguments[next])) line.what = command_line::action::version;
    if (line.what != command_line::action::usage) return line;
  }
  if (arguments.size() - next < 2) return line;  // usage
  if (looks_like_option(arguments[next])) return refused(arguments, "unknown option " + arguments[next]);
  line.argument1 = arguments[next];
  // The second file name is taken as written, even when it starts with "-".
  line.argument2 = arguments[next + 1];
  command_line ignored;
  for (std::size_t k = next + 2; k < arguments.size(); ++k)
    if (option_flag(ignored, arguments[k]) != nullptr || is_output_dir_option(arguments[k]))
      return refused(arguments, "option " + arguments[k] + " must come before the file names");
  line.what = command_line::action::check;
  return line;
}
