#!/usr/bin/python3
"""Builds the reading table's base (readings-base.dat) from the dictionaries.

Usage: gen_reading_table.py --cedict FILE --jieba FILE --unihan FILE
                            [--unihan-variants FILE] [--syllables-of FILE]...
                            --out FILE [--byte-order little|big]

Sources:
- words and their readings: CC-CEDICT (simplified and traditional forms);
- word frequencies and parts of speech: jieba's dict.txt;
- per-character readings: Unihan's kHanyuPinlu (readings counted in a
  corpus) and kMandarin;
- --syllables-of: files of annotated readings (one syllable a line, as
  polyphone-dev/dev.lb), whose syllables the table names too, so that what
  is fitted on them can be written in it.

What annotated sentences teach (defaults, word readings, context rules and
the learned models) is added by tools/train, which reads this table with
the engine and writes readings.dat; this table is complete without it (the
dictionaries' readings and the grammar).

The sources are read by reading_sources.py; the grammar of characters
standing alone (measure words, particles, verbs and their nouns, surnames)
is in reading_grammar.py; how words are written by word (capitals,
divisions, hyphens) in word_forms.py; table_writer.py writes the file in the format of
reading/tableformat.h, which tableformat.py reads, to a temporary name and
renames it. This file holds the policy: the defaults and word readings.
"""
import argparse
import collections
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reading_grammar as grammar  # noqa: E402
import tableformat  # noqa: E402
import word_forms  # noqa: E402
from reading_sources import (is_han, load_cedict, load_jieba, load_unihan, load_unihan_variants,  # noqa: E402
                             syllable, tone)
from table_writer import write_table  # noqa: E402

FMT = tableformat.Format()


COST_SCALE = 1000  # costs are -ln(p) * COST_SCALE, rounded
def entry_rank(item):
    """Which of a word's entries gives its reading: common words before
    names, main senses before variants and cross-references, then the entry
    with more senses."""
    return (not item.capitalised, not item.secondary(), len(item.glosses))


