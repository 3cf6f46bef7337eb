#!/usr/bin/env python3
"""Runs two norvex binaries on every bench pair and compares what they write.

For every original X of the bench folders and every partner X_suffix beside
it, both binaries run the pair in fresh folders, with the same arguments,
and everything a run leaves is compared byte for byte: standard output,
standard error, exit status and every file (log, result, waveform), with the
seconds of the result file masked. A run still going after --timeout seconds
is killed and the pair is listed as not compared. Prints one line per pair
that differs or was not compared, then a summary; exits with 1 when any
pair differs.

  bench/same_output.py OLD_NORVEX NEW_NORVEX --bench /work/shared/bench [--timeout 20] [--jobs 2]
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

SUFFIXES = ("opt", "ret", "onehot")
SECONDS = re.compile(rb" IN [0-9]+ SECONDS")


def pairs(bench):
    found = []
    for folder in ("iscas89", "itc99"):
        directory = os.path.join(bench, folder)
        names = sorted(n[:-5] for n in os.listdir(directory) if n.endswith(".blif"))
        for original in names:
            if original.rsplit("_", 1)[-1] in SUFFIXES:
                continue
            for suffix in SUFFIXES:
                if original + "_" + suffix in names:
                    found.append((directory, original, original + "_" + suffix))
    return found


def run(binary, directory, first, second, extra, timeout):
    """Everything one run leaves, or None past the timeout."""
    work = tempfile.mkdtemp(prefix="same_output_")
    try:
        for name in (first, second):
            shutil.copy(os.path.join(directory, name + ".blif"), work)
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        process = subprocess.Popen([binary] + extra + [first, second], cwd=work, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=environment, start_new_session=True)
        try:
            out, err = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            return None
        left = {"status": str(process.returncode).encode(), "stdout": out, "stderr": err}
        for name in sorted(os.listdir(work)):
            if name.endswith(".blif"):
                continue
            with open(os.path.join(work, name), "rb") as f:
                left[name] = SECONDS.sub(b" IN # SECONDS", f.read())
        return left
    finally:
        shutil.rmtree(work, ignore_errors=True)


def compare(args, pair):
    directory, first, second = pair
    old = run(args.old, directory, first, second, args.extra, args.timeout)
    if old is None:
        return pair, "not compared (old run past the timeout)"
    new = run(args.new, directory, first, second, args.extra, args.timeout)
    if new is None:
        return pair, "not compared (new run past the timeout)"
    differing = sorted(k for k in set(old) | set(new) if old.get(k) != new.get(k))
    return pair, ("differs: " + ", ".join(differing)) if differing else None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--bench", default="/work/shared/bench")
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--extra", action="append", default=[], help="an argument given to both binaries")
    args = parser.parse_args()
    # The runs start in folders of their own.
    args.old, args.new = os.path.abspath(args.old), os.path.abspath(args.new)
    same = differ = skipped = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for pair, verdict in pool.map(lambda p: compare(args, p), pairs(args.bench)):
            name = os.path.basename(pair[0]) + "/" + pair[1] + " " + pair[2]
            if verdict is None:
                same += 1
                continue
            print(name + ": " + verdict, flush=True)
            if verdict.startswith("differs"):
                differ += 1
            else:
                skipped += 1
    print("%d pairs the same, %d differ, %d not compared" % (same, differ, skipped))
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
