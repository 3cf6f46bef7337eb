#!/usr/bin/env python3
"""Writes pairs of equivalent circuits far larger than the benchmark ones.

  huge_circuits.py chain N DIR    DIR/chain_a.blif, DIR/chain_b.blif:
      one input, one output at the end of a chain of N tables; a inverts at
      every step, b inverts twice per step with off-set rows (N even).
  huge_circuits.py latches N DIR  DIR/ring_a.blif, DIR/ring_b.blif:
      a one-hot ring of N registers (N reachable states); b keeps every
      register inverted.
  huge_circuits.py shift N DIR    DIR/shift_a.blif, DIR/shift_b.blif:
      a shift register of N registers fed with a constant (one reachable
      state, every register read through a table); b keeps them inverted.

Run norvex on each pair, e.g. under /usr/bin/time -v, from DIR:
  norvex chain_a chain_b ; norvex ring_a ring_b
"""
import os
import sys


def chain(n, d):
    with open(os.path.join(d, "chain_a.blif"), "w") as f:
        f.write(".model chain_a\n.inputs a\n.outputs y\n.names a t0\n0 1\n")
        for k in range(1, n - 1):
            f.write(".names t%d t%d\n0 1\n" % (k - 1, k))
        f.write(".names t%d y\n0 1\n" % (n - 2))
        f.write(".end\n")
    # Two inversions per table give the value of the input itself; one
    # inversion at the end matches a chain of even length.
    with open(os.path.join(d, "chain_b.blif"), "w") as f:
        f.write(".model chain_b\n.inputs a\n.outputs y\n.names a u0\n1 1\n")
        for k in range(1, n - 1):
            f.write(".names u%d u%d\n0 0\n" % (k - 1, k))
        f.write(".names u%d y\n1 %d\n" % (n - 2, 1 if n % 2 == 0 else 0))
        f.write(".end\n")


def ring(n, d):
    with open(os.path.join(d, "ring_a.blif"), "w") as f:
        f.write(".model ring_a\n.outputs y\n")
        for k in range(n):
            f.write(".latch d%d q%d %d\n" % (k, k, 1 if k == 0 else 0))
        for k in range(n):
            f.write(".names q%d d%d\n1 1\n" % ((k - 1) % n, k))
        f.write(".names q0 y\n1 1\n.end\n")
    with open(os.path.join(d, "ring_b.blif"), "w") as f:
        f.write(".model ring_b\n.outputs y\n")
        for k in range(n):
            f.write(".latch e%d p%d %d\n" % (k, k, 0 if k == 0 else 1))
        for k in range(n):
            f.write(".names p%d e%d\n1 1\n" % ((k - 1) % n, k))
        f.write(".names p0 y\n0 1\n.end\n")


def shift(n, d):
    with open(os.path.join(d, "shift_a.blif"), "w") as f:
        f.write(".model shift_a\n.outputs y\n")
        for k in range(n):
            f.write(".latch d%d q%d 0\n" % (k, k))
        f.write(".names d0\n")
        for k in range(1, n):
            f.write(".names q%d d%d\n1 1\n" % (k - 1, k))
        f.write(".names q%d y\n1 1\n.end\n" % (n - 1))
    with open(os.path.join(d, "shift_b.blif"), "w") as f:
        f.write(".model shift_b\n.outputs y\n")
        for k in range(n):
            f.write(".latch e%d p%d 1\n" % (k, k))
        f.write(".names e0\n1\n")
        for k in range(1, n):
            f.write(".names p%d e%d\n0 0\n" % (k - 1, k))
        f.write(".names p%d y\n0 1\n.end\n" % (n - 1))


def main():
    kinds = {"chain": chain, "latches": ring, "shift": shift}
    if len(sys.argv) != 4 or sys.argv[1] not in kinds:
        sys.exit(__doc__)
    os.makedirs(sys.argv[3], exist_ok=True)
    kinds[sys.argv[1]](int(sys.argv[2]), sys.argv[3])


if __name__ == "__main__":
    main()
