#!/usr/bin/env bash
# Makes the BLIF fixtures of this folder with Yosys and ABC (Debian packages
# yosys and berkeley-abc), from the Verilog designs here and from ISCAS'89 and
# ITC'99 .bench sources. Run from this folder:
#   ./make_fixtures.sh /path/to/bench/sources
# Every file is written as the tools write it; nothing is edited by hand.
set -euo pipefail
sources=${1:?folder holding iscas89/ and itc99/ .bench files}

# Yosys, with the registers' initial values (reg r /*init*/ becomes
# reg r = 0) and without them (the latches then have init 2).
for design in cnt_bin cnt_gray cnt_early det_reg det_comb; do
  top=$(sed -n 's/^module \([a-z_]*\).*/\1/p' "$design.v")
  for kind in init noinit; do
    if [[ $kind == init ]]; then value=' = 0'; else value=''; fi
    sed "s#/\*init\*/#$value#" "$design.v" > "/tmp/${design}_$kind.v"
    yosys -q -p "read_verilog /tmp/${design}_$kind.v; synth -flatten -top $top; dffunmap; write_blif ${design}_$kind.blif"
    rm "/tmp/${design}_$kind.v"
  done
done

# Yosys with asynchronous resets, by the README's command: async2sync models
# each reset as synchronous, then dffunmap writes the flip-flops as latches.
# The file without async2sync keeps Yosys' reset cells, which norvex refuses.
for design in cnt_arst_bin cnt_arst_gray cnt_srst_bin; do
  yosys -q -p "read_verilog $design.v; synth -flatten -top cnt; async2sync; dffunmap; write_blif $design.blif"
done
yosys -q -p "read_verilog cnt_arst_bin.v; synth -flatten -top cnt; dffunmap; write_blif cnt_arst_bin_no_async2sync.blif"

# ABC, raw and after strash; dc2; read from the sources folder, so that
# the model names hold the relative path (itc99/b01).
here=$PWD
for bench in iscas89/s27 iscas89/s298 iscas89/s1488 itc99/b01 itc99/b02 itc99/b06; do
  name=$(basename "$bench")
  (cd "$sources" &&
    berkeley-abc -q "read_bench $bench.bench; write_blif $here/${name}_abc.blif" &&
    berkeley-abc -q "read_bench $bench.bench; strash; dc2; write_blif $here/${name}_dc2.blif")
done
