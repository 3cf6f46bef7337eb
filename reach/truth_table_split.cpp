/*
 * Turns the truth tables of one state's equations into a list of input cubes on each of which
 * every table is constant. A call first hashes the tables and looks for the same split in a
 * bounded memory, and computes it only on a miss. The computation walks a queue of partial cases:
 * each one resumes at its parent's equation, skips those already constant, and is replaced by the
 * cubes that split the first that still varies. Those cubes are remembered too, per right side and
 * case. Both memories, the queue and the supports are members changed without locking, so one
 * object serves one thread at a time.
 */
#include "reach/truth_table_split.h"

#include <immintrin.h>

#include <algorithm>

namespace {

// Bit l of kLowInputPatterns[j] is bit j of l.
constexpr std::uint64_t kLowInputPatterns[6] = {
    0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
    0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};

// Right sides on a case remembered with their cubes, at most.
constexpr std::size_t kMostKnownSides = std::size_t(1) << 16;

// Guards every call of support_avx2, which is compiled for AVX2 whatever the flags of the rest of
// the program and would fault on a processor without it.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// Whether some bit of a survives the mask in one of the four words; testz gives 1 when the
// conjunction is all zero, hence the negation.
__attribute__((target("avx2"), always_inline)) inline bool any(__m256i a, std::uint64_t mask) {
  return !_mm256_testz_si256(a, _mm256_set1_epi64x(static_cast<long long>(mask)));
}

// The support of a table of words words (at least 4, a power of two), read
// once: per input, the lanes where flipping it changes the value, or-ed.
__attribute__((target("avx2"))) unsigned support_avx2(const std::uint64_t* t, std::size_t words) {
  const auto* v = reinterpret_cast<const __m256i*>(t);
  const std::size_t vectors = words / 4;
  __m256i low[6], high[2];
  for (__m256i& a : low) a = _mm256_setzero_si256();
  for (__m256i& a : high) a = _mm256_setzero_si256();
  for (std::size_t i = 0; i < vectors; ++i) {
    // Loaded unaligned, as the tables are plain arrays of 64-bit words and nothing aligns them to
    // 32 bytes.
    const __m256i x = _mm256_loadu_si256(v + i);
    // Inputs 0-5 inside words: lane l against lane l + 2^j.
    low[0] = _mm256_or_si256(low[0], _mm256_xor_si256(x, _mm256_srli_epi64(x, 1)));
    low[1] = _mm256_or_si256(low[1], _mm256_xor_si256(x, _mm256_srli_epi64(x, 2)));
    low[2] = _mm256_or_si256(low[2], _mm256_xor_si256(x, _mm256_srli_epi64(x, 4)));
    low[3] = _mm256_or_si256(low[3], _mm256_xor_si256(x, _mm256_srli_epi64(x, 8)));
    low[4] = _mm256_or_si256(low[4], _mm256_xor_si256(x, _mm256_srli_epi64(x, 16)));
    low[5] = _mm256_or_si256(low[5], _mm256_xor_si256(x, _mm256_srli_epi64(x, 32)));
    // Inputs 6 and 7: word w against word w ^ 1, w ^ 2, inside the vector.
    high[0] = _mm256_or_si256(high[0], _mm256_xor_si256(x, _mm256_permute4x64_epi64(x, 0xB1)));
    high[1] = _mm256_or_si256(high[1], _mm256_xor_si256(x, _mm256_permute4x64_epi64(x, 0x4E)));
  }
  unsigned support = 0;
  // The shifts above also compare lanes that are no pair: for j = 1, lane 2 meets lane 4. Keeping
  // only the lanes whose bit j is 0 leaves lane l against l + 2^j, and drops the zeros shifted in
  // at the top.
  for (int j = 0; j < 6; ++j)
    if (any(low[j], ~kLowInputPatterns[j])) support |= 1u << j;
  if (any(high[0], ~std::uint64_t(0))) support |= 1u << 6;
  if (any(high[1], ~std::uint64_t(0))) support |= 1u << 7;
  // Inputs 8 and up: vector i against vector i ^ 2^(j - 8).
  for (std::size_t apart = 1, j = 8; apart < vectors; apart *= 2, ++j) {
    __m256i d = _mm256_setzero_si256();
    for (std::size_t i = 0; i < vectors; ++i)
      if ((i & apart) == 0)
        d = _mm256_or_si256(d, _mm256_xor_si256(_mm256_loadu_si256(v + i), _mm256_loadu_si256(v + (i | apart))));
    if (any(d, ~std::uint64_t(0))) support |= 1u << j;
  }
  return support;
}

}  // namespace

