/*
 * Turns the equations of an automaton from BDDs into straight-line if-then-else instructions on
 * bit vectors, and runs them for up to 64 states under every input combination at once.
 * Construction compiles the equations, moves those instructions that read no input into a state
 * program with one bit a state, and lays out the lanes, one for each pair of a state and an input
 * combination. A run goes through load_states(), then run_lanes() for one group of states, then a
 * reader of the lanes, such as group_next_states() or next_states_on(); expand() chains these
 * steps for a whole batch. The running methods are const and keep their results in a workspace.
 */
#include "reach/lane_program.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "bdd/quenda_manager.h"
#include "bdd/quenda_manager_internal.h"
#include "expr/Bddexpressionwood.h"
#include "reach/sharded_state_set.h"

namespace {

// Lane l of a word of input combinations gives input j the bit j of l.
constexpr std::uint64_t kLowInputPatterns[6] = {
    0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
    0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};

// One round of the transposition below: swaps the off-diagonal blocks of
// width bits in every 2 * width square. Constant shifts let the compiler
// unroll and vectorise it.
template <int width, std::uint64_t mask>
inline __attribute__((always_inline)) void transpose_round(std::uint64_t* rows) {
  for (int base = 0; base < 64; base += 2 * width)
    for (int k = base; k < base + width; ++k) {
      // t holds the bits in which the high half of row k differs from the low half of row k +
      // width, so xoring it into both swaps them. With width 32, bit 40 of row 3 changes places
      // with bit 8 of row 35.
      const std::uint64_t t = ((rows[k] >> width) ^ rows[k + width]) & mask;
      rows[k] ^= t << width;
      rows[k + width] ^= t;
    }
}

// Each round exchanges one binary digit of the row number with the same digit of the bit number;
// the six widths 32 to 1 cover all six digits of 0 to 63, which makes the whole a transposition.
inline __attribute__((always_inline)) void transpose_rounds(std::uint64_t* rows) {
  transpose_round<32, 0x00000000FFFFFFFFULL>(rows);
  transpose_round<16, 0x0000FFFF0000FFFFULL>(rows);
  transpose_round<8, 0x00FF00FF00FF00FFULL>(rows);
  transpose_round<4, 0x0F0F0F0F0F0F0F0FULL>(rows);
  transpose_round<2, 0x3333333333333333ULL>(rows);
  transpose_round<1, 0x5555555555555555ULL>(rows);
}

// A round of width 4 or more swaps whole vectors of four rows.
template <int width>
__attribute__((target("avx2"), always_inline)) inline void transpose_round_avx2(std::uint64_t* rows,
                                                                                std::uint64_t mask) {
  auto* v = reinterpret_cast<__m256i*>(rows);
  const __m256i m = _mm256_set1_epi64x(static_cast<long long>(mask));
  // The 64 rows are 16 vectors of four, so rows that are width apart lie width / 4 vectors apart:
  // 8 vectors for width 32, and 1 for width 4.
  constexpr int apart = width / 4;
  for (int base = 0; base < 16; base += 2 * apart)
    for (int i = base; i < base + apart; ++i) {
      const __m256i a = _mm256_loadu_si256(v + i), b = _mm256_loadu_si256(v + i + apart);
      const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi64(a, width), b), m);
      _mm256_storeu_si256(v + i, _mm256_xor_si256(a, _mm256_slli_epi64(t, width)));
      _mm256_storeu_si256(v + i + apart, _mm256_xor_si256(b, t));
    }
}

// The rounds of widths 2 and 1 stay inside a vector of four rows: its
// elements are swapped in the register.
__attribute__((target("avx2"))) void transpose_64_avx2(std::uint64_t* rows) {
  transpose_round_avx2<32>(rows, 0x00000000FFFFFFFFULL);
  transpose_round_avx2<16>(rows, 0x0000FFFF0000FFFFULL);
  transpose_round_avx2<8>(rows, 0x00FF00FF00FF00FFULL);
  transpose_round_avx2<4>(rows, 0x0F0F0F0F0F0F0F0FULL);
  auto* v = reinterpret_cast<__m256i*>(rows);
  const __m256i by_two = _mm256_set1_epi64x(0x3333333333333333LL);
  const __m256i by_one = _mm256_set1_epi64x(0x5555555555555555LL);
  for (int i = 0; i < 16; ++i) {
    __m256i x = _mm256_loadu_si256(v + i);
    // Rows 0 and 1 against rows 2 and 3.
    __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi64(x, 2), _mm256_permute4x64_epi64(x, 0x4E)), by_two);
    // Only elements 0 and 1 of t are used. The blend gives rows 0 and 1 their bits shifted back
    // up, and rows 2 and 3 the same two elements unshifted, which is the pair of xors of
    // transpose_round() done in one register.
    x = _mm256_xor_si256(x, _mm256_blend_epi32(_mm256_slli_epi64(t, 2), _mm256_permute4x64_epi64(t, 0x44), 0xF0));
    // Rows 0 and 2 against rows 1 and 3.
    t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi64(x, 1), _mm256_shuffle_epi32(x, 0x4E)), by_one);
    // The same with neighbouring elements: rows 0 and 2 take the shifted t, rows 1 and 3 the t of
    // the row before them.
    x = _mm256_xor_si256(x, _mm256_blend_epi32(_mm256_slli_epi64(t, 1), _mm256_shuffle_epi32(t, 0x44), 0xCC));
    _mm256_storeu_si256(v + i, x);
  }
}

// Asked once, when the program starts. kHasAvx2AndBmi2 further down is computed from it and must
// stay below it, as constants of one source file are initialised in the order they are written.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// rows[c] bit l becomes rows[l] bit c.
void transpose_64(std::uint64_t* rows) {
  if (kHasAvx2)
    transpose_64_avx2(rows);
  else
    transpose_rounds(rows);
}

}  // namespace

lane_program::lane_program(b_automaton* automaton, const std::vector<long>& equations, long output_variable)
    : automaton_(automaton),
      nb_states_(automaton->nb_state_vars()),
      nb_inputs_(automaton->nb_inputs()),
      output_variable_(output_variable) {
  // compile() has to run first: the layout turns the rows it hands out into word offsets.
  compile(equations);
  lay_out_lanes();
}

