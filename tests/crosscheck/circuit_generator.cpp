#include "circuit_generator.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

seq_table inverter(const std::string& in, const std::string& out) {
  seq_table t;
  t.ins = {in};
  t.out = out;
  t.cubes = {"0"};
  t.onset = true;
  return t;
}

// ABC's factoring asserts on a cover that holds every minterm, so the
// generator never writes one for a table with inputs.
bool covers_everything(const seq_table& t) {
  const size_t k = t.ins.size();
  seq_table on = t;
  on.onset = true;
  for (uint32_t m = 0; m < (1u << k); ++m) {
    std::vector<char> values(k);
    for (size_t j = 0; j < k; ++j) values[j] = static_cast<char>((m >> j) & 1);
    if (!eval_table(on, values)) return false;
  }
  return true;
}

// Complements a table's function in place. A table without rows is the
// constant 0 and has no off-set form, so it becomes the constant 1 table.
void complement(seq_table& t) {
  if (t.cubes.empty()) {
    t.ins.clear();
    t.cubes = {""};
    t.onset = true;
  } else {
    t.onset = !t.onset;
  }
}

}  // namespace

seq_table circuit_generator::random_table(const std::vector<std::string>& pool, const std::string& out,
                                          int max_fanin) {
  seq_table t;
  t.out = out;
  int k = static_cast<int>(below(static_cast<uint32_t>(max_fanin) + 1));
  if (k == 0 && below(3) != 0) k = 1;  // constants stay rare
  k = std::min<int>(k, static_cast<int>(pool.size()));
  std::vector<std::string> candidates = pool;
  for (int j = 0; j < k; ++j) {
    size_t pick = below(static_cast<uint32_t>(candidates.size()));
    t.ins.push_back(candidates[pick]);
    candidates.erase(candidates.begin() + static_cast<long>(pick));
  }
  // ABC refuses a table with inputs and no row, so only constants may have
  // an empty cover.
  int rows = static_cast<int>(below(k == 0 ? 2 : 3)) + (k == 0 ? 0 : 1);
  do {
    t.cubes.clear();
    for (int r = 0; r < rows; ++r) {
      std::string cube;
      for (int j = 0; j < k; ++j) cube += "01-"[below(3)];
      t.cubes.push_back(cube);
    }
  } while (k > 0 && covers_everything(t));
  t.onset = t.cubes.empty() || coin();  // no rows: the constant 0, on-set form
  return t;
}

seq_circuit circuit_generator::random_circuit(const std::string& model, bool rich) {
  seq_circuit c;
  c.model = model;
  const int ni = rich ? 3 + static_cast<int>(below(4)) : 1 + static_cast<int>(below(4));
  const int nl = rich ? 3 + static_cast<int>(below(5)) : 1 + static_cast<int>(below(4));
  const int no = rich ? 2 + static_cast<int>(below(3)) : 1 + static_cast<int>(below(3));
  const int ng = rich ? 10 + static_cast<int>(below(21)) : 3 + static_cast<int>(below(10));
  const int fanin = rich ? 4 : 3;
  std::vector<std::string> pool;
  for (int i = 0; i < ni; ++i) {
    c.inputs.push_back("i" + std::to_string(i));
    pool.push_back(c.inputs.back());
  }
  for (int i = 0; i < nl; ++i) pool.push_back("q" + std::to_string(i));
  for (int i = 0; i < no; ++i) c.outputs.push_back("o" + std::to_string(i));
  for (int i = 0; i < nl; ++i)
    c.latches.push_back({"d" + std::to_string(i), "q" + std::to_string(i), static_cast<int>(below(2))});
  // Tables in creation order: gates first, then latch inputs and outputs;
  // a rich circuit shuffles them all, and every table output joins the pool.
  std::vector<std::string> order;
  for (int i = 0; i < ng; ++i) order.push_back("g" + std::to_string(i));
  for (int i = 0; i < nl; ++i) order.push_back("d" + std::to_string(i));
  for (int i = 0; i < no; ++i) order.push_back("o" + std::to_string(i));
  if (rich)
    for (size_t j = order.size(); j > 1; --j) std::swap(order[j - 1], order[below(static_cast<uint32_t>(j))]);
  for (const std::string& out : order) {
    c.tables.push_back(random_table(pool, out, fanin));
    if (rich || out[0] == 'g') pool.push_back(out);
  }
  return c;
}

