#include "bdd/name_table.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/quenda_manager.h"

namespace {

// Entered names are found under their id through every growth, names never
// entered (prefixes, the empty name, near misses) are not, and a copy
// answers alike.
TEST(NameTable, FindsWhatWasEnteredAndNothingElse) {
  std::vector<std::string> names;
  name_table table;
  std::unordered_map<std::string, long> reference;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = (i % 3 == 0 ? "g" : i % 3 == 1 ? "autom1_g" : "x[") + std::to_string(i * 7);
    names.push_back(name);
    if (i % 5 == 4) continue;  // an unlisted name: in names, never entered
    ASSERT_EQ(table.find(name, names), -1) << name;
    table.insert(name_table::hash_of(name), i);
    reference[name] = i;
  }
  const name_table copy = table;
  for (const name_table* t : std::initializer_list<const name_table*>{&table, &copy}) {
    for (int i = 0; i < 3000; ++i) {
      const auto known = reference.find(names[i]);
      EXPECT_EQ(t->find(names[i], names), known == reference.end() ? -1 : known->second) << names[i];
    }
    for (const std::string absent : {"", "g", "autom1_", "g1", "x[7 ", "G0"}) EXPECT_EQ(t->find(absent, names), -1);
  }
  EXPECT_EQ(name_table().find("g0", names), -1);
}

// Through the manager: a listed name is found, an unlisted one of the same
// name is not the one found, and a copy of the manager finds the same.
TEST(NameTable, ManagerLookupsByName) {
  quenda_manager m;
  const bdd a = m.New_var_last("a");
  const bdd unlisted = m.New_unlisted_var_last("a");
  const bdd b = m.New_var_last("b");
  EXPECT_EQ(m.New_var_last("a"), a);
  EXPECT_EQ(m.Index_var_by_name("a"), 0);
  EXPECT_EQ(m.Index_var_by_name("b"), 2);
  EXPECT_EQ(m.Index_var_by_name("c"), -1);
  EXPECT_EQ(m.Bdd_var_by_name("b"), b);
  EXPECT_NE(m.Bdd_var_by_name("a"), unlisted);
  quenda_manager copy(&m);
  EXPECT_EQ(copy.Index_var_by_name("a"), 0);
  EXPECT_EQ(copy.Index_var_by_name("b"), 2);
  EXPECT_EQ(copy.Index_var_by_name("c"), -1);
}

}  // namespace