// Walks the BDD of each equation bottom up and emits one instruction per node that is not a mere
// literal. The table of nodes lives across the equations, so a node shared by several of them is
// computed once. Every instruction writes a fresh slot and reads slots numbered before it, so
// running the program in order is enough.
void lane_program::compile(const std::vector<long>& equations) {
  quenda_manager* m = automaton_->manager_associe();
  Bddexpression** table = automaton_->wood_associee()->Exp_table();
  const long n = m->var_count();
  slot_of_variable_.assign(static_cast<std::size_t>(n), 0);
  flip_of_variable_.assign(static_cast<std::size_t>(n), 0);
  nb_slots_ = 1;  // slot 0: the constant true
  // Variables are numbered with the s state variables first, then their s next-state copies, then
  // the inputs from 2 * s on. The next-state variables get no slot here; an equation gives them
  // one below.
  for (long k = 0; k < nb_states_; ++k) slot_of_variable_[static_cast<std::size_t>(k)] = nb_slots_++;
  for (long j = 0; j < nb_inputs_; ++j) slot_of_variable_[static_cast<std::size_t>(2 * nb_states_ + j)] = nb_slots_++;

  // A node's value: a slot, complemented when the flip is all ones.
  struct value_ref {
    std::uint32_t slot;
    std::uint64_t flip;
  };
  // Open addressing by node, at most half full: a node-based map took an
  // allocation for each of the many nodes.
  std::vector<std::pair<const bdd_node*, value_ref>> value_slots(1024, {nullptr, value_ref{0, 0}});
  std::size_t nb_values = 0;
  auto slot_of_node = [&](const bdd_node* node) {
    const std::size_t mask = value_slots.size() - 1;
    // Linear probing from the hashed address, ending at the node or at the first empty entry. It
    // ends because the table is never full, and the mask needs a size that is a power of two.
    std::size_t at = quenda_internal::mix(reinterpret_cast<std::uintptr_t>(node)) & mask;
    while (value_slots[at].first != nullptr && value_slots[at].first != node) at = (at + 1) & mask;
    return at;
  };
  auto known = [&](const bdd_node* node) { return value_slots[slot_of_node(node)].first != nullptr; };
  auto enter = [&](const bdd_node* node, value_ref v) {
    // The table doubles before it would pass half full: with 1024 entries, on entering the 513th
    // node. After the swap slot_of_node() already probes the new, larger table, so the old entries
    // find their places there.
    if (2 * (nb_values + 1) > value_slots.size()) {
      std::vector<std::pair<const bdd_node*, value_ref>> old(2 * value_slots.size(), {nullptr, value_ref{0, 0}});
      old.swap(value_slots);
      for (const auto& entry : old)
        if (entry.first != nullptr) value_slots[slot_of_node(entry.first)] = entry;
    }
    value_slots[slot_of_node(node)] = {node, v};
    ++nb_values;
  };
  // Gives a value for the terminal, slot 0 uncomplemented, or for a node already entered; on a
  // node not yet entered it would land on an empty entry and read as the constant.
  auto ref = [&](const bdd_node* node) {
    return node->var_id == -1 ? value_ref{0, 0} : value_slots[slot_of_node(node)].second;
  };
  std::vector<std::pair<const bdd_node*, bool>> stack;
  // An equation must come after those of the variables it reads. Until its own turn a variable
  // without a fixed slot stands at slot 0, and a node testing it would take the constant true as
  // its selector.
  for (long x : equations) {
    const bdd& rhs = table[x]->getBddExp();
    stack.assign(1, {rhs.node(), false});
    while (!stack.empty()) {
      // The pair is copied, not referenced, because the pop and the pushes that follow would
      // invalidate a reference into the stack.
      auto [node, children_done] = stack.back();
      stack.pop_back();
      // A node can be pushed by several parents before it is computed; the later copies are
      // dropped here, which keeps it to one instruction.
      if (node->var_id == -1 || known(node)) continue;
      if (!children_done) {
        // The node goes back under its children with the flag set, so it is popped again only when
        // both of them have values. An explicit stack keeps deep diagrams off the call stack.
        stack.push_back({node, true});
        stack.push_back({node->then_node, false});
        stack.push_back({node->else_node, false});
        continue;
      }
      const long v = m->internals().index_of_id[node->var_id];
      const value_ref selector{slot_of_variable_[static_cast<std::size_t>(v)], flip_of_variable_[static_cast<std::size_t>(v)]};
      if (node->then_node->var_id == -1 && node->else_node->var_id == -1) {
        // A literal is its variable's value: no instruction.
        enter(node, selector);
        continue;
      }
      value_ref then_value = ref(node->then_node);
      value_ref else_value = ref(node->else_node);
      // The complement mark sits on the else edge, and is applied before the branches may be
      // swapped below so that it travels with its branch.
      if (node->else_link_type < 0) else_value.flip = ~else_value.flip;
      // A complemented selector swaps the branches; the target holds the
      // value complemented as the else branch is, so that only the then
      // branch is read complemented.
      if (selector.flip != 0) std::swap(then_value, else_value);
      // The instruction computes target = selector ? then ^ then_flip : else. If only the else
      // value is complemented, then_flip is all ones and the target holds the node's value
      // inverted, which the flip recorded with enter() undoes for whoever reads it.
      instruction ins;
      ins.target = nb_slots_++;
      ins.selector = selector.slot;
      ins.then_slot = then_value.slot;
      ins.then_flip = then_value.flip ^ else_value.flip;
      ins.else_slot = else_value.slot;
      program_.push_back(ins);
      enter(node, value_ref{ins.target, else_value.flip});
    }
    // An equation's variable gets no slot of its own: it becomes another name for its root's slot,
    // with the flip adjusted when the edge to the root is complemented. Several variables may
    // share one slot this way.
    const value_ref root = ref(rhs.node());
    slot_of_variable_[static_cast<std::size_t>(x)] = root.slot;
    flip_of_variable_[static_cast<std::size_t>(x)] = rhs.link_type() < 0 ? ~root.flip : root.flip;
  }
  split_off_state_program();
}

