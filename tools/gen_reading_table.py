#!/usr/bin/python3
"""Builds the reading table of `lumetra-pinyin --context` (readings.dat).

Usage: gen_reading_table.py --cedict FILE --jieba FILE --unihan FILE
                            [--unihan-variants FILE]
                            --dev-sent FILE --dev-lb FILE --out FILE
                            [--folds K --exclude-fold F] [--byte-order little|big]

Sources:
- words and their readings: CC-CEDICT (simplified and traditional forms);
- word frequencies and parts of speech: jieba's dict.txt;
- per-character readings: Unihan's kHanyuPinlu (readings counted in a
  corpus) and kMandarin;
- the polyphone development set: per-character defaults, corrections of
  word readings and context rules, each only where the set gives enough
  evidence (see CORPUS_EVIDENCE). --folds/--exclude-fold leave one fold
  (sentences whose line index is F modulo K) out, for cross-validation.

The sources are read by reading_sources.py; the grammar of characters
standing alone (measure words, particles, verbs and their nouns, surnames)
is in reading_grammar.py; how words are written by word (capitals,
divisions, hyphens) in word_forms.py; table_writer.py writes the file in the format of
reading/tableformat.h, which tableformat.py reads, to a temporary name and
renames it. This file holds the policy: the defaults, word readings and
the fitting on the development set.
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
from reading_sources import (is_han, load_cedict, load_dev, load_jieba, load_unihan,  # noqa: E402
                             load_unihan_variants, tone)
from table_writer import write_table  # noqa: E402

FMT = tableformat.Format()


COST_SCALE = 1000  # costs are -ln(p) * COST_SCALE, rounded
# Evidence the development set needs against the dictionary's default of a
# character standing alone: its annotations for the new reading must
# outnumber those for the default by more than this when Unihan's corpus
# counts (kHanyuPinlu) chose the default, the counts being evidence of
# their own (so four annotations to none replace it, three do not); by
# more than none when the default is only a customary reading or the order
# of the dictionary's entries. A word's reading or a context rule, which
# reach only that word or context, need a majority of its annotations.
CORPUS_EVIDENCE = 3
# Word classes of function words (jieba's d, p, c, u, r tags).
FUNCTION_CLASSES = (FMT.kAdverb,)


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

    def segment(self, text):
        """Words of a run of characters with readings, by least total cost
        (the engine's own dynamic programme: ties go to the first found)."""
        n = len(text)
        best = [0] + [None] * n
        back = [0] * (n + 1)
        for i in range(n):
            base = best[i]
            for length in range(1, min(self.max_length, n - i) + 1):
                w = text[i:i + length]
                c = self.word_cost.get(w)
                if c is None:
                    if length > 1:
                        if w not in self.prefixes:
                            break
                        continue
                    c = self.unknown_cost
                if best[i + length] is None or base + c < best[i + length]:
                    best[i + length] = base + c
                    back[i + length] = i
        spans, j = [], n
        while j > 0:
            spans.append((back[j], j))
            j = back[j]
        return spans[::-1]

    def build_prefixes(self):
        self.prefixes = set()
        for w in self.word_reading:
            for k in range(1, len(w)):
                self.prefixes.add(w[:k])

    def ordered_readings(self, c):
        """Every reading of c, its default first, then the common ones by
        frequency, then the rest; and how many are common."""
        counter = self.readings.get(c, collections.Counter())
        common = [s for s, _ in counter.most_common() if s in self.common.get(c, ())]
        rest = [s for s, _ in counter.most_common() if s not in self.common.get(c, ())]
        ranked = [self.default[c]] + [s for s in common + rest if s != self.default[c]]
        n_common = 1 + sum(1 for s in common if s != self.default[c])
        return ranked, n_common


def context(text, i):
    def at(k):
        return text[k] if 0 <= k < len(text) else (FMT.kLineStart if k < 0 else FMT.kLineEnd)
    return [(FMT.kPrevious, at(i - 1), 0), (FMT.kNext, at(i + 1), 0), (FMT.kTwoBefore, at(i - 2), at(i - 1)),
            (FMT.kTwoAfter, at(i + 1), at(i + 2)), (FMT.kAround, at(i - 1), at(i + 1))]


def covering_word(lex, text, i, classes=None):
    """The word that covers text[i] and i's offset in it; with `classes`
    (a list), also the classes of the words before and after it in its run
    (kNoWordClass at the ends)."""
    a = i
    while a > 0 and text[a - 1] in lex.default:
        a -= 1
    b = i
    while b < len(text) and text[b] in lex.default:
        b += 1
    spans = lex.segment(text[a:b])
    for n, (s, e) in enumerate(spans):
        if s <= i - a < e:
            if classes is not None:
                def cls(m):
                    if not 0 <= m < len(spans):
                        return FMT.kNoWordClass
                    return lex.word_class.get(text[a + spans[m][0]:a + spans[m][1]], FMT.kOther)

                def wrd(m):
                    return text[a + spans[m][0]:a + spans[m][1]] if 0 <= m < len(spans) else None
                classes[:] = [cls(n - 1), cls(n + 1), wrd(n - 1), wrd(n + 1)]
            return text[a + s:a + e], i - a - s
    return text[i], 0


def fit(lex, dev):
    """Fits defaults, word corrections and context rules on annotated
    sentences, each only with the evidence CORPUS_EVIDENCE describes and
    only to a reading the character has in a common sense. Rules look at
    the neighbouring characters and the classes of the neighbouring words."""
    alone = collections.defaultdict(collections.Counter)
    rare = collections.defaultdict(collections.Counter)
    in_word = collections.defaultdict(collections.Counter)
    seen = collections.defaultdict(lambda: collections.defaultdict(collections.Counter))
    for text, i, label in dev:
        c = text[i]
        if c not in lex.default:
            continue
        classes = []
        word, k = covering_word(lex, text, i, classes)
        if len(word) > 1:
            in_word[(word, k)][label] += 1
        elif label in lex.common.get(c, ()) or label in lex.names.get(c, ()):
            # A name's reading is evidence for rules on its context only.
            if label in lex.common.get(c, ()):
                alone[c][label] += 1
            features = context(text, i) + [(FMT.kPreviousClass, classes[0], 0), (FMT.kNextClass, classes[1], 0),
                                           (FMT.kClassAround, classes[0], classes[1])]

            for feature in features:
                seen[c][feature][label] += 1
        elif label in lex.own.get(c, ()):
            rare[c][label] += 1  # a literary or old sense
    for (word, k), labels in in_word.items():
        top, n = labels.most_common(1)[0]
        current = lex.word_reading[word][k]
        # The neutral tone of a particle or suffix in a word is grammar, not
        # a way of saying it: 个子 gè zi, 码头 mǎ tou stay.
        grammatical = tone(current) == 5 and (word[k] in lex.particles or word[k] in lex.suffixes)
        if top != current and n > labels[current] and not grammatical:
            lex.word_reading[word][k] = top
    for c in set(alone) | set(rare):
        labels = alone[c] + rare[c]
        top, n = labels.most_common(1)[0]
        if tone(top) == 5 and c not in lex.particles:
            continue
        # A reading of a rare sense needs the larger margin too: the
        # character's text here is that sense's (瑱 tiàn in names).
        needed = CORPUS_EVIDENCE if lex.default[c] in lex.corpus.get(c, ()) or top in rare[c] else 0
        if n > labels[lex.default[c]] + needed:
            lex.default[c] = top
    fitted = collections.defaultdict(list)
    for c, features in seen.items():
        for order, (feature, labels) in enumerate(features.items()):
            top, n = labels.most_common(1)[0]
            others = sum(labels.values()) - n
            # Standing alone, a character is not in the words a reading
            # "used in" them belongs to: no rule gives it that reading.
            if lex.own.get(c) and top not in lex.own[c]:
                continue
            # A function word standing alone is that word (都 dōu, 好 hǎo
            # before an adjective): its other readings live in words, and
            # no fitted context takes it there; the grammar may.
            if lex.word_class.get(c) in FUNCTION_CLASSES and top != lex.default[c]:
                continue
            # The class of one neighbouring word is a broad context: a rule
            # on it needs two annotations more than the others; rules on
            # words' classes come after those on characters.
            broad = feature[0] in (FMT.kPreviousClass, FMT.kNextClass, FMT.kClassAround)
            single = feature[0] in (FMT.kPreviousClass, FMT.kNextClass)
            if n > others + (1 if single else 0):
                fitted[c].append((broad, -math.log((n + 0.1) / (others + 0.1)), order, feature, top))
    return {c: [(f, top) for *_, f, top in sorted(r, key=lambda x: x[:3])] for c, r in fitted.items()}, {text[i] for text, i, _ in dev}


def merge_rules(lex, grammar_rules, fitted):
    """The grammar first, then the fitted rules; a rule below which every
    rule gives the default, or whose context is seen higher up, is
    dropped."""
    result = {}
    for c in set(grammar_rules) | set(fitted):
        r = list(grammar_rules.get(c, [])) + list(fitted.get(c, []))
        while r and r[-1][1] == lex.default.get(c):
            r.pop()
        seen = set()
        r = [(f, top) for f, top in r if not (f in seen or seen.add(f))]
        if r:
            result[c] = r
    return result


def carry_to_traditional(lex, rules, words, traditional_only, fitted):
    """A character used only in traditional text, standing alone, reads as
    its simplified form does (default and rules, which the data gives for
    simplified text), where it has that reading and was not fitted itself."""
    for trad, simp in traditional_only.items():
        if trad in fitted or simp not in lex.default:
            continue
        readings = {s for item in words.get(trad, []) for s in item.syllables}
        if lex.default[simp] not in readings:
            continue
        lex.default[trad] = lex.default[simp]
        if simp in rules and trad not in rules:
            rules[trad] = [(f, top) for f, top in rules[simp] if top in readings]


def build(args):
    words, simplified_of, traditional_only, simplified_chars, traditional_chars = load_cedict(args.cedict)
    mandarin, pinlu = load_unihan(args.unihan)
    jieba = load_jieba(args.jieba)
    lex = Lexicon(words, simplified_of, jieba, mandarin, pinlu)
    if args.unihan_variants:
        lex.read_by_variants(load_unihan_variants(args.unihan_variants))
    lex.build_prefixes()
    dev = load_dev(args.dev_sent, args.dev_lb, args.folds, args.exclude_fold)
    fitted, fitted_chars = fit(lex, dev)
    rules = merge_rules(lex, grammar.rules(lex, words), fitted)
    carry_to_traditional(lex, rules, words, traditional_only, fitted_chars)
    lex.simplified_forms = dict(traditional_only)
    lex.script = {c: FMT.kSimplifiedOnly for c in simplified_chars - traditional_chars}
    lex.script.update({c: FMT.kTraditionalOnly for c in traditional_chars - simplified_chars})
    lex.word_forms = word_forms.word_forms(lex, jieba, simplified_of, words)
    return lex, rules


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("cedict", "jieba", "unihan", "dev-sent", "dev-lb", "out"):
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--unihan-variants", default="", help="Unihan_Variants.txt: readings of unread variants")
    ap.add_argument("--folds", type=int, default=0)
    ap.add_argument("--exclude-fold", type=int, default=-1)
    ap.add_argument("--byte-order", choices=("little", "big"), default="little")
    args = ap.parse_args()
    lex, rules = build(args)
    write_table(lex, rules, args.out, "<" if args.byte_order == "little" else ">")


if __name__ == "__main__":
    main()
