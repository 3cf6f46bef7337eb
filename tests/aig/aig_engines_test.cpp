// The SAT engines against the explicit search on the same composed
// automaton: bounded model checking must find the first disagreement at the
// search's depth (its first bad path is a shortest one), its traces must
// replay to a disagreement, and induction must never prove a pair that
// disagrees, nor PDR, whose counterexamples must be shortest too. Pairs: generated circuits (equivalent and not, some with undriven
// registers and loops through locals) and benchmark pairs with mutants.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "aig/aig_from_automaton.h"
#include "aig/aig_simulator.h"
#include "aig/bmc_engine.h"
#include "aig/equality_merge.h"
#include "aig/forward_retiming.h"
#include "aig/induction_engine.h"
#include "aig/invariant_checker.h"
#include "aig/pdr_engine.h"
#include "aig/register_sweep.h"
#include "automaton/b_autom_dec.h"
#include "automaton/circuit_simulator.h"
#include "bdd/quenda_manager.h"
#include "expr/Bddexpression.h"
#include "blif_test_support.h"
#include "circuit_generator.h"
#include "seq_circuit.h"
#include "verify/FSM_context.h"
#include "verify/check_b_automaton.h"
#include "verify/equiv_observer.h"

namespace {

using outcome = engine_result::outcome;

constexpr int kMaxSteps = 40;
constexpr long kBudget = 2000000;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The two texts read and composed with the observer; null when a text is
// not read or an output has no partner.
b_automaton* compose(const std::string& text1, const std::string& text2) {
  const blif_test::reading a = blif_test::read_blif(text1, 0);
  const blif_test::reading b = blif_test::read_blif(text2, 0);
  if (a.result != 0 || b.result != 0) return nullptr;
  b_automaton* composed = observateur_equivalence(a.reader->automaton, b.reader->automaton);
  composed->sort();
  return composed->nb_outputs() == 1 ? composed : nullptr;
}

// Steps of the explicit search's first bad path; 0 when it finds none.
int explicit_depth(b_automaton* composed) {
  const std::string file = testing::TempDir() + "aig_engines_" + std::to_string(getpid()) + ".rst";
  FSM_context first_bad;
  testing::internal::CaptureStderr();
  const int verdict = check_always_true_property(file, composed, composed->nb_outputs() - 1, &first_bad);
  testing::internal::GetCapturedStderr();
  std::filesystem::remove(file);
  return verdict == 1 ? 0 : static_cast<int>(first_bad.inputs().size());
}

// "equiv" of each step when the automaton runs the trace; 2s are filled
// from rng. Only meaningful without free signals (the simulator holds them at 0).
std::vector<int> replay(b_automaton* composed, const std::vector<std::vector<int>>& trace, std::mt19937& rng) {
  circuit_simulator sim(composed);
  std::vector<int> equiv;
  for (std::vector<int> inputs : trace) {
    for (int& v : inputs)
      if (v == 2) v = static_cast<int>(rng() & 1);
    equiv.push_back(sim.step(inputs).back());
  }
  return equiv;
}

// bad in the last frame when the network runs the trace and free values.
bool network_disagrees(const aig_from_automaton& t, const engine_result& r) {
  aig_simulator sim(t.network());
  bool bad = false;
  for (std::size_t step = 0; step < r.input_trace.size(); ++step) {
    std::vector<std::uint64_t> words;
    for (int v : r.input_trace[step]) words.push_back(v ? ~std::uint64_t(0) : 0);
    for (int v : r.free_values[step]) words.push_back(v ? ~std::uint64_t(0) : 0);
    sim.evaluate(words);
    bad = (sim.value(t.bad()) & 1) != 0;
    sim.advance();
  }
  return bad;
}

struct pair_figures {
  int compared = 0, different = 0, proved = 0, latches_proved = 0, retimed_proved = 0, unusable = 0, pdr_proved = 0,
      pdr_found = 0, merged = 0;
};

// Induction on the retimed network, its invariant checked once carried back
// to the extended original, as the proof stages do.
bool retimed_induction_proves(const aig_from_automaton& translation, induction_engine::candidate_set candidates) {
  aig_network extended = translation.network();
  const forward_retiming retiming(derived_network::identity(translation.network(), translation.bad(), extended));
  const derived_network& retimed = retiming.retimed();
  induction_engine engine(retimed.network(), retimed.bad(), candidates);
  engine.set_proof_check([&](const inductive_invariant& invariant, long budget, std::string* why, long* spent) {
    return invariant_checker::check(extended, translation.bad(), retimed.carried_back(invariant), budget, why, spent);
  });
  return engine.run(4, kBudget).verdict == outcome::equivalent;
}

// Runs both engines on the pair and checks them against the explicit
// search. Returns false when the pair is not compared.
bool compare_engines(const std::string& what, const std::string& text1, const std::string& text2,
                     pair_figures& figures, bool may_loop = false) {
  b_automaton* composed = compose(text1, text2);
  if (composed == nullptr) return false;
  const aig_from_automaton translation(composed);
  if (!translation.usable()) {
    EXPECT_TRUE(may_loop) << what << ": " << translation.why();
    ++figures.unusable;
    return false;
  }
  const int depth = explicit_depth(composed);
  ++figures.compared;
  const engine_result bmc = bmc_engine(translation).run(kMaxSteps, kBudget);
  const engine_result induction = induction_engine(translation).run(4, kBudget);
  induction_engine latch_correspondence(translation, induction_engine::candidate_set::latches);
  latch_correspondence.set_quick_conflicts(0);
  const engine_result latches = latch_correspondence.run(4, kBudget);
  const engine_result pdr = pdr_engine(translation).run(kMaxSteps, kBudget);
  const bool retimed = retimed_induction_proves(translation, induction_engine::candidate_set::every_node);
  if (depth > 0) {
    ++figures.different;
    EXPECT_NE(pdr.verdict, outcome::equivalent) << what << ": pdr\n" << text1 << "\n" << text2;
    if (pdr.verdict == outcome::not_equivalent) {
      ++figures.pdr_found;
      EXPECT_EQ(static_cast<int>(pdr.input_trace.size()), depth) << what << ": pdr";
      EXPECT_TRUE(network_disagrees(translation, pdr)) << what << ": pdr";
    }
    EXPECT_EQ(bmc.verdict, outcome::not_equivalent) << what;
    EXPECT_EQ(static_cast<int>(bmc.input_trace.size()), depth) << what;
    // With the equalities that hold merged (induction with nothing to
    // prove finds them), the least step stays.
    induction_engine equalities(translation.network(), kAigFalse, induction_engine::candidate_set::every_node);
    equalities.run(2, kBudget);
    if (!equalities.holding().equalities.empty()) {
      ++figures.merged;
      aig_network extended = translation.network();
      const equality_merge merge(derived_network::identity(translation.network(), translation.bad(), extended),
                                 equalities.holding());
      const engine_result merged =
          bmc_engine(merge.merged().network(), merge.merged().bad(), translation).run(kMaxSteps, kBudget);
      EXPECT_EQ(static_cast<int>(merged.input_trace.size()), depth) << what << ": merged";
      EXPECT_TRUE(network_disagrees(translation, merged)) << what << ": merged";
    }
    EXPECT_NE(induction.verdict, outcome::equivalent) << what << "\n" << text1 << "\n" << text2;
    EXPECT_NE(latches.verdict, outcome::equivalent) << what << ": latches\n" << text1 << "\n" << text2;
    EXPECT_FALSE(retimed) << what << ": retimed\n" << text1 << "\n" << text2;
    if (bmc.verdict != outcome::not_equivalent) return true;
    EXPECT_EQ(bmc.lifted_trace.size(), bmc.input_trace.size());
    EXPECT_TRUE(network_disagrees(translation, bmc)) << what;
    if (translation.free_variables().empty()) {
      std::mt19937 rng(1);
      std::vector<int> expected(static_cast<std::size_t>(depth), 1);
      expected.back() = 0;
      EXPECT_EQ(replay(composed, bmc.input_trace, rng), expected) << what;
      for (int fill = 0; fill < 4; ++fill)
        EXPECT_EQ(replay(composed, bmc.lifted_trace, rng).back(), 0) << what << ", lifted, fill " << fill;
    }
  } else {
    EXPECT_NE(bmc.verdict, outcome::not_equivalent) << what;
    EXPECT_NE(pdr.verdict, outcome::not_equivalent) << what << ": pdr";
    figures.proved += induction.verdict == outcome::equivalent;
    figures.latches_proved += latches.verdict == outcome::equivalent;
    figures.retimed_proved += retimed;
    figures.pdr_proved += pdr.verdict == outcome::equivalent;
  }
  return true;
}

TEST(AigEngines, GeneratedPairsAgreeWithTheExplicitSearch) {
  circuit_generator gen(20261214);
  std::mt19937 rng(11);
  pair_figures figures;
  for (int i = 0; i < 120; ++i) {
    const bool rich = i % 3 != 0;
    const seq_circuit first = gen.random_circuit("g" + std::to_string(i), rich);
    seq_circuit second = gen.rewrite(i % 2 == 0 ? first : gen.mutate(first));
    second.model = first.model + "_b";
    const bool loop = i % 5 == 4;
    if (loop) circuit_generator::add_loop(second, rng);
    if (i % 7 == 6) circuit_generator::undriven_register(second, rng);
    compare_engines("pair " + std::to_string(i), first.to_blif(), second.to_blif(), figures, loop);
  }
  // Both kinds of pairs, and induction proving most agreeing ones.
  EXPECT_GE(figures.compared, 90);
  EXPECT_GE(figures.different, 20);
  EXPECT_GE(figures.compared - figures.different, 20);
  EXPECT_GE(figures.proved * 10, (figures.compared - figures.different) * 8)
      << figures.proved << " of " << figures.compared - figures.different;
  // Latch correspondence proves some, with the internal equalities it adds.
  EXPECT_GE(figures.latches_proved, 5);
  EXPECT_GE(figures.retimed_proved * 10, (figures.compared - figures.different) * 5)
      << figures.retimed_proved << " of " << figures.compared - figures.different;
  // PDR is complete: within the bounds it decides nearly every pair.
  EXPECT_GE(figures.pdr_proved * 10, (figures.compared - figures.different) * 9)
      << figures.pdr_proved << " of " << figures.compared - figures.different;
  EXPECT_GE(figures.pdr_found * 10, figures.different * 9) << figures.pdr_found << " of " << figures.different;
  EXPECT_GE(figures.merged * 2, figures.different) << figures.merged << " of " << figures.different;
}

TEST(AigEngines, BenchmarkPartnersAreProvedAndMutantsMatchTheSearch) {
  const std::string fixtures = CROSSCHECK_FIXTURES;
  circuit_generator gen(5);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"s27", "s27_opt"},   {"s27", "s27_ret"},   {"s27", "s27_onehot"}, {"s208", "s208_opt"},
      {"s208", "s208_ret"}, {"s298", "s298_opt"}, {"s298", "s298_ret"},  {"s386", "s386_opt"},
      {"s386", "s386_ret"}};
  for (const auto& p : pairs) {
    const std::string text1 = file_text(fixtures + "/" + p.first + ".blif");
    const std::string text2 = file_text(fixtures + "/" + p.second + ".blif");
    b_automaton* composed = compose(text1, text2);
    ASSERT_NE(composed, nullptr) << p.second;
    const aig_from_automaton translation(composed);
    ASSERT_TRUE(translation.usable()) << p.second;
    const engine_result r = induction_engine(translation).run(4, kBudget);
    EXPECT_EQ(r.verdict, outcome::equivalent) << p.second << ": " << r.gave_up_reason;
    const engine_result pdr = pdr_engine(translation).run(kMaxSteps, kBudget);
    EXPECT_EQ(pdr.verdict, outcome::equivalent) << p.second << ": pdr: " << pdr.gave_up_reason;
    seq_circuit partner;
    std::string error;
    ASSERT_TRUE(seq_circuit::from_blif(text2, &partner, &error)) << error;
    pair_figures figures;
    for (int m = 0; m < 3; ++m) {
      seq_circuit mutant = gen.mutate(partner);
      mutant.model = partner.model + "_m";
      compare_engines(p.second + " mutant " + std::to_string(m), text1, mutant.to_blif(), figures);
    }
  }
}