// Divides the program by whether a result depends on an input. Results that do not are computed
// once a state, 64 states to a word, and only those the lanes need are later spread over them.
// This also moves the lane instructions from slot numbers to the denser row numbers, while the
// state program keeps slot numbers.
void lane_program::split_off_state_program() {
  std::vector<char> reads_input(nb_slots_, 0);
  for (long j = 0; j < nb_inputs_; ++j) reads_input[slot_of_variable_[static_cast<std::size_t>(2 * nb_states_ + j)]] = 1;
  std::vector<char> spread(nb_slots_, 0);
  // A slot other than the constant's that reads no input and is read per lane.
  auto read_per_lane = [&](std::uint32_t slot) {
    // The constant is left out because row 0 holds it already, in every lane.
    if (slot != 0 && !reads_input[slot]) spread[slot] = 1;
  };
  std::vector<instruction> per_lane;
  for (const instruction& ins : program_) {
    // One pass settles the dependence, since the sources of an instruction come from earlier
    // instructions or are variables marked above.
    reads_input[ins.target] = reads_input[ins.selector] | reads_input[ins.then_slot] | reads_input[ins.else_slot];
    if (!reads_input[ins.target]) {
      state_program_.push_back(ins);
      continue;
    }
    per_lane.push_back(ins);
    read_per_lane(ins.selector);
    read_per_lane(ins.then_slot);
    read_per_lane(ins.else_slot);
  }
  program_.swap(per_lane);
  lane_slot_.assign(reads_input.begin(), reads_input.end());
  // Next states and the output are read from the lanes even when no instruction there mentions
  // them, for instance a register that just copies another one. Their slots therefore need a row
  // too.
  for (long k = 0; k < nb_states_; ++k) read_per_lane(slot_of_variable_[static_cast<std::size_t>(nb_states_ + k)]);
  read_per_lane(slot_of_variable_[static_cast<std::size_t>(output_variable_)]);
  for (std::uint32_t slot = 0; slot < nb_slots_; ++slot)
    if (spread[slot]) spread_slots_.push_back(slot);
  // The lanes keep rows for the slots they read or write only: the state
  // program's other slots would take width_ words each for nothing.
  row_of_slot_.assign(nb_slots_, 0);
  nb_rows_ = 1;  // row 0: the constant true
  // Rows are given out by increasing slot, so sources still come before targets. A slot without a
  // row keeps 0 in row_of_slot_, the row of the constant, so lane_slot_ or spread must be known
  // before that entry is used.
  for (std::uint32_t slot = 1; slot < nb_slots_; ++slot)
    if (reads_input[slot] || spread[slot]) row_of_slot_[slot] = nb_rows_++;
  for (std::uint32_t x : spread_slots_) spread_rows_.push_back(row_of_slot_[x]);
  for (instruction& ins : program_) {
    ins.target = row_of_slot_[ins.target];
    ins.selector = row_of_slot_[ins.selector];
    ins.then_slot = row_of_slot_[ins.then_slot];
    ins.else_slot = row_of_slot_[ins.else_slot];
  }
}

namespace {

// The width words of one slot as one vector value.
template <std::size_t width>
struct slot_words {
  typedef std::uint64_t type __attribute__((vector_size(width * sizeof(std::uint64_t))));
};

template <std::size_t width>
inline __attribute__((always_inline)) void run_instructions(const lane_program::instruction* first,
                                                            const lane_program::instruction* last,
                                                            std::uint64_t* values) {
  for (const auto* ins = first; ins != last; ++ins) {
    // Whole-slot vectors: the target never overlaps the sources.
    using words = typename slot_words<width>::type;
    words sel, then_value, else_value;
    std::memcpy(&sel, values + ins->selector * width, sizeof sel);
    std::memcpy(&then_value, values + ins->then_slot * width, sizeof then_value);
    std::memcpy(&else_value, values + ins->else_slot * width, sizeof else_value);
    // Where sel is 1 the else value cancels out and leaves then ^ then_flip; where it is 0 the
    // else value remains. The scalar then_flip is applied to every word of the vector.
    const words result = (((then_value ^ else_value) ^ ins->then_flip) & sel) ^ else_value;
    std::memcpy(values + ins->target * width, &result, sizeof result);
  }
}

// The same loop with 256-bit registers, chosen at run time where the
// processor has them.
template <std::size_t width>
__attribute__((target("avx2"))) void run_instructions_avx2(const lane_program::instruction* first,
                                                           const lane_program::instruction* last,
                                                           std::uint64_t* values) {
  run_instructions<width>(first, last, values);
}

}  // namespace

template <std::size_t width>
void lane_program::run_program(const std::vector<instruction>& program, std::uint64_t* values) {
  // Slots of one or two words gain nothing from 256-bit registers and take the plain loop. The
  // AVX2 variant is the same source, inlined into a function compiled for that target.
  const instruction* first = program.data();
  const instruction* last = first + program.size();
  if (width >= 4 && kHasAvx2)
    run_instructions_avx2<width>(first, last, values);
  else
    run_instructions<width>(first, last, values);
}

void lane_program::lay_out_lanes() {
  const long s = nb_states_;
  // An automaton without state variables still has a key of one word, which stays 0, so that the
  // key code needs no special case.
  key_words_ = s == 0 ? 1 : static_cast<std::size_t>((s + 63) / 64);
  lanes_ = std::size_t(1) << nb_inputs_;
  // A group aims at 1024 lanes but holds at least one state and at most 64. With 3 inputs there
  // are 8 lanes a state, 64 states and 8 words; with 8 inputs, 256 lanes, 4 states and 16 words;
  // with 12 inputs, one state fills 64 words.
  states_per_group_ = std::min<std::size_t>(64, std::max<std::size_t>(1, 1024 / lanes_));
  width_ = (states_per_group_ * lanes_ + 63) / 64;
  if (lanes_ >= 64) {
    // From 64 lanes on a word belongs to a single state. With 128 lanes, word 5 is of state 5 * 64
    // / 128 = 2, so its mask is 1 << 2.
    for (std::size_t w = 0; w < width_; ++w) state_bit_of_word_.push_back(std::uint64_t(1) << (w * 64 / lanes_));
  } else if (lanes_ <= 8) {
    // Widens each bit of a byte of states to lanes_ equal bits. With 4 lanes, byte 0x05 (states 0
    // and 2) becomes 0x0F0F. Eight states of 8 lanes just fill the 64-bit entry.
    const std::uint64_t lane_group = (std::uint64_t(1) << lanes_) - 1;
    byte_spread_.assign(256, 0);
    for (std::size_t b = 0; b < 256; ++b)
      for (std::size_t p = 0; p < 8; ++p)
        if ((b >> p) & 1) byte_spread_[b] |= lane_group << (p * lanes_);
  }
  // The cache of recent keys is halved until it takes at most 32768 words, but keeps at least 64
  // entries: 4096 entries for keys of up to 7 words, 2048 for 8. The count must stay a power of
  // two, as a hash is masked to find its entry.
  recent_entries_ = 4096;
  while (recent_entries_ > 64 && recent_entries_ * (key_words_ + 1) > 32768) recent_entries_ /= 2;
  for (long k = 0; k < s; ++k) {
    // Offsets are in words from the start of the lane values, ready to be added to a word number
    // without going through slots and rows again.
    next_state_offset_.push_back(row_of_variable(s + k) * width_);
    next_state_flip_.push_back(flip_of_variable_[static_cast<std::size_t>(s + k)]);
  }
  // The registers of key word c are entries first_reading_register_[c] up to, not including,
  // first_reading_register_[c + 1] of reading_registers_, in increasing order. next_states_on()
  // relies on that order to match registers with key bits.
  first_reading_register_.assign(1, 0);
  for (std::size_t c = 0; c < key_words_; ++c) {
    for (long k = static_cast<long>(c) * 64; k < std::min<long>(s, static_cast<long>(c) * 64 + 64); ++k)
      if (reads_inputs(s + k)) reading_registers_.push_back(static_cast<std::uint32_t>(k));
    first_reading_register_.push_back(reading_registers_.size());
  }
}

