#include "verify/gtkwave_save_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

// Trace flags of GTKWave: a bit in binary, a vector in hexadecimal, both
// right-justified, as GTKWave itself shows them.
const char kBitFlags[] = "@28";
const char kVectorFlags[] = "@22";

// The window's size in pixels. The wave pane gets what the signal tree and
// the names leave of its width, at least kWavePanePixels; at zoom 0 GTKWave
// draws kPixelsPerTimeUnit pixels per unit of the dump's time (measured on
// GTKWave 3.3), and each zoom step down halves that.
const int kWindowWidth = 1000;
const int kWindowHeight = 600;
const double kWavePanePixels = 450;
const double kPixelsPerTimeUnit = 200;

// One line of the wave pane: a single signal or bits shown as one vector.
struct shown_trace {
  std::string name;                     // as in the files; "x[3:0]" for a vector
  std::vector<std::string> full_names;  // one for a bit, most significant first for a vector
};

// name is "base[index]" with a decimal index: base and index; false otherwise.
bool split_bit_name(const std::string& name, std::string* base, int* index) {
  const std::size_t open = name.rfind('[');
  if (open == std::string::npos || open == 0 || name.back() != ']') return false;
  const std::string digits = name.substr(open + 1, name.size() - open - 2);
  if (digits.empty() || digits.size() > 9) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  *base = name.substr(0, open);
  *index = std::atoi(digits.c_str());
  return true;
}

// One entry of a list to show: its name as in the files and its name in GTKWave.
struct listed_signal {
  std::string name;
  std::string full_name;
};

// The signals in list order, where the bits of one base whose indices are
// distinct and contiguous become one vector at the place of the first of
// them.
std::vector<shown_trace> group_vectors(const std::vector<listed_signal>& signals) {
  struct bits_of_base {
    std::map<int, std::string, std::greater<int>> full_name_by_index;
    int count = 0;
  };
  std::map<std::string, bits_of_base> bases;
  for (const listed_signal& s : signals) {
    std::string base;
    int index = 0;
    if (!split_bit_name(s.name, &base, &index)) continue;
    bits_of_base& bits = bases[base];
    bits.full_name_by_index[index] = s.full_name;
    ++bits.count;
  }
  auto forms_vector = [](const bits_of_base& bits) {
    const int size = static_cast<int>(bits.full_name_by_index.size());
    if (bits.count < 2 || size != bits.count) return false;
    return bits.full_name_by_index.begin()->first - bits.full_name_by_index.rbegin()->first == size - 1;
  };

  std::vector<shown_trace> shown;
  std::set<std::string> placed_bases;
  for (const listed_signal& s : signals) {
    std::string base;
    int index = 0;
    if (split_bit_name(s.name, &base, &index) && forms_vector(bases[base])) {
      if (!placed_bases.insert(base).second) continue;
      const bits_of_base& bits = bases[base];
      shown_trace vector;
      vector.name = base + "[" + std::to_string(bits.full_name_by_index.begin()->first) + ":" +
                    std::to_string(bits.full_name_by_index.rbegin()->first) + "]";
      for (const auto& bit : bits.full_name_by_index) vector.full_names.push_back(bit.second);
      shown.push_back(vector);
    } else {
      shown.push_back({s.name, {s.full_name}});
    }
  }
  return shown;
}

// GTKWave reads a brace in a line of its save file as the start of a
// display name, wherever it stands: a name with one cannot be written.
bool has_brace(const std::string& text) { return text.find_first_of("{}") != std::string::npos; }

// Writes one trace; a vector is named after its bits' base, and both a
// vector and a bit get label_suffix after their name. flags holds the
// trace flags written last. A trace with a brace in a name is left out; it
// stays in the dump's tree.
void write_trace(std::ostream& os, const shown_trace& t, const std::string& label_suffix,
                 std::string* flags) {
  if (has_brace(t.name) || has_brace(label_suffix)) return;
  for (const std::string& full_name : t.full_names)
    if (has_brace(full_name)) return;
  const bool vector = t.full_names.size() > 1;
  const char* wanted = vector ? kVectorFlags : kBitFlags;
  if (*flags != wanted) {
    *flags = wanted;
    os << wanted << "\n";
  }
  if (vector) {
    os << "#{" << t.name << label_suffix << "}";
    for (const std::string& bit : t.full_names) os << " " << bit;
    os << "\n";
  } else if (!label_suffix.empty()) {
    os << "+{" << t.name << label_suffix << "} " << t.full_names.front() << "\n";
  } else {
    os << t.full_names.front() << "\n";
  }
}