truth_table_split::truth_table_split(int inputs, std::size_t most_known_words)
    : inputs_(inputs),
      words_(inputs > 6 ? std::size_t(1) << (inputs - 6) : 1),
      most_known_words_(most_known_words),
      split_slots_(1024, 0) {
  // One numbering per possible count of case words, 1, 2, 4 up to words_, each with keys one word
  // longer for the case itself. With 12 inputs words_ is 64, which makes seven of them.
  for (std::size_t n = 1; n <= words_; n *= 2) known_sides_.push_back(known_sides{key_numbering(n + 1), {}});
  literal_tables_.resize(2 * static_cast<std::size_t>(inputs));
  for (int j = 0; j < inputs_; ++j)
    for (std::size_t w = 0; w < words_; ++w) {
      // Input j from 6 up is constant inside a word and follows bit j - 6 of the word's index: for
      // j = 7, words 2, 3, 6 and 7 are all ones.
      const std::uint64_t ones = j < 6 ? kLowInputPatterns[j] : (((w >> (j - 6)) & 1) ? ~std::uint64_t(0) : 0);
      literal_tables_[2 * j][w] = ~ones;
      literal_tables_[2 * j + 1][w] = ones;
    }
}

// Conjunction of the cube's literals; the empty cube gives the constant 1. Only the first words_
// words of the result are set.
truth_table_split::table truth_table_split::cube_table(cube c) const {
  table t;
  std::fill_n(t.begin(), words_, ~std::uint64_t(0));
  for (unsigned fixed = c.fixed; fixed != 0; fixed &= fixed - 1) {
    const int j = __builtin_ctz(fixed);
    const table& literal = literal_tables_[2 * static_cast<std::size_t>(j) + ((c.values >> j) & 1)];
    for (std::size_t w = 0; w < words_; ++w) t[w] &= literal[w];
  }
  return t;
}

bool truth_table_split::is_constant(const table& t, std::uint64_t value) const {
  for (std::size_t w = 0; w < words_; ++w)
    if (t[w] != value) return false;
  return true;
}

truth_table_split::table truth_table_split::cofactor(const table& t, int j, int b) const {
  table r = t;
  restrict_in_place(r, j, b);
  return r;
}

// Copies the half of the table where input j is b over the other half, so the table keeps its size
// but no longer depends on j. For j = 0 and b = 1, lanes 1 and 0 holding 1 and 0 both become 1.
void truth_table_split::restrict_in_place(table& t, int j, int b) const {
  if (j < 6) {
    const std::uint64_t ones = kLowInputPatterns[j];
    const int shift = 1 << j;
    for (std::size_t w = 0; w < words_; ++w) {
      const std::uint64_t kept = t[w] & (b ? ones : ~ones);
      t[w] = b ? kept | (kept >> shift) : kept | (kept << shift);
    }
    return;
  }
  const std::size_t step = std::size_t(1) << (j - 6);
  for (std::size_t w = 0; w < words_; ++w) {
    if ((w & step) != 0) continue;
    if (b)
      t[w] = t[w | step];
    else
      t[w | step] = t[w];
  }
}

void truth_table_split::restrict_to_case(table& t, cube c) const {
  // Bit i of these masks stands for input i + 6, that is for bit i of a word's index. With inputs
  // 6 and 8 fixed to 0 and 1, high_fixed is 5 and high_values 4, so word 3 takes word 6.
  const std::size_t high_fixed = c.fixed >> 6, high_values = (c.values >> 6) & high_fixed;
  // Word w takes the word of w with the high inputs at the case's values:
  // such a word takes its own, so that no word read has been changed.
  if (high_fixed != 0)
    for (std::size_t w = 0; w < words_; ++w) t[w] = t[(w & ~high_fixed) | high_values];
  for (unsigned low = c.fixed & 0x3fu; low != 0; low &= low - 1) {
    const int j = __builtin_ctz(low);
    restrict_in_place(t, j, (c.values >> j) & 1);
  }
}

bool truth_table_split::depends(const std::uint64_t* t, int j) const {
  if (j < 6) {
    const int shift = 1 << j;
    for (std::size_t w = 0; w < words_; ++w)
      if (((t[w] ^ (t[w] >> shift)) & ~kLowInputPatterns[j]) != 0) return true;
    return false;
  }
  const std::size_t step = std::size_t(1) << (j - 6);
  for (std::size_t w = 0; w < words_; ++w)
    if ((w & step) == 0 && t[w] != t[w | step]) return true;
  return false;
}

