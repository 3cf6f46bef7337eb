#include "aig/sat_unrolling.h"

#include <cadical.hpp>

#include "aig/solver_watch.h"
#include "util/stop_request.h"

// CaDiCaL 1.5 has no conflict counter in its interface; every conflict
// learns one clause, and a learner is asked about each.
struct sat_unrolling::counter : CaDiCaL::Learner {
  long learned = 0;
  // Returning false declines the clause, so learn() gets no literals; the call is wanted for the
  // count alone.
  bool learning(int) override {
    ++learned;
    if (solver_watch* watch = solver_watch::current()) watch->count_conflict();
    return false;
  }
  void learn(int) override {}
};

// Asked regularly by the solver during a call: a stop request ends the call
// with no answer, as a spent budget does.
struct sat_unrolling::stopper : CaDiCaL::Terminator {
  bool terminate() override {
    if (solver_watch* watch = solver_watch::current()) watch->tick();
    return stop_request::made();
  }
};

sat_unrolling::sat_unrolling(const aig_network& network, bool from_init, bool keep_variables)
    : network_(network), from_init_(from_init), solver_(new CaDiCaL::Solver), counter_(new counter), stopper_(new stopper) {
  // Clauses falsified when added are normal here (a constant miter); the
  // solver would report each on the standard output.
  solver_->set("quiet", 1);
  if (keep_variables) solver_->set("elim", 0);
  // The engines make many short calls on small instances: probing,
  // subsumption and vivification between them cost more than they save.
  solver_->set("inprocessing", 0);
  // Profiling reads the process time, a system call, at every phase of
  // every call: most of a short call's cost.
  solver_->set("profile", 0);
  solver_->connect_learner(counter_.get());
  solver_->connect_terminator(stopper_.get());
  true_var_ = new_variable();
  add_clause({true_var_});
}

sat_unrolling::~sat_unrolling() {
  // The callbacks are declared after solver_, so they are destroyed first and must be disconnected
  // while they still exist.
  solver_->disconnect_terminator();
  solver_->disconnect_learner();
}

void sat_unrolling::add_clause(const std::vector<int>& clause) {
  for (int lit : clause) solver_->add(lit);
  solver_->add(0);
}

void sat_unrolling::add_clause(std::initializer_list<int> clause) {
  for (int lit : clause) solver_->add(lit);
  solver_->add(0);
}

int sat_unrolling::xor_of(int a, int b) {
  const int v = new_variable();
  add_clause({-v, a, b});
  add_clause({-v, -a, -b});
  add_clause({v, -a, b});
  add_clause({v, a, -b});
  return v;
}

// When v is false, a and b stay unconstrained, so -v does not say that they are equal.
int sat_unrolling::differs(int a, int b) {
  const int v = new_variable();
  add_clause({-v, a, b});
  add_clause({-v, -a, -b});
  return v;
}

int sat_unrolling::add_frame() {
  const int f = frames();
  std::vector<int> vars(network_.node_count(), 0);
  vars[0] = -true_var_;
  for (std::uint32_t n = 1; n < network_.node_count(); ++n) {
    switch (network_.kind(n)) {
      case aig_network::node_kind::input:
        vars[n] = new_variable();
        break;
      case aig_network::node_kind::latch: {
        const aig_network::latch& l = network_.latches()[network_.leaf_position(n)];
        // Reuses the previous frame's literal, so a latch past frame 0 adds no variable or clause.
        if (f > 0)
          vars[n] = literal(f - 1, l.next);
        else if (from_init_)
          vars[n] = l.init ? true_var_ : -true_var_;
        else
          vars[n] = new_variable();
        break;
      }
      case aig_network::node_kind::conjunction: {
        auto lit = [&](aig_literal x) {
          const int v = vars[aig_node_of(x)];
          return aig_is_complemented(x) ? -v : v;
        };
        // Fanins must have smaller node numbers than n, or their entries would still be 0 here.
        const int a = lit(network_.fanin0(n)), b = lit(network_.fanin1(n));
        const int v = new_variable();
        add_clause({-v, a});
        add_clause({-v, b});
        add_clause({v, -a, -b});
        vars[n] = v;
        break;
      }
      case aig_network::node_kind::constant:
        break;
    }
  }
  node_vars_.push_back(std::move(vars));
  return f;
}

sat_unrolling::answer sat_unrolling::solve(const std::vector<int>& assumptions, long conflict_limit) {
  ++calls_;
  // Checked before any assumption is added, because assumptions left in the solver would apply to
  // the next solve.
  if (stop_request::made()) return answer::unknown;
  for (int a : assumptions) solver_->assume(a);
  // The solver takes an int, so larger limits are cut to 2^30; the limit holds for this call only.
  if (conflict_limit >= 0) solver_->limit("conflicts", static_cast<int>(conflict_limit > 1 << 30 ? 1 << 30 : conflict_limit));
  switch (solver_->solve()) {
    case 10:
      return answer::satisfiable;
    case 20:
      return answer::unsatisfiable;
    default:
      return answer::unknown;
  }
}

bool sat_unrolling::value(int lit) const { return solver_->val(lit) > 0; }

bool sat_unrolling::failed(int lit) const { return solver_->failed(lit); }

long sat_unrolling::conflicts() const { return counter_->learned; }