// Induction on the benchmark pairs answers alike on a second engine (its
// random choices come from fixed seeds), its invariant passes the check,
// and every proved equality holds on random runs from the initial state.
// So does latch correspondence where it proves, internal equalities in its
// invariant.
TEST(AigEngines, InductionIsRepeatableAndItsEqualitiesHoldOnRuns) {
  const std::string fixtures = CROSSCHECK_FIXTURES;
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"s27", "s27_onehot"}, {"s208", "s208_opt"}, {"s208", "s208_ret"}, {"s298", "s298_opt"},
      {"s298", "s298_ret"},  {"s386", "s386_opt"}, {"s386", "s386_ret"}};
  int latch_proofs = 0, with_internal_equalities = 0;
  for (const auto& p : pairs) {
    b_automaton* composed =
        compose(file_text(fixtures + "/" + p.first + ".blif"), file_text(fixtures + "/" + p.second + ".blif"));
    ASSERT_NE(composed, nullptr) << p.second;
    const aig_from_automaton translation(composed);
    ASSERT_TRUE(translation.usable()) << p.second;
    const aig_network& net = translation.network();
    for (const auto candidates :
         {induction_engine::candidate_set::every_node, induction_engine::candidate_set::latches}) {
      induction_engine first(translation, candidates), second(translation, candidates);
      first.set_quick_conflicts(0);
      second.set_quick_conflicts(0);
      const engine_result a = first.run(4, kBudget), b = second.run(4, kBudget);
      if (candidates == induction_engine::candidate_set::latches) {
        if (a.verdict != outcome::equivalent) continue;
        ++latch_proofs;
        // The candidates proved, the property, then any internal equalities.
        with_internal_equalities += static_cast<long>(first.invariant().equalities.size()) > a.proved + 1;
      }
      ASSERT_EQ(a.verdict, outcome::equivalent) << p.second << ": " << a.gave_up_reason;
      EXPECT_EQ(b.verdict, a.verdict) << p.second;
      EXPECT_EQ(b.k, a.k) << p.second;
      EXPECT_EQ(b.sat_calls, a.sat_calls) << p.second;
      EXPECT_EQ(b.conflicts, a.conflicts) << p.second;
      EXPECT_EQ(second.invariant().equalities, first.invariant().equalities) << p.second;
      EXPECT_EQ(invariant_checker::check(net, translation.bad(), first.invariant(), kBudget),
                invariant_checker::verdict::holds)
          << p.second;
      aig_simulator sim(net);
      std::mt19937_64 rng(7);
      std::vector<std::uint64_t> words(net.inputs().size());
      for (int step = 0; step < 300; ++step) {
        for (std::uint64_t& w : words) w = rng();
        sim.evaluate(words);
        for (const auto& [x, y] : first.invariant().equalities)
          ASSERT_EQ(sim.value(x), sim.value(y)) << p.second << " step " << step << ": " << x << " = " << y;
        sim.advance();
      }
    }
  }
  EXPECT_GE(latch_proofs, 3);
  EXPECT_GE(with_internal_equalities, 2);
}