// The absolute name of path, through the real path of its folder; path
// itself when that folder cannot be resolved.
std::string absolute_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string own = slash == std::string::npos ? path : path.substr(slash + 1);
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string absolute = real;
  std::free(real);
  return (absolute == "/" ? absolute : absolute + "/") + own;
}

}  // namespace

const char* const gtkwave_save_writer::kFirstLineStart = "[*] written by norvex";

gtkwave_save_writer::gtkwave_save_writer(const disagreement_trace& trace, const vcd_writer& dump)
    : trace_(trace), dump_(dump) {}

void gtkwave_save_writer::write(std::ostream& os, const std::string& dump_file,
                                const std::string& save_file) const {
  const vcd_writer::scope& pair = dump_.pair_scope();
  const std::string pair_path = vcd_writer::escaped(pair.name) + ".";
  auto path_in = [&](const vcd_writer::scope& inner) {
    return pair_path + vcd_writer::escaped(inner.name) + ".";
  };
  const vcd_writer::scope& first = dump_.inner_scopes()[0];
  const vcd_writer::scope& second = dump_.inner_scopes()[1];
  const vcd_writer::scope& observer = dump_.inner_scopes()[2];

  const int steps = trace_.steps();
  // A disagreement takes one step at least.
  const long end_time = static_cast<long>(std::max(steps, 1)) * vcd_writer::kStepNanoseconds;
  // The whole run and a little room after it fit in the wave pane.
  const double zoom = -std::log2(end_time * 1.05 * kPixelsPerTimeUnit / kWavePanePixels);
  char zoom_text[32];
  std::snprintf(zoom_text, sizeof zoom_text, "%.3f", zoom);
  const long marker = end_time - vcd_writer::kStepNanoseconds;

  os << kFirstLineStart << ": first disagreement of " << trace_.first().file << " and "
     << trace_.second().file << " at step " << steps << "\n";
  os << "[dumpfile] \"" << dump_file << "\"\n";
  os << "[savefile] \"" << save_file << "\"\n";
  os << "[timestart] 0\n";
  os << "[size] " << kWindowWidth << " " << kWindowHeight << "\n";
  os << "*" << zoom_text << " " << marker << "\n";
  os << "[treeopen] " << pair_path << "\n";

  std::string flags;
  const vcd_writer::variable& clock = dump_.clock();
  write_trace(os, {clock.name, {pair_path + clock.reference}}, "", &flags);

  std::vector<listed_signal> inputs;
  for (const vcd_writer::variable& v : pair.variables)
    if (v.values != nullptr) inputs.push_back({v.name, pair_path + v.reference});
  for (const shown_trace& t : group_vectors(inputs)) write_trace(os, t, "", &flags);

  // The outputs, grouped as in the first circuit; a group is shown when
  // any of its bits differs at the last step, the first circuit's values
  // above the second's, each labelled with its circuit.
  std::set<std::string> differing;
  for (const output_difference& d : trace_.differences(steps)) differing.insert(d.name);
  std::set<std::string> output_names;
  for (const traced_signal& s : trace_.first().outputs) output_names.insert(s.name);
  std::vector<listed_signal> outputs;
  std::map<std::string, std::string> name_by_full_name;
  for (const vcd_writer::variable& v : first.variables) {
    if (output_names.count(v.name) == 0) continue;
    outputs.push_back({v.name, path_in(first) + v.reference});
    name_by_full_name[outputs.back().full_name] = v.name;
  }
  std::map<std::string, std::string> second_full_names;
  for (const vcd_writer::variable& v : second.variables)
    second_full_names[v.name] = path_in(second) + v.reference;
  for (const shown_trace& group : group_vectors(outputs)) {
    bool differs = false;
    shown_trace in_second{group.name, {}};
    for (const std::string& full_name : group.full_names) {
      const std::string& name = name_by_full_name[full_name];
      differs = differs || differing.count(name) != 0;
      in_second.full_names.push_back(second_full_names[name]);
    }
    if (!differs) continue;
    write_trace(os, group, " in " + first.name, &flags);
    write_trace(os, in_second, " in " + second.name, &flags);
  }

  const vcd_writer::variable& equiv = observer.variables.front();
  write_trace(os, {equiv.name, {path_in(observer) + equiv.reference}}, "", &flags);
}

bool gtkwave_save_writer::write_file(const std::string& path, const std::string& dump_path) const {
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  if (!out) return false;
  write(out, absolute_name(dump_path), absolute_name(path));
  out.close();
  return static_cast<bool>(out);
}