void lane_program::run_lane_program(std::uint64_t* values) const {
  // These are the widths lay_out_lanes() produces for up to 12 inputs, the default standing for
  // 64. More inputs would need another case here and longer differs arrays in the methods that
  // read the lanes.
  switch (width_) {
    case 1: run_program<1>(program_, values); break;
    case 2: run_program<2>(program_, values); break;
    case 4: run_program<4>(program_, values); break;
    case 8: run_program<8>(program_, values); break;
    case 16: run_program<16>(program_, values); break;
    case 32: run_program<32>(program_, values); break;
    default: run_program<64>(program_, values); break;
  }
}

namespace {

// The slot words of the states of a group, bit p of per_state for state p:
// all ones in the lanes of the states whose bit is set. A state takes an
// element of lanes bits (8 to 32), or the words whose bit in state_bit_of_word
// is its own (64 lanes and more).
__attribute__((target("avx2"))) void spread_slot_avx2(std::uint64_t per_state, std::size_t lanes,
                                                      std::size_t width, const std::uint64_t* state_bit_of_word,
                                                      std::uint64_t* slot) {
  auto* out = reinterpret_cast<__m256i*>(slot);
  switch (lanes) {
    case 8: {
      // Byte p takes the byte of per_state that holds bit p, then that bit.
      const __m256i byte_of_state = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2,
                                                     2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
      const __m256i bit = _mm256_set1_epi64x(0x8040201008040201LL);
      for (std::size_t v = 0; v < width / 4; ++v) {
        // The byte shuffle works within each 128-bit half, so the 32 states of this vector are
        // repeated in every 32-bit element to put all four bytes within reach. Byte 9 picks byte 1
        // of the chunk and tests 0x02 in it, which is state 9.
        const __m256i chunk = _mm256_set1_epi32(static_cast<int>(per_state >> (32 * v)));
        const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(chunk, byte_of_state), bit);
        _mm256_storeu_si256(out + v, _mm256_cmpeq_epi8(bits, bit));
      }
      return;
    }
    case 16: {
      const __m256i bit = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384,
                                            static_cast<short>(0x8000));
      for (std::size_t v = 0; v < width / 4; ++v) {
        // Sixteen states a vector, one per 16-bit element: all elements get the same 16 bits, each
        // tests its own, and the comparison widens the answer to 16 lanes. The 32-lane case does
        // the same with 8 states.
        const __m256i chunk = _mm256_set1_epi16(static_cast<short>(per_state >> (16 * v)));
        _mm256_storeu_si256(out + v, _mm256_cmpeq_epi16(_mm256_and_si256(chunk, bit), bit));
      }
      return;
    }
    case 32: {
      const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
      for (std::size_t v = 0; v < width / 4; ++v) {
        const __m256i chunk = _mm256_set1_epi32(static_cast<int>(per_state >> (8 * v)));
        _mm256_storeu_si256(out + v, _mm256_cmpeq_epi32(_mm256_and_si256(chunk, bit), bit));
      }
      return;
    }
    default: {
      // Each word tests the bit of the state it belongs to, so neighbouring words of one state
      // give the same answer.
      const __m256i all = _mm256_set1_epi64x(static_cast<long long>(per_state));
      for (std::size_t v = 0; v < width / 4; ++v) {
        const __m256i bit = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state_bit_of_word) + v);
        _mm256_storeu_si256(out + v, _mm256_cmpeq_epi64(_mm256_and_si256(all, bit), bit));
      }
      return;
    }
  }
}

}  // namespace

// Copies the state program's results that the lanes read into their rows. The shift brings the
// group's first state to bit 0, so positions below are relative to the group; first_of_group must
// be below 64.
void lane_program::spread_group(const std::uint64_t* state_values, std::size_t first_of_group,
                                             std::uint64_t* values) const {
  if (kHasAvx2 && lanes_ >= 8) {
    for (std::size_t i = 0; i < spread_slots_.size(); ++i)
      spread_slot_avx2(state_values[spread_slots_[i]] >> first_of_group, lanes_, width_, state_bit_of_word_.data(),
                       &values[spread_rows_[i] * width_]);
    return;
  }
  for (std::size_t i = 0; i < spread_slots_.size(); ++i) {
    const std::uint64_t per_state = state_values[spread_slots_[i]] >> first_of_group;
    std::uint64_t* slot = &values[spread_rows_[i] * width_];
    if (lanes_ >= 64) {
      // Subtracting the test from 0 gives all ones for true and 0 for false without a branch.
      for (std::size_t w = 0; w < width_; ++w) slot[w] = std::uint64_t(0) - ((per_state & state_bit_of_word_[w]) != 0);
    } else if (lanes_ == 1) {
      // Without inputs a state is one lane, so the word already has the right shape.
      slot[0] = per_state;
    } else {
      // With 4 lanes, for example, a word holds 16 states: word 1 starts at state 16, and its two
      // bytes of states each become 32 lanes through the table. The 16-lane case has no table and
      // widens state by state.
      const std::size_t states_per_word = 64 / lanes_;
      for (std::size_t w = 0; w < width_; ++w) {
        const std::uint64_t in_word = per_state >> (w * states_per_word);
        std::uint64_t word = 0;
        if (lanes_ <= 8) {
          for (std::size_t byte = 0; byte * 8 < states_per_word; ++byte)
            word |= byte_spread_[(in_word >> (byte * 8)) & 0xff] << (byte * 8 * lanes_);
        } else {
          const std::uint64_t lane_group = (std::uint64_t(1) << lanes_) - 1;
          for (std::size_t p = 0; p < states_per_word; ++p)
            if ((in_word >> p) & 1) word |= lane_group << (p * lanes_);
        }
        slot[w] = word;
      }
    }
  }
}