// Every node of a derived network (swept, then retimed, or with the
// equalities induction proved merged) takes, step by step, the value of the
// node of the extended original that names it, on generated pairs and on
// retimed benchmark partners; bad first of all. And what the derivation
// assumed holds on the same runs.
TEST(DerivedNetworks, NodesTakeTheValuesOfTheirNamesOnRuns) {
  const std::string fixtures = CROSSCHECK_FIXTURES;
  std::vector<std::pair<std::string, std::string>> texts;
  for (const char* name : {"s27", "s208", "s298", "s386", "b13"})
    texts.emplace_back(file_text(fixtures + "/" + name + ".blif"),
                       file_text(fixtures + "/" + name + "_ret.blif"));
  circuit_generator gen(20261215);
  std::mt19937 rng(3);
  for (int i = 0; i < 40; ++i) {
    const seq_circuit first = gen.random_circuit("r" + std::to_string(i), i % 2 == 0);
    seq_circuit second = gen.rewrite(i % 3 == 0 ? gen.mutate(first) : first);
    second.model = first.model + "_b";
    if (i % 4 == 3) circuit_generator::undriven_register(second, rng);
    texts.emplace_back(first.to_blif(), second.to_blif());
  }
  int moved = 0, swept = 0, merged = 0;
  for (std::size_t t = 0; t < texts.size(); ++t) {
    b_automaton* composed = compose(texts[t].first, texts[t].second);
    if (composed == nullptr) continue;
    const aig_from_automaton translation(composed);
    if (!translation.usable()) continue;
    aig_network named = translation.network();
    const register_sweep sweep(derived_network::identity(translation.network(), translation.bad(), named));
    const forward_retiming retiming(sweep.swept());
    induction_engine induction(sweep.swept().network(), sweep.swept().bad(),
                               induction_engine::candidate_set::every_node);
    induction.run(2, kBudget);
    const equality_merge merge(sweep.swept(), induction.holding());
    moved += retiming.passes() > 1;
    swept += sweep.constants() + sweep.merged() > 0;
    merged += merge.merged().network().node_count() < sweep.swept().network().node_count();
    for (const derived_network* derived : {&sweep.swept(), &retiming.retimed(), &merge.merged()}) {
      const aig_network& net = derived->network();
      ASSERT_EQ(net.inputs().size(), named.inputs().size());
      aig_simulator derived_sim(net), named_sim(named);
      std::mt19937_64 words_rng(t);
      std::vector<std::uint64_t> words(net.inputs().size());
      for (int step = 0; step < 40; ++step) {
        for (std::uint64_t& w : words) w = words_rng();
        derived_sim.evaluate(words);
        named_sim.evaluate(words);
        ASSERT_EQ(derived_sim.value(derived->bad()), named_sim.value(translation.bad())) << t << " " << step;
        for (std::uint32_t x = 0; x < net.node_count(); ++x)
          ASSERT_EQ(derived_sim.value(aig_literal_of(x)), named_sim.value(derived->name_of(aig_literal_of(x))))
              << "pair " << t << ", step " << step << ", node " << x;
        for (const auto& [a, b] : derived->assumed())
          ASSERT_EQ(named_sim.value(a), named_sim.value(b)) << "pair " << t << ", step " << step;
        derived_sim.advance();
        named_sim.advance();
      }
    }
  }
  EXPECT_GE(moved, 10);
  EXPECT_GE(swept, 10);
  EXPECT_GE(merged, 10);
}

// The sweep replaces a register stuck at its initial value by the
// constant, one equal or opposite to another by that one, also once an
// earlier replacement made it so, and drops one bad never reads, also one
// read only where the constant masks it.
TEST(DerivedNetworks, SweepReplacesRedundantRegisters) {
  aig_network net;
  const aig_literal a = net.create_input();
  const aig_literal stuck = net.create_latch(false), p = net.create_latch(true), q = net.create_latch(true);
  const aig_literal opposite = net.create_latch(false), later = net.create_latch(true), dead = net.create_latch(false);
  const aig_literal wave = net.create_latch(true), masked = net.create_latch(false);
  net.set_latch_next(0, net.create_and(stuck, a));
  net.set_latch_next(1, a);
  net.set_latch_next(2, net.create_or(a, stuck));
  net.set_latch_next(3, aig_not(a));
  net.set_latch_next(4, p);
  net.set_latch_next(5, a);
  net.set_latch_next(6, q);
  net.set_latch_next(7, aig_not(masked));
  const aig_literal bad = net.create_and(
      net.create_and(net.create_and(p, aig_not(q)), net.create_and(opposite, later)),
      net.create_and(aig_not(wave), aig_not(net.create_and(stuck, net.create_and(masked, a)))));
  net.add_output("bad", bad);
  aig_network extended = net;
  const register_sweep sweep(derived_network::identity(net, bad, extended));
  EXPECT_EQ(sweep.constants(), 1);
  EXPECT_EQ(sweep.merged(), 3);
  // p and later are left: q and opposite stand for p, wave (once q is p)
  // for later, and dead and masked go.
  EXPECT_EQ(sweep.swept().network().latches().size(), 2u);
  const std::vector<std::pair<aig_literal, aig_literal>> assumed = {
      {stuck, kAigFalse}, {q, p}, {opposite, aig_not(p)}, {wave, later}};
  EXPECT_EQ(sweep.swept().assumed(), assumed);
  (void)dead;
}

