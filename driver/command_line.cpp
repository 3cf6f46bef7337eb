#include "driver/command_line.h"

namespace {

// The options a check takes; null when argument is none of them.
bool* option_flag(command_line& line, const std::string& argument) {
  if (argument == "--prove" || argument == "-p") return &line.prove;
  if (argument == "--stats") return &line.stats;
  return nullptr;
}

bool looks_like_option(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

command_line refused(const std::string& why) {
  command_line line;
  line.what = command_line::action::refused;
  line.refusal = why;
  return line;
}

}  // namespace

command_line parse_command_line(const std::vector<std::string>& arguments) {
  command_line line;
  if (arguments.empty()) return line;
  const std::string& first = arguments[0];
  if (first == "-h" || first == "--help") {
    line.what = command_line::action::help;
    return line;
  }
  if (first == "-v" || first == "--version") {
    line.what = command_line::action::version;
    return line;
  }
  std::size_t next = 0;
  for (; next < arguments.size(); ++next) {
    bool* flag = option_flag(line, arguments[next]);
    if (flag == nullptr) break;
    if (*flag) return refused("option " + arguments[next] + " given twice");
    *flag = true;
  }
  if (arguments.size() - next < 2) return line;  // usage
  if (looks_like_option(arguments[next])) return refused("unknown option " + arguments[next]);
  line.argument1 = arguments[next];
  // The second file name is taken as written, even when it starts with "-".
  line.argument2 = arguments[next + 1];
  command_line ignored;
  for (std::size_t k = next + 2; k < arguments.size(); ++k)
    if (option_flag(ignored, arguments[k]) != nullptr)
      return refused("option " + arguments[k] + " must come before the file names");
  line.what = command_line::action::check;
  return line;
}