namespace {

// rows[w * row_words + k] = word w of register k's next state (its slot's
// words from offsets[k] on, complemented by flips[k]), for the words of a
// group; differs[w] gets the lanes of word w whose next state differs from
// the previous lane's, with lane 0 among them.
inline __attribute__((always_inline)) void collect_rows_scalar(const std::uint64_t* values,
                                                               const std::size_t* offsets,
                                                               const std::uint64_t* flips, std::size_t registers,
                                                               std::size_t words, std::size_t row_words,
                                                               std::uint64_t* rows, std::uint64_t* differs) {
  // Starting at 1 marks lane 0, which has no previous lane in its word to be compared with, so
  // each word yields at least one key even when all its lanes agree.
  for (std::size_t w = 0; w < words; ++w) differs[w] = 1;
  for (std::size_t k = 0; k < registers; ++k)
    for (std::size_t w = 0; w < words; ++w) {
      const std::uint64_t row = values[offsets[k] + w] ^ flips[k];
      rows[w * row_words + k] = row;
      // Shifting by one lines each lane up with the one before it. The row 0110 gives 0110 ^ 1100
      // = 1010: the value changes at lanes 1 and 3.
      differs[w] |= row ^ (row << 1);
    }
}

// The same for words a multiple of four: four registers at a time, their
// words swapped between registers by blocks of four, and the registers up
// to the next multiple of four given rows of 0.
__attribute__((target("avx2"))) void collect_rows_avx2(const std::uint64_t* values, const std::size_t* offsets,
                                                       const std::uint64_t* flips, std::size_t registers,
                                                       std::size_t words, std::size_t row_words,
                                                       std::uint64_t* rows, std::uint64_t* differs) {
  for (std::size_t w = 0; w < words; ++w) differs[w] = 1;
  for (std::size_t k = 0; k < registers; k += 4) {
    const std::uint64_t* from[4];
    __m256i flip[4];
    for (std::size_t i = 0; i < 4; ++i) {
      // Row 0 is all ones: complemented, a row of 0.
      const bool real = k + i < registers;
      from[i] = values + (real ? offsets[k + i] : 0);
      flip[i] = _mm256_set1_epi64x(real ? static_cast<long long>(flips[k + i]) : -1LL);
    }
    for (std::size_t w = 0; w < words; w += 4) {
      __m256i r[4];
      __m256i changes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(differs + w));
      for (std::size_t i = 0; i < 4; ++i) {
        r[i] = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from[i] + w)), flip[i]);
        changes = _mm256_or_si256(changes, _mm256_xor_si256(r[i], _mm256_slli_epi64(r[i], 1)));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(differs + w), changes);
      // A 4 by 4 transposition of words: r[i] holds four words of register i, and each store
      // writes one word of all four registers, because rows are grouped by word first and register
      // second.
      const __m256i low01 = _mm256_unpacklo_epi64(r[0], r[1]), high01 = _mm256_unpackhi_epi64(r[0], r[1]);
      const __m256i low23 = _mm256_unpacklo_epi64(r[2], r[3]), high23 = _mm256_unpackhi_epi64(r[2], r[3]);
      std::uint64_t* to = rows + w * row_words + k;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permute2x128_si256(low01, low23, 0x20));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + row_words), _mm256_permute2x128_si256(high01, high23, 0x20));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 2 * row_words),
                          _mm256_permute2x128_si256(low01, low23, 0x31));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 3 * row_words),
                          _mm256_permute2x128_si256(high01, high23, 0x31));
    }
  }
}

// Bit l of the first bits rows, rows up to the next multiple of four read.
__attribute__((target("avx2"))) std::uint64_t column_avx2(const std::uint64_t* rows, std::size_t bits, int l) {
  // Shifting left by 63 - l brings bit l of every row to the sign position, from which the
  // movemask collects four rows at a time.
  const __m128i to_sign = _mm_cvtsi32_si128(63 - l);
  std::uint64_t column = 0;
  for (std::size_t b = 0; b < bits; b += 4) {
    const __m256i shifted = _mm256_sll_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + b)), to_sign);
    column |= static_cast<std::uint64_t>(_mm256_movemask_pd(_mm256_castsi256_pd(shifted))) << b;
  }
  // Drops what the last vector read past the requested rows. The test avoids a shift by 64, which
  // is undefined.
  return bits < 64 ? column & ((std::uint64_t(1) << bits) - 1) : column;
}

std::uint64_t column_scalar(const std::uint64_t* rows, std::size_t bits, int l) {
  std::uint64_t column = 0;
  for (std::size_t b = 0; b < bits; ++b) column |= ((rows[b] >> l) & 1) << b;
  return column;
}

}  // namespace

// Checks the output for the whole group, then turns the lanes into next-state keys with their
// hashes. Returns false, before any key is made, as soon as one valid lane has a false output.
// Otherwise distinct counts the keys left at the front of keys and hashes; these can still repeat
// a key, since the recent cache forgets entries.
bool lane_program::group_next_states(const std::uint64_t* values, std::size_t group_states,
                                                  std::uint64_t* rows, std::uint64_t* keys,
                                                  std::uint64_t* hashes, std::uint64_t* recent,
                                                  std::size_t& distinct) const {
  const std::size_t s = static_cast<std::size_t>(nb_states_);
  const std::uint32_t output_row = row_of_variable(output_variable_);
  const std::uint64_t output_flip = flip_of_variable_[static_cast<std::size_t>(output_variable_)];
  const std::size_t group_lanes = group_states * lanes_;
  const std::size_t words = std::min(width_, (group_lanes + 63) / 64);
  auto valid_lanes = [&](std::size_t w) {
    // The last group of a batch may be short: 3 states of 4 lanes leave 12 used lanes, a mask of
    // 0xFFF. The lanes beyond belong to no state of the batch and must neither fail the output
    // test nor produce keys.
    const std::size_t used_lanes = std::min<std::size_t>(64, group_lanes - w * 64);
    return used_lanes < 64 ? (std::uint64_t(1) << used_lanes) - 1 : ~std::uint64_t(0);
  };
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t valid = valid_lanes(w);
    if (((values[output_row * width_ + w] ^ output_flip) & valid) != valid) return false;
  }
  // Lanes whose next state differs from the previous lane's; only they
  // are looked up.
  std::uint64_t differs[64];
  const std::size_t row_words = key_words_ * 64;
  // The vector collection works on four words at a time. Rounding words up to a multiple of four
  // stays within the slot because width_ is then such a multiple itself.
  const bool vectors = kHasAvx2 && width_ % 4 == 0;
  if (vectors)
    collect_rows_avx2(values, next_state_offset_.data(), next_state_flip_.data(), s, (words + 3) / 4 * 4, row_words,
                      rows, differs);
  else
    collect_rows_scalar(values, next_state_offset_.data(), next_state_flip_.data(), s, words, row_words, rows,
                        differs);
  distinct = 0;
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t* word_rows = rows + w * row_words;
    const std::uint64_t lanes_to_key = differs[w] & valid_lanes(w);
    // Few such lanes: gathering their bits costs less than transposing.
    const std::size_t to_key = static_cast<std::size_t>(__builtin_popcountll(lanes_to_key));
    // Without vectors the cost of gathering grows with lanes times registers; with 64 registers
    // and one key word it is chosen for up to 10 lanes.
    const bool gather = vectors ? to_key <= kMostGatheredLanes : to_key * s <= 640 * key_words_;
    if (!gather) {
      // The rows past the last register may hold leftovers of an earlier transposition, and would
      // end up as stray high bits in the keys; equal states would then no longer compare equal.
      std::fill(word_rows + s, word_rows + row_words, 0);
      for (std::size_t c = 0; c < key_words_; ++c) transpose_64(&word_rows[c * 64]);
    }
    // The keys of the word's lanes first, each entry of recent fetched
    // while the next keys are made.
    const std::size_t first = distinct;
    // Keys are first written behind those already kept. Since distinct never passes 64 times the
    // words done, the 64 places a word may need are within the workspace's buffers.
    std::size_t made = first;
    for (std::uint64_t left = lanes_to_key; left != 0; left &= left - 1, ++made) {
      const int l = __builtin_ctzll(left);
      std::uint64_t* key = &keys[made * key_words_];
      for (std::size_t c = 0; c < key_words_; ++c) {
        if (!gather) {
          // After the transposition, row l of block c is word c of the key of lane l.
          key[c] = word_rows[c * 64 + static_cast<std::size_t>(l)];
          continue;
        }
        const std::size_t bits = std::min<std::size_t>(64, s - c * 64);
        key[c] = vectors ? column_avx2(&word_rows[c * 64], bits, l) : column_scalar(&word_rows[c * 64], bits, l);
      }
      hashes[made] = sharded_state_set::hash(key, key_words_);
      __builtin_prefetch(&recent[(hashes[made] & (recent_entries_ - 1)) * (key_words_ + 1)]);
    }
    // A next state this thread handed on lately is in the set, or on its
    // way there: most successors of nearby states are.
    for (std::size_t d = first; d < made; ++d) {
      const std::uint64_t* key = &keys[d * key_words_];
      const std::uint64_t hash = hashes[d];
      // The cache has one entry per index, a tag followed by the key, and a new key simply
      // replaces the old. A replaced key met again is only handed on once more, so the receiver
      // has to accept duplicates.
      std::uint64_t* seen = &recent[(hash & (recent_entries_ - 1)) * (key_words_ + 1)];
      const std::uint64_t tag = hash | 1;  // never 0, the tag of an empty entry
      bool again = seen[0] == tag;
      // The tag is just a quick filter: different keys can share it, and skipping a state on the
      // tag alone would lose it, so the whole key is compared.
      for (std::size_t c = 0; c < key_words_ && again; ++c) again = seen[1 + c] == key[c];
      if (again) continue;
      seen[0] = tag;
      std::copy(key, key + key_words_, seen + 1);
      // Moves a kept key down over the dropped ones. distinct is never beyond d, so no key still
      // to be looked at is overwritten.
      if (d != distinct) {
        std::copy(key, key + key_words_, &keys[distinct * key_words_]);
        hashes[distinct] = hash;
      }
      ++distinct;
    }
  }
  return true;
}