seq_circuit circuit_generator::rewrite(const seq_circuit& c) {
  seq_circuit r = c;
  auto fresh = [&]() { return "x" + std::to_string(fresh_++); };

  // Re-cover tables through their truth tables, columns permuted.
  for (seq_table& t : r.tables) {
    if (!coin()) continue;
    const size_t k = t.ins.size();
    std::vector<size_t> perm(k);
    for (size_t j = 0; j < k; ++j) perm[j] = j;
    for (size_t j = k; j > 1; --j) std::swap(perm[j - 1], perm[below(static_cast<uint32_t>(j))]);
    bool onset = coin();
    size_t hits = 0;
    for (uint32_t m = 0; m < (1u << k); ++m) {
      std::vector<char> values(k);
      for (size_t j = 0; j < k; ++j) values[j] = static_cast<char>((m >> j) & 1);
      hits += eval_table(t, values) == onset;
    }
    if (hits == 0 || hits == (size_t{1} << k)) {
      // A constant: neither cover can be written with inputs (see
      // covers_everything), so the table loses them.
      const bool one = (hits != 0) == onset;
      t.ins.clear();
      t.cubes.clear();
      if (one) t.cubes.push_back("");
      t.onset = true;
      continue;
    }
    seq_table n;
    n.out = t.out;
    n.onset = onset;
    for (size_t j = 0; j < k; ++j) n.ins.push_back(t.ins[perm[j]]);
    for (uint32_t m = 0; m < (1u << k); ++m) {
      // Column j of the new table is column perm[j] of the old one.
      std::vector<char> old_values(k);
      std::string cube;
      for (size_t j = 0; j < k; ++j) {
        char bit = static_cast<char>((m >> j) & 1);
        old_values[perm[j]] = bit;
        cube += bit ? '1' : '0';
      }
      if (eval_table(t, old_values) == onset) n.cubes.push_back(cube);
    }
    t = n;
  }

  std::vector<seq_latch> latches = r.latches;
  r.latches.clear();
  for (seq_latch l : latches) {
    const int how = static_cast<int>(below(3));
    auto next_table = std::find_if(r.tables.begin(), r.tables.end(), [&](const seq_table& t) { return t.out == l.next; });
    if (how == 1 && next_table != r.tables.end()) {
      // Store the complement: the latch input's table changes polarity and
      // an inverter restores the old latch output as a local.
      const std::string dn = fresh(), qn = fresh();
      next_table->out = dn;
      complement(*next_table);
      r.tables.push_back(inverter(qn, l.cur));
      r.latches.push_back({dn, qn, 1 - l.init});
      bool read = false;
      for (const seq_table& t : r.tables)
        read = read || std::find(t.ins.begin(), t.ins.end(), l.next) != t.ins.end();
      if (read) r.tables.push_back(inverter(dn, l.next));  // for the other readers
    } else if (how == 2 && next_table != r.tables.end()) {
      // A second latch with a copy of the same next-state logic; half of
      // the readers move to it.
      seq_table copy = *next_table;
      const std::string dd = fresh(), qd = fresh();
      copy.out = dd;
      r.tables.push_back(copy);
      r.latches.push_back(l);
      r.latches.push_back({dd, qd, l.init});
      for (seq_table& t : r.tables)
        for (std::string& in : t.ins)
          if (in == l.cur && coin()) in = qd;
    } else {
      r.latches.push_back(l);
    }
  }

  // Double inverters on a few table inputs.
  const size_t table_count = r.tables.size();
  for (size_t i = 0; i < table_count; ++i) {
    if (r.tables[i].ins.empty() || below(4) != 0) continue;
    const size_t j = below(static_cast<uint32_t>(r.tables[i].ins.size()));
    const std::string a = fresh(), b = fresh();
    r.tables.push_back(inverter(r.tables[i].ins[j], a));
    r.tables.push_back(inverter(a, b));
    r.tables[i].ins[j] = b;
  }

  // An unobservable toggling latch.
  if (coin()) {
    const std::string tn = fresh(), tq = fresh();
    r.tables.push_back(inverter(tq, tn));
    r.latches.push_back({tn, tq, static_cast<int>(below(2))});
  }

  // Rename every internal signal, then shuffle tables and latches.
  std::set<std::string> keep(r.inputs.begin(), r.inputs.end());
  keep.insert(r.outputs.begin(), r.outputs.end());
  std::map<std::string, std::string> rename;
  auto renamed = [&](const std::string& n) {
    if (keep.count(n)) return n;
    auto it = rename.find(n);
    if (it == rename.end()) it = rename.emplace(n, "w" + std::to_string(rename.size()) + "_" + n).first;
    return it->second;
  };
  for (seq_latch& l : r.latches) {
    l.next = renamed(l.next);
    l.cur = renamed(l.cur);
  }
  for (seq_table& t : r.tables) {
    t.out = renamed(t.out);
    for (std::string& in : t.ins) in = renamed(in);
  }
  for (size_t j = r.tables.size(); j > 1; --j) std::swap(r.tables[j - 1], r.tables[below(static_cast<uint32_t>(j))]);
  for (size_t j = r.latches.size(); j > 1; --j)
    std::swap(r.latches[j - 1], r.latches[below(static_cast<uint32_t>(j))]);
  return r;
}