// Registers that no input reaches stay, however they are read; those that
// one reaches move forward and start at the value their node had.
TEST(ForwardRetiming, OnlyRegistersThatAnInputReachesMove) {
  aig_network net;
  const aig_literal a = net.create_input(), b = net.create_input();
  const aig_literal ring0 = net.create_latch(true), ring1 = net.create_latch(false);
  const aig_literal p = net.create_latch(true), q = net.create_latch(true);
  net.set_latch_next(0, ring1);
  net.set_latch_next(1, ring0);
  net.set_latch_next(2, a);
  net.set_latch_next(3, aig_not(b));
  const aig_literal both = net.create_and(p, q);
  const aig_literal bad = net.create_and(net.create_and(both, ring0), net.create_and(ring1, a));
  net.add_output("bad", bad);
  aig_network extended = net;
  const forward_retiming retiming(derived_network::identity(net, bad, extended));
  std::vector<std::pair<aig_literal, bool>> registers;
  for (const aig_network::latch& l : retiming.retimed().network().latches())
    registers.emplace_back(retiming.retimed().name_of(aig_literal_of(l.node)), l.init);
  EXPECT_EQ(registers, (std::vector<std::pair<aig_literal, bool>>{{ring0, true}, {ring1, false}, {both, true}}));
  EXPECT_EQ(retiming.passes(), 2);
  EXPECT_FALSE(retiming.still_moving());
}

// b13_ret's registers correspond to b13's only after retiming: latch
// correspondence proves the swept and retimed pair, its invariant (with
// what the sweep assumed) holds on the extended original, also with the
// internal equalities merged in every round past k = 1 that may take them,
// and the same invariant with one equality turned into its opposite does
// not.
TEST(ForwardRetiming, RetimedLatchCorrespondenceProvesARetimedPartner) {
  const std::string fixtures = CROSSCHECK_FIXTURES;
  b_automaton* composed = compose(file_text(fixtures + "/b13.blif"), file_text(fixtures + "/b13_ret.blif"));
  ASSERT_NE(composed, nullptr);
  const aig_from_automaton translation(composed);
  ASSERT_TRUE(translation.usable());
  EXPECT_NE(induction_engine(translation, induction_engine::candidate_set::latches).run(4, kBudget).verdict,
            outcome::equivalent);
  aig_network extended = translation.network();
  const register_sweep sweep(derived_network::identity(translation.network(), translation.bad(), extended));
  const forward_retiming retiming(sweep.swept());
  const derived_network& retimed = retiming.retimed();
  induction_engine engine(retimed.network(), retimed.bad(), induction_engine::candidate_set::latches);
  const engine_result r = engine.run(4, kBudget);
  ASSERT_EQ(r.verdict, outcome::equivalent) << r.gave_up_reason;
  inductive_invariant carried = retimed.carried_back(engine.invariant());
  EXPECT_EQ(invariant_checker::check(extended, translation.bad(), carried, kBudget),
            invariant_checker::verdict::holds);
  // The same with the internal equalities merged in every round they may be.
  induction_engine merging(retimed.network(), retimed.bad(), induction_engine::candidate_set::latches);
  merging.set_least_merged_round(0);
  ASSERT_EQ(merging.run(4, kBudget).verdict, outcome::equivalent);
  EXPECT_EQ(invariant_checker::check(extended, translation.bad(), retimed.carried_back(merging.invariant()), kBudget),
            invariant_checker::verdict::holds);
  ASSERT_FALSE(carried.equalities.empty());
  carried.equalities.front().second = aig_not(carried.equalities.front().second);
  EXPECT_EQ(invariant_checker::check(extended, translation.bad(), carried, kBudget),
            invariant_checker::verdict::refuted);
}

// Induction over every node where k = 1 is not enough. A token ring of
// three registers with bad = a and b: its only candidate, bad false, is
// 3-inductive and no less. A register chain r1 -> r2 -> r3 = bad fed by
// 32 inputs all true: a disagreement at step 4 that simulation does not
// meet and the step splits bad away from first; the base case must still
// find it within four frames, and cannot within two.
TEST(AigEngines, InductionPastTheFirstFrame) {
  auto ring = [](aig_network& net) {
    const aig_literal a = net.create_latch(true), b = net.create_latch(false), c = net.create_latch(false);
    net.set_latch_next(0, c);
    net.set_latch_next(1, a);
    net.set_latch_next(2, b);
    return net.create_and(a, b);
  };
  auto magic_chain = [](aig_network& net) {
    aig_literal all = kAigTrue;
    for (int i = 0; i < 32; ++i) all = net.create_and(all, net.create_input());
    aig_literal r = all;
    for (std::size_t i = 0; i < 3; ++i) {
      const aig_literal next = r;
      r = net.create_latch(false);
      net.set_latch_next(i, next);
    }
    return r;
  };
  struct row {
    const char* what;
    std::function<aig_literal(aig_network&)> build;
    int max_k;
    outcome expected;
    bool disagreement;
  };
  const std::vector<row> rows = {
      {"ring, k up to 2", ring, 2, outcome::gave_up, false},
      {"ring, k up to 4", ring, 4, outcome::equivalent, false},
      {"chain, k up to 2", magic_chain, 2, outcome::gave_up, false},
      {"chain, k up to 4", magic_chain, 4, outcome::gave_up, true},
  };
  for (const row& r : rows) {
    aig_network net;
    const aig_literal bad = r.build(net);
    induction_engine engine(net, bad, induction_engine::candidate_set::every_node);
    const engine_result result = engine.run(r.max_k, kBudget);
    EXPECT_EQ(result.verdict, r.expected) << r.what << ": " << result.gave_up_reason;
    EXPECT_EQ(result.disagreement_seen, r.disagreement) << r.what << ": " << result.gave_up_reason;
    if (result.verdict == outcome::equivalent) {
      EXPECT_EQ(invariant_checker::check(net, bad, engine.invariant(), kBudget), invariant_checker::verdict::holds)
          << r.what;
    }
  }
}