// Packs the initial values as keys are packed, state variable k in bit k % 64 of word k / 64. A
// register whose initial value is anything but 1 starts at 0.
std::vector<std::uint64_t> lane_program::initial_state() const {
  std::vector<std::uint64_t> state(key_words_, 0);
  for (long k = 0; k < nb_states_; ++k)
    if (automaton_->valeur_initiale_state_var(k) == 1)
      state[static_cast<std::size_t>(k / 64)] |= std::uint64_t(1) << (k % 64);
  return state;
}

// An estimate in word operations: the state program once, then a fixed cost for each group, the
// last one counted whole. With 16 states a group, a batch of 20 counts as 2 groups.
std::uint64_t lane_program::work_of_batch(std::size_t batch) const {
  const std::uint64_t work_per_group = width_ * (program_.size() + key_words_ * 64 * 8 + 64) + key_words_ * 512;
  return state_program_.size() + (batch + states_per_group_ - 1) / states_per_group_ * work_per_group;
}

// Allocates the buffers of one run and fills what no instruction writes. The 7 spare words of
// values_storage leave room to move its start to a multiple of 64 bytes: an address 16 past one
// skips 48 / 8 = 6 words. values points into that vector, which must not be reallocated
// afterwards.
lane_program::workspace::workspace(const lane_program& program)
    : values_storage(program.nb_rows_ * program.width_ + 7, 0),
      state_values(program.nb_slots_, 0),
      rows(program.key_words_ * 64 * program.width_, 0),
      batch_bits(program.key_words_ * 64, 0),
      lane_keys(program.key_words_ * 64 * program.width_, 0),
      lane_hashes(64 * program.width_, 0),
      fixed_next_state(program.key_words_, 0),
      varying_bits(program.key_words_, 0),
      recent(program.recent_entries_ * (program.key_words_ + 1), 0) {
  const std::size_t width = program.width_;
  // Slots start on a cache line, so that no read of one straddles two.
  values = values_storage.data() + (64 - reinterpret_cast<std::uintptr_t>(values_storage.data()) % 64) % 64 / 8;
  // The constant and the inputs once and for all.
  for (std::size_t w = 0; w < width; ++w) values[w] = ~std::uint64_t(0);
  // The first six inputs alternate within a word, the others from word to word. In word 5, input 6
  // is all ones and input 7 is 0, as lane 320 is 256 + 64. With fewer than 6 inputs the patterns
  // repeat every lanes_ bits, so each state sees every combination.
  for (long j = 0; j < program.nb_inputs_; ++j)
    for (std::size_t w = 0; w < width; ++w)
      values[program.row_of_variable(2 * program.nb_states_ + j) * width + w] =
          j < 6 ? kLowInputPatterns[j] : (((w >> (j - 6)) & 1) ? ~std::uint64_t(0) : 0);
  state_values[0] = ~std::uint64_t(0);
}

// Takes up to 64 states of key_words_ words each and leaves in state_values, for every slot of the
// state program, one bit per state. It must run before run_lanes() and lane_key(), which read
// those bits.
void lane_program::load_states(workspace& space, const std::uint64_t* states, std::size_t batch) const {
  std::fill(space.batch_bits.begin(), space.batch_bits.end(), 0);
  for (std::size_t p = 0; p < batch; ++p)
    for (std::size_t c = 0; c < key_words_; ++c) space.batch_bits[c * 64 + p] = states[p * key_words_ + c];
  // Before this, entry p of block c is word c of state p; after it, entry k of the whole array
  // holds state variable k, with state p in bit p. Places past the batch were cleared and act as
  // the state of all zeros.
  for (std::size_t c = 0; c < key_words_; ++c) transpose_64(&space.batch_bits[c * 64]);
  for (long k = 0; k < nb_states_; ++k)
    space.state_values[slot_of_variable_[static_cast<std::size_t>(k)]] = space.batch_bits[static_cast<std::size_t>(k)];
  run_program<1>(state_program_, space.state_values.data());
}

// Runs a batch of at most 64 states and passes the successors of each group to sink. On a false
// output it returns at once, with the successors of earlier groups already handed over. The arrays
// given to sink are reused by the next group. The recent keys outlive the call, so a workspace
// should keep feeding the same set of states: a key it remembers is not handed on again.
bool lane_program::expand(workspace& space, const std::uint64_t* states, std::size_t batch,
                          const next_state_sink& sink) const {
  load_states(space, states, batch);
  // The batch's states by groups that fill the lanes.
  for (std::size_t first_of_group = 0; first_of_group < batch; first_of_group += states_per_group_) {
    run_lanes(space, first_of_group);
    std::size_t distinct = 0;
    if (!group_next_states(space.values, std::min(states_per_group_, batch - first_of_group), space.rows.data(),
                           space.lane_keys.data(), space.lane_hashes.data(), space.recent.data(), distinct))
      return false;
    sink(space.lane_keys.data(), space.lane_hashes.data(), distinct);
  }
  return true;
}

