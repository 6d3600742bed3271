#!/usr/bin/python3
"""Accuracy of the readings on the annotated polyphone sets.

Usage: bench/reading_accuracy.py [--build DIR] [--folds K] [--by-character]
                                 [--everyday [--baseline DIR]]

Each sentence has one annotated character; a reading counts when it equals
the annotation (tone digits, 5 neutral). Two sets train the table
(tools/train): the CPP development set fits defaults, word readings and
context rules (bench/data/polyphone-dev), the balanced set teaches the
models (reading/data/polyphone-balanced: its train and dev splits). Every
figure is on sentences the table was not trained on: K-fold
cross-validated (for each fold a table is trained without it and read on
it; the models never see the CPP set, the fit never sees the balanced one),
and the balanced dev split held out whole (the models learned from the
train split alone). Before: the table without models; after: with them.
The table starts from the dictionaries' own (build/data/readings-base.dat).
--everyday reads the developers' own sentences (bench/data/everyday), with
the built table, without its models, and with another build's (--baseline).
"""
import argparse
import collections
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CPP = os.path.join(HERE, "data", "polyphone-dev")
EVERYDAY = os.path.join(HERE, "data", "everyday")
BALANCED = os.path.join(ROOT, "reading", "data", "polyphone-balanced")


def load(folder, name):
    sentences = open(os.path.join(folder, name + ".sent"), encoding="utf-8").read().splitlines()
    labels = open(os.path.join(folder, name + ".lb"), encoding="utf-8").read().splitlines()
    return [(n, s.replace("\u2581", ""), s.index("\u2581"), l.strip().lower().replace("u:", "v"))
            for n, (s, l) in enumerate(zip(sentences, labels))]


class Bench:
    def __init__(self, build, tmp, extra=()):
        self.extra = list(extra)
        self.trainer = os.path.join(build, "tools", "train", "lumetra_train")
        self.evaluator = os.path.join(build, "bench", "lumetra_reading_eval")
        self.base = os.path.join(build, "data", "readings-base.dat")
        self.table = os.path.join(tmp, "readings.dat")

    def train(self, fit=(), learn=(), folds=0, fit_fold=-1, learn_fold=-1):
        args = [self.trainer, "--base", self.base, "--out", self.table] + self.extra
        for folder, name in fit:
            args += ["--fit", "%s/%s.sent,%s/%s.lb" % (folder, name, folder, name)]
        for folder, name in learn:
            args += ["--learn", "%s/%s.sent,%s/%s.lb" % (folder, name, folder, name)]
        if folds:
            args += ["--folds", str(folds)]
            if fit_fold >= 0:
                args += ["--fit-fold", str(fit_fold)]
            if learn_fold >= 0:
                args += ["--learn-fold", str(learn_fold)]
        subprocess.run(args, check=True)
        return self.table

    def read(self, table, items):
        """Per sentence: (right, source, character, reading)."""
        text = "".join(s + "\n" for _, s, _, _ in items)
        args = [self.evaluator, table, "--sources"] if table != "--window" else [self.evaluator, table]
        rows = subprocess.run(args, input=text, capture_output=True, text=True, check=True).stdout.splitlines()
        assert len(rows) == len(items)
        out = []
        for row, (_, s, i, label) in zip(rows, items):
            syllable, _, source = row.split(" ")[i].partition("/")
            out.append((syllable == label, source, s[i], syllable))
        return out


def load_everyday(name):
    out = []
    for n, line in enumerate(open(os.path.join(EVERYDAY, name), encoding="utf-8").read().splitlines()):
        s, label = line.split("\t")
        out.append((n, s.replace("\u2581", ""), s.index("\u2581"), label.strip()))
    return out


def everyday(args):
    with tempfile.TemporaryDirectory() as tmp:
        b = Bench(args.build, tmp, args.train)
        built = os.path.join(args.build, "share", "lumetra", "readings.dat")
        unlearned = b.train([(CPP, "dev")])
        names = [line.split("\t") for line in
                 open(os.path.join(EVERYDAY, "names.tsv"), encoding="utf-8").read().splitlines()]
        rows = subprocess.run([b.evaluator, built, "--print-names"], input="".join(s + "\n" for s, _ in names),
                              capture_output=True, text=True, check=True).stdout.splitlines()
        found = expected = right = 0
        for (s, want), got in zip(names, rows):
            want = set(want.split(",")) - {""}
            got = set(got.split("|")) - {""}
            found += len(got)
            expected += len(want)
            right += len(got & want)
            if args.by_character and got != want:
                print("   %s  found %s, expected %s" % (s, "|".join(sorted(got)), "|".join(sorted(want))))
        print("names.tsv  %d sentences: %d names, %d found, %d right: precision %.2f, recall %.2f"
              % (len(names), expected, found, right, right / max(1, found), right / max(1, expected)))
        for name in sorted(os.listdir(EVERYDAY)):
            if not name.endswith(".txt"):
                continue
            items = load_everyday(name)
            row = "%-10s %2d sentences: built %d, without models %d" % (
                name, len(items), sum(r[0] for r in b.read(built, items)),
                sum(r[0] for r in b.read(unlearned, items)))
            if args.baseline:
                other = Bench(args.baseline, tmp)
                row += ", baseline %d" % sum(r[0] for r in other.read(
                    os.path.join(args.baseline, "share", "lumetra", "readings.dat"), items))
            print(row)
            if args.by_character:
                for (_, s, i, label), r in zip(items, b.read(built, items)):
                    if not r[0]:
                        print("   %s  %s for %s" % (s, r[3], label))