// Latch correspondence at k = 1 on hand-made networks: registers whose
// next states are equal through different gates (one of them stored
// inverted) are proved, and a pair that only an unreachable state tells
// apart is split by the step, whether each batch is first asked with a few
// conflicts or has its cones proved first. The classes that hold are the
// same either way: the largest inductive ones among those simulation gave.
TEST(AigEngines, LatchCorrespondenceAtTheFirstFrame) {
  struct registers {
    aig_literal p = kAigFalse, q = kAigFalse, a = kAigFalse, b = kAigFalse;
  };
  // p' = (i xor j) xor p, q' = i xor (j xor q): equal once p = q, though no
  // gate is shared. Inverted, q starts at 1 and stores the complement.
  auto xor_pair = [](aig_network& net, registers& r, bool inverted) {
    const aig_literal i = net.create_input(), j = net.create_input();
    const std::size_t first = net.latches().size();
    r.p = net.create_latch(false);
    r.q = net.create_latch(inverted);
    net.set_latch_next(first, net.create_xor(net.create_xor(i, j), r.p));
    const aig_literal q_next = net.create_xor(i, net.create_xor(j, aig_not_if(r.q, inverted)));
    net.set_latch_next(first + 1, aig_not_if(q_next, inverted));
  };
  // A ring of 24 registers where one token turns; a' = i and b' = i
  // unless every register of the ring holds 1: a = b wherever the ring's
  // state is reached, and a model of the step is the state that tells them
  // apart, which random states next to another one almost never are.
  auto unreachable_split = [](aig_network& net, registers& r) {
    constexpr std::size_t kRing = 24;
    const aig_literal i = net.create_input();
    const std::size_t first = net.latches().size();
    std::vector<aig_literal> ring;
    aig_literal full = kAigTrue;
    for (std::size_t k = 0; k < kRing; ++k) {
      ring.push_back(net.create_latch(k == 0));
      full = net.create_and(full, ring.back());
    }
    for (std::size_t k = 0; k < kRing; ++k) net.set_latch_next(first + k, ring[(k + kRing - 1) % kRing]);
    r.a = net.create_latch(false);
    r.b = net.create_latch(false);
    net.set_latch_next(first + kRing, i);
    net.set_latch_next(first + kRing + 1, net.create_and(i, aig_not(full)));
  };
  struct row {
    const char* what;
    std::function<aig_literal(aig_network&, registers&)> build;
    outcome expected;
  };
  const std::vector<row> rows = {
      {"xor pair",
       [&](aig_network& net, registers& r) {
         xor_pair(net, r, false);
         return net.create_xor(r.p, r.q);
       },
       outcome::equivalent},
      {"xor pair, one register inverted",
       [&](aig_network& net, registers& r) {
         xor_pair(net, r, true);
         return net.create_xor(r.p, aig_not(r.q));
       },
       outcome::equivalent},
      {"split by an unreachable state",
       [&](aig_network& net, registers& r) {
         unreachable_split(net, r);
         return net.create_xor(r.a, r.b);
       },
       outcome::gave_up},
      {"xor pair beside a split",
       [&](aig_network& net, registers& r) {
         unreachable_split(net, r);
         xor_pair(net, r, false);
         return net.create_xor(r.p, r.q);
       },
       outcome::equivalent},
  };
  // Whether an equality joins the registers of x and y.
  auto related = [](const inductive_invariant& inv, aig_literal x, aig_literal y) {
    const auto nodes = std::minmax({aig_node_of(x), aig_node_of(y)});
    for (const auto& [u, v] : inv.equalities)
      if (std::minmax({aig_node_of(u), aig_node_of(v)}) == nodes) return true;
    return false;
  };
  for (const row& r : rows) {
    std::vector<std::vector<std::pair<aig_literal, aig_literal>>> holding;
    for (const long quick : {0L, 200L}) {
      aig_network net;
      registers regs;
      const aig_literal bad = r.build(net, regs);
      induction_engine engine(net, bad, induction_engine::candidate_set::latches);
      engine.set_quick_conflicts(quick);
      const engine_result result = engine.run(1, kBudget);
      const std::string what = std::string(r.what) + ", quick conflicts " + std::to_string(quick);
      EXPECT_EQ(result.verdict, r.expected) << what << ": " << result.gave_up_reason;
      EXPECT_EQ(engine.holding().k, 1) << what;
      if (regs.p != kAigFalse) {
        EXPECT_TRUE(related(engine.holding(), regs.p, regs.q)) << what;
      }
      if (regs.a != kAigFalse) {
        EXPECT_FALSE(related(engine.holding(), regs.a, regs.b)) << what;
      }
      if (result.verdict == outcome::equivalent) {
        EXPECT_EQ(invariant_checker::check(net, bad, engine.invariant(), kBudget), invariant_checker::verdict::holds)
            << what;
      }
      holding.push_back(engine.holding().equalities);
    }
    EXPECT_EQ(holding[0], holding[1]) << r.what;
  }
}

TEST(AigEngines, LoopsThroughLocalsLeaveTheNetworkUnusable) {
  const std::string one_input = ".model m\n.inputs a\n.outputs o\n";
  b_automaton* composed =
      compose(one_input + ".names a y x\n1- 1\n-1 1\n.names x y\n1 1\n.names x o\n1 1\n.end\n",
              one_input + ".names a o\n1 1\n.end\n");
  ASSERT_NE(composed, nullptr);
  const aig_from_automaton translation(composed);
  EXPECT_FALSE(translation.usable());
}

// A register without a driver starts at its initial value, then is free:
// the pair first disagrees at step 2. The reader drives every signal (an
// undriven one with 0), so the register's automaton is built without it:
// state q, next state n without an equation, o = q and a.
TEST(AigEngines, FreeRegisterStartsAtItsInitialValue) {
  const std::unique_ptr<b_autom_dec> record(
      new b_autom_dec(std::list<std::string>{"q"}, std::list<std::string>{"n"},
                      std::list<std::string>{"a"}, std::list<std::string>{"o"},
                      std::list<std::string>{}));
  quenda_manager* m = record->manager_associe();
  new Bddexpression("o", record->wood_associee(), m->Bdd_var_by_name("o"),
                    m->Bdd_and(m->Bdd_var_by_name("q"), m->Bdd_var_by_name("a")), 0, 0);
  const int initial_values[1] = {0};
  auto* free_register = new b_automaton(record.get(), initial_values, m->Bdd_one(), m->Bdd_zero());
  const blif_test::reading zero =
      blif_test::read_blif(".model m\n.inputs a\n.outputs o\n.names o\n.end\n", 0);
  ASSERT_EQ(zero.result, 0);
  b_automaton* composed = observateur_equivalence(free_register, zero.reader->automaton);
  composed->sort();
  const aig_from_automaton translation(composed);
  ASSERT_TRUE(translation.usable());
  ASSERT_EQ(translation.free_variables().size(), 1u);
  EXPECT_EQ(explicit_depth(composed), 2);
  const engine_result r = bmc_engine(translation).run(5, kBudget);
  ASSERT_EQ(r.verdict, outcome::not_equivalent);
  EXPECT_EQ(r.input_trace.size(), 2u);
}

