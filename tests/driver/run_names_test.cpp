// The names of a run's files, derived from its two arguments.
#include "driver/run_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(RunNames, DeriveInputsAndOneStemForEveryOutput) {
  struct Row {
    std::string argument1, argument2;
    std::set<std::string> existing;
    std::string input1, input2, stem;
  };
  const Row rows[] = {
      {"a", "b", {}, "a.blif", "b.blif", "a_b"},
      {"a.blif", "b.blif", {}, "a.blif", "b.blif", "a_b"},
      {"a.blif", "b", {}, "a.blif", "b.blif", "a_b"},
      // The doubled name wins when it exists: the argument is a base name.
      {"a.blif", "b.blif", {"a.blif.blif"}, "a.blif.blif", "b.blif", "a.blif_b"},
      {"a.blif", "b.blif", {"a.blif.blif", "b.blif.blif"}, "a.blif.blif", "b.blif.blif",
       "a.blif_b.blif"},
      // Only a trailing ".blif" counts, and it must leave a name behind.
      {"a.blifx", "b.bli", {}, "a.blifx.blif", "b.bli.blif", "a.blifx_b.bli"},
      {".blif", "d/.blif", {}, ".blif.blif", "d/.blif.blif", ".blif_.blif"},
      // Outputs go to the first file's folder, named after the files' own names.
      {"dir/a", "other/b", {}, "dir/a.blif", "other/b.blif", "dir/a_b"},
      {"dir/sub/a.blif", "/abs/b.blif", {}, "dir/sub/a.blif", "/abs/b.blif", "dir/sub/a_b"},
      {"a", "other/b", {}, "a.blif", "other/b.blif", "a_b"},
      {"/abs/a", "b", {}, "/abs/a.blif", "b.blif", "/abs/a_b"},
      {"./a", "./b", {}, "./a.blif", "./b.blif", "./a_b"},
      {"d.x/a", "b", {}, "d.x/a.blif", "b.blif", "d.x/a_b"},
  };
  for (const Row& r : rows) {
    const std::string label = r.argument1 + " " + r.argument2;
    const run_names n = derive_names(r.argument1, r.argument2, [&](const std::string& path) {
      return r.existing.count(path) != 0;
    });
    EXPECT_EQ(n.input1, r.input1) << label;
    EXPECT_EQ(n.input2, r.input2) << label;
    EXPECT_EQ(n.output_stem, r.stem) << label;
    EXPECT_EQ(n.log, r.stem + ".log") << label;
    EXPECT_EQ(n.result, r.stem + ".rst") << label;
    EXPECT_EQ(n.waveform, r.stem + ".vcd") << label;
    EXPECT_EQ(n.waveform_view, r.stem + ".gtkw") << label;
  }
}

// An output folder takes every file the run writes under the same name,
// whatever folder the first file is in; the inputs stay where they are.
TEST(RunNames, OutputFolderTakesEveryOutput) {
  struct Row {
    std::string argument1, argument2, folder, stem;
  };
  const Row rows[] = {
      {"a", "b", "out", "out/a_b"},
      {"dir/sub/a.blif", "other/b", "out/", "out/a_b"},
      {"/abs/a", "b", "/tmp/x/y", "/tmp/x/y/a_b"},
      {"dir/a", "b", "/", "/a_b"},
      {"dir/a", "b", "", "a_b"},
  };
  for (const Row& r : rows) {
    const std::string label = r.argument1 + " " + r.argument2 + " in " + r.folder;
    const auto nothing_exists = [](const std::string&) { return false; };
    const run_names n = with_outputs_in(derive_names(r.argument1, r.argument2, nothing_exists), r.folder);
    const run_names here = derive_names(r.argument1, r.argument2, nothing_exists);
    EXPECT_EQ(n.input1, here.input1) << label;
    EXPECT_EQ(n.input2, here.input2) << label;
    EXPECT_EQ(n.output_stem, r.stem) << label;
    EXPECT_EQ(n.log, r.stem + ".log") << label;
    EXPECT_EQ(n.result, r.stem + ".rst") << label;
    EXPECT_EQ(n.waveform, r.stem + ".vcd") << label;
    EXPECT_EQ(n.waveform_view, r.stem + ".gtkw") << label;
  }
}

}  // namespace
