#!/usr/bin/python3
"""Accuracy of the readings on the polyphone development set.

Usage: bench/reading_accuracy.py [--build DIR] [--folds K]

Each sentence of bench/data/polyphone-dev has one annotated character; a
reading counts when it equals the annotation (tone digits, 5 neutral).
Printed:
- the window's rule (one stored reading per character);
- --context with a table fitted on none of the set (words, frequencies and
  Unihan's defaults only);
- --context, K-fold cross-validated: for each fold a table is built from the
  other folds (tools/gen_reading_table.py --folds K --exclude-fold F) and
  read on that fold only. The shipped table is fitted on the whole set, so
  this is the figure to quote, never its accuracy on the set itself.
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEV = os.path.join(HERE, "data", "polyphone-dev")
JIEBA = "/usr/lib/python3/dist-packages/jieba/dict.txt"
UNIHAN = "/usr/share/unicode/Unihan_Readings.txt.bz2"
UNIHAN_VARIANTS = "/usr/share/unicode/Unihan_Variants.txt.bz2"


def load():
    sentences = open(os.path.join(DEV, "dev.sent"), encoding="utf-8").read().splitlines()
    labels = open(os.path.join(DEV, "dev.lb"), encoding="utf-8").read().splitlines()
    return [(s.replace("\u2581", ""), s.index("\u2581"), l.strip().lower().replace("u:", "v"))
            for s, l in zip(sentences, labels)]


def build_table(path, folds, exclude):
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "gen_reading_table.py"),
                    "--cedict", os.path.join(ROOT, "reading", "data", "cc-cedict", "cedict_ts.u8"),
                    "--jieba", JIEBA, "--unihan", UNIHAN, "--unihan-variants", UNIHAN_VARIANTS,
                    "--dev-sent", os.path.join(DEV, "dev.sent"), "--dev-lb", os.path.join(DEV, "dev.lb"),
                    "--folds", str(folds), "--exclude-fold", str(exclude), "--out", path], check=True)


def correct(evaluator, table, items):
    text = "".join(s + "\n" for s, _, _ in items)
    out = subprocess.run([evaluator, table], input=text, capture_output=True, text=True, check=True).stdout
    rows = out.splitlines()
    assert len(rows) == len(items)
    return sum(row.split(" ")[i] == label for row, (_, i, label) in zip(rows, items))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--folds", type=int, default=5)
    args = ap.parse_args()
    evaluator = os.path.join(args.build, "bench", "lumetra_reading_eval")
    data = load()
    n = len(data)
    print("polyphone development set: %d sentences, one annotated character each" % n)
    print("window's rule (one reading per character): %.4f" % (correct(evaluator, "--window", data) / n))
    with tempfile.TemporaryDirectory() as tmp:
        table = os.path.join(tmp, "readings.dat")
        build_table(table, 1, 0)  # every sentence left out
        print("--context, fitted on none of the set: %.4f" % (correct(evaluator, table, data) / n))
        right = 0
        for f in range(args.folds):
            build_table(table, args.folds, f)
            fold = [d for k, d in enumerate(data) if k % args.folds == f]
            right += correct(evaluator, table, fold)
        print("--context, %d-fold cross-validated: %.4f  (target >= 0.968)" % (args.folds, right / n))


if __name__ == "__main__":
    main()
