#include "reach/truth_table_split.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// A table of splitter's width that reads only the inputs of mask, with
// random values on them.
std::vector<std::uint64_t> table_of_inputs(const truth_table_split& splitter, int inputs, unsigned mask,
                                           std::mt19937_64& rng) {
  std::vector<std::uint64_t> values(std::size_t(1) << __builtin_popcount(mask));
  for (auto& v : values) v = rng() & 1;
  std::vector<std::uint64_t> table(splitter.words(), 0);
  const std::size_t combinations = std::size_t(1) << inputs;
  for (std::size_t l = 0; l < splitter.words() * 64; ++l) {
    std::size_t key = 0, bit = 0;
    for (int j = 0; j < inputs; ++j)
      if ((mask >> j) & 1) key |= (((l % combinations) >> j) & 1) << bit++;
    table[l / 64] |= values[key] << (l % 64);
  }
  return table;
}

bool same(const std::vector<truth_table_split::cube>& a, const std::vector<truth_table_split::cube>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].fixed != b[i].fixed || a[i].values != b[i].values) return false;
  return true;
}

}  // namespace

// A splitter remembers the cubes of the right sides it met, and forgets them
// all when too many: over many states, with the memory full and cleared
// several times, it must give every state the cases a new splitter gives.
TEST(TruthTableSplit, RememberedCubesGiveWhatAFreshSplitterGives) {
  for (const int inputs : {3, 9}) {
    truth_table_split remembering(inputs);
    std::mt19937_64 rng(20270102);
    std::vector<truth_table_split::cube> cases, fresh_cases;
    const int states = inputs == 9 ? 6000 : 300;
    for (int s = 0; s < states; ++s) {
      std::vector<std::uint64_t> tables;
      const int count = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < count; ++k) {
        unsigned mask = 0;
        while (__builtin_popcount(mask) < std::min(inputs, 4)) mask |= 1u << (rng() % inputs);
        const std::vector<std::uint64_t> t = table_of_inputs(remembering, inputs, mask, rng);
        tables.insert(tables.end(), t.begin(), t.end());
      }
      remembering.split(tables.data(), static_cast<std::size_t>(count), cases);
      truth_table_split fresh(inputs);
      fresh.split(tables.data(), static_cast<std::size_t>(count), fresh_cases);
      ASSERT_TRUE(same(cases, fresh_cases)) << inputs << " inputs, state " << s;
      // The cases partition the input combinations.
      std::vector<int> covered(std::size_t(1) << inputs, 0);
      for (const truth_table_split::cube c : cases)
        for (std::size_t l = 0; l < covered.size(); ++l)
          covered[l] += (l & c.fixed) == (c.values & c.fixed);
      for (int n : covered) ASSERT_EQ(n, 1) << inputs << " inputs, state " << s;
    }
  }
}

// States often give the same tables again, and a splitter then gives the
// cases it remembered for them: with tables that recur, some as a prefix
// of others, and with room for few of them (remembered splits forgotten
// again and again) or for all, every state must get what a new splitter
// gives it.
TEST(TruthTableSplit, TablesMetAgainGiveWhatAFreshSplitterGives) {
  struct setting {
    int inputs;
    std::size_t most_known_words;
  };
  for (const setting& at : {setting{3, std::size_t(1) << 19}, setting{9, std::size_t(1) << 19}, setting{9, 40},
                            setting{12, 300}}) {
    truth_table_split remembering(at.inputs, at.most_known_words);
    std::mt19937_64 rng(20270103);
    std::vector<std::vector<std::uint64_t>> pool;
    std::vector<std::size_t> counts;
    for (int k = 0; k < 12; ++k) {
      std::vector<std::uint64_t> tables;
      const int count = 1 + static_cast<int>(rng() % 4);
      for (int t = 0; t < count; ++t) {
        unsigned mask = 0;
        while (__builtin_popcount(mask) < std::min(at.inputs, 5)) mask |= 1u << (rng() % at.inputs);
        const std::vector<std::uint64_t> table = table_of_inputs(remembering, at.inputs, mask, rng);
        tables.insert(tables.end(), table.begin(), table.end());
      }
      pool.push_back(tables);
      counts.push_back(static_cast<std::size_t>(count));
      // The same tables but the last.
      if (count > 1) {
        pool.push_back(std::vector<std::uint64_t>(tables.begin(), tables.end() - static_cast<std::ptrdiff_t>(remembering.words())));
        counts.push_back(static_cast<std::size_t>(count - 1));
      }
    }
    std::vector<truth_table_split::cube> cases, fresh_cases;
    for (int s = 0; s < 400; ++s) {
      const std::size_t k = rng() % pool.size();
      remembering.split(pool[k].data(), counts[k], cases);
      truth_table_split fresh(at.inputs);
      fresh.split(pool[k].data(), counts[k], fresh_cases);
      ASSERT_TRUE(same(cases, fresh_cases)) << at.inputs << " inputs, room " << at.most_known_words << ", state " << s;
    }
    EXPECT_GT(remembering.splits_met_again(), 0u) << at.inputs << " inputs, room " << at.most_known_words;
  }
}

// Every table is constant on every case, and the cases partition the
// input combinations, also where cases fix inputs 6 and up (whole words of
// a table) together with lower ones.
TEST(TruthTableSplit, EveryTableIsConstantOnEveryCase) {
  for (const int inputs : {7, 10, 12}) {
    std::mt19937_64 rng(20270103 + inputs);
    for (int s = 0; s < 40; ++s) {
      truth_table_split splitter(inputs);
      std::vector<std::uint64_t> tables;
      const int count = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < count; ++k) {
        unsigned mask = 0;
        while (__builtin_popcount(mask) < 3 + static_cast<int>(rng() % 3)) mask |= 1u << (rng() % inputs);
        const std::vector<std::uint64_t> t = table_of_inputs(splitter, inputs, mask, rng);
        tables.insert(tables.end(), t.begin(), t.end());
      }
      std::vector<truth_table_split::cube> cases;
      splitter.split(tables.data(), static_cast<std::size_t>(count), cases);
      std::vector<int> covered(std::size_t(1) << inputs, 0);
      for (const truth_table_split::cube c : cases) {
        std::vector<int> value(static_cast<std::size_t>(count), -1);
        for (std::size_t l = 0; l < covered.size(); ++l) {
          if ((l & c.fixed) != (c.values & c.fixed)) continue;
          ++covered[l];
          for (int k = 0; k < count; ++k) {
            const int bit = static_cast<int>((tables[k * splitter.words() + l / 64] >> (l % 64)) & 1);
            if (value[k] == -1) value[k] = bit;
            ASSERT_EQ(bit, value[k]) << inputs << " inputs, state " << s << ", table " << k;
          }
        }
      }
      for (int n : covered) ASSERT_EQ(n, 1) << inputs << " inputs, state " << s;
    }
  }
}
