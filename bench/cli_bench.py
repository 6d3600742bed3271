#!/usr/bin/python3
"""Whole-process figures for lumetra-pinyin, printed as ratios from one run.

Usage: bench/cli_bench.py [--build DIR] [--baseline DIR] [--runs N]

- throughput on a 20 MB file of mixed text (Chinese, punctuation, Latin),
  output to /dev/null, in UTF-16 code units per second;
- the ratio to `iconv -f UTF-8 -t UTF-16LE` on the same file;
- peak RSS for 20 MB and 200 MB inputs;
- start-up: converting a one-line input, whole process;
- the same figures with --context, and its ratios to the default mode:
  throughput (target >= 0.5), peak RSS (target <= 48 MB), start-up
  (target <= 10 ms more);
- with --baseline, the same figures for the lumetra-pinyin of another build
  (an older checkout, say), measured in the same run, and the ratios.
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

def make_input(path, size):
    lines = open(os.path.join(HERE, "data", "sample.txt"), encoding="utf-8").read().splitlines()
    rnd = random.Random(5)
    with open(path, "w", encoding="utf-8") as f:
        written = 0
        while written < size:
            line = rnd.choice(lines) + "\n"
            f.write(line)
            written += len(line.encode("utf-8"))


def utf16_units(path):
    return len(open(path, encoding="utf-8").read().encode("utf-16-le")) // 2


def timed(cmd, runs, stdin=None):
    """Median wall time of `runs` runs."""
    times = []
    for _ in range(runs):
        with open(stdin or os.devnull, "rb") as inp, open(os.devnull, "wb") as out:
            start = time.perf_counter()
            subprocess.run(cmd, stdin=inp, stdout=out, check=True)
            times.append(time.perf_counter() - start)
    return statistics.median(times)


# A child's peak RSS includes what its parent held when it forked, so the
# measurement runs from a fresh, small interpreter.
PEAK_RSS = r"""
import os, sys
pid = os.fork()
if pid == 0:
    fd = os.open(os.devnull, os.O_WRONLY)
    os.dup2(fd, 1)
    os.execv(sys.argv[1], sys.argv[1:])
_, status, usage = os.wait4(pid, 0)
print(usage.ru_maxrss if status == 0 else -1)
"""


def paired_ratio(cmd_a, cmd_b, runs):
    """Median of time(a) / time(b) over runs taken in turn (a b a b ...), so
    that a machine whose speed drifts does not tilt the ratio."""
    ratios = []
    for _ in range(runs):
        ratios.append(timed(cmd_a, 1) / timed(cmd_b, 1))
    return statistics.median(ratios)


def peak_rss_kib(cmd):
    return int(subprocess.run([sys.executable, "-c", PEAK_RSS] + cmd, capture_output=True, text=True,
                              check=True).stdout)


def measure(tool, in20, in200, one, runs, options=()):
    cmd = [tool, *options]
    return {
        "time": timed(cmd + [in20], runs),
        "rss20": max(peak_rss_kib(cmd + [in20]) for _ in range(3)),
        "rss200": max(peak_rss_kib(cmd + [in200]) for _ in range(3)),
        "startup": timed(cmd, 50, stdin=one),
    }


def report(name, m, units):
    print("%s, 20 MB, whole process: %.1f ms = %.0f M code units/s  (target >= 300)"
          % (name, m["time"] * 1e3, units / m["time"] / 1e6))
    print("%s peak RSS: 20 MB input %.1f MB, 200 MB input %.1f MB, growth %.2f MB  (target <= 2 MB)"
          % (name, m["rss20"] / 1024, m["rss200"] / 1024, (m["rss200"] - m["rss20"]) / 1024))
    print("%s start-up, one line, whole process: %.1f ms  (target <= 15 ms)" % (name, m["startup"] * 1e3))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--baseline", help="build folder of another lumetra-pinyin to compare with")
    ap.add_argument("--runs", type=int, default=15)
    args = ap.parse_args()
    tool = os.path.join(args.build, "cli", "lumetra-pinyin")

    with tempfile.TemporaryDirectory() as tmp:
        in20, in200, one = (os.path.join(tmp, n) for n in ("in20.txt", "in200.txt", "one.txt"))
        make_input(in20, 20 * 1024 * 1024)
        with open(in200, "wb") as f:
            data = open(in20, "rb").read()
            for _ in range(10):
                f.write(data)
        with open(one, "w", encoding="utf-8") as f:
            f.write("钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。\n")
        units = utf16_units(in20)

        ours = measure(tool, in20, in200, one, args.runs)
        context = measure(tool, in20, in200, one, args.runs, ["--context"])
        throughput = paired_ratio([tool, in20], [tool, "--context", in20], args.runs)
        base = None
        if args.baseline:
            base = measure(os.path.join(args.baseline, "cli", "lumetra-pinyin"), in20, in200, one, args.runs)
        iconv = timed(["iconv", "-f", "UTF-8", "-t", "UTF-16LE", in20], max(5, args.runs // 3))

    print("input: 20 MiB of mixed text, %d UTF-16 code units" % units)
    report("lumetra-pinyin", ours, units)
    print("iconv -f UTF-8 -t UTF-16LE: %.1f ms; ours takes %.2f x its time  (target <= 3 x)"
          % (iconv * 1e3, ours["time"] / iconv))
    report("lumetra-pinyin --context", context, units)
    print("--context against the default: throughput %.2f x (runs in turn)  (target >= 0.5), peak RSS %.1f MB"
          "  (target <= 48), start-up %+.1f ms  (target <= +10)"
          % (throughput, max(context["rss20"], context["rss200"]) / 1024,
             (context["startup"] - ours["startup"]) * 1e3))
    if base:
        report("baseline", base, units)
        print("this build against the baseline: time %.2f x, peak RSS (200 MB) %.2f x, start-up %.2f x"
              % (ours["time"] / base["time"], ours["rss200"] / base["rss200"], ours["startup"] / base["startup"]))


if __name__ == "__main__":
    main()
