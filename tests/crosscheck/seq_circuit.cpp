/*
 * Turns circuits into BLIF text and back, checks their structure, simulates them and compares two
 * of them by walking their joint state space. from_blif judges only the form of the text; check
 * then tests how the names are used and runs compile on a copy. compile gives every name an
 * integer id and puts the tables in dependency order, and step evaluates them in that order with
 * eval_table. Ids and order are stored in the object, so compile has to run again after an edit to
 * signals or tables and before step or explicit_equivalent.
 */
#include "seq_circuit.h"

#include <map>
#include <set>
#include <sstream>
#include <unordered_set>

namespace {

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Digits are accepted only after the first character, and '.' and '-' nowhere, so a directive such
// as .end or a cube such as 1-0 cannot pass as a signal name.
bool is_identifier(const std::string& s) {
  if (s.empty()) return false;
  auto head = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '@'; };
  if (!head(s[0])) return false;
  for (char c : s)
    if (!head(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

}  // namespace

// A row matches when each of its non-'-' characters agrees with the input at the same position,
// and one matching row is enough. Cube 1-0 matches the values 1,1,0 but not 1,1,1. in_values needs
// at least as many entries as the cube has characters. The empty cube of a table without inputs
// matches at once.
bool eval_table(const seq_table& t, const std::vector<char>& in_values) {
  bool hit = false;
  for (const std::string& cube : t.cubes) {
    bool match = true;
    for (size_t j = 0; j < cube.size() && match; ++j) {
      if (cube[j] == '-') continue;
      match = (cube[j] == '1') == (in_values[j] != 0);
    }
    if (match) {
      hit = true;
      break;
    }
  }
  // An off-set table lists where the function is 0: the single row 11 with onset false gives 0 for
  // inputs 1,1 and 1 for the rest. An on-set table without rows has no hit and is the constant 0.
  return t.onset ? hit : !hit;
}

std::string seq_circuit::to_blif() const {
  std::ostringstream out;
  out << ".model " << model << "\n";
  auto line = [&](const char* key, const std::vector<std::string>& names) {
    if (names.empty()) return;
    out << key;
    for (const std::string& n : names) out << " " << n;
    out << "\n";
  };
  line(".inputs", inputs);
  line(".outputs", outputs);
  for (const seq_latch& l : latches) out << ".latch " << l.next << " " << l.cur << " " << l.init << "\n";
  for (const seq_table& t : tables) {
    out << ".names";
    for (const std::string& n : t.ins) out << " " << n;
    out << " " << t.out << "\n";
    for (const std::string& cube : t.cubes) {
      // The cube of a constant table is empty, so the row is the value alone; writing the cube as
      // well would leave a leading blank.
      if (t.ins.empty())
        out << (t.onset ? "1" : "0") << "\n";
      else
        out << cube << " " << (t.onset ? "1" : "0") << "\n";
    }
  }
  out << ".end\n";
  return out.str();
}

bool seq_circuit::from_blif(const std::string& text, seq_circuit* out, std::string* error) {
  seq_circuit c;
  std::istringstream in(text);
  std::string line;
  seq_table* current = nullptr;
  bool ended = false, have_model = false;
  int line_no = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(line_no) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++line_no;
    std::vector<std::string> w = split_words(line);
    if (w.empty()) continue;
    if (ended) return fail("text after .end");
    const std::string& key = w[0];
    if (key[0] == '.') {
      // Any directive closes the open table, so a row that follows .latch, for example, is
      // rejected instead of being added to an earlier table.
      current = nullptr;
      std::vector<std::string> rest(w.begin() + 1, w.end());
      // .latch is exempt because its third word is the digit of the initial value; its two names
      // are tested in its own branch.
      for (const std::string& n : rest)
        if (!is_identifier(n) && key != ".latch") return fail("bad name " + n);
      if (key == ".model") {
        if (rest.size() != 1 || have_model) return fail("bad .model");
        c.model = rest[0];
        have_model = true;
      } else if (key == ".inputs") {
        c.inputs.insert(c.inputs.end(), rest.begin(), rest.end());
      } else if (key == ".outputs") {
        c.outputs.insert(c.outputs.end(), rest.begin(), rest.end());
      } else if (key == ".latch") {
        if (rest.size() != 3 || !is_identifier(rest[0]) || !is_identifier(rest[1]) ||
            (rest[2] != "0" && rest[2] != "1"))
          return fail("latch outside the subset");
        c.latches.push_back({rest[0], rest[1], rest[2] == "1" ? 1 : 0});
      } else if (key == ".names") {
        if (rest.empty()) return fail("table without names");
        seq_table t;
        t.ins.assign(rest.begin(), rest.end() - 1);
        t.out = rest.back();
        c.tables.push_back(t);
        // Growth of c.tables can move its elements, so the pointer is taken afresh after each
        // push_back and dropped at the next directive.
        current = &c.tables.back();
      } else if (key == ".end") {
        ended = true;
      } else {
        return fail("unsupported construct " + key);
      }
      continue;
    }
    if (!current) return fail("row outside a table");
    std::string cube, value;
    if (current->ins.empty()) {
      if (w.size() != 1) return fail("bad constant row");
      value = w[0];
    } else {
      if (w.size() != 2 || w[0].size() != current->ins.size()) return fail("bad row");
      cube = w[0];
      value = w[1];
      for (char ch : cube)
        if (ch != '0' && ch != '1' && ch != '-') return fail("bad row character");
    }
    if (value != "0" && value != "1") return fail("bad row value");
    bool onset = value == "1";
    // The first row fixes the table's polarity and later rows must repeat it, since one onset flag
    // serves all cubes.
    if (!current->cubes.empty() && current->onset != onset) return fail("mixed on-set and off-set rows");
    current->onset = onset;
    current->cubes.push_back(cube);
  }
  // Requiring .end catches text that was cut short. *out is assigned only after this test, so a
  // failed parse leaves the caller's circuit as it was.
  if (!have_model || !ended) return fail("missing .model or .end");
  *out = c;
  return true;
}

std::string seq_circuit::check() const {
  std::set<std::string> in(inputs.begin(), inputs.end()), outs(outputs.begin(), outputs.end()), curs, nexts,
      defined;
  // The sets drop duplicates, so a smaller size than the vector reveals a repeated name.
  if (in.size() != inputs.size() || outs.size() != outputs.size()) return "repeated input or output";
  for (const seq_latch& l : latches) {
    if (!curs.insert(l.cur).second) return "latch output on two latches: " + l.cur;
    if (!nexts.insert(l.next).second) return "latch input on two latches: " + l.next;
  }
  for (const std::string& n : in)
    if (outs.count(n) || curs.count(n) || nexts.count(n)) return "input in another class: " + n;
  for (const std::string& n : outs)
    if (curs.count(n) || nexts.count(n)) return "output in another class: " + n;
  // A latch therefore cannot feed another directly: a shift register needs a table between the two
  // that copies the first latch's output to the second's input.
  for (const std::string& n : curs)
    if (nexts.count(n)) return "latch output is a latch input: " + n;
  for (const seq_table& t : tables) {
    if (in.count(t.out) || curs.count(t.out)) return "table drives an input or latch output: " + t.out;
    // Without rows a table reads as the constant 0, and ABC takes such a
    // table only without inputs.
    if (t.cubes.empty() && (!t.onset || !t.ins.empty())) return "table without rows: " + t.out;
    if (!defined.insert(t.out).second) return "signal defined twice: " + t.out;
  }
  for (const std::string& n : outs)
    if (!defined.count(n)) return "output without table: " + n;
  for (const std::string& n : nexts)
    if (!defined.count(n)) return "latch input without table: " + n;
  // compile rewrites the cached ids and order, which a const method may not do to its own object.
  // Outputs and latch inputs are known to have tables by now, so a failure means a loop or a table
  // input that nothing defines.
  seq_circuit copy = *this;
  if (!copy.compile()) return "combinational loop or undefined signal";
  return "";
}

bool seq_circuit::compile() {
  std::map<std::string, int> id;
  // Ids are dense and handed out at first sight, so they can index the value array directly. An
  // undefined name gets an id too; it shows up later because it never becomes ready.
  auto get = [&](const std::string& n) {
    auto it = id.find(n);
    if (it != id.end()) return it->second;
    int k = static_cast<int>(id.size());
    id[n] = k;
    return k;
  };
  input_ids_.clear();
  output_ids_.clear();
  cur_ids_.clear();
  next_ids_.clear();
  order_.clear();
  std::vector<char> ready;
  for (const std::string& n : inputs) input_ids_.push_back(get(n));
  for (const seq_latch& l : latches) cur_ids_.push_back(get(l.cur));
  std::vector<compiled_table> pending;
  for (const seq_table& t : tables) {
    compiled_table ct;
    for (const std::string& n : t.ins) ct.ins.push_back(get(n));
    ct.out = get(t.out);
    // The subtraction gives the index only because the loop binds t by reference to the element
    // itself.
    ct.table = static_cast<size_t>(&t - tables.data());
    pending.push_back(ct);
  }
  for (const std::string& n : outputs) output_ids_.push_back(get(n));
  for (const seq_latch& l : latches) next_ids_.push_back(get(l.next));
  signal_count_ = static_cast<int>(id.size());
  ready.assign(signal_count_, 0);
  for (int i : input_ids_) ready[i] = 1;
  for (int i : cur_ids_) ready[i] = 1;
  // Repeated sweeps keep this simple; the circuits here have at most a few
  // thousand tables.
  bool progress = true;
  // A table is placed once all its inputs are ready. If the first table reads x and the second
  // defines x, sweep one places only the second and sweep two the first. A sweep that places
  // nothing means the rest wait on a loop or an undefined signal, and the loop ends.
  while (!pending.empty() && progress) {
    progress = false;
    std::vector<compiled_table> rest;
    for (const compiled_table& ct : pending) {
      bool ok = true;
      for (int i : ct.ins) ok = ok && ready[i];
      if (ok) {
        order_.push_back(ct);
        ready[ct.out] = 1;
        progress = true;
      } else {
        rest.push_back(ct);
      }
    }
    pending.swap(rest);
  }
  if (!pending.empty()) return false;
  for (int i : output_ids_)
    if (!ready[i]) return false;
  for (int i : next_ids_)
    if (!ready[i]) return false;
  return true;
}

void seq_circuit::step(const std::vector<char>& state, uint64_t input, std::vector<char>* outs,
                       std::vector<char>* next) const {
  std::vector<char> v(signal_count_, 0);
  for (size_t i = 0; i < input_ids_.size(); ++i) v[input_ids_[i]] = (input >> i) & 1;
  // Inputs and latch outputs are loaded before any table runs, because order_ counts on them being
  // known from the start. state must hold a value for each latch.
  for (size_t i = 0; i < cur_ids_.size(); ++i) v[cur_ids_[i]] = state[i];
  std::vector<char> args;
  for (const compiled_table& ct : order_) {
    args.clear();
    for (int i : ct.ins) args.push_back(v[i]);
    v[ct.out] = eval_table(tables[ct.table], args);
  }
  outs->clear();
  for (int i : output_ids_) outs->push_back(v[i]);
  next->clear();
  for (int i : next_ids_) next->push_back(v[i]);
}

std::vector<char> seq_circuit::initial_state() const {
  std::vector<char> s;
  for (const seq_latch& l : latches) s.push_back(static_cast<char>(l.init));
  return s;
}

bool explicit_equivalent(const seq_circuit& a, const seq_circuit& b, bool* complete, long max_states) {
  *complete = true;
  // Input bit i of a is input b_input_of[i] of b; outputs are paired by name.
  std::vector<int> b_input_of;
  for (const std::string& n : a.inputs) {
    int k = -1;
    for (size_t j = 0; j < b.inputs.size(); ++j)
      if (b.inputs[j] == n) k = static_cast<int>(j);
    b_input_of.push_back(k);
  }
  std::vector<std::pair<int, int>> pairs;
  for (size_t i = 0; i < a.outputs.size(); ++i)
    for (size_t j = 0; j < b.outputs.size(); ++j)
      if (a.outputs[i] == b.outputs[j]) pairs.push_back({static_cast<int>(i), static_cast<int>(j)});

  const size_t na = a.latches.size();
  auto key = [](const std::vector<char>& sa, const std::vector<char>& sb) {
    std::string k(sa.begin(), sa.end());
    k.append(sb.begin(), sb.end());
    return k;
  };
  std::unordered_set<std::string> seen;
  std::vector<std::string> queue{key(a.initial_state(), b.initial_state())};
  seen.insert(queue[0]);
  // A circuit without inputs still gets one vector, so its latches are stepped.
  const uint64_t vectors = uint64_t{1} << a.inputs.size();
  std::vector<char> oa, ob, na_state, nb_state;
  for (size_t head = 0; head < queue.size(); ++head) {
    // A copy is needed because the push_back below can reallocate the queue. The key is a's latch
    // values followed by b's, split again at na.
    const std::string k = queue[head];
    std::vector<char> sa(k.begin(), k.begin() + na), sb(k.begin() + na, k.end());
    for (uint64_t in = 0; in < vectors; ++in) {
      // The same input may sit at another position in b. With a's inputs x,y and b's y,x,
      // b_input_of is {1,0}, so in = 1 (x set) becomes in_b = 2.
      uint64_t in_b = 0;
      for (size_t i = 0; i < b_input_of.size(); ++i)
        if (b_input_of[i] >= 0 && ((in >> i) & 1)) in_b |= uint64_t{1} << b_input_of[i];
      a.step(sa, in, &oa, &na_state);
      b.step(sb, in_b, &ob, &nb_state);
      // Outputs are compared before the successor is recorded, so a mismatch returns false with
      // *complete still true, which tells it apart from giving up.
      for (const auto& p : pairs)
        if (oa[p.first] != ob[p.second]) return false;
      std::string nk = key(na_state, nb_state);
      // Only unseen pairs are queued, which makes the search end: the queue runs dry once every
      // reachable pair has been expanded.
      if (seen.insert(nk).second) {
        if (static_cast<long>(seen.size()) > max_states) {
          *complete = false;
          return false;
        }
        queue.push_back(nk);
      }
    }
  }
  return true;
}