std::uint16_t truth_table_split::support_of(const std::uint64_t* t) const {
  // Inputs 6 and 7 are compared inside one vector, so the fast path needs at least four words,
  // which is eight inputs; both paths give the same bits.
  if (kHasAvx2 && words_ >= 4) return static_cast<std::uint16_t>(support_avx2(t, words_));
  unsigned support = 0;
  for (int j = 0; j < inputs_; ++j)
    if (depends(t, j)) support |= 1u << j;
  return static_cast<std::uint16_t>(support);
}

int truth_table_split::support_size(const table& t) const { return __builtin_popcount(support_of(t.data())); }

// Walks down one path of cofactors until the function left is 1, fixing an input at each step. f
// must not be 0, for which the empty cube returned would be no implicant. For f = x0 and x1, the
// cofactor x0 = 0 is 0, so x0 = 1 is taken, then x1 = 1.
truth_table_split::cube truth_table_split::one_implicant(const table& f) const {
  cube r;
  table g = f;
  auto take = [&r](int j, int b) {
    r.fixed = static_cast<std::uint16_t>(r.fixed | (1u << j));
    if (b) r.values = static_cast<std::uint16_t>(r.values | (1u << j));
  };
  while (!is_constant(g, 0) && !is_constant(g, ~std::uint64_t(0))) {
    // The search ends because g is not constant here, so it depends on some input.
    int x = 0;
    while (!depends(g.data(), x)) ++x;
    const table t = cofactor(g, x, 1);
    const table e = cofactor(g, x, 0);
    if (is_constant(t, ~std::uint64_t(0))) {
      take(x, 1);
      break;
    }
    if (is_constant(t, 0)) {
      take(x, 0);
      g = e;
      continue;
    }
    if (is_constant(e, ~std::uint64_t(0))) {
      take(x, 0);
      break;
    }
    if (is_constant(e, 0)) {
      take(x, 1);
      g = t;
      continue;
    }
    // Here neither cofactor is constant: the one of smaller support.
    if (support_size(e) < support_size(t)) {
      take(x, 0);
      g = e;
    } else {
      // Equal supports come here too: a tie takes the value 1, and changing that would change the
      // cubes and the order of the cases.
      take(x, 1);
      g = t;
    }
  }
  return r;
}

// f must not be 0, or the search for an input it depends on would not end; split_cubes stops
// before that. g then stays nonzero, since the 0 side is taken only when the 1 side is 0.
truth_table_split::cube truth_table_split::first_satisfying_cube(const table& f) const {
  cube r;
  table g = f;
  while (!is_constant(g, ~std::uint64_t(0))) {
    int x = 0;
    while (!depends(g.data(), x)) ++x;
    r.fixed = static_cast<std::uint16_t>(r.fixed | (1u << x));
    const table t = cofactor(g, x, 1);
    if (!is_constant(t, 0)) {
      r.values = static_cast<std::uint16_t>(r.values | (1u << x));
      g = t;
    } else {
      g = cofactor(g, x, 0);
    }
  }
  return r;
}

namespace {

// Four independent streams, so that long keys hash at several words a cycle.
std::uint64_t hash_of_tables(const std::uint64_t* words, std::size_t n) {
  constexpr std::uint64_t kOdd = 0x9e3779b97f4a7c15ULL;
  std::uint64_t h[4] = {n * kOdd, 1, 2, 3};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (std::size_t k = 0; k < 4; ++k) h[k] = (h[k] ^ words[i + k]) * 0xbf58476d1ce4e5b9ULL;
  // Words left over after the blocks of four go to the first stream: of 10 words, the last two.
  for (; i < n; ++i) h[0] = (h[0] ^ words[i]) * 0xbf58476d1ce4e5b9ULL;
  std::uint64_t r = h[0];
  for (std::size_t k = 1; k < 4; ++k) r = (r ^ (h[k] >> 29) ^ h[k]) * kOdd;
  return r ^ (r >> 31);
}

}  // namespace