class Lexicon:
    def __init__(self, words, simplified_of, jieba, mandarin, pinlu):
        counts = {w: c for w, (c, _) in jieba.items()}
        total = sum(counts.values())
        self.unknown_cost = self.cost(0.5, total)
        self.word_reading, self.word_cost, self.word_class = {}, {}, {}
        self.word_entry = {}  # the entry that gives the word's reading
        for word, items in words.items():
            best = max(items, key=entry_rank)
            self.word_entry[word] = best
            self.word_reading[word] = list(best.syllables)
            simple = simplified_of.get(word, word)
            count = counts.get(word, counts.get(simple, 0))
            self.word_cost[word] = self.cost(count + (1.0 if len(word) == 1 else 0.5), total)
            tag = jieba.get(word, jieba.get(simple, (0, "")))[1]
            self.word_class[word] = grammar.word_class(simple, tag, best)
        self.max_length = max(len(w) for w in words)
        self.particles = grammar.particles(words)
        self.suffixes = grammar.suffixes(words)
        # Readings of each character: those of its own entries, Unihan's, and
        # those it has inside words; the common ones (entries not of a rare
        # sense, or inside words when it has no entry of its own).
        self.corpus = {c: {s for s, n in v if n > 0} for c, v in pinlu.items() if v}
        # Readings the dictionary gives a character only as another
        # character's variant (甚 shén, as 什 in 甚么): what the corpus counts
        # of them is that word's use, no evidence for the character alone.
        variant_only = collections.defaultdict(lambda: collections.defaultdict(list))
        for c, items in words.items():
            if len(c) == 1:
                for item in items:
                    variant_only[c][item.syllables[0]].append(item.variant())
        for c, by in variant_only.items():
            if c in self.corpus:
                self.corpus[c] -= {s for s, flags in by.items() if all(flags)}
        self.readings = collections.defaultdict(collections.Counter)
        self.common = collections.defaultdict(set)
        in_words = collections.defaultdict(collections.Counter)
        for word, reading in self.word_reading.items():
            weight = counts.get(word, 0) + 1
            for c, s in zip(word, reading):
                in_words[c][s] += weight
        # Readings a character has on its own: not only "used in" words,
        # which give the reading themselves (佛 fu2 is used in 仿佛 only;
        # standing alone it is Fó).
        self.own = collections.defaultdict(set)
        # Readings a character has only as a name other than a surname (燕
        # Yān, the state): never its default, but a context may call for
        # them (燕王, 前燕).
        self.names = collections.defaultdict(set)
        for c, items in words.items():
            if len(c) != 1:
                continue
            # (Judged on the character's own entries where it has some, and
            # never on those of variant forms that simplify to it, 髴 for 佛.)
            native = [item for item in items if item.traditional == c] or items
            own_common = any(not item.capitalised and not item.rare() and not item.bound() for item in native)
            for item in items:
                self.readings[c][item.syllables[0]] += 0
                if item.variant_form(c):
                    continue
                # A name other than a surname (a state, a place, a people)
                # is a rare sense of a character that has a common sense of
                # its own: 燕 Yān, the state, beside 燕 yàn, the swallow.
                if not item.rare() and not (item.capitalised and own_common and not item.surname()):
                    self.common[c].add(item.syllables[0])
                elif not item.rare() and not item.bound():
                    self.names[c].add(item.syllables[0])
                if not item.bound():
                    self.own[c].add(item.syllables[0])
        for c, counter in in_words.items():
            for s, n in counter.items():
                self.readings[c][s] += n
            if not self.common[c]:
                self.common[c] = set(counter)
        for c, v in pinlu.items():
            for s, n in v:
                self.readings[c][s] += n
        for c, s in mandarin.items():
            self.readings[c][s] += 0
        for word, reading in self.word_reading.items():
            self.word_reading[word] = grammar.full_tones(word, reading, self.own)
        # Default reading of a character standing alone, from the first of
        # these that has one: its surname, when most of its uses in jieba's
        # dictionary begin personal names; the most frequent in Unihan's
        # corpus counts; the one it has most often inside words (by jieba's
        # counts); Unihan's customary reading; the dictionary's own entry.
        # It is a reading the dictionary gives the character in a common
        # sense (where it gives any) and on its own (not only "used in" some
        # words, which give it themselves), and a full tone: the counts
        # include neutral tones inside words (朋友 péng you), so a neutral
        # reading is a default only for particles.
        self.default = {}
        sources = [
            {c: [max(items, key=entry_rank).syllables[0]] for c, items in words.items() if len(c) == 1},
            {c: [s] for c, s in mandarin.items() if is_han(c)},
            {c: [s for s, _ in counter.most_common()] for c, counter in in_words.items()},
            {c: [s for s, n in sorted(v, key=lambda x: -x[1])] for c, v in pinlu.items() if v and is_han(c)},
        ]
        sources.append(grammar.surname_defaults(words, jieba))
        for source in sources:
            for c, ranked in source.items():
                good = [s for s in ranked if (tone(s) != 5 or c in self.particles)
                        and (not self.common.get(c) or s in self.common[c])
                        and (not self.own.get(c) or s in self.own[c])]
                if good:
                    self.default[c] = good[0]
                elif c not in self.default:
                    self.default[c] = ranked[0]  # nothing better known

    def read_by_variants(self, variants):
        """A character none of the sources reads takes the default of its
        variant (Unihan's variant fields, most trusted first): 𠮷 reads as 吉."""
        for c, targets in sorted(variants.items()):
            if c in self.default or not is_han(c):
                continue
            for t in targets:
                if t in self.default:
                    self.default[c] = self.default[t]
                    self.readings[c][self.default[t]] += 0
                    break

    @staticmethod
    def cost(count, total):
        return min(FMT.kNotAWord - 1, round(-math.log(count / total) * COST_SCALE))

    def single_cost(self, c):
        return self.word_cost.get(c, self.unknown_cost)

    def ordered_readings(self, c):
        """Every reading of c, its default first, then the common ones by
        frequency, then the rest; and how many are common."""
        counter = self.readings.get(c, collections.Counter())
        common = [s for s, _ in counter.most_common() if s in self.common.get(c, ())]
        rest = [s for s, _ in counter.most_common() if s not in self.common.get(c, ())]
        ranked = [self.default[c]] + [s for s in common + rest if s != self.default[c]]
        n_common = 1 + sum(1 for s in common if s != self.default[c])
        return ranked, n_common

    def reading_flags(self, c, s):
        """What the dictionary says of reading s of c (tableformat.h's
        kCharReadingFlags)."""
        entries = {item.syllables[0] for item in self.entries.get(c, ())}
        return ((FMT.kCommonReading if s in self.common.get(c, ()) else 0)
                | (FMT.kOwnReading if s in self.own.get(c, ()) else 0)
                | (FMT.kNameReading if s in self.names.get(c, ()) else 0)
                | (FMT.kCorpusReading if s in self.corpus.get(c, ()) else 0)
                | (FMT.kEntryReading if s in entries else 0))