seq_circuit circuit_generator::mutate(const seq_circuit& c) {
  seq_circuit m = c;
  std::vector<std::string> sources = m.inputs;
  for (const seq_latch& l : m.latches) sources.push_back(l.cur);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int kind = static_cast<int>(below(4));
    if (kind == 0 && !m.latches.empty()) {
      seq_latch& l = m.latches[below(static_cast<uint32_t>(m.latches.size()))];
      l.init = 1 - l.init;
      return m;
    }
    seq_table& t = m.tables[below(static_cast<uint32_t>(m.tables.size()))];
    if (kind == 1 && !t.ins.empty() && !t.cubes.empty()) {
      std::string& cube = t.cubes[below(static_cast<uint32_t>(t.cubes.size()))];
      char& ch = cube[below(static_cast<uint32_t>(cube.size()))];
      const char was = ch;
      ch = "01-"[(std::string("01-").find(ch) + 1 + below(2)) % 3];
      if (covers_everything(t)) {
        ch = was;
        continue;
      }
      return m;
    }
    if (kind == 2 && !t.ins.empty()) {
      // Inputs and latch outputs never close a combinational loop; a name
      // already read by the table is not taken twice.
      const std::string& s = sources[below(static_cast<uint32_t>(sources.size()))];
      if (std::find(t.ins.begin(), t.ins.end(), s) != t.ins.end()) continue;
      t.ins[below(static_cast<uint32_t>(t.ins.size()))] = s;
      return m;
    }
    if (kind == 3) {
      complement(t);
      return m;
    }
  }
  m.latches.front().init = 1 - m.latches.front().init;
  return m;
}

void circuit_generator::add_loop(seq_circuit& c, std::mt19937& rng) {
  if (c.tables.empty()) return;
  seq_table& t = c.tables[rng() % c.tables.size()];
  const std::string loop = "loop_" + t.out;
  t.ins.push_back(loop);
  for (std::string& cube : t.cubes) cube += "01-"[rng() % 3];
  seq_table buffer;
  buffer.ins = {t.out};
  buffer.out = loop;
  buffer.cubes = {"1"};
  c.tables.push_back(buffer);
}

void circuit_generator::undriven_register(seq_circuit& c, std::mt19937& rng) {
  if (c.latches.empty()) return;
  const std::string next = c.latches[rng() % c.latches.size()].next;
  for (std::size_t k = 0; k < c.tables.size(); ++k)
    if (c.tables[k].out == next) {
      c.tables.erase(c.tables.begin() + static_cast<long>(k));
      return;
    }
}