// The lifted trace keeps exactly the inputs the disagreement needs, per
// step, and every completion of it still disagrees at its last step.
TEST(AigEngines, LiftedTracesKeepTheInputsTheDisagreementNeeds) {
  const std::string header = ".model m\n.inputs a b c\n.outputs o\n";
  const std::string zero = header + ".names o\n.end\n";
  struct row {
    const char* what;
    std::string first;
    std::vector<int> kept;
  };
  const std::vector<row> rows = {
      {"a conjunction needs both", header + ".names a b o\n11 1\n.end\n", {2}},
      {"a disjunction needs one", header + ".names a b c o\n1-- 1\n-1- 1\n--1 1\n.end\n", {1}},
      {"a register passes its input on", header + ".latch a q 0\n.names q b o\n11 1\n.end\n", {1, 1}},
      {"a register set once holds",
       header + ".latch n q 0\n.latch q r 0\n.names a q n\n1- 1\n-1 1\n.names r b o\n11 1\n.end\n", {1, 0, 1}},
      {"a masked input is free", header + ".latch a q 1\n.names q b c o\n10- 1\n1-1 1\n.end\n", {1}},
  };
  for (const row& r : rows) {
    b_automaton* composed = compose(r.first, zero);
    ASSERT_NE(composed, nullptr) << r.what;
    const aig_from_automaton translation(composed);
    ASSERT_TRUE(translation.usable()) << r.what;
    const engine_result bmc = bmc_engine(translation).run(kMaxSteps, kBudget);
    ASSERT_EQ(bmc.verdict, outcome::not_equivalent) << r.what;
    ASSERT_EQ(bmc.lifted_trace.size(), r.kept.size()) << r.what;
    std::vector<std::pair<std::size_t, std::size_t>> free;
    for (std::size_t step = 0; step < r.kept.size(); ++step) {
      int kept = 0;
      for (std::size_t j = 0; j < bmc.lifted_trace[step].size(); ++j) {
        if (bmc.lifted_trace[step][j] == 2) {
          free.emplace_back(step, j);
        } else {
          ++kept;
          EXPECT_EQ(bmc.lifted_trace[step][j], bmc.input_trace[step][j]) << r.what;
        }
      }
      EXPECT_EQ(kept, r.kept[step]) << r.what << ", step " << step + 1;
    }
    for (std::uint32_t fill = 0; fill < (1u << free.size()); ++fill) {
      std::vector<std::vector<int>> trace = bmc.lifted_trace;
      for (std::size_t i = 0; i < free.size(); ++i) trace[free[i].first][free[i].second] = (fill >> i) & 1;
      std::mt19937 rng(1);
      EXPECT_EQ(replay(composed, trace, rng).back(), 0) << r.what << ", fill " << fill;
    }
  }
}

// An equality invariant, k, and what the check must say of it: the verdict
// and, when refuted, the failed check's name.
struct invariant_row {
  const char* what;
  int k;
  std::vector<std::pair<aig_literal, aig_literal>> inv;
  invariant_checker::verdict expected;
  std::string failed;
};

void expect_checks(const aig_network& net, aig_literal bad, const std::vector<invariant_row>& rows) {
  for (const invariant_row& r : rows) {
    inductive_invariant inv;
    inv.k = r.k;
    inv.equalities = r.inv;
    std::string why;
    EXPECT_EQ(invariant_checker::check(net, bad, inv, 1000, &why), r.expected) << r.what;
    EXPECT_EQ(why, r.failed) << r.what;
  }
}

// Latch a stays 0 and latch b copies it; bad is b.
TEST(InvariantChecker, RefusesWhatIsNotAnInvariant) {
  aig_network net;
  const aig_literal a = net.create_latch(false), b = net.create_latch(false);
  net.set_latch_next(0, a);
  net.set_latch_next(1, a);
  const aig_literal bad = b;
  using verdict = invariant_checker::verdict;
  const std::vector<invariant_row> rows = {
      {"both zero", 1, {{a, kAigFalse}, {b, kAigFalse}}, verdict::holds, ""},
      {"b alone, 1-inductive", 1, {{b, kAigFalse}}, verdict::refuted, "consecution"},
      {"b alone, 2-inductive", 2, {{b, kAigFalse}}, verdict::holds, ""},
      {"a true", 1, {{a, kAigTrue}, {b, kAigFalse}}, verdict::refuted, "initiation"},
      {"a alone", 1, {{a, kAigFalse}}, verdict::refuted, "safety"},
  };
  expect_checks(net, bad, rows);
}

// Many equalities that hold and one that holds initially but not after,
// wherever it falls among them, the first or last question of a solver
// included: the check renews its solvers every few questions, and must
// still find it. Conjunctions (l_k and l_k+1) and l_k+2 against l_k and
// (l_k+1 and l_k+2), asked in one frame, or registers that load those two
// from inputs, asked in consecution batch by batch; the wrong one is
// l_0 and b against l_0 and c, or b against c, where b and c load an
// input and its complement.
TEST(InvariantChecker, FindsAWrongEqualityAmongManyRightOnes) {
  constexpr int kRight = 150;
  for (const bool registers : {false, true}) {
    for (const int wrong_at : {-1, 0, 63, 64, 65, 127, 128, kRight}) {
      aig_network net;
      const aig_literal in = net.create_input();
      std::vector<aig_literal> l, inputs;
      for (int k = 0; k < kRight + 2; ++k) l.push_back(net.create_latch(false));
      for (std::size_t k = 0; k < l.size(); ++k) inputs.push_back(net.create_input());
      for (std::size_t k = 0; k < l.size(); ++k) net.set_latch_next(k, inputs[k]);
      // b and c made where the wrong equality falls in node order.
      auto b_and_c = [&] {
        const aig_literal b = net.create_latch(false), c = net.create_latch(false);
        net.set_latch_next(net.latches().size() - 2, in);
        net.set_latch_next(net.latches().size() - 1, aig_not(in));
        return std::make_pair(b, c);
      };
      aig_literal b = kAigFalse, c = kAigFalse;
      if (!registers) std::tie(b, c) = b_and_c();
      inductive_invariant inv;
      auto add_wrong = [&] {
        if (registers) {
          const auto [rb, rc] = b_and_c();
          inv.equalities.push_back({rc, rb});
        } else {
          inv.equalities.push_back({net.create_and(l[0], b), net.create_and(l[0], c)});
        }
      };
      for (int k = 0; k < kRight; ++k) {
        if (k == wrong_at) add_wrong();
        const std::vector<aig_literal>& from = registers ? inputs : l;
        const aig_literal x = net.create_and(net.create_and(from[k], from[k + 1]), from[k + 2]);
        const aig_literal y = net.create_and(from[k], net.create_and(from[k + 1], from[k + 2]));
        if (registers) {
          const aig_literal r = net.create_latch(false), s = net.create_latch(false);
          net.set_latch_next(net.latches().size() - 2, x);
          net.set_latch_next(net.latches().size() - 1, y);
          inv.equalities.push_back({s, r});
        } else {
          inv.equalities.push_back({y, x});
        }
      }
      if (wrong_at == kRight) add_wrong();
      std::string why;
      const std::string what = std::string(registers ? "registers" : "conjunctions") + ", wrong at " +
                               std::to_string(wrong_at);
      EXPECT_EQ(invariant_checker::check(net, kAigFalse, inv, kBudget, &why),
                wrong_at < 0 ? invariant_checker::verdict::holds : invariant_checker::verdict::refuted)
          << what;
      EXPECT_EQ(why, wrong_at < 0 ? "" : "consecution") << what;
    }
  }
}

