#!/usr/bin/python3
"""The engine as a library: open time and characters per second at several
input sizes, from C (build/bench/lumetra_library_bench), from Python (the
module lumetra) and from the tool (lumetra-pinyin --context, whole process),
all on one CPU; then the library's conversion against the tool's on the same
20 MB, paired (time(library) / time(tool), target: within 1.1 x), and a
Python call on a 10-character string (target: under 5 us).

Usage: bench/library_bench.py [--build DIR] [--runs N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

SIZES = [
    ("a name", "张晓明"),
    ("a sentence", "她把笔记本电脑放进背包，又检查了一遍护照和车票，才放心地锁上门。"),
]


def texts():
    """The sizes measured: a name, a sentence, a page, 20 MB."""
    dev = open(os.path.join(HERE, "data", "polyphone-dev", "dev.sent"), encoding="utf-8").read().replace("\u2581", "")
    out = list(SIZES)
    out.append(("a page", dev[:2000]))
    big = dev * (20_000_000 // len(dev.encode("utf-8")) + 1)
    out.append(("20 MB", big[: len(big) * 20_000_000 // len(big.encode("utf-8"))]))
    return out


def pinned(command, **kw):
    kw.setdefault("capture_output", True)
    return subprocess.run(["taskset", "-c", "0", *command], check=True, **kw)


def c_figures(build, path, repeat):
    out = pinned([os.path.join(build, "bench", "lumetra_library_bench"), path, "--repeat", str(repeat)]).stdout
    fields = dict(line.split() for line in out.decode().splitlines())
    return float(fields["open_ms"]), float(fields["seconds"]), int(fields["chars"])


def tool_seconds(build, path, runs):
    tool = os.path.join(build, "cli", "lumetra-pinyin")
    best = 1e30
    for _ in range(runs):
        t = time.perf_counter()
        pinned([tool, "--context", "--no-user-words", path], stdout=subprocess.DEVNULL, capture_output=False)
        best = min(best, time.perf_counter() - t)
    return best


def python_figures(build, text, runs, call="s.convert(text)"):
    """In a pinned child: open time and the best time of `call`."""
    code = (
        "import sys, time, timeit, lumetra\n"
        "t = time.perf_counter(); e = lumetra.Engine(); o = time.perf_counter() - t\n"
        "s = e.session()\n"
        "text = sys.stdin.read()\n"
        "n = max(1, min(100000, int(2e6 // max(len(text), 1))))\n"
        "best = min(timeit.repeat(lambda: %s, number=n, repeat=%d)) / n\n"
        "print(o * 1e3, best)\n" % (call, runs))
    env = dict(os.environ, PYTHONPATH=os.path.join(ROOT, "python"),
               LUMETRA_LIBRARY=os.path.join(build, "lib", "liblumetra-pinyin.so.1"))
    out = pinned(["/usr/bin/python3", "-c", code], input=text.encode("utf-8"), env=env).stdout.decode().split()
    return float(out[0]), float(out[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    with tempfile.TemporaryDirectory() as tmp:
        print("| input | characters | C (chars/s) | Python (chars/s) | tool, whole process (chars/s) |")
        print("|---|---|---|---|---|")
        opens = {}
        for name, text in texts():
            path = os.path.join(tmp, "in.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            big = len(text) > 100000
            opens["C"], seconds, chars = c_figures(build, path, 3 if big else 2000)
            opens["Python"], py = python_figures(build, text, 3 if big else 5)
            tool = tool_seconds(build, path, args.runs)
            print("| %s | %d | %.3g | %.3g | %.3g |" % (name, chars, chars / seconds, chars / py, chars / tool))
        print()
        print("engine open: C %.2f ms, Python %.2f ms (the table read and checked whole)" % (opens["C"], opens["Python"]))
        # Paired: the library against the tool on the same 20 MB, one CPU.
        ratios = []
        for _ in range(args.runs):
            _, seconds, _ = c_figures(build, path, 1)
            # The tool's conversion without its start-up: less an empty run.
            empty = os.path.join(tmp, "empty.txt")
            open(empty, "w").close()
            tool = tool_seconds(build, path, 1) - tool_seconds(build, empty, 1)
            ratios.append(seconds / tool)
        print("library / tool on 20 MB (conversion, one CPU): %.3f (median of %d; target <= 1.1)"
              % (statistics.median(ratios), args.runs))
        ten = "银行行长说他长大了"[:10]
        _, call = python_figures(build, ten + "。", args.runs)
        print("Python convert() on 10 characters: %.2f us (target < 5)" % (call * 1e6))
        _, call = python_figures(build, ten + "。", args.runs, "lumetra.pinyin(text)")
        print("Python lumetra.pinyin() on 10 characters, a list back: %.2f us" % (call * 1e6))


if __name__ == "__main__":
    sys.exit(main())
