#!/usr/bin/env python3
"""norvex against ABC's dsec on the bench pairs, whole process.

For every pair (original, partner) of abc_timings.tsv whose original has at
most --max-inputs inputs, and for a few mutant pairs (the partner with one
table changed), runs both tools --runs times, alternating, each in a fresh
folder, and prints one table row per pair: verdicts, states covered, median
wall time and largest peak resident size of each tool, and the ratio of the
medians. Standard library only; needs /usr/bin/time and berkeley-abc.

  bench/dsec_pairs.py --norvex build/driver/norvex --bench /work/shared/bench
"""

import argparse
import csv
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile


def timed(command, cwd, timeout):
    """Runs command; returns (wall seconds, peak KiB, stdout, status)."""
    measure = os.path.join(cwd, ".time")
    # A session of its own, so that a run past the timeout is killed with
    # the tool it measures, not only /usr/bin/time.
    process = subprocess.Popen(["/usr/bin/time", "-o", measure, "-f", "%e %M"] + command, cwd=cwd,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               errors="replace", start_new_session=True)
    try:
        stdout, _ = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        return None, None, "", "timeout"
    done = subprocess.CompletedProcess(process.args, process.returncode, stdout)
    with open(measure) as f:
        fields = f.read().split()[-2:]
    return float(fields[0]), int(fields[1]), done.stdout, done.returncode


def norvex_run(norvex, original, partner, timeout):
    """(seconds, KiB, verdict, states covered) of one norvex run."""
    with tempfile.TemporaryDirectory() as work:
        names = []
        for i, path in enumerate((original, partner)):
            # Two files of the same name (a mutant of the original) are kept apart.
            name = os.path.splitext(os.path.basename(path))[0] + ("_b" if i == 1 and path.endswith(os.path.basename(original)) else "")
            shutil.copy(path, os.path.join(work, name + ".blif"))
            names.append(name)
        seconds, kib, out, status = timed([os.path.abspath(norvex), "--batch"] + names, work, timeout)
        if status == "timeout":
            return None, None, "timeout", ""
        verdict = "equivalent" if "are equivalent" in out else (
            "different" if "not equivalent" in out else "status %s" % status)
        covered = ""
        rst = os.path.join(work, names[0] + "_" + names[1] + ".rst")
        if os.path.exists(rst):
            # The figures close the file, which may be gigabytes long.
            with open(rst, "rb") as f:
                f.seek(max(0, os.path.getsize(rst) - 4096))
                found = re.search(r"COVERING (\d+) REAL STATES", f.read().decode(errors="replace"))
            covered = found.group(1) if found else ""
        return seconds, kib, verdict, covered


def abc_run(abc, original, partner, timeout):
    with tempfile.TemporaryDirectory() as work:
        a = shutil.copy(original, os.path.join(work, "a.blif"))
        b = shutil.copy(partner, os.path.join(work, "b.blif"))
        seconds, kib, out, status = timed([abc, "-c", "dsec a.blif b.blif"], work, timeout)
        if status == "timeout":
            return None, None, "timeout"
        if "are equivalent" in out:
            verdict = "equivalent"
        elif "NOT EQUIVALENT" in out.upper() or "are not equivalent" in out:
            verdict = "different"
        else:
            verdict = "undecided"
        return seconds, kib, verdict


def make_mutant(partner, target, table_rank):
    """Copy of partner where the table_rank-th table with inputs has the first
    fixed input of its first row flipped."""
    with open(partner) as f:
        lines = f.read().split("\n")
    rank = 0
    for i, line in enumerate(lines):
        if not line.startswith(".names") or len(line.split()) < 3:
            continue
        if rank < table_rank:
            rank += 1
            continue
        row = lines[i + 1]
        cube, _, value = row.partition(" ")
        for k, c in enumerate(cube):
            if c in "01":
                cube = cube[:k] + ("1" if c == "0" else "0") + cube[k + 1:]
                break
        lines[i + 1] = cube + " " + value
        break
    with open(target, "w") as f:
        f.write("\n".join(lines))


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--norvex", default="build/driver/norvex")
    parser.add_argument("--abc", default="berkeley-abc")
    parser.add_argument("--bench", default="/work/shared/bench")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--max-inputs", type=int, default=9)
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--only", default="", help="regular expression on the partner's path")
    parser.add_argument("--mutants", default="iscas89/s27_opt,iscas89/s298_opt,iscas89/s344_ret,itc99/b02_ret,itc99/b06_opt",
                        help="partners (without .blif) of which a mutant is made; empty for none, "
                             "all for every partner taken but b12's, whose search does not end")
    args = parser.parse_args()

    pairs = []
    with open(os.path.join(args.bench, "abc_timings.tsv")) as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if int(row["inputs"]) > args.max_inputs:
                continue
            original = row["partner"].rsplit("_", 1)[0] + ".blif"
            pairs.append((row["circuit"], original, row["partner"], row["product_reachable_states"], False))
    scratch = tempfile.mkdtemp()
    mutants = args.mutants.split(",")
    if args.mutants == "all":
        mutants = [p[:-len(".blif")] for _, _, p, _, _ in pairs if not p.startswith("itc99/b12")]
    for partner in filter(None, mutants):
        target = os.path.join(scratch, os.path.basename(partner) + "_mut.blif")
        make_mutant(os.path.join(args.bench, partner + ".blif"), target, 1)
        pairs.append((os.path.basename(partner).rsplit("_", 1)[0], partner.rsplit("_", 1)[0] + ".blif", target, "", True))

    print("| pair | product states | norvex verdict | covered | norvex s | norvex MB | dsec verdict | dsec s | dsec MB | ratio |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name, original, partner, states, mutant in pairs:
        if args.only and not re.search(args.only, partner):
            continue
        original_path = os.path.join(args.bench, original)
        partner_path = partner if mutant else os.path.join(args.bench, partner)
        n_times, n_kib, a_times, a_kib = [], [], [], []
        n_verdict = covered = a_verdict = ""
        for _ in range(args.runs):
            s, k, n_verdict, covered = norvex_run(args.norvex, original_path, partner_path, args.timeout)
            n_times.append(s)
            n_kib.append(k)
            s, k, a_verdict = abc_run(args.abc, original_path, partner_path, args.timeout)
            a_times.append(s)
            a_kib.append(k)
            if n_verdict == "timeout":
                break
        n_med, a_med = median(n_times), median(a_times)
        label = os.path.basename(partner_path)[:-5]
        ratio = "%.2f" % (n_med / a_med) if n_med is not None and a_med else "-"
        fmt = lambda v: "-" if v is None else "%.2f" % v
        mb = lambda ks: "-" if not [k for k in ks if k] else "%.0f" % (max(k for k in ks if k) / 1024)
        print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            label, states or "-", n_verdict, covered or "-", fmt(n_med), mb(n_kib), a_verdict, fmt(a_med),
            mb(a_kib), ratio))
        sys.stdout.flush()
    shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