def share(results):
    return sum(r[0] for r in results) / len(results)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--folds", type=int, default=5)
    ap.add_argument("--by-character", action="store_true", help="also each character's figures, before and after")
    ap.add_argument("--train", action="append", default=[], help="an option for tools/train (--train=--l2=0.01)")
    ap.add_argument("--everyday", action="store_true", help="the developers' own sentences instead")
    ap.add_argument("--baseline", help="with --everyday: another build folder")
    args = ap.parse_args()
    if args.everyday:
        return everyday(args)
    k = args.folds
    cpp = load(CPP, "dev")
    balanced = [("train",) + x for x in load(BALANCED, "train")] + [("dev",) + x for x in load(BALANCED, "dev")]
    fit_set = [(CPP, "dev")]
    learn_set = [(BALANCED, "train"), (BALANCED, "dev")]
    with tempfile.TemporaryDirectory() as tmp:
        b = Bench(args.build, tmp, args.train)
        print("CPP development set: %d sentences; balanced set: %d (train and dev)" % (len(cpp), len(balanced)))
        print("window's rule, CPP set: %.4f" % share(b.read("--window", cpp)))
        print("dictionaries only (nothing fitted or learned), CPP set: %.4f, balanced set: %.4f"
              % (share(b.read(b.train(), cpp)), share(b.read(b.table, [x[1:] for x in balanced]))))

        # The CPP set, cross-validated: the fit without the fold, the
        # models (from the balanced set) with and without.
        before, after = [], []
        for f in range(k):
            fold = [x for x in cpp if x[0] % k == f]
            before += b.read(b.train(fit_set, (), k, f), fold)
            after += b.read(b.train(fit_set, learn_set, k, f), fold)
        print("CPP set, %d-fold: %.4f before, %.4f after" % (k, share(before), share(after)))
        decided = [(r0[0], r1[0]) for r0, r1 in zip(before, after) if r1[1] == "model"]
        print("  decided by a model: %d sentences, right %d (without the models %d)"
              % (len(decided), sum(y for _, y in decided), sum(x for x, _ in decided)))

        # The balanced set, cross-validated: the models without the fold.
        before = b.read(b.train(fit_set), [x[1:] for x in balanced])
        after = []
        order = []
        for f in range(k):
            fold = [x for x in balanced if x[1] % k == f]
            order += fold
            after += b.read(b.train(fit_set, learn_set, k, -1, f), [x[1:] for x in fold])
        by_item = {(x[0], x[1]): r for x, r in zip(order, after)}
        after = [by_item[(x[0], x[1])] for x in balanced]
        print("balanced set, %d-fold: %.4f before, %.4f after" % (k, share(before), share(after)))
        sources = collections.Counter(r[1] for r in after)
        decided = sources["model"]
        print("  decided by a model: %d of %d sentences (%.1f%%), right %d (without the models %d)"
              % (decided, len(after), 100.0 * decided / len(after), sum(r[0] for r in after if r[1] == "model"),
                 sum(r0[0] for r0, r in zip(before, after) if r[1] == "model")))

        # The balanced dev split held out whole.
        dev = [x[1:] for x in balanced if x[0] == "dev"]
        held_before = b.read(b.train(fit_set), dev)
        held_after = b.read(b.train(fit_set, [(BALANCED, "train")]), dev)
        print("balanced dev split held out whole: %.4f before, %.4f after" % (share(held_before), share(held_after)))

        if args.by_character:
            rows = collections.defaultdict(lambda: [0, 0, 0])
            for x, r0, r1 in zip(balanced, before, after):
                row = rows[r0[2]]
                row[0] += 1
                row[1] += r0[0]
                row[2] += r1[0]
            for c, (n, r0, r1) in sorted(rows.items(), key=lambda kv: kv[1][2] - kv[1][1]):
                print("  %s %4d %.3f %.3f" % (c, n, r0 / n, r1 / n))


if __name__ == "__main__":
    main()