// Safety that follows only from equalities outside bad's cone: the check
// asks bad's cone alone first, where a model proves nothing. Latch k stays
// 0, latch a keeps its value; z = a and not k; bad is a.
TEST(InvariantChecker, SafetyFromEqualitiesOutsideTheConeOfBad) {
  aig_network net;
  const aig_literal k = net.create_latch(false), a = net.create_latch(false);
  net.set_latch_next(0, kAigFalse);
  net.set_latch_next(1, a);
  const aig_literal z = net.create_and(a, aig_not(k));
  using verdict = invariant_checker::verdict;
  const std::vector<invariant_row> rows = {
      {"k and z false", 1, {{k, kAigFalse}, {z, kAigFalse}}, verdict::holds, ""},
      {"k and z opposite to true", 1, {{aig_not(k), kAigTrue}, {aig_not(z), kAigTrue}}, verdict::holds, ""},
      {"z false alone", 1, {{z, kAigFalse}}, verdict::refuted, "consecution"},
      {"k false alone", 1, {{k, kAigFalse}}, verdict::refuted, "safety"},
  };
  expect_checks(net, a, rows);
}

// Equalities that share classes, with phases: the check of consecution
// merges each class into its smallest node, which must neither hide a
// broken member nor lose a hypothesis equality, and asks no conjunction
// that follows from the other equalities in every state (g from b = c).
// Latch a takes an input; b and c both copy a; g = b and c, h = b and not
// c; bad is h.
TEST(InvariantChecker, ChecksEqualitiesThatShareClasses) {
  aig_network net;
  const aig_literal in = net.create_input();
  const aig_literal a = net.create_latch(false), b = net.create_latch(false), c = net.create_latch(false);
  net.set_latch_next(0, in);
  net.set_latch_next(1, a);
  net.set_latch_next(2, a);
  const aig_literal g = net.create_and(b, c), h = net.create_and(b, aig_not(c));
  using verdict = invariant_checker::verdict;
  const std::vector<invariant_row> rows = {
      {"b equals c", 1, {{b, c}}, verdict::holds, ""},
      {"b, c and g in one class", 1, {{g, b}, {c, b}}, verdict::holds, ""},
      {"g equals b alone", 1, {{g, b}}, verdict::holds, ""},
      {"h false alone", 1, {{h, kAigFalse}}, verdict::holds, ""},
      {"h false, opposite to true", 1, {{aig_not(h), kAigTrue}, {b, c}}, verdict::holds, ""},
      {"a joins the class of b", 1, {{b, c}, {a, b}}, verdict::refuted, "consecution"},
      {"a joins the class of b, g with them", 1, {{g, b}, {c, b}, {a, b}}, verdict::refuted, "consecution"},
      {"a joins, 2 frames", 2, {{b, c}, {a, c}}, verdict::refuted, "initiation"},
      {"g false, 2 frames", 2, {{g, kAigFalse}}, verdict::refuted, "consecution"},
      {"g false", 1, {{g, kAigFalse}, {b, c}}, verdict::refuted, "consecution"},
      {"b opposite to c", 1, {{b, aig_not(c)}}, verdict::refuted, "initiation"},
      {"contradictory", 1, {{b, c}, {aig_not(b), c}}, verdict::refuted, "initiation"},
      {"g opposite to h", 1, {{b, c}, {g, aig_not(h)}}, verdict::refuted, "initiation"},
  };
  expect_checks(net, h, rows);
}

// A shift register from an input, s1 -> s2 -> s3, all starting at 0: the
// input reaches s2 in frame 2 and s3 in frame 3, so initiation breaks only
// in the last of k frames, through registers read as their leaders.
TEST(InvariantChecker, FindsTheFrameWhereInitiationBreaks) {
  aig_network net;
  const aig_literal in = net.create_input();
  const aig_literal s1 = net.create_latch(false), s2 = net.create_latch(false), s3 = net.create_latch(false);
  net.set_latch_next(0, in);
  net.set_latch_next(1, s1);
  net.set_latch_next(2, s2);
  using verdict = invariant_checker::verdict;
  const std::vector<invariant_row> rows = {
      {"s3 false for 3 frames", 3, {{s3, kAigFalse}}, verdict::refuted, "consecution"},
      {"s3 false for 4 frames", 4, {{s3, kAigFalse}}, verdict::refuted, "initiation"},
      {"s2 and s3 false for 3 frames", 3, {{s2, kAigFalse}, {s3, kAigFalse}}, verdict::refuted, "initiation"},
      {"s2 equals s3 for 2 frames", 2, {{s2, s3}}, verdict::refuted, "consecution"},
      {"s2 equals s3 for 3 frames", 3, {{s2, s3}}, verdict::refuted, "initiation"},
      {"s1, s2 and s3 opposite to true for 3 frames", 3, {{s1, kAigFalse}, {aig_not(s2), kAigTrue}, {s3, s2}},
       verdict::refuted, "initiation"},
  };
  expect_checks(net, s3, rows);
}