void lane_program::run_lanes(workspace& space, std::size_t first_of_group) const {
  // The state bits have to be in their rows before the lane instructions read them. The rows are
  // overwritten for each group, so results must be read before the next call.
  spread_group(space.state_values.data(), first_of_group, space.values);
  run_lane_program(space.values);
}

// Collects, for state p of the batch, the bits that the lanes read from the state. The lanes
// depend on nothing else but constants and inputs, so two states with equal keys have the same
// values in every lane. Only load_states() is needed before it, not run_lanes().
void lane_program::lane_key(const workspace& space, std::size_t p, std::uint64_t* key) const {
  std::fill(key, key + lane_key_words(), 0);
  for (std::size_t k = 0; k < spread_slots_.size(); ++k)
    key[k / 64] |= ((space.state_values[spread_slots_[k]] >> p) & 1) << (k % 64);
}

// Writes the values of variable x over the input combinations, bit i for combination i, for state
// q of the group that run_lanes() ran last; first_of_group must be the one given to it.
void lane_program::truth_table(const workspace& space, long x, std::size_t first_of_group, std::size_t q,
                               std::uint64_t* table) const {
  const std::uint32_t slot = slot_of_variable_[static_cast<std::size_t>(x)];
  const std::uint64_t flip = flip_of_variable_[static_cast<std::size_t>(x)];
  const std::size_t words = table_words();
  // A value that reads no input may have no row, and is the same for all combinations, so it comes
  // from the state program's bits.
  if (!lane_slot_[slot]) {
    std::fill(table, table + words, state_value(space, x, first_of_group + q) ? ~std::uint64_t(0) : 0);
    return;
  }
  const std::uint64_t* lanes = space.values + row_of_slot_[slot] * width_;
  if (lanes_ >= 64) {
    for (std::size_t w = 0; w < words; ++w) table[w] = lanes[q * words + w] ^ flip;
    return;
  }
  // Fewer than 64 lanes a state: its lanes sit inside one word.
  const std::size_t first_lane = q * lanes_;
  // With 4 lanes, state 17 starts at lane 68: word 1, bit 4. The mask cuts off the lanes of the
  // next states.
  std::uint64_t bits = (lanes[first_lane / 64] >> (first_lane % 64)) & ((std::uint64_t(1) << lanes_) - 1);
  // Repeats the table until the word is full, 0110 becoming 0x66, then 0x6666 and so on, so that
  // tables of few inputs can be compared as whole words. The flip comes last and acts on all
  // copies alike.
  for (std::size_t filled = lanes_; filled < 64; filled *= 2) bits |= bits << filled;
  table[0] = bits ^ flip;
}

namespace {

// Whether the words words of t (a multiple of four) are all 0 or all ones.
__attribute__((target("avx2"))) bool constant_avx2(const std::uint64_t* t, std::size_t words) {
  const auto* v = reinterpret_cast<const __m256i*>(t);
  const __m256i first = _mm256_set1_epi64x(static_cast<long long>(t[0]));
  __m256i differ = _mm256_setzero_si256();
  for (std::size_t i = 0; i < words / 4; ++i)
    differ = _mm256_or_si256(differ, _mm256_xor_si256(_mm256_loadu_si256(v + i), first));
  // Equal words are not enough: input 0 has the same word 0xAAAAAAAAAAAAAAAA everywhere and still
  // varies from lane to lane. So the first word must also be all 0 or all ones.
  return _mm256_testz_si256(differ, differ) && (t[0] == 0 || t[0] == ~std::uint64_t(0));
}

// The tables of varying_truth_tables() for words (a multiple of four) a
// state, from its first word in each slot on.
__attribute__((target("avx2"))) std::size_t varying_tables_avx2(const std::uint64_t* values, std::size_t width,
                                                                std::size_t words, const long* xs, std::size_t n,
                                                                const std::uint32_t* slot_of_variable,
                                                                const std::uint64_t* flip_of_variable,
                                                                const char* lane_slot, const std::uint32_t* row_of_slot,
                                                                std::uint64_t* tables) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t x = static_cast<std::size_t>(xs[i]);
    const std::uint32_t slot = slot_of_variable[x];
    if (!lane_slot[slot]) continue;
    const std::uint64_t* lanes = values + row_of_slot[slot] * width;
    // The test can be made before the flip, because the complement of a constant is constant too.
    if (constant_avx2(lanes, words)) continue;
    const __m256i flip = _mm256_set1_epi64x(static_cast<long long>(flip_of_variable[x]));
    auto* table = reinterpret_cast<__m256i*>(tables + kept * words);
    for (std::size_t v = 0; v < words / 4; ++v)
      _mm256_storeu_si256(table + v,
                          _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes) + v), flip));
    ++kept;
  }
  return kept;
}

bool constant_scalar(const std::uint64_t* t, std::size_t words) {
  if (t[0] != 0 && t[0] != ~std::uint64_t(0)) return false;
  for (std::size_t w = 1; w < words; ++w)
    if (t[w] != t[0]) return false;
  return true;
}

}  // namespace

namespace {

// The deposit instruction used by spread_columns() belongs to BMI2, which is checked separately
// from AVX2.
const bool kHasAvx2AndBmi2 = kHasAvx2 && __builtin_cpu_supports("bmi2");

// Key i: fixed, with the bits of varying_bits[c] of each word c of
// varying_words taken from the column of combination i in the rows of word
// c, rows[w * row_words + c * 64] on, one row a bit of varying_bits[c].
__attribute__((target("avx2,bmi2"))) void spread_columns(const std::uint64_t* rows, std::size_t row_words,
                                                          std::size_t key_words, const std::uint64_t* fixed,
                                                          const std::uint64_t* varying_bits,
                                                          const std::uint32_t* varying_words, std::size_t nb_varying_words,
                                                          const std::uint16_t* combinations, std::size_t n,
                                                          std::uint64_t* keys) {
  // Unlike column_avx2() this does not mask the result: the deposit below takes as many low bits
  // as its mask has ones and ignores the rest.
  auto column_of = [](const std::uint64_t* rows, std::size_t bits, __m128i to_sign)
                       __attribute__((target("avx2"))) {
    std::uint64_t column = 0;
    for (std::size_t b = 0; b < bits; b += 4) {
      const __m256i shifted = _mm256_sll_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + b)), to_sign);
      column |= static_cast<std::uint64_t>(_mm256_movemask_pd(_mm256_castsi256_pd(shifted))) << b;
    }
    return column;
  };
  if (key_words == 1) {
    // The rows hold the varying registers packed together, and the deposit puts them back at their
    // places. With varying_bits 10010, packed bit 0 goes to bit 1 and packed bit 1 to bit 4.
    const std::size_t bits = static_cast<std::size_t>(__builtin_popcountll(varying_bits[0]));
    for (std::size_t i = 0; i < n; ++i)
      keys[i] = fixed[0] | _pdep_u64(column_of(rows + combinations[i] / 64 * row_words, bits,
                                               _mm_cvtsi32_si128(63 - combinations[i] % 64)),
                                     varying_bits[0]);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t* key = keys + i * key_words;
    for (std::size_t c = 0; c < key_words; ++c) key[c] = fixed[c];
    // Combinations count from the first lane of the state, as do the rows, so combination 200 is
    // bit 8 of word 3.
    const std::uint64_t* word_rows = rows + combinations[i] / 64 * row_words;
    const __m128i to_sign = _mm_cvtsi32_si128(63 - combinations[i] % 64);
    for (std::size_t v = 0; v < nb_varying_words; ++v) {
      const std::size_t c = varying_words[v];
      const std::size_t bits = static_cast<std::size_t>(__builtin_popcountll(varying_bits[c]));
      key[c] |= _pdep_u64(column_of(word_rows + c * 64, bits, to_sign), varying_bits[c]);
    }
  }
}

}  // namespace

