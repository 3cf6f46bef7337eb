#ifndef NORVEX_BENCH_BDD_BUDDY_H
#define NORVEX_BENCH_BDD_BUDDY_H

/* The BuDDy side of bdd_bench. BuDDy is kept in a C translation unit of its
   own: its C++ header declares a global class named bdd whose inline members
   would clash at link time with norvex's bdd handle. */

#ifdef __cplusplus
extern "C" {
#endif

/* Figures of one BuDDy run. satcount[k] is the number of satisfying
   assignments of result k over all variables of the workload. */
struct buddy_run {
  double seconds;     /* processor time of building the functions, without
                         bdd_init/bdd_done */
  int results;        /* number of functions built */
  double satcount[64];
  long result_nodes;  /* nodes shared by all results (bdd_anodecount) */
  long table_nodes;   /* size of BuDDy's node table at the end */
};

/* The n-queens constraint on n*n variables (row-major order). */
int buddy_queens(int n, struct buddy_run* run);

/* Every product bit of an n-bit array multiplier, operand bits interleaved
   (a0 b0 a1 b1 ...), built gate by gate. n <= 32. */
int buddy_multiplier(int n, struct buddy_run* run);

#ifdef __cplusplus
}
#endif

#endif
