#include "driver/run_names.h"

namespace {

const std::string kBlifExtension = ".blif";

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One argument: the file it names and the name it lends to the run's files.
struct named_input {
  std::string file;
  std::string stem;  // the file without the extension the argument lacked or had
};

named_input name_input(const std::string& argument,
                       const std::function<bool(const std::string&)>& file_exists) {
  const std::string doubled = argument + kBlifExtension;
  const std::size_t slash = argument.rfind('/');
  const std::size_t own_start = slash == std::string::npos ? 0 : slash + 1;
  // "x/.blif" has no own name to keep once the extension goes.
  const bool own_name_left = argument.size() - own_start > kBlifExtension.size();
  if (ends_with(argument, kBlifExtension) && own_name_left && !file_exists(doubled))
    return {argument, argument.substr(0, argument.size() - kBlifExtension.size())};
  return {doubled, argument};
}

// "dir/sub/a" gives "a"; a name without '/' is its own name.
std::string own_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every file the run writes is stem followed by its own extension.
void name_outputs(run_names& n, const std::string& stem) {
  n.output_stem = stem;
  n.log = stem + ".log";
  n.result = stem + ".rst";
  n.waveform = stem + ".vcd";
  n.waveform_view = stem + ".gtkw";
}

}  // namespace

run_names derive_names(const std::string& argument1, const std::string& argument2,
                       const std::function<bool(const std::string&)>& file_exists) {
  const named_input first = name_input(argument1, file_exists);
  const named_input second = name_input(argument2, file_exists);
  run_names n;
  n.input1 = first.file;
  n.input2 = second.file;
  // The first stem keeps its folder: the outputs go next to the first file.
  name_outputs(n, first.stem + "_" + own_name_of(second.stem));
  return n;
}

run_names with_outputs_in(run_names names, const std::string& folder) {
  // The stem's own name has no '/': both files' own names have none.
  std::string stem = own_name_of(names.output_stem);
  if (!folder.empty()) stem = (folder.back() == '/' ? folder : folder + "/") + stem;
  name_outputs(names, stem);
  return names;
}
