#!/usr/bin/python3
"""How long a ruby page takes to open in a browser: Debian's chromium,
headless, driven through its DevTools protocol.

Usage: bench/ruby_page_bench.py [--build DIR] [--sizes KIB,...] [--runs N]

For each size, that much mixed text (bench/data/sample.txt) is made into a
page with `lumetra-pinyin --format=ruby`, and into the same text as one
escaped <pre> for comparison; the figures, median of N runs, each in a fresh
browser profile, paired in turn (page, pre, page, pre ...):
- the time from asking the browser to open the page to its first contentful
  paint (the top of the page shown) and to its load event followed by a
  forced layout of the whole page (its height asked for): what a reader
  waits for before the page scrolls;
- the ratio of that time to the <pre>'s (target: 1.5 at 1 MiB, 2.5 at 4 MiB);
- the browser's memory then (resident, all its processes).
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import devtools  # noqa: E402


def make_text(path, size):
    lines = open(os.path.join(HERE, "data", "sample.txt"), encoding="utf-8").read().splitlines()
    rnd = random.Random(5)
    out = bytearray()
    while len(out) < size:
        out += (rnd.choice(lines) + "\n").encode("utf-8")
    open(path, "wb").write(out)


def browser_rss_mib(pid):
    """Resident memory of a process and its descendants."""
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        try:
            for line in open("/proc/%d/status" % p):
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1])
            for t in os.listdir("/proc/%d/task" % p):
                todo += [int(c) for c in open("/proc/%d/task/%s/children" % (p, t)).read().split()]
        except OSError:
            pass
    return total / 1024


def open_times(url, profile):
    """Seconds to first contentful paint and to the load event with a
    forced layout of the whole page; the browser's memory then (MiB)."""
    browser = devtools.Browser(profile)
    try:
        browser.send("Page.enable")
        browser.send("Page.setLifecycleEventsEnabled", enabled=True)
        start = time.perf_counter()
        browser.send("Page.navigate", url=url)
        paint = load = None
        while paint is None or load is None:
            message = browser.receive()
            if message.get("method") == "Page.lifecycleEvent" and message["params"]["name"] == "firstContentfulPaint":
                paint = time.perf_counter() - start
            if message.get("method") == "Page.loadEventFired" and load is None:
                browser.call("Runtime.evaluate", expression="document.documentElement.scrollHeight")
                load = time.perf_counter() - start
        return paint, load, browser_rss_mib(browser.process.pid)
    finally:
        browser.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--sizes", default="256,1024")
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    tool = os.path.join(args.build, "cli", "lumetra-pinyin")
    if not shutil.which("chromium"):
        sys.exit("ruby_page_bench: needs Debian's chromium")
    with tempfile.TemporaryDirectory() as tmp:
        for kib in (int(k) for k in args.sizes.split(",")):
            text, page, pre = (os.path.join(tmp, n) for n in ("text.txt", "page.html", "pre.html"))
            make_text(text, kib * 1024)
            with open(page, "wb") as out:
                subprocess.run([tool, "--format=ruby", "--no-user-words", text], stdout=out, check=True)
            plain = open(text, encoding="utf-8").read()
            plain = plain.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            open(pre, "w", encoding="utf-8").write("<!DOCTYPE html>\n<html lang=\"zh-Hans\"><head><meta charset=\"utf-8\">"
                                                   "<title>pre</title></head><body><pre>%s</pre></body></html>\n" % plain)
            figures = {"page": [], "pre": []}
            for run in range(args.runs):
                for name, path in (("page", page), ("pre", pre)):
                    figures[name].append(open_times("file://" + path, os.path.join(tmp, "profile%s%d" % (name, run))))
            ratios = [a[1] / b[1] for a, b in zip(figures["page"], figures["pre"])]
            med = {n: [statistics.median(f[i] for f in figures[n]) for i in range(3)] for n in figures}
            print("%d KiB of mixed text (%.1f MB of HTML): page first paint %.2f s, loaded and laid out %.2f s, "
                  "browser %.0f MiB; <pre> %.2f s, %.0f MiB; page / <pre> %.2f x  (median of %d)"
                  % (kib, os.path.getsize(page) / 1e6, med["page"][0], med["page"][1], med["page"][2],
                     med["pre"][1], med["pre"][2], statistics.median(ratios), args.runs))


if __name__ == "__main__":
    main()
