#!/usr/bin/env python3
"""norvex --prove against ABC's dsec on every bench pair, whole process.

For every pair (original, partner) of abc_timings.tsv, and for mutants (a
partner with one table changed; by default the _opt partner of every
circuit with more than 9 inputs), runs `norvex --prove` and ABC's dsec
--runs times, each in a fresh folder, and prints one table row per pair:
verdicts, what decided (the first word of norvex's closing line), the
disagreement's step, median wall time and largest peak resident size of
each tool, and the ratio of the medians. With --dsec-from-table, dsec is
not run: its median comes from abc_timings.tsv (mutants then get none).
Standard library only; needs /usr/bin/time and berkeley-abc.

  bench/prove_pairs.py --norvex build/driver/norvex --bench /work/shared/bench
"""

import argparse
import csv
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dsec_pairs import abc_run, make_mutant, median, timed  # noqa: E402


def prove_run(norvex, original, partner, timeout):
    """(seconds, KiB, verdict, how decided, step) of one norvex --prove run."""
    with tempfile.TemporaryDirectory() as work:
        names = []
        for i, path in enumerate((original, partner)):
            name = os.path.splitext(os.path.basename(path))[0]
            if i == 1 and name == names[0]:
                name += "_b"
            shutil.copy(path, os.path.join(work, name + ".blif"))
            names.append(name)
        seconds, kib, out, status = timed([os.path.abspath(norvex), "--prove"] + names, work, timeout)
        if status == "timeout":
            return None, None, "timeout", "", ""
        verdict = "equivalent" if "are equivalent" in out else (
            "different" if "not equivalent" in out else ("undecided" if status == 3 else "status %s" % status))
        how = step = ""
        rst = os.path.join(work, names[0] + "_" + names[1] + ".rst")
        if os.path.exists(rst):
            with open(rst, errors="replace") as f:
                text = f.read()
            closing = re.search(r"^(EXPLORATION TERMINATED|PROVED BY .+?|SEARCH STOPPED .+?|NO VERDICT) IN \d", text, re.M)
            how = closing.group(1).lower() if closing else ""
            found = re.search(r"AT STEP (\d+)", text)
            step = found.group(1) if found else ""
        return seconds, kib, verdict, how, step


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--norvex", default="build/driver/norvex")
    parser.add_argument("--abc", default="berkeley-abc")
    parser.add_argument("--bench", default="/work/shared/bench")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=120.0)
    parser.add_argument("--only", default="", help="regular expression on the partner's path")
    parser.add_argument("--mutants", default="large",
                        help="partners (without .blif, comma-separated) of which a mutant is made; "
                             "'large' for the _opt partner of every circuit with more than 9 inputs; empty for none")
    parser.add_argument("--dsec-from-table", action="store_true")
    args = parser.parse_args()

    pairs = []
    large = []
    with open(os.path.join(args.bench, "abc_timings.tsv")) as f:
        for row in csv.DictReader(f, delimiter="\t"):
            original = row["partner"].rsplit("_", 1)[0] + ".blif"
            seconds = row["abc_dsec_median_s"]
            pairs.append((original, row["partner"], False,
                          float(seconds) if re.fullmatch(r"[0-9.]+", seconds) else None, row["abc_verdict"]))
            if int(row["inputs"]) > 9 and row["partner"].endswith("_opt.blif"):
                large.append(row["partner"][:-5])
    scratch = tempfile.mkdtemp()
    mutants = large if args.mutants == "large" else list(filter(None, args.mutants.split(",")))
    for partner in mutants:
        target = os.path.join(scratch, os.path.basename(partner) + "_mut.blif")
        make_mutant(os.path.join(args.bench, partner + ".blif"), target, 1)
        pairs.append((partner.rsplit("_", 1)[0] + ".blif", target, True, None, ""))

    print("| pair | norvex verdict | decided by | step | norvex s | norvex MB | dsec verdict | dsec s | dsec MB | ratio |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for original, partner, mutant, table_seconds, table_verdict in pairs:
        if args.only and not re.search(args.only, partner):
            continue
        original_path = os.path.join(args.bench, original)
        partner_path = partner if mutant else os.path.join(args.bench, partner)
        n_times, n_kib, a_times, a_kib = [], [], [], []
        n_verdict = how = step = a_verdict = ""
        for _ in range(args.runs):
            s, k, n_verdict, how, step = prove_run(args.norvex, original_path, partner_path, args.timeout)
            n_times.append(s)
            n_kib.append(k)
            if n_verdict == "timeout":
                break
        if args.dsec_from_table and not mutant:
            a_times, a_verdict = [table_seconds], table_verdict
        elif not args.dsec_from_table:
            for _ in range(args.runs):
                s, k, a_verdict = abc_run(args.abc, original_path, partner_path, args.timeout)
                a_times.append(s)
                a_kib.append(k)
                if a_verdict == "timeout":
                    break
        n_med, a_med = median(n_times), median(a_times)
        label = os.path.basename(partner_path)[:-5]
        ratio = "%.2f" % (n_med / a_med) if n_med is not None and a_med else "-"
        fmt = lambda v: "-" if v is None else "%.2f" % v
        mb = lambda ks: "-" if not [k for k in ks if k] else "%.0f" % (max(k for k in ks if k) / 1024)
        print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            label, n_verdict, how or "-", step or "-", fmt(n_med), mb(n_kib), a_verdict or "-", fmt(a_med),
            mb(a_kib), ratio))
        sys.stdout.flush()
    shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
