/*
 * Checks the text helpers against tables of inputs and expected results, with weight on the edges:
 * empty text, separators at either end, embedded NUL bytes and positions outside the string.
 */
#include "util/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(TextHelpers, NextRecordSplitsAtFirstSeparator) {
  struct Row {
    std::string s, record, rest;
  };
  // The last row gives explicit lengths so that its NUL counts as data: four bytes split into a
  // two-byte record and "b".
  const Row rows[] = {
      {"abc", "abc", ""},   {"abc\n", "abc", ""},    {"\nabc", "", "abc"},
      {"a\nb\nc", "a", "b\nc"}, {"", "", ""},        {"\n", "", ""},
      {"\n\nb", "", "\nb"}, {std::string("a\0\nb", 4), std::string("a\0", 2), "b"},
  };
  for (const Row& r : rows) {
    // Starts non-empty to show that rest is overwritten even when nothing follows the record.
    std::string rest = "stale";
    EXPECT_EQ(next_record(r.s, '\n', rest), r.record) << "input: " << r.s;
    EXPECT_EQ(rest, r.rest) << "input: " << r.s;
  }
}

TEST(TextHelpers, NextRecordAcceptsRestAliasingInput) {
  // Splitting a text into records the way the message window does.
  std::string text = "a\n\nb\n";
  // The records come out as "a", "" and "b"; the final newline ends "b" and adds no empty record,
  // hence "a||b|".
  std::string records = next_record(text, '\n', text) + "|";
  while (!text.empty()) records += next_record(text, '\n', text) + "|";
  EXPECT_EQ(records, "a||b|");
}

TEST(TextHelpers, MyAfterAndMyBefore) {
  struct Row {
    int n;
    std::string after, before;
  };
  const Row rows[] = {
      {-1, "", ""},    {0, "hello", ""}, {2, "llo", "he"},      {4, "o", "hell"},
      {5, "", "hello"}, {99, "", "hello"},
  };
  for (const Row& r : rows) {
    // The row with -1 is a case for my_before alone.
    if (r.n >= 0) {
      EXPECT_EQ(my_after("hello", r.n), r.after) << r.n;
    }
    EXPECT_EQ(my_before("hello", r.n), r.before) << r.n;
  }
  EXPECT_EQ(my_before("", 3), "");
  EXPECT_EQ(my_after("", 0), "");
}

TEST(TextHelpers, StoaCopiesBytesAndTerminates) {
  for (const std::string& s : {std::string(), std::string("abc"), std::string("a\0b", 3)}) {
    char* a = Stoa(s);
    EXPECT_EQ(std::memcmp(a, s.data(), s.size()), 0);
    EXPECT_EQ(a[s.size()], '\0');
    // The caller owns the array Stoa returns.
    delete[] a;
  }
}

TEST(TextHelpers, QuotedNamesShowTheFirstAndCountTheRest) {
  struct Row {
    std::vector<std::string> names;
    std::size_t shown;
    std::string text;
  };
  // Three names at a limit of 3 get no suffix; five leave 5 - 3 = 2 to count.
  const Row rows[] = {
      {{}, 3, ""},
      {{"a"}, 3, "\"a\""},
      {{"a", "b", "c"}, 3, "\"a\", \"b\", \"c\""},
      {{"a", "b", "c", "d", "e"}, 3, "\"a\", \"b\", \"c\" and 2 more"},
  };
  for (const Row& r : rows) EXPECT_EQ(quoted_names(r.names, r.shown), r.text) << r.text;
}

}  // namespace
