#ifndef NORVEX_REACH_REACH_VERDICT_H
#define NORVEX_REACH_REACH_VERDICT_H

// What a reachability engine found about one output: true in every step
// from every reachable state, false in some step, or nothing within its
// budgets.
enum class reach_verdict { all_good, bad_step, gave_up };

#endif