// Writes the tables of those variables of xs that change with the inputs, one after the other in
// the order of xs, and returns how many. Constant ones leave no gap or mark, so a table's position
// does not tell which variable it came from.
std::size_t lane_program::varying_truth_tables(const workspace& space, const long* xs, std::size_t n,
                                               std::size_t first_of_group, std::size_t q,
                                               std::uint64_t* tables) const {
  const std::size_t words = table_words();
  std::size_t kept = 0;
  if (lanes_ < 64) {
    for (std::size_t i = 0; i < n; ++i) {
      // The table is written before it is tested, and a constant one is overwritten by the next.
      // The caller's buffer therefore needs room for a table even when it ends up not counted.
      std::uint64_t* table = tables + kept * words;
      truth_table(space, xs[i], first_of_group, q, table);
      if (!constant_scalar(table, words)) ++kept;
    }
    return kept;
  }
  // Whole words a state: its lanes are read in place, and copied only
  // when they vary.
  if (kHasAvx2 && words % 4 == 0)
    return varying_tables_avx2(space.values + q * words, width_, words, xs, n, slot_of_variable_.data(),
                               flip_of_variable_.data(), lane_slot_.data(), row_of_slot_.data(), tables);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t x = static_cast<std::size_t>(xs[i]);
    const std::uint32_t slot = slot_of_variable_[x];
    // A slot that reads no input is constant over the combinations and may have no row to look at,
    // so it has to be skipped before row_of_slot_ is used.
    if (!lane_slot_[slot]) continue;
    const std::uint64_t* lanes = space.values + row_of_slot_[slot] * width_ + q * words;
    if (constant_scalar(lanes, words)) continue;
    const std::uint64_t flip = flip_of_variable_[x];
    std::uint64_t* table = tables + kept * words;
    for (std::size_t w = 0; w < words; ++w) table[w] = lanes[w] ^ flip;
    ++kept;
  }
  return kept;
}

// Makes the next-state key of state q of the current group for each of n combinations, all below
// lanes_. Only the registers in reading_registers_ are filled in; the key bits of the others stay
// 0. It uses the workspace's rows as scratch space and leaves the lane values as they are.
void lane_program::next_states_on(workspace& space, std::size_t q, const std::uint16_t* combinations, std::size_t n,
                                  std::uint64_t* keys) const {
  const std::size_t first_lane = q * lanes_;
  const std::size_t words = table_words();
  // The vector path needs whole groups of four words a state, so it starts at 256 lanes.
  const bool vectors = kHasAvx2AndBmi2 && lanes_ >= 64 && words % 4 == 0;
  // Most registers have the same next state on every combination: only
  // the others are read by combination.
  std::uint64_t* fixed = space.fixed_next_state.data();
  std::fill(fixed, fixed + key_words_, 0);
  std::fill(space.varying_bits.begin(), space.varying_bits.end(), 0);
  space.varying_offsets.clear();
  space.varying_flips.clear();
  space.varying_words.clear();
  const std::size_t row_words = key_words_ * 64;
  std::uint64_t differs[64];
  for (std::size_t c = 0; c < key_words_; ++c) {
    const std::size_t first = space.varying_offsets.size();
    for (std::size_t r = first_reading_register_[c]; r < first_reading_register_[c + 1]; ++r) {
      const std::size_t k = reading_registers_[r];
      const std::uint64_t* lanes = space.values + next_state_offset_[k] + first_lane / 64;
      std::uint64_t value = lanes[0];
      bool constant;
      if (lanes_ >= 64) {
        constant = vectors ? constant_avx2(lanes, words) : constant_scalar(lanes, words);
      } else {
        // The state shares its word with others, so its lanes are cut out before the test; all
        // ones then means lanes_ ones, not a full word.
        const std::uint64_t all = (std::uint64_t(1) << lanes_) - 1;
        value = (value >> (first_lane % 64)) & all;
        constant = value == 0 || value == all;
      }
      if (constant) {
        // For a constant register any lane will do, so bit 0 of the value is taken and
        // complemented as its flip says.
        fixed[c] |= ((value ^ next_state_flip_[k]) & 1) << (k % 64);
        continue;
      }
      // Offsets and flips are appended in the order of the key bits, word by word. The bits set in
      // varying_bits, read from the lowest up, thus name the same registers in the same order.
      space.varying_offsets.push_back(next_state_offset_[k]);
      space.varying_flips.push_back(next_state_flip_[k]);
      space.varying_bits[c] |= std::uint64_t(1) << (k % 64);
    }
    if (space.varying_bits[c] != 0) space.varying_words.push_back(static_cast<std::uint32_t>(c));
    // Those of each word of a key as rows in turn, for a column per
    // combination spread to their bits.
    if (vectors)
      collect_rows_avx2(space.values + first_lane / 64, space.varying_offsets.data() + first,
                        space.varying_flips.data() + first, space.varying_offsets.size() - first, words, row_words,
                        space.rows.data() + c * 64, differs);
  }
  // From here the rows of each varying key word lie in that word's block of 64, packed without the
  // constant registers.
  if (vectors) {
    spread_columns(space.rows.data(), row_words, key_words_, fixed, space.varying_bits.data(),
                   space.varying_words.data(), space.varying_words.size(), combinations, n, keys);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t* key = keys + i * key_words_;
    std::copy(fixed, fixed + key_words_, key);
    const std::size_t lane = first_lane + combinations[i];
    // v runs through the varying registers in step with the set bits of the varying words, and
    // starts over for each key. Words without varying bits are not listed and have no offsets, so
    // the two stay aligned.
    std::size_t v = 0;
    for (const std::uint32_t c : space.varying_words)
      for (std::uint64_t left = space.varying_bits[c]; left != 0; left &= left - 1, ++v) {
        const std::uint64_t bit = ((space.values[space.varying_offsets[v] + lane / 64] >> (lane % 64)) ^
                                   space.varying_flips[v]) & 1;
        key[c] |= bit << __builtin_ctzll(left);
      }
  }
}