void truth_table_split::split(const std::uint64_t* tables, std::size_t count, std::vector<cube>& cases) {
  const std::size_t words = count * words_;
  const std::uint64_t hash = hash_of_tables(tables, words);
  const std::size_t mask = split_slots_.size() - 1;
  // Linear probing; it stops at an empty slot at the latest, which exists because remember_split
  // keeps at least half of them empty.
  for (std::size_t at = hash & mask; split_slots_[at] != 0; at = (at + 1) & mask) {
    const known_split& known = known_splits_[split_slots_[at] - 1];
    // The hash only picks candidates. Comparing every word keeps a collision from returning
    // another split's cases, and testing count first keeps the comparison inside the entry's own
    // words.
    if (known.hash == hash && known.count == count &&
        std::equal(tables, tables + words, known_tables_.begin() + static_cast<std::ptrdiff_t>(known.tables_at))) {
      cases.assign(known_split_cases_.begin() + known.cases_begin, known_split_cases_.begin() + known.cases_end);
      ++splits_met_again_;
      return;
    }
  }
  split_anew(tables, count, cases);
  remember_split(hash, tables, count, cases);
}

void truth_table_split::remember_split(std::uint64_t hash, const std::uint64_t* tables, std::size_t count,
                                       const std::vector<cube>& cases) {
  // Counted in words with its cases and its entries' own cost.
  const std::size_t words = count * words_, cost = words + cases.size() / 2 + 8;
  // A split dearer than the whole budget is not kept; otherwise it would empty the memory below
  // and still exceed it. Three tables of 4 words with 10 cases cost 12 + 5 + 8 = 25.
  if (cost > most_known_words_) return;
  if (known_words_ + cost > most_known_words_) {
    known_words_ = 0;
    known_splits_.clear();
    known_tables_.clear();
    known_split_cases_.clear();
    // The slots hold positions in known_splits_, so they must be emptied along with it.
    split_slots_.assign(1024, 0);
  }
  // Keeps the table at most half full, counting the new entry: 512 splits fit in 1024 slots and
  // the 513th doubles them. The size stays a power of two, as the masks require.
  if (2 * (known_splits_.size() + 1) > split_slots_.size()) {
    split_slots_.assign(2 * split_slots_.size(), 0);
    const std::size_t mask = split_slots_.size() - 1;
    for (std::size_t number = 0; number < known_splits_.size(); ++number) {
      std::size_t at = known_splits_[number].hash & mask;
      while (split_slots_[at] != 0) at = (at + 1) & mask;
      split_slots_[at] = static_cast<std::uint32_t>(number + 1);
    }
  }
  const std::size_t mask = split_slots_.size() - 1;
  std::size_t at = hash & mask;
  while (split_slots_[at] != 0) at = (at + 1) & mask;
  split_slots_[at] = static_cast<std::uint32_t>(known_splits_.size() + 1);
  // Records where the tables and cases will start, so it must come before they are appended below.
  known_splits_.push_back(known_split{hash, known_tables_.size(), count,
                                      static_cast<std::uint32_t>(known_split_cases_.size()),
                                      static_cast<std::uint32_t>(known_split_cases_.size() + cases.size())});
  known_words_ += cost;
  known_tables_.insert(known_tables_.end(), tables, tables + words);
  known_split_cases_.insert(known_split_cases_.end(), cases.begin(), cases.end());
}

