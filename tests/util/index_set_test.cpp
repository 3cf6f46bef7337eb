/*
 * Replays sequences of inserts and erases on index_set and index_bitset beside a std::set, which
 * supplies the expected answer after every step. op_cases feeds both containers and keeps to
 * values of 0 or more; sequences with negative values go to index_set alone. A last test builds
 * index_set directly from unsorted values with repeats.
 */
#include "util/index_set.h"
#include "util/index_bitset.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// One operation on both sets: insert (true) or erase of value.
struct op {
  bool insert;
  long value;
};

// Returns void because the ASSERT macros need it. A failed one leaves only this replay, so the
// caller still goes on to its next sequence.
void replay(const std::vector<op>& ops) {
  index_set s;
  std::set<long> reference;
  for (const op& o : ops) {
    if (o.insert) {
      const auto got = s.insert(o.value);
      const auto want = reference.insert(o.value);
      ASSERT_EQ(got.second, want.second) << "insert " << o.value;
      // Holds for a repeated insert too: the iterator must then point at the element already
      // there.
      ASSERT_EQ(*got.first, o.value);
    } else {
      ASSERT_EQ(s.erase(o.value), reference.erase(o.value)) << "erase " << o.value;
    }
    ASSERT_TRUE(s == reference);
    ASSERT_EQ(s.size(), reference.size());
  }
  // Probes absent values on both sides of the small cases; random values from 40 up are covered by
  // the comparison after each step.
  for (long v = -3; v < 40; ++v) {
    EXPECT_EQ(s.count(v), reference.count(v)) << v;
    EXPECT_EQ(s.find(v) != s.end(), reference.count(v) == 1) << v;
  }
}

// The sequences both sets replay against a std::set; values 0 or more.
std::vector<std::vector<op>> op_cases() {
  std::vector<std::vector<op>> cases = {
      {},
      {{true, 1}, {true, 2}, {true, 5}},                          // appends
      {{true, 5}, {true, 2}, {true, 1}, {true, 0}},               // each before the others
      {{true, 3}, {true, 3}, {true, 1}, {true, 3}},               // repeats
      {{true, 4}, {true, 1}, {true, 9}, {true, 6}, {true, 6}},    // in the middle
      {{false, 7}, {true, 7}, {false, 7}, {false, 7}},   // erase what is not there
      {{true, 1}, {true, 2}, {true, 3}, {false, 2}, {true, 2}, {false, 1}, {false, 3}},
  };
  std::mt19937 rng(7);
  std::vector<op> random;
  // The fixed seed and the left-to-right evaluation inside braces give the same sequence on every
  // run. With 2000 operations on 200 values, repeats and erases of present values are frequent.
  for (int i = 0; i < 2000; ++i) random.push_back({rng() % 3 != 0, static_cast<long>(rng() % 200)});
  cases.push_back(random);
  return cases;
}

TEST(IndexSet, KeepsTheOrderAndTheAnswersOfASet) {
  for (const auto& c : op_cases()) replay(c);
  // Values below 0 too.
  replay({{true, -2}, {true, 3}, {true, -5}, {false, -2}, {true, -1}});
}

TEST(IndexBitset, KeepsTheOrderAndTheAnswersOfASet) {
  for (const auto& ops : op_cases()) {
    index_bitset s;
    std::set<long> reference;
    for (const op& o : ops) {
      if (o.insert) {
        s.insert(o.value);
        reference.insert(o.value);
      } else {
        ASSERT_EQ(s.erase(o.value), reference.erase(o.value)) << "erase " << o.value;
      }
      ASSERT_TRUE(s == reference);
      ASSERT_EQ(s.size(), reference.size());
      ASSERT_EQ(s.empty(), reference.empty());
    }
    EXPECT_EQ(std::vector<long>(s.begin(), s.end()), std::vector<long>(reference.begin(), reference.end()));
    // Runs past 199, the largest random value, and below 0, where the count must be 0.
    for (long v = -3; v < 260; ++v) EXPECT_EQ(s.count(v), reference.count(v)) << v;
    index_bitset copy = s;
    EXPECT_TRUE(copy == s);
    // An empty set has no first element to dereference.
    if (!reference.empty()) {
      copy.erase(*reference.begin());
      EXPECT_TRUE(copy != s);
    }
  }
}

TEST(IndexSet, BuiltFromValuesInAnyOrderIsSortedWithoutRepeats) {
  const std::vector<long> values = {9, -1, 4, 9, 0, 4};
  const index_set from_range(values.begin(), values.end());
  const index_set from_list = {9, -1, 4, 9, 0, 4};
  EXPECT_EQ(std::vector<long>(from_range.begin(), from_range.end()), (std::vector<long>{-1, 0, 4, 9}));
  EXPECT_TRUE(from_range == from_list);
  EXPECT_TRUE(from_list == (std::set<long>{-1, 0, 4, 9}));
  // The shorter set is a prefix of the longer, so comparing only the common elements would wrongly
  // pass.
  EXPECT_FALSE(from_list == (std::set<long>{-1, 0, 4}));
  EXPECT_TRUE(from_list != index_set({-1, 0, 9}));
}

}  // namespace
