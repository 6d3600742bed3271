#!/usr/bin/env python3
"""Whole-process figures for lumetra-pinyin, printed as ratios from one run.

Usage: bench/cli_bench.py [--build DIR] [--napi-dir DIR] [--runs N]

- throughput on a 20 MB file of mixed text (Chinese, punctuation, Latin),
  output to /dev/null, in UTF-16 code units per second;
- the ratio to @napi-rs/pinyin measured in-process on the same text (installed
  with npm into a temporary folder, or taken from --napi-dir; the project
  does not depend on it) and to `iconv -f UTF-8 -t UTF-16LE` on the same file;
- peak RSS for 20 MB and 200 MB inputs;
- start-up: converting a one-line input, whole process.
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

NAPI_SCRIPT = r"""
const fs = require('fs');
const { pinyin, PINYIN_STYLE } = require('@napi-rs/pinyin');
const text = fs.readFileSync(process.argv[2], 'utf8');
const lines = text.split('\n');
const style = PINYIN_STYLE.WithTone;
pinyin(lines[0], { style });
let best = Infinity;
for (let run = 0; run < 3; ++run) {
  const t0 = process.hrtime.bigint();
  for (const line of lines) pinyin(line, { style });
  best = Math.min(best, Number(process.hrtime.bigint() - t0) / 1e9);
}
console.log(JSON.stringify({ seconds: best, units: text.length }));
"""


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


def peak_rss_kib(cmd):
    return int(subprocess.run([sys.executable, "-c", PEAK_RSS] + cmd, capture_output=True, text=True,
                              check=True).stdout)


def napi_units_per_second(napi_dir, text_path):
    work = napi_dir
    if not work:
        if not shutil.which("npm") or not shutil.which("node"):
            return None, "node/npm not available"
        work = tempfile.mkdtemp(prefix="napi-pinyin-")
        r = subprocess.run(["npm", "install", "--silent", "--no-audit", "--no-fund", "@napi-rs/pinyin"],
                           cwd=work, capture_output=True, text=True)
        if r.returncode != 0:
            return None, "npm install failed: " + r.stderr.strip()[-200:]
    script = os.path.join(work, "lumetra-bench.js")
    with open(script, "w") as f:
        f.write(NAPI_SCRIPT)
    r = subprocess.run(["node", script, text_path], cwd=work, capture_output=True, text=True)
    if r.returncode != 0:
        return None, "node failed: " + r.stderr.strip()[-200:]
    result = json.loads(r.stdout)
    return result["units"] / result["seconds"], None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--napi-dir", default=os.environ.get("LUMETRA_NAPI_DIR"))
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

        ours = timed([tool, in20], args.runs)
        iconv = timed(["iconv", "-f", "UTF-8", "-t", "UTF-16LE", in20], max(5, args.runs // 3))
        rss20 = max(peak_rss_kib([tool, in20]) for _ in range(3))
        rss200 = max(peak_rss_kib([tool, in200]) for _ in range(3))
        startup = timed([tool], 50, stdin=one)
        napi, why = napi_units_per_second(args.napi_dir, in20)

    ours_rate = units / ours
    print("input: 20 MiB of mixed text, %d UTF-16 code units" % units)
    print("lumetra-pinyin, 20 MB, whole process: %.1f ms = %.0f M code units/s  (target >= 300)"
          % (ours * 1e3, ours_rate / 1e6))
    if napi:
        print("@napi-rs/pinyin in-process:          %.1f M code units/s; ours is %.1f x  (target >= 50 x)"
              % (napi / 1e6, ours_rate / napi))
    else:
        print("@napi-rs/pinyin: skipped (%s)" % why)
    print("iconv -f UTF-8 -t UTF-16LE:          %.1f ms; ours takes %.2f x its time  (target <= 3 x)"
          % (iconv * 1e3, ours / iconv))
    print("peak RSS: 20 MB input %.1f MB, 200 MB input %.1f MB, growth %.2f MB  (target <= 2 MB)"
          % (rss20 / 1024, rss200 / 1024, (rss200 - rss20) / 1024))
    print("start-up, one line, whole process: %.1f ms  (target <= 15 ms)" % (startup * 1e3))


if __name__ == "__main__":
    main()
