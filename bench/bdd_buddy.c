#include "bdd_buddy.h"

#include <bdd.h>
#include <time.h>

/* Node table and cache as BuDDy's documentation suggests for large runs:
   a million nodes, a cache of a tenth of that, growing with the table. */
enum { kNodes = 1000000, kCache = 100000 };

/* Processor time of this process: the machine may be shared, and the
   figures compare work, not waiting. */
static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

static void quiet_gbc(int pre, bddGbcStat* stat) {
  (void)pre;
  (void)stat;
}

static void start(int vars) {
  bdd_init(kNodes, kCache);
  bdd_setcacheratio(10);
  bdd_gbc_hook(quiet_gbc);
  bdd_setvarnum(vars);
}

/* Replaces *acc by g: g gains a reference, the old value loses one. */
static void update(BDD* acc, BDD g) {
  BDD old = *acc;
  *acc = bdd_addref(g);
  bdd_delref(old);
}

static BDD and2(BDD f, BDD g) { return bdd_apply(f, g, bddop_and); }
static BDD or2(BDD f, BDD g) { return bdd_apply(f, g, bddop_or); }

/* *cell &= !x | !y, with nx = !x. Every intermediate result holds a
   reference: a garbage collection may run inside any operation, and
   variables (bdd_ithvar, bdd_nithvar) are the only nodes BuDDy keeps alive
   by itself. */
static void exclude(BDD* cell, BDD nx, int y) {
  BDD clause = bdd_addref(or2(nx, bdd_nithvar(y)));
  update(cell, and2(*cell, clause));
  bdd_delref(clause);
}

int buddy_queens(int n, struct buddy_run* run) {
  int i, j, k;
  BDD queen;
  double t0;
  start(n * n);
  t0 = now();
  queen = bdd_addref(bdd_true());
  /* At least one queen in every row. */
  for (i = 0; i < n; ++i) {
    BDD row = bdd_addref(bdd_false());
    for (j = 0; j < n; ++j) update(&row, or2(row, bdd_ithvar(i * n + j)));
    update(&queen, and2(queen, row));
    bdd_delref(row);
  }
  /* A queen on (i, j) excludes every other square on its row, column and
     diagonals: x -> !y is written !x | !y. */
  for (i = 0; i < n; ++i)
    for (j = 0; j < n; ++j) {
      BDD cell = bdd_addref(bdd_true());
      BDD nx = bdd_nithvar(i * n + j);
      for (k = 0; k < n; ++k) {
        int d1 = k - i + j, d2 = i + j - k;
        if (k != j) exclude(&cell, nx, i * n + k);
        if (k != i) exclude(&cell, nx, k * n + j);
        if (k != i && d1 >= 0 && d1 < n) exclude(&cell, nx, k * n + d1);
        if (k != i && d2 >= 0 && d2 < n) exclude(&cell, nx, k * n + d2);
      }
      update(&queen, and2(queen, cell));
      bdd_delref(cell);
    }
  run->seconds = now() - t0;
  run->results = 1;
  run->satcount[0] = bdd_satcount(queen);
  run->result_nodes = bdd_nodecount(queen);
  run->table_nodes = bdd_getallocnum();
  bdd_delref(queen);
  bdd_done();
  return 0;
}

/* x ^ y from conjunctions, a disjunction and negations; x and y hold
   references. */
static BDD xor2(BDD x, BDD y) {
  BDD nx = bdd_addref(bdd_not(x));
  BDD ny = bdd_addref(bdd_not(y));
  BDD l = bdd_addref(and2(x, ny));
  BDD r = bdd_addref(and2(nx, y));
  BDD s = or2(l, r);
  bdd_delref(nx);
  bdd_delref(ny);
  bdd_delref(l);
  bdd_delref(r);
  return s;
}

int buddy_multiplier(int n, struct buddy_run* run) {
  BDD sum[64];
  int i, j;
  double t0;
  if (n > 32) return -1;
  start(2 * n);
  t0 = now();
  for (i = 0; i < 2 * n; ++i) sum[i] = bdd_addref(bdd_false());
  /* Row i adds (a * b_i) << i to the running sum with a ripple of full
     adders: s = x ^ y ^ c, carry = x&y | c&(x^y). */
  for (i = 0; i < n; ++i) {
    BDD carry = bdd_addref(bdd_false());
    for (j = 0; j < n; ++j) {
      BDD pp = bdd_addref(and2(bdd_ithvar(2 * j), bdd_ithvar(2 * i + 1)));
      BDD x = sum[i + j];
      BDD hx = bdd_addref(xor2(x, pp));
      BDD s = bdd_addref(xor2(hx, carry));
      BDD g = bdd_addref(and2(x, pp));
      BDD p = bdd_addref(and2(carry, hx));
      update(&carry, or2(g, p));
      bdd_delref(g);
      bdd_delref(p);
      bdd_delref(hx);
      bdd_delref(pp);
      bdd_delref(sum[i + j]);
      sum[i + j] = s;
    }
    bdd_delref(sum[i + n]);
    sum[i + n] = carry;
  }
  run->seconds = now() - t0;
  run->results = 2 * n;
  for (i = 0; i < 2 * n; ++i) run->satcount[i] = bdd_satcount(sum[i]);
  run->result_nodes = bdd_anodecount(sum, 2 * n);
  run->table_nodes = bdd_getallocnum();
  for (i = 0; i < 2 * n; ++i) bdd_delref(sum[i]);
  bdd_done();
  return 0;
}