def merge_rules(rules):
    """The grammar's rules, each context once (the first rule for it
    stays)."""
    result = {}
    for c, r in rules.items():
        seen = set()
        r = [(f, top) for f, top in r if not (f in seen or seen.add(f))]
        if r:
            result[c] = r
    return result


def build(args):
    words, simplified_of, traditional_only, simplified_chars, traditional_chars = load_cedict(args.cedict)
    mandarin, pinlu = load_unihan(args.unihan)
    jieba = load_jieba(args.jieba)
    lex = Lexicon(words, simplified_of, jieba, mandarin, pinlu)
    if args.unihan_variants:
        lex.read_by_variants(load_unihan_variants(args.unihan_variants))
    lex.entries = {c: items for c, items in words.items() if len(c) == 1}
    lex.annotated = set()
    for path in args.syllables_of:
        lex.annotated.update(syllable(line.strip()) for line in open(path, encoding="utf-8") if line.strip())
    # Words of two readings by role: the reading jieba's tag calls for where
    # nothing around them does; rules for the rest.
    for word, picks in grammar.role_words(words).items():
        if word in lex.word_reading:
            tag = jieba.get(simplified_of.get(word, word), (0, ""))[1]
            reading = grammar.role_default(word, tag, picks)
            if reading:
                lex.word_reading[word] = grammar.full_tones(word, reading, lex.own)
    lex.word_rules = {w: [(f, grammar.full_tones(w, list(r), lex.own)) for f, r in rs]
                      for w, rs in grammar.role_rules(lex, words).items()}
    rules = merge_rules(grammar.rules(lex, words))
    lex.name_starts, lex.name_givens, lex.name_lengths = grammar.name_costs(words, jieba, COST_SCALE,
                                                                            FMT.kNotAName - 1)
    lex.surname_reading = grammar.surname_readings(words, lex.default)
    # A compound surname is a personal name's word (欧阳), as the names
    # stage looks for one.
    for w in lex.name_starts:
        if len(w) == 2 and w in lex.word_class:
            lex.word_class[w] = FMT.kPersonName
    lex.simplified_forms = dict(traditional_only)
    lex.script = {c: FMT.kSimplifiedOnly for c in simplified_chars - traditional_chars}
    lex.script.update({c: FMT.kTraditionalOnly for c in traditional_chars - simplified_chars})
    lex.word_forms = word_forms.word_forms(lex, jieba, simplified_of, words)
    return lex, rules


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("cedict", "jieba", "unihan", "out"):
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--unihan-variants", default="", help="Unihan_Variants.txt: readings of unread variants")
    ap.add_argument("--syllables-of", action="append", default=[], help="annotated readings, one a line")
    ap.add_argument("--byte-order", choices=("little", "big"), default="little")
    args = ap.parse_args()
    lex, rules = build(args)
    write_table(lex, rules, args.out, "<" if args.byte_order == "little" else ">")


if __name__ == "__main__":
    main()
