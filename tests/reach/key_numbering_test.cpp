#include "reach/key_numbering.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

// Numbers stay dense and in first-insert order across growths, for keys of
// one and of several words, with many keys inserted again.
TEST(KeyNumbering, NumbersKeysInFirstInsertOrder) {
  for (std::size_t words : {1u, 3u}) {
    key_numbering numbering(words);
    std::map<std::vector<std::uint64_t>, std::size_t> expected;
    std::mt19937_64 rng(words);
    for (int k = 0; k < 20000; ++k) {
      // Few distinct values: most inserts meet a key already numbered.
      std::vector<std::uint64_t> key(words);
      for (auto& w : key) w = rng() % 4096;
      const auto [number, added] = numbering.insert(key.data());
      const auto found = expected.find(key);
      if (found == expected.end()) {
        EXPECT_TRUE(added);
        EXPECT_EQ(number, expected.size());
        expected.emplace(key, number);
      } else {
        EXPECT_FALSE(added);
        EXPECT_EQ(number, found->second);
      }
    }
    ASSERT_EQ(numbering.size(), expected.size());
    for (const auto& [key, number] : expected) {
      EXPECT_EQ(numbering.find(key.data()), number);
      EXPECT_EQ(std::vector<std::uint64_t>(numbering.key(number), numbering.key(number) + words), key);
    }
    const std::vector<std::uint64_t> absent(words, ~std::uint64_t(0));
    EXPECT_EQ(numbering.find(absent.data()), key_numbering::kAbsent);
    numbering.clear();
    EXPECT_EQ(numbering.size(), 0u);
    EXPECT_EQ(numbering.find(expected.begin()->first.data()), key_numbering::kAbsent);
  }
}
