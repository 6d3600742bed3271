#!/usr/bin/python3
"""How long a ruby page takes to open in a browser: Debian's chromium,
headless, driven through its DevTools protocol.

Usage: bench/ruby_page_bench.py [--build DIR] [--sizes KIB,...] [--runs N]

For each size, that much mixed text (bench/data/sample.txt) is made into a
page with `lumetra-pinyin --format=ruby`; the figure is the time from asking
the browser to open the page to its first contentful paint (the top of the
page shown) and to its load event (the whole page parsed), median of N runs,
each in a fresh browser profile.
"""
import argparse
import json
import os
import random
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

HERE = os.path.dirname(os.path.abspath(__file__))
CHROMIUM = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync"]


def make_text(path, size):
    lines = open(os.path.join(HERE, "data", "sample.txt"), encoding="utf-8").read().splitlines()
    rnd = random.Random(5)
    out = bytearray()
    while len(out) < size:
        out += (rnd.choice(lines) + "\n").encode("utf-8")
    open(path, "wb").write(out)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def open_times(url, profile):
    """Seconds to first contentful paint and to the load event."""
    port = free_port()
    browser = subprocess.Popen(CHROMIUM + ["--remote-debugging-port=%d" % port, "--user-data-dir=" + profile,
                                           "about:blank"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(200):
            try:
                targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=1))
                page = next(t for t in targets if t["type"] == "page")
                break
            except (OSError, StopIteration, ValueError):
                time.sleep(0.05)
        ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=600)
        ws.send(json.dumps({"id": 1, "method": "Page.enable"}))
        ws.send(json.dumps({"id": 2, "method": "Page.setLifecycleEventsEnabled", "params": {"enabled": True}}))
        start = time.perf_counter()
        ws.send(json.dumps({"id": 3, "method": "Page.navigate", "params": {"url": url}}))
        paint = load = None
        while paint is None or load is None:
            message = json.loads(ws.recv())
            if message.get("method") == "Page.lifecycleEvent" and message["params"]["name"] == "firstContentfulPaint":
                paint = time.perf_counter() - start
            if message.get("method") == "Page.loadEventFired":
                load = time.perf_counter() - start
        ws.close()
        return paint, load
    finally:
        browser.terminate()
        browser.wait()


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
            text, page = os.path.join(tmp, "text.txt"), os.path.join(tmp, "page.html")
            make_text(text, kib * 1024)
            with open(page, "wb") as out:
                subprocess.run([tool, "--format=ruby", "--no-user-words", text], stdout=out, check=True)
            paints, loads = [], []
            for run in range(args.runs):
                paint, load = open_times("file://" + page, os.path.join(tmp, "profile%d" % run))
                paints.append(paint)
                loads.append(load)
            print("page from %d KiB of mixed text (%.1f MB of HTML): first paint %.2f s, loaded %.2f s"
                  "  (median of %d; target: first paint within a few seconds)"
                  % (kib, os.path.getsize(page) / 1e6, statistics.median(paints), statistics.median(loads), args.runs))


if __name__ == "__main__":
    main()
