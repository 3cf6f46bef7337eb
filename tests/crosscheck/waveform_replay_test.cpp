// The waveform norvex writes for a differing pair, replayed on the explicit
// reference model: its inputs, fed to both circuits, give its outputs and
// latches, the pair disagrees at its last step and at no earlier one, and no
// shorter input sequence makes the pair disagree. Every waveform must also be
// accepted by a real consumer, gtkwave's vcd2fst.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "circuit_generator.h"
#include "norvex_process.h"
#include "seq_circuit.h"

namespace {

const std::string kVcd2fst = VCD2FST_BINARY;
const int kStepNanoseconds = 10;

// The values of a dump sampled once per step, at the start of its period,
// keyed by "scope/name" (the innermost scope only, escapes removed).
struct sampled_dump {
  std::map<std::string, std::vector<int>> values;
  int steps = 0;
  std::string error;  // empty when the text was read
};

std::string unescaped(const std::string& reference) {
  return !reference.empty() && reference[0] == '\\' ? reference.substr(1) : reference;
}

// Reads the subset of the format that norvex writes: scopes, one-bit
// variables, scalar changes and timestamps.
sampled_dump read_dump(const std::string& text) {
  sampled_dump dump;
  std::istringstream in(text);
  std::vector<std::string> scopes;
  std::map<std::string, std::vector<std::string>> vars_of_code;
  std::map<std::string, int> current;
  std::map<long, std::map<std::string, int>> at_time;  // time -> code -> value after it
  long time = -1;
  std::string word;
  auto skip_to_end = [&] {
    while (in >> word && word != "$end") {
    }
  };
  while (in >> word) {
    if (word == "$comment" || word == "$timescale" || word == "$date" || word == "$version") {
      skip_to_end();
    } else if (word == "$scope") {
      std::string kind, name;
      in >> kind >> name;
      scopes.push_back(unescaped(name));
      skip_to_end();
    } else if (word == "$upscope") {
      if (scopes.empty())
        dump.error = "unbalanced $upscope";
      else
        scopes.pop_back();
      skip_to_end();
    } else if (word == "$var") {
      std::string kind, width, code, reference;
      in >> kind >> width >> code >> reference;
      if (width != "1") dump.error = "variable wider than one bit: " + reference;
      if (scopes.empty())
        dump.error = "variable outside any scope: " + reference;
      else
        vars_of_code[code].push_back(scopes.back() + "/" + unescaped(reference));
      skip_to_end();
    } else if (word == "$enddefinitions") {
      skip_to_end();
    } else if (word == "$dumpvars" || word == "$end") {
    } else if (word[0] == '#') {
      time = std::stol(word.substr(1));
    } else if (word[0] == '0' || word[0] == '1') {
      if (time < 0) dump.error = "value change before any time";
      current[word.substr(1)] = word[0] - '0';
      at_time[time] = current;
    } else {
      dump.error = "unexpected word " + word;
    }
  }
  if (time < 0 || time % kStepNanoseconds != 0) dump.error = "no final step boundary";
  dump.steps = static_cast<int>(time / kStepNanoseconds);
  for (const auto& entry : vars_of_code) {
    for (int step = 0; step < dump.steps; ++step) {
      auto it = at_time.upper_bound(static_cast<long>(step) * kStepNanoseconds);
      int value = -1;
      if (it != at_time.begin()) {
        const auto& values = std::prev(it)->second;
        const auto found = values.find(entry.first);
        if (found != values.end()) value = found->second;
      }
      for (const std::string& key : entry.second) dump.values[key].push_back(value);
    }
  }
  return dump;
}

// Output values of both circuits paired by name differ.
bool outputs_differ(const seq_circuit& a, const std::vector<char>& oa, const seq_circuit& b,
                    const std::vector<char>& ob) {
  for (size_t i = 0; i < a.outputs.size(); ++i)
    for (size_t j = 0; j < b.outputs.size(); ++j)
      if (a.outputs[i] == b.outputs[j] && oa[i] != ob[j]) return true;
  return false;
}

// Input bits of c (bit k is c.inputs[k]) from values by name.
uint64_t input_bits(const seq_circuit& c, const std::map<std::string, int>& by_name) {
  uint64_t bits = 0;
  for (size_t k = 0; k < c.inputs.size(); ++k)
    if (by_name.at(c.inputs[k]) != 0) bits |= uint64_t{1} << k;
  return bits;
}

// Number of steps of the shortest input sequence that makes a and b (same
// inputs, both compiled) disagree; 0 when none does.
int shortest_disagreement(const seq_circuit& a, const seq_circuit& b) {
  std::vector<std::pair<std::vector<char>, std::vector<char>>> layer{
      {a.initial_state(), b.initial_state()}};
  std::unordered_set<std::string> seen;
  std::vector<char> oa, ob, na, nb;
  for (int depth = 1; !layer.empty(); ++depth) {
    std::vector<std::pair<std::vector<char>, std::vector<char>>> next;
    for (const auto& state : layer) {
      for (uint64_t in = 0; in < (uint64_t{1} << a.inputs.size()); ++in) {
        std::map<std::string, int> by_name;
        for (size_t k = 0; k < a.inputs.size(); ++k) by_name[a.inputs[k]] = (in >> k) & 1;
        a.step(state.first, in, &oa, &na);
        b.step(state.second, input_bits(b, by_name), &ob, &nb);
        if (outputs_differ(a, oa, b, ob)) return depth;
        std::string key(na.begin(), na.end());
        key += '|';
        key.append(nb.begin(), nb.end());
        if (seen.insert(key).second) next.push_back({na, nb});
      }
    }
    layer = next;
  }
  return 0;
}

// Checks the dump against one circuit run on the dump's inputs; returns the
// outputs of every step in *outputs. Inputs are read in scope top, latches
// and outputs in scope.
void replay(const seq_circuit& c, const std::string& top, const std::string& scope,
            const sampled_dump& dump, const std::string& label,
            std::vector<std::vector<char>>* outputs) {
  std::vector<char> state = c.initial_state(), out, next;
  for (int step = 0; step < dump.steps; ++step) {
    std::map<std::string, int> by_name;
    for (const std::string& input : c.inputs) {
      const auto found = dump.values.find(top + "/" + input);
      ASSERT_NE(found, dump.values.end()) << label << ": input " << input << " missing";
      by_name[input] = found->second[static_cast<size_t>(step)];
    }
    for (size_t k = 0; k < c.latches.size(); ++k) {
      const auto found = dump.values.find(scope + "/" + c.latches[k].cur);
      ASSERT_NE(found, dump.values.end()) << label << ": latch " << c.latches[k].cur << " missing";
      EXPECT_EQ(found->second[static_cast<size_t>(step)], state[k])
          << label << ": latch " << c.latches[k].cur << " at step " << step + 1;
    }
    c.step(state, input_bits(c, by_name), &out, &next);
    for (size_t k = 0; k < c.outputs.size(); ++k) {
      const auto found = dump.values.find(scope + "/" + c.outputs[k]);
      EXPECT_NE(found, dump.values.end()) << label << ": output " << c.outputs[k] << " missing";
      if (found == dump.values.end()) continue;
      EXPECT_EQ(found->second[static_cast<size_t>(step)], out[k])
          << label << ": output " << c.outputs[k] << " at step " << step + 1;
    }
    outputs->push_back(out);
    state = next;
  }
}

struct differing_pair {
  std::string name;
  seq_circuit first, second;
};

// Small and rich generated circuits against a rewritten mutant that the
// explicit exploration shows to differ.
std::vector<differing_pair> differing_pairs() {
  std::vector<differing_pair> pairs;
  circuit_generator gen(1364);
  for (int i = 0; i < 110; ++i) {
    const bool rich = i >= 100;
    differing_pair p;
    p.name = "w" + std::to_string(i);
    for (;;) {
      p.first = gen.random_circuit(p.name, rich);
      p.second = gen.rewrite(gen.mutate(p.first));
      p.first.compile();
      p.second.compile();
      bool complete = false;
      if (!explicit_equivalent(p.first, p.second, &complete) && complete) break;
    }
    p.second.model = p.first.model + "_b";
    pairs.push_back(p);
  }
  return pairs;
}

// With and without --prove: the run writes the same waveform either way.
TEST(WaveformReplay, GeneratedDifferingPairs) {
  const scratch_dir dir;
  for (const char* option : {"", "--prove"})
  for (const differing_pair& p : differing_pairs()) {
    const std::string a = p.name + "_1", b = p.name + "_2";
    dir.write_blif(a, p.first.to_blif());
    dir.write_blif(b, p.second.to_blif());
    std::vector<std::string> args{a, b};
    if (*option != 0) args.insert(args.begin(), option);
    const norvex_outcome nx = run_norvex(dir.path(), args);
    const std::string label = p.name + " " + option;
    ASSERT_NE(nx.out.find("are not equivalent !!!"), std::string::npos)
        << label << "\n"
        << p.first.to_blif() << p.second.to_blif() << nx.out << nx.err;

    const std::string dump_file = dir.file(a + "_" + b + ".vcd");
    const sampled_dump dump = read_dump(read_file(dump_file));
    ASSERT_EQ(dump.error, "") << label;
    ASSERT_GT(dump.steps, 0) << label;

    const std::string top = a + "_" + b;
    std::vector<std::vector<char>> first_outputs, second_outputs;
    replay(p.first, top, a, dump, label, &first_outputs);
    replay(p.second, top, b, dump, label, &second_outputs);
    ASSERT_FALSE(HasFatalFailure()) << label;
    for (int step = 0; step < dump.steps; ++step) {
      const bool differ = outputs_differ(p.first, first_outputs[static_cast<size_t>(step)],
                                         p.second, second_outputs[static_cast<size_t>(step)]);
      EXPECT_EQ(differ, step == dump.steps - 1) << label << ": step " << step + 1;
      EXPECT_EQ(dump.values.at("observer/equiv")[static_cast<size_t>(step)], differ ? 0 : 1)
          << label << ": equiv at step " << step + 1;
    }
    EXPECT_EQ(dump.steps, shortest_disagreement(p.first, p.second)) << label;
    EXPECT_NE(nx.err.find("first disagreement at step " + std::to_string(dump.steps) + ": output "),
              std::string::npos)
        << label << "\n"
        << nx.err;
    EXPECT_EQ(run_program({kVcd2fst, dump_file, dump_file + ".fst"}), 0)
        << label << ": vcd2fst refuses the dump";
  }
}

}  // namespace