// The invariant induction proves for a benchmark pair passes the check; with
// any one equality turned around it is refused.
TEST(InvariantChecker, RefusesABrokenProof) {
  const std::string fixtures = CROSSCHECK_FIXTURES;
  b_automaton* composed =
      compose(file_text(fixtures + "/s27.blif"), file_text(fixtures + "/s27_ret.blif"));
  ASSERT_NE(composed, nullptr);
  const aig_from_automaton translation(composed);
  induction_engine engine(translation);
  ASSERT_EQ(engine.run(4, kBudget).verdict, outcome::equivalent);
  const inductive_invariant proved = engine.invariant();
  const aig_network& net = translation.network();
  EXPECT_EQ(invariant_checker::check(net, translation.bad(), proved, kBudget), invariant_checker::verdict::holds);
  for (std::size_t e = 0; e < proved.equalities.size(); ++e) {
    inductive_invariant broken = proved;
    broken.equalities[e].second = aig_not(broken.equalities[e].second);
    EXPECT_EQ(invariant_checker::check(net, translation.bad(), broken, kBudget), invariant_checker::verdict::refuted)
        << "equality " << e;
  }
  // Nothing at all, and "bad" false alone: retiming leaves no register
  // pair equal, so it is not inductive by itself.
  std::string why;
  inductive_invariant bare;
  EXPECT_EQ(invariant_checker::check(net, translation.bad(), bare, kBudget, &why), invariant_checker::verdict::refuted);
  EXPECT_EQ(why, "safety");
  bare.equalities.push_back({translation.bad(), kAigFalse});
  EXPECT_EQ(invariant_checker::check(net, translation.bad(), bare, kBudget, &why), invariant_checker::verdict::refuted);
  EXPECT_EQ(why, "consecution");
}

// Clauses on the same network: a stays 0, b copies a, bad is b.
TEST(InvariantChecker, ChecksClauses) {
  aig_network net;
  const aig_literal a = net.create_latch(false), b = net.create_latch(false);
  net.set_latch_next(0, a);
  net.set_latch_next(1, a);
  using verdict = invariant_checker::verdict;
  using clauses = std::vector<std::vector<aig_literal>>;
  struct row {
    const char* what;
    clauses inv;
    verdict expected;
    std::string failed;
  };
  const std::vector<row> rows = {
      {"both zero", {{aig_not(a)}, {aig_not(b)}}, verdict::holds, ""},
      {"a zero, b implies a", {{aig_not(a)}, {aig_not(b), a}}, verdict::holds, ""},
      {"b alone", {{aig_not(b)}}, verdict::refuted, "consecution"},
      {"b implies a alone", {{aig_not(b), a}}, verdict::refuted, "safety"},
      {"a true", {{a}, {aig_not(b)}}, verdict::refuted, "initiation"},
      {"empty clause", {{}}, verdict::refuted, "initiation"},
      {"a alone", {{aig_not(a)}}, verdict::refuted, "safety"},
  };
  for (const row& r : rows) {
    inductive_invariant inv;
    inv.clauses = r.inv;
    std::string why;
    EXPECT_EQ(invariant_checker::check(net, b, inv, 1000, &why), r.expected) << r.what;
    EXPECT_EQ(why, r.failed) << r.what;
  }
}

// The checker's answer on a clause invariant over latches, found by
// enumerating every state and input word (at most 22 bits of them).
std::string enumerated_verdict(const aig_network& net, aig_literal bad, const inductive_invariant& inv) {
  const std::size_t nl = net.latches().size(), ni = net.inputs().size();
  auto holds_in = [&](const std::vector<aig_literal>& clause, auto value_of) {
    for (aig_literal l : clause)
      if (value_of(l)) return true;
    return false;
  };
  for (const auto& clause : inv.clauses)
    if (!holds_in(clause, [&](aig_literal l) {
          return net.latches()[net.leaf_position(aig_node_of(l))].init != aig_is_complemented(l);
        }))
      return "initiation";
  bool consecution = true, safety = true;
  aig_simulator sim(net);
  const std::uint64_t total = std::uint64_t(1) << (nl + ni);
  for (std::uint64_t base = 0; base < total; base += 64) {
    std::vector<std::uint64_t> state(nl), inputs(ni);
    for (unsigned lane = 0; lane < 64; ++lane) {
      const std::uint64_t x = (base + lane) % total;
      for (std::size_t i = 0; i < nl; ++i) state[i] |= ((x >> i) & 1) << lane;
      for (std::size_t j = 0; j < ni; ++j) inputs[j] |= ((x >> (nl + j)) & 1) << lane;
    }
    sim.set_state(state);
    sim.evaluate(inputs);
    std::uint64_t inside = ~std::uint64_t(0), next_inside = ~std::uint64_t(0);
    for (const auto& clause : inv.clauses) {
      std::uint64_t now = 0, next = 0;
      for (aig_literal l : clause) {
        now |= sim.value(l);
        next |= sim.value(aig_not_if(net.latches()[net.leaf_position(aig_node_of(l))].next, aig_is_complemented(l)));
      }
      inside &= now;
      next_inside &= next;
    }
    consecution &= (inside & ~next_inside) == 0;
    safety &= (inside & sim.value(bad)) == 0;
  }
  return !consecution ? "consecution" : !safety ? "safety" : "";
}

// PDR's invariant for s27 against its one-hot partner passes the check; its
// variants (a clause dropped, a literal turned around, a clause's literals
// all turned around) get the enumeration's answer, and some are refused.
TEST(InvariantChecker, ClauseInvariantsAgreeWithEnumeration) {
  const std::string fixtures = CROSSCHECK_FIXTURES;
  b_automaton* composed = compose(file_text(fixtures + "/s27.blif"), file_text(fixtures + "/s27_onehot.blif"));
  ASSERT_NE(composed, nullptr);
  const aig_from_automaton translation(composed);
  const aig_network& net = translation.network();
  ASSERT_LE(net.latches().size() + net.inputs().size(), 22u);
  pdr_engine engine(translation);
  ASSERT_EQ(engine.run(kMaxSteps, kBudget).verdict, outcome::equivalent);
  const inductive_invariant proved = engine.invariant();
  ASSERT_FALSE(proved.clauses.empty());
  EXPECT_EQ(enumerated_verdict(net, translation.bad(), proved), "");
  std::vector<inductive_invariant> variants;
  for (std::size_t c = 0; c < proved.clauses.size(); ++c) {
    inductive_invariant dropped = proved, flipped = proved, negated = proved;
    dropped.clauses.erase(dropped.clauses.begin() + static_cast<long>(c));
    flipped.clauses[c][0] = aig_not(flipped.clauses[c][0]);
    for (aig_literal& l : negated.clauses[c]) l = aig_not(l);
    variants.insert(variants.end(), {dropped, flipped, negated});
  }
  int refused = 0;
  for (std::size_t v = 0; v < variants.size(); ++v) {
    std::string why;
    const invariant_checker::verdict verdict =
        invariant_checker::check(net, translation.bad(), variants[v], kBudget, &why);
    ASSERT_NE(verdict, invariant_checker::verdict::unknown);
    EXPECT_EQ(why, enumerated_verdict(net, translation.bad(), variants[v])) << "variant " << v;
    refused += verdict == invariant_checker::verdict::refuted;
  }
  EXPECT_GE(refused * 2, static_cast<int>(variants.size())) << refused << " of " << variants.size();
}

}  // namespace
