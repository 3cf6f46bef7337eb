#ifndef NORVEX_DRIVER_RUN_NAMES_H
#define NORVEX_DRIVER_RUN_NAMES_H

#include <functional>
#include <string>

// The files of one run. Every file the run writes is output_stem followed by
// its own extension, so all of them sit together and share one name.
struct run_names {
  std::string input1, input2;
  // Folder of the first input, then the two files' own names joined by "_".
  std::string output_stem;
  std::string log, result, waveform;
  // The GTKWave save file that opens the waveform ready to read.
  std::string waveform_view;
};

// Derives the names of a run from its two arguments. An argument names
// argument + ".blif", unless it already ends in ".blif" and that doubled
// name does not exist (file_exists says which files exist): then it names
// the file itself, and its own name drops the extension. Arguments without
// a folder part give the stem argument1 + "_" + argument2.
run_names derive_names(const std::string& argument1, const std::string& argument2,
                       const std::function<bool(const std::string&)>& file_exists);

// names with every file the run writes moved into folder under the same
// name; the inputs stay. A folder "" is the current one.
run_names with_outputs_in(run_names names, const std::string& folder);

#endif
