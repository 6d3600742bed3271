#!/usr/bin/python3
"""Whole-process figures for lumetra-pinyin, as paired ratios from one run.

Usage: bench/cli_bench.py [--build DIR] [--baseline DIR] [--runs N]

Each ratio is the median of time(A) / time(B) over runs taken in turn
(A B A B ...), so that a machine whose speed drifts does not tilt it; each
is measured pinned to one CPU and free on all of them.

- start-up, whole process on an empty input: the default mode and
  --context against `cat` (target: within 3 x), and the one-reading mode
  that other tone styles use (--tone=numbers);
- the default mode against `cat` on 20 MiB of the benchmark text (mixed
  Chinese, punctuation and Latin; target: within 3 x, start-up counted);
- --context against the default mode, as throughput (time(default) /
  time(--context); target >= 0.5), on the benchmark text and on 20 MiB of
  the development set's sentences (about nine characters in ten Chinese);
- peak RSS of both modes on 20 and 200 MiB;
- peak RSS and time on one line of 10, 50 and 200 MB (the development
  sentences without their line feeds), in context, with tone changes, tone
  numbers, pages, JSON and by word (target: below 48 MB, flat);
- with --baseline, this build against the lumetra-pinyin of another build
  folder (an older checkout, say), in every mode and on both texts;
- reading in context per Chinese character on the development sentences:
  ns pinned and free (target: 25 ns pinned), paired against the baseline
  when given; --format=json against --context (target: within 2 x); all
  CPUs against one (target: 0.6); instructions and mispredicted branches
  per Chinese character by callgrind, start-up taken off (target: 110
  instructions), for both builds.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def make_mixed(path, size):
    lines = open(os.path.join(HERE, "data", "sample.txt"), encoding="utf-8").read().splitlines()
    rnd = random.Random(5)
    with open(path, "w", encoding="utf-8") as f:
        written = 0
        while written < size:
            line = rnd.choice(lines) + "\n"
            f.write(line)
            written += len(line.encode("utf-8"))


def make_chinese(path, size):
    """The development split's sentences (its word marks removed), repeated."""
    text = open(os.path.join(HERE, "data", "polyphone-dev", "dev.sent"), encoding="utf-8").read()
    data = text.replace("\u2581", "").encode("utf-8")
    with open(path, "wb") as f:
        for _ in range(size // len(data) + 1):
            f.write(data)


def han_share(path):
    text = open(path, encoding="utf-8").read(1 << 20)
    return sum(1 for c in text if "\u3400" <= c <= "\u9fff") / len(text)


ALL_CPUS = os.sched_getaffinity(0)


def run_once(cmd):
    """Wall time of one run; the child is started the fast way (no
    preexec_fn), with this process's CPUs."""
    with open(os.devnull, "rb") as inp, open(os.devnull, "wb") as out:
        start = time.perf_counter()
        subprocess.run(cmd, stdin=inp, stdout=out, check=True)
        return time.perf_counter() - start


def paired(cmd_a, cmd_b, runs, pinned):
    """Median time of each and the median of the pairs' ratios a / b."""
    os.sched_setaffinity(0, {min(ALL_CPUS)} if pinned else ALL_CPUS)
    try:
        run_once(cmd_a), run_once(cmd_b)  # warm the caches
        a, b = [], []
        for _ in range(runs):
            a.append(run_once(cmd_a))
            b.append(run_once(cmd_b))
    finally:
        os.sched_setaffinity(0, ALL_CPUS)
    return statistics.median(a), statistics.median(b), statistics.median(x / y for x, y in zip(a, b))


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


def peak_rss_mib(cmd):
    return max(int(subprocess.run([sys.executable, "-c", PEAK_RSS] + cmd, capture_output=True, text=True,
                                  check=True).stdout) for _ in range(3)) / 1024


def han_count(path, size=None):
    with open(path, "rb") as f:
        text = f.read(size if size else -1).decode("utf-8", "ignore")
    return sum(1 for c in text if "\u3400" <= c <= "\u9fff")


def callgrind_counts(cmd):
    """Instructions and mispredicted conditional and indirect branches of
    one run under callgrind (valgrind's count, the same for the same binary
    and input whatever the machine is doing), or None without valgrind."""
    with tempfile.TemporaryDirectory() as tmp:
        try:
            done = subprocess.run(["valgrind", "--tool=callgrind", "--branch-sim=yes",
                                   "--callgrind-out-file=" + os.path.join(tmp, "out"), *cmd],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        except FileNotFoundError:
            return None
        if done.returncode != 0:
            return None
        events = {}
        for line in open(os.path.join(tmp, "out")):
            if line.startswith("events:"):
                names = line.split()[1:]
            elif line.startswith("summary:") or line.startswith("totals:"):
                events = dict(zip(names, map(int, line.split()[1:])))
        return events.get("Ir", 0), events.get("Bcm", 0) + events.get("Bim", 0)


def per_character(tool, base, chinese, empty, runs):
    """--context per Chinese character on the development sentences."""
    han = han_count(chinese)
    print("\n== reading in context, per Chinese character (%d of them in 20 MiB)" % han)
    for pinned in (True, False):
        where = "one CPU" if pinned else "all CPUs"
        if base:
            a, b, r = paired([tool, "--context", chinese], [base, "--context", chinese], runs, pinned)
            print("%s: %.1f ns, the baseline %.1f ns: %.3f x  (target <= 25 ns pinned)"
                  % (where, a / han * 1e9, b / han * 1e9, r))
        else:
            a, _, _ = paired([tool, "--context", chinese], [tool, "--context", empty], runs, pinned)
            print("%s: %.1f ns  (target <= 25 ns pinned)" % (where, a / han * 1e9))
    a, b, r = paired([tool, "--format=json", chinese], [tool, "--context", chinese], runs, True)
    print("--format=json against --context, one CPU: %.1f ms / %.1f ms = %.2f x  (target <= 2)"
          % (a * 1e3, b * 1e3, r))
    a, b, r = paired([tool, "--context", chinese], ["taskset", "-c", str(min(ALL_CPUS)), tool, "--context", chinese],
                     runs, False)
    print("--context on all CPUs against one (taskset): %.1f ms / %.1f ms = %.2f  (target <= 0.6)"
          % (a * 1e3, b * 1e3, r))
    # Counted on the first 2 MB, less an empty input's run (start-up).
    with tempfile.TemporaryDirectory() as tmp:
        part = os.path.join(tmp, "part.txt")
        with open(chinese, "rb") as f, open(part, "wb") as out:
            data = f.read(2 << 20)
            out.write(data[:data.rfind(b"\n") + 1])
        han = han_count(part)
        for name, binary in (("this build", tool), ("the baseline", base)):
            if not binary:
                continue
            whole, start = callgrind_counts([binary, "--context", part]), callgrind_counts([binary, "--context", empty])
            if not whole or not start:
                print("%s: no valgrind, no counts" % name)
                continue
            print("%s: %.0f instructions and %.2f mispredicted branches per Chinese character (callgrind, start-up "
                  "taken off; target <= 110 instructions)"
                  % (name, (whole[0] - start[0]) / han, (whole[1] - start[1]) / han))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--baseline", help="build folder of another lumetra-pinyin to compare with")
    ap.add_argument("--runs", type=int, default=11)
    args = ap.parse_args()
    tool = os.path.join(args.build, "cli", "lumetra-pinyin")
    base = os.path.join(args.baseline, "cli", "lumetra-pinyin") if args.baseline else None

    with tempfile.TemporaryDirectory() as tmp:
        mixed, chinese, big, empty = (os.path.join(tmp, n) for n in ("mixed.txt", "chinese.txt", "200.txt", "empty"))
        make_mixed(mixed, 20 << 20)
        make_chinese(chinese, 20 << 20)
        with open(big, "wb") as f:
            data = open(mixed, "rb").read()
            for _ in range(10):
                f.write(data)
        open(empty, "wb").close()
        print("texts: benchmark %.0f%% Chinese, development sentences %.0f%% Chinese, 20 MiB each"
              % (100 * han_share(mixed), 100 * han_share(chinese)))
        runs = args.runs
        for pinned in (True, False):
            where = "one CPU" if pinned else "all CPUs (%d)" % len(ALL_CPUS)
            print("\n== %s: median times, and the median of paired ratios" % where)
            for mode in ([], ["--context"], ["--tone=numbers"]):
                name = " ".join(["lumetra-pinyin"] + mode)
                a, b, r = paired([tool, *mode, empty], ["cat", empty], 3 * runs, pinned)
                print("start-up, %s against cat: %.1f ms / %.1f ms = %.2f x  (target <= 3)"
                      % (name, a * 1e3, b * 1e3, r))
            a, b, r = paired([tool, mixed], ["cat", mixed], runs, pinned)
            print("benchmark text, lumetra-pinyin against cat: %.1f ms / %.1f ms = %.2f x  (target <= 3)"
                  % (a * 1e3, b * 1e3, r))
            for label, text in (("benchmark text", mixed), ("development sentences", chinese)):
                a, b, r = paired([tool, "--context", text], [tool, text], runs, pinned)
                print("%s, --context against the default: %.1f ms / %.1f ms, throughput %.2f  (target >= 0.5)"
                      % (label, a * 1e3, b * 1e3, 1 / r))
            if base:
                for mode in ([], ["--context"]):
                    for label, text in (("empty input", empty), ("benchmark text", mixed),
                                        ("development sentences", chinese)):
                        a, b, r = paired([tool, *mode, text], [base, *mode, text], runs, pinned)
                        print("this build against the baseline, %s%s: %.1f ms / %.1f ms = %.3f x"
                              % (label, " " + mode[0] if mode else "", a * 1e3, b * 1e3, r))
        per_character(tool, base, chinese, empty, runs)
        print("\n== peak RSS")
        for mode in ([], ["--context"]):
            name = " ".join(["lumetra-pinyin"] + mode)
            print("%s: 20 MiB %.1f MiB, 200 MiB %.1f MiB" % (name, peak_rss_mib([tool, *mode, mixed]),
                                                            peak_rss_mib([tool, *mode, big])))
            if base:
                print("  baseline: 20 MiB %.1f MiB, 200 MiB %.1f MiB" % (peak_rss_mib([base, *mode, mixed]),
                                                                       peak_rss_mib([base, *mode, big])))
        print("\n== one long line: peak RSS (MiB) and seconds, at 10 / 50 / 200 MB")
        line = open(chinese, "rb").read().replace(b"\n", b"")
        lines = {}
        for mb in (10, 50, 200):
            lines[mb] = os.path.join(tmp, "line%d.txt" % mb)
            with open(lines[mb], "wb") as f:
                for _ in range(mb * 1000000 // len(line) + 1):
                    f.write(line)
                f.write(b"\n")
        for mode in (["--context"], ["--sandhi"], ["--tone=numbers"], ["--format=ruby"], ["--format=json"],
                     ["--by-word"]):
            figures = []
            for mb in (10, 50, 200):
                start = time.perf_counter()
                rss = peak_rss_mib([tool, *mode, "--no-user-words", lines[mb]]) if mb < 200 else \
                    int(subprocess.run([sys.executable, "-c", PEAK_RSS, tool, *mode, "--no-user-words", lines[mb]],
                                       capture_output=True, text=True, check=True).stdout) / 1024
                figures.append("%.1f MiB %.1f s" % (rss, (time.perf_counter() - start) / (3 if mb < 200 else 1)))
            print("lumetra-pinyin %s: %s" % (" ".join(mode), " / ".join(figures)))


if __name__ == "__main__":
    main()
