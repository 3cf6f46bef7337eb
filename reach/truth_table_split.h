#ifndef NORVEX_REACH_TRUTH_TABLE_SPLIT_H
#define NORVEX_REACH_TRUTH_TABLE_SPLIT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reach/key_numbering.h"

// The cases into which the successor computation splits the inputs of one
// state, found from the truth tables of the equations over the inputs
// instead of their BDDs. Where every split reads inputs only, a right side
// is the BDD of its table restricted to the case (BDDs are canonical, and
// the inputs come in variable order), so the implicants and cubes that
// split it, and hence the cases and their order, follow from the tables:
// at each split, the first equation not constant on the case is split into
// its implicant, then the disjoint cubes of the rest; the cases come in
// breadth-first order of the splits.
class truth_table_split {
 public:
  static constexpr int kMostInputs = 12;

  // A product of input literals: input j appears when bit j of fixed is
  // set, with the value of bit j of values.
  struct cube {
    std::uint16_t fixed = 0;
    std::uint16_t values = 0;
  };

  // Over inputs inputs, at most kMostInputs. The tables of the splits it
  // remembers take at most most_known_words words.
  explicit truth_table_split(int inputs, std::size_t most_known_words = std::size_t(1) << 19);

  // Words of a table: bit l of a table is the value on the input
  // combination l, repeated to fill a word when the inputs are fewer than
  // six.
  std::size_t words() const { return words_; }

  // tables: count tables of words() words, those of the equations the
  // computation walks that are not constant in the state, in its order.
  // Replaces cases with the state's cases, in the computation's order.
  void split(const std::uint64_t* tables, std::size_t count, std::vector<cube>& cases);
  // Splits remembered whole, their tables met again, since the splitter was
  // made.
  std::size_t splits_met_again() const { return splits_met_again_; }

 private:
  using table = std::array<std::uint64_t, (std::size_t(1) << kMostInputs) / 64>;

  table cube_table(cube c) const;
  bool is_constant(const table& t, std::uint64_t value) const;
  // t with input j fixed to value b.
  table cofactor(const table& t, int j, int b) const;
  // The same, in place.
  void restrict_in_place(table& t, int j, int b) const;
  // t with every input that c fixes fixed to its value, in place: the
  // restrictions commute, and those of inputs 6 and up move whole words,
  // all in one pass.
  void restrict_to_case(table& t, cube c) const;
  // Whether a table of words() words depends on input j.
  bool depends(const std::uint64_t* t, int j) const;
  int support_size(const table& t) const;
  // The inputs a table of words() words depends on, as bits.
  std::uint16_t support_of(const std::uint64_t* t) const;
  // The implicant the BDD package picks, as a cube.
  cube one_implicant(const table& f) const;
  // The cube of the first path to 1, trying each variable's 1 first.
  cube first_satisfying_cube(const table& f) const;

  // The cases of tables not met lately.
  void split_anew(const std::uint64_t* tables, std::size_t count, std::vector<cube>& cases);
  void remember_split(std::uint64_t hash, const std::uint64_t* tables, std::size_t count,
                      const std::vector<cube>& cases);

  // The cubes that split f, in order: the implicant, then the disjoint
  // cubes of the rest; the same f, restricted alike, recurs from state to
  // state.
  void split_cubes(const table& f, std::vector<cube>& cubes) const;

  int inputs_;
  std::size_t words_;
  // literal_tables_[2 * j + b]: the table of input j = b.
  std::vector<table> literal_tables_;
  // Right sides met, each as its values on the case's words and the case,
  // numbered by the count of those words (2^k at known_sides_[k]), with
  // where each one's cubes begin and end in known_cubes_; forgotten all at
  // once when too many.
  struct known_sides {
    key_numbering sides;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cubes;
  };
  std::vector<known_sides> known_sides_;
  std::size_t known_count_ = 0;
  std::vector<cube> known_cubes_;
  struct pending {
    cube c;
    std::size_t cursor;
  };
  std::vector<pending> queue_;
  std::vector<std::uint16_t> supports_;  // by table: the inputs it depends on
  // Whole splits met, by their tables: states that differ in what the lanes
  // read often make the same tables vary. Forgotten all at once when their
  // tables take more than most_known_words_.
  struct known_split {
    std::uint64_t hash;
    std::size_t tables_at, count;
    std::uint32_t cases_begin, cases_end;
  };
  std::size_t most_known_words_, known_words_ = 0;
  std::vector<known_split> known_splits_;
  std::vector<std::uint32_t> split_slots_;  // by hash: a known split's number plus one, 0 when empty
  std::vector<std::uint64_t> known_tables_;
  std::vector<cube> known_split_cases_;
  std::size_t splits_met_again_ = 0;
};

#endif