void truth_table_split::split_anew(const std::uint64_t* tables, std::size_t count, std::vector<cube>& cases) {
  cases.clear();
  // An equation whose inputs the case fixes is constant on it; a table of
  // one word is as quickly seen constant on the case itself.
  supports_.resize(count);
  for (std::size_t k = 0; k < count; ++k)
    supports_[k] = words_ == 1 ? static_cast<std::uint16_t>(~0u) : support_of(tables + k * words_);
  queue_.assign(1, pending{cube(), 0});
  // Breadth first: a split's children in rank order after every split of
  // the level above, as the computation sorts its cases.
  for (std::size_t head = 0; head < queue_.size(); ++head) {
    // A copy, since the push_back at the end of the loop may move the queue's elements.
    const pending p = queue_[head];
    // The case's input combinations: the words whose inputs 6 and up take
    // the case's values, each with the same combinations of the others.
    std::uint64_t in_word = ~std::uint64_t(0);
    for (unsigned fixed = p.c.fixed & 0x3fu; fixed != 0; fixed &= fixed - 1) {
      const int j = __builtin_ctz(fixed);
      in_word &= ((p.c.values >> j) & 1) ? kLowInputPatterns[j] : ~kLowInputPatterns[j];
    }
    const std::size_t high_fixed = p.c.fixed >> 6, high_values = (p.c.values >> 6) & high_fixed;
    std::array<std::size_t, std::tuple_size<table>::value> case_words;
    std::size_t nb_case_words = 0;
    // Steps through the words whose fixed bits equal high_values: setting those bits lets the
    // carry of the + 1 pass over them. With 8 words and both masks 2, w runs through 2, 3, 6 and
    // 7. The count is always a power of two.
    for (std::size_t w = high_values; w < words_; w = (((w | high_fixed) + 1) & ~high_fixed) | high_values)
      case_words[nb_case_words++] = w;
    // Equations before the cursor were constant on the parent case, hence on this smaller one, and
    // need no second look.
    std::size_t cursor = p.cursor;
    for (; cursor < count; ++cursor) {
      if ((supports_[cursor] & ~p.c.fixed) == 0) continue;
      const std::uint64_t* t = tables + cursor * words_;
      bool all_zero = true, all_one = true;
      for (std::size_t k = 0; k < nb_case_words; ++k) {
        const std::uint64_t on = t[case_words[k]] & in_word;
        all_zero = all_zero && on == 0;
        all_one = all_one && on == in_word;
      }
      if (!all_zero && !all_one) break;
    }
    // Every equation is constant here, so the case is final; with count 0 this gives the single
    // empty case.
    if (cursor == count) {
      cases.push_back(p.c);
      continue;
    }
    // Numberings, ranges and cubes index one another, so they are forgotten together, and before
    // any of them is used for this case.
    if (known_count_ >= kMostKnownSides) {
      for (known_sides& known : known_sides_) {
        known.sides.clear();
        known.cubes.clear();
      }
      known_count_ = 0;
      known_cubes_.clear();
    }
    // The right side on the case's input combinations, and the case, give
    // its cubes.
    std::array<std::uint64_t, std::tuple_size<table>::value + 1> on_case;
    for (std::size_t k = 0; k < nb_case_words; ++k)
      on_case[k] = tables[cursor * words_ + case_words[k]] & in_word;
    // Two cases can have the same values over different inputs, so the key ends with the case:
    // fixed in bits 0 to 15, values in bits 16 to 31. Fixed 5 with values 4 gives 0x40005.
    on_case[nb_case_words] = p.c.fixed | (std::uint64_t(p.c.values) << 16);
    known_sides& known = known_sides_[static_cast<std::size_t>(__builtin_ctzll(nb_case_words))];
    // The number also indexes known.cubes, so a new key must get the next position, where the
    // range is appended below.
    const std::pair<std::size_t, bool> number = known.sides.insert(on_case.data());
    if (number.second) {
      // The right side restricted to the case: a function of the other inputs.
      table f;
      for (std::size_t w = 0; w < words_; ++w) f[w] = tables[cursor * words_ + w];
      // Afterwards f ignores the inputs the case fixes, so its cubes fix only others and the ors
      // below join disjoint bits.
      restrict_to_case(f, p.c);
      const std::uint32_t begin = static_cast<std::uint32_t>(known_cubes_.size());
      split_cubes(f, known_cubes_);
      known.cubes.emplace_back(begin, static_cast<std::uint32_t>(known_cubes_.size()));
      ++known_count_;
    }
    const std::pair<std::uint32_t, std::uint32_t> range = known.cubes[number.first];
    for (std::uint32_t k = range.first; k < range.second; ++k) {
      const cube c = known_cubes_[k];
      // The child keeps this cursor instead of the next one: its cube may lie outside the
      // implicant, where the equation can still vary. Each cube fixes at least one more input, so
      // the splitting ends.
      queue_.push_back(pending{cube{static_cast<std::uint16_t>(p.c.fixed | c.fixed),
                                    static_cast<std::uint16_t>(p.c.values | c.values)},
                               cursor});
    }
  }
}

// The cubes cover every input combination exactly once, as each later one is taken from what is
// left. For f = x0 and x1 they are x0 = x1 = 1, then x0 = 1 with x1 = 0, then x0 = 0.
void truth_table_split::split_cubes(const table& f, std::vector<cube>& cubes) const {
  const cube implicant = one_implicant(f);
  cubes.push_back(implicant);
  table rest = cube_table(implicant);
  for (std::size_t w = 0; w < words_; ++w) rest[w] = ~rest[w];
  while (!is_constant(rest, 0)) {
    const cube c = first_satisfying_cube(rest);
    cubes.push_back(c);
    const table taken = cube_table(c);
    for (std::size_t w = 0; w < words_; ++w) rest[w] &= ~taken[w];
  }
}
