#!/usr/bin/python3
"""Builds the reading table of `lumetra-pinyin --context` (readings.dat).

Usage: gen_reading_table.py --cedict FILE --jieba FILE --unihan FILE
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

The grammar of characters standing alone (measure words, particles, verbs
and their nouns, surnames) is in reading_grammar.py. The file format is
reading/tableformat.h, which tableformat.py reads; the output is written to
a temporary name and renamed.
"""
import argparse
import bz2
import collections
import math
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reading_grammar as grammar  # noqa: E402
import tableformat  # noqa: E402

FMT = tableformat.Format()


def pair_buckets(items):
    """Places each pair (a, b, ...) in one of its two buckets (see
    tableformat.h), as full as cuckoo hashing allows (at most 94 in 100
    slots): a full bucket hands one of its pairs on to that pair's other
    bucket. Returns the number of bucket bits and the slots (None: empty).
    The same items give the same table: they are placed in order, and the
    pair moved on is chosen by a generator of fixed seed."""
    per = FMT.kPairBucketSlots

    def buckets(a, b, bits):
        return (((a * FMT.kHashA & 0xFFFFFFFF) ^ (b * FMT.kHashB & 0xFFFFFFFF)) >> (32 - bits),
                ((a * FMT.kHashC & 0xFFFFFFFF) ^ (b * FMT.kHashA & 0xFFFFFFFF)) >> (32 - bits))

    bits = 1
    while (per << bits) * 94 < 100 * len(items):
        bits += 1
    while True:
        slots = [None] * (per << bits)
        rnd = random.Random(bits)

        def place(item):
            for _ in range(5000):
                choices = buckets(item[0], item[1], bits)
                for bucket in choices:
                    for k in range(bucket * per, bucket * per + per):
                        if slots[k] is None:
                            slots[k] = item
                            return True
                # Both full: take a slot of one of them and move its pair on
                # to that pair's other bucket.
                k = rnd.choice(choices) * per + rnd.randrange(per)
                item, slots[k] = slots[k], item
            return False

        if all(place(item) for item in sorted(items)):
            return bits, slots
        bits += 1


DENSE_FIRST, DENSE_END = 0x3000, 0xA000  # dense per-character entries
COST_SCALE = 1000  # costs are -ln(p) * COST_SCALE, rounded
# Glosses that mark an entry as a secondary form of the word.
SECONDARY = ("variant of", "old variant", "used in", "surname", "see ", "archaic",
             "abbr. for", "japanese variant", "unofficial variant", "erhua variant")
# Glosses that mark a sense as rare: CC-CEDICT's own markers of literary,
# archaic and old use. A reading the dictionary gives a character only in
# rare senses (or not at all) never comes from the development set.
RARE = ("archaic", "(archaic)", "(literary)", "literary", "(old)", "old ", "(classical)", "classical")
# Evidence the development set needs against the dictionary's default of a
# character standing alone: its annotations for the new reading must
# outnumber those for the default by more than this when Unihan's corpus
# counts (kHanyuPinlu) chose the default, the counts being evidence of
# their own (so four annotations to none replace it, three do not); by
# more than none when the default is only a customary reading or the order
# of the dictionary's entries. A word's reading or a context rule, which
# reach only that word or context, need a majority of its annotations.
CORPUS_EVIDENCE = 3


def is_han(c):
    o = ord(c)
    return (0x3400 <= o <= 0x9FFF or 0xF900 <= o <= 0xFAFF or 0x20000 <= o <= 0x323AF
            or o == 0x3007)


def syllable(s):
    """CC-CEDICT syllable to the table's form: lower case, ü as v, tone 1-5."""
    return s.lower().replace("u:", "v")


TONE_MARKS = {}
for base, marked in (("a", "āáǎà"), ("e", "ēéěè"), ("i", "īíǐì"), ("o", "ōóǒò"), ("u", "ūúǔù"),
                     ("v", "ǖǘǚǜ"), ("n", "\0ńňǹ"), ("m", "\0ḿ\0\0")):
    for tone, ch in enumerate(marked, 1):
        if ch != "\0":
            TONE_MARKS[ch] = (base, tone)


def from_marks(s):
    """A Unihan reading (tone marks) in the table's form."""
    tone, out = 5, ""
    for ch in s:
        if ch in TONE_MARKS:
            base, tone = TONE_MARKS[ch]
            out += base
        else:
            out += "v" if ch == "ü" else ch
    return out + str(tone)


def tone(s):
    return int(s[-1])


class Entry:
    __slots__ = ("syllables", "capitalised", "glosses", "traditional")

    def __init__(self, syllables, capitalised, glosses, traditional):
        self.syllables, self.capitalised, self.glosses = syllables, capitalised, glosses
        self.traditional = traditional

    def first_gloss(self):
        return self.glosses[0].lower() if self.glosses else ""

    def secondary(self):
        return self.first_gloss().startswith(SECONDARY)

    def bound(self):
        """Whether the entry gives the character's reading only inside
        certain words ("used in 仿佛")."""
        return all(g.lower().startswith(("used in", "see ")) for g in self.glosses)

    def rare(self):
        return all(g.lower().startswith(RARE) for g in self.glosses)

    def surname(self):
        return self.capitalised and self.first_gloss().startswith("surname")


def load_cedict(path):
    """word -> entries in file order; the simplified form of each
    traditional word; the characters used only in traditional text with
    their simplified forms."""
    words = collections.defaultdict(list)
    simplified_of = {}
    simplified_chars, traditional_chars = set(), set()
    entry = re.compile(r"(\S+) (\S+) \[([^\]]*)\] /(.*)/\s*$")
    for line in open(path, encoding="utf-8"):
        if line.startswith("#"):
            continue
        m = entry.match(line)
        if not m:
            continue
        trad, simp, pinyin, glosses = m.groups()
        syllables = pinyin.split()
        if len(syllables) != len(simp) or not all(is_han(c) for c in simp + trad):
            continue
        if not all(re.fullmatch(r"[a-zA-Z:]+[1-5]", s) for s in syllables) or "xx5" in syllables:
            continue
        item = Entry([syllable(s) for s in syllables], any(s[0].isupper() for s in syllables),
                     glosses.split("/"), trad)
        words[simp].append(item)
        simplified_chars.update(simp)
        traditional_chars.update(trad)
        if trad != simp:
            words[trad].append(item)
            simplified_of.setdefault(trad, simp)
    traditional_only = {t: s for t, s in simplified_of.items() if len(t) == 1 and t not in simplified_chars}
    return words, simplified_of, traditional_only, simplified_chars, traditional_chars


def load_jieba(path):
    """word -> (count, part-of-speech tag)"""
    out = {}
    for line in open(path, encoding="utf-8"):
        parts = line.split()
        if len(parts) >= 2:
            out[parts[0]] = (int(parts[1]), parts[2] if len(parts) > 2 else "")
    return out


def load_unihan(path):
    mandarin, pinlu = {}, {}
    opener = bz2.open if path.endswith(".bz2") else open
    for line in opener(path, "rt", encoding="utf-8"):
        if "\tkMandarin\t" in line:
            cp, _, value = line.rstrip("\n").split("\t")
            mandarin[chr(int(cp[2:], 16))] = from_marks(value.split()[0])
        elif "\tkHanyuPinlu\t" in line:
            cp, _, value = line.rstrip("\n").split("\t")
            pinlu[chr(int(cp[2:], 16))] = [(from_marks(m.group(1)), int(m.group(2)))
                                           for m in re.finditer(r"(\S+)\((\d+)\)", value)]
    return mandarin, pinlu


def load_dev(sent_path, lb_path, folds, exclude):
    """(sentence, index of the annotated character, reading) for the folds kept."""
    out = []
    sentences = open(sent_path, encoding="utf-8").read().splitlines()
    labels = open(lb_path, encoding="utf-8").read().splitlines()
    for n, (s, label) in enumerate(zip(sentences, labels)):
        if folds and n % folds == exclude:
            continue
        out.append((s.replace("\u2581", ""), s.index("\u2581"), syllable(label.strip())))
    return out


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
        for word, items in words.items():
            best = max(items, key=entry_rank)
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
        for c, items in words.items():
            if len(c) != 1:
                continue
            # (Judged on the character's own entries where it has some: not
            # on those of variant forms that simplify to it, 髴 for 佛.)
            native = [item for item in items if item.traditional == c] or items
            own_common = any(not item.capitalised and not item.rare() and not item.bound() for item in native)
            for item in items:
                self.readings[c][item.syllables[0]] += 0
                # A name other than a surname (a state, a place, a people)
                # is a rare sense of a character that has a common sense of
                # its own: 燕 Yān, the state, beside 燕 yàn, the swallow.
                if not item.rare() and not (item.capitalised and own_common and not item.surname()):
                    self.common[c].add(item.syllables[0])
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
        elif label in lex.common.get(c, ()):
            alone[c][label] += 1
            features = context(text, i) + [(FMT.kPreviousClass, classes[0], 0), (FMT.kNextClass, classes[1], 0),
                                           (FMT.kClassAround, classes[0], classes[1])]

            for feature in features:
                seen[c][feature][label] += 1
    for (word, k), labels in in_word.items():
        top, n = labels.most_common(1)[0]
        current = lex.word_reading[word][k]
        # The neutral tone of a particle or suffix in a word is grammar, not
        # a way of saying it: 个子 gè zi, 码头 mǎ tou stay.
        grammatical = tone(current) == 5 and (word[k] in lex.particles or word[k] in lex.suffixes)
        if top != current and n > labels[current] and not grammatical:
            lex.word_reading[word][k] = top
    for c, labels in alone.items():
        top, n = labels.most_common(1)[0]
        if tone(top) == 5 and c not in lex.particles:
            continue
        needed = CORPUS_EVIDENCE if lex.default[c] in lex.corpus.get(c, ()) else 0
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


def write_table(lex, rules, path, order="<"):
    syllables = sorted({s for r in lex.word_reading.values() for s in r} | set(lex.default.values())
                       | {s for c in lex.default for s in lex.readings.get(c, ())}
                       | {top for r in rules.values() for _, top in r}
                       | {"yi1", "yi2", "yi4", "yi5", "bu2", "bu4", "bu5"})  # the tone changes of 一 and 不
    syllable_id = {s: n for n, s in enumerate(syllables)}
    # Trie over the words: node 0 is a placeholder; each character with a
    # reading has its depth-1 node, and each node lists its children sorted.
    children = collections.defaultdict(dict)
    node_of = {"": 0}
    trie = [""]
    for word in sorted(set(lex.word_reading) | set(lex.default)):
        for k in range(1, len(word) + 1):
            prefix = word[:k]
            if prefix not in node_of:
                node_of[prefix] = len(trie)
                trie.append(prefix)
                children[word[:k - 1]][word[k - 1]] = node_of[prefix]
    assert len(trie) < 1 << FMT.kEdgeNodeBits

    def cost_of(prefix):
        if len(prefix) == 1:
            return lex.single_cost(prefix)
        return lex.word_cost[prefix] if prefix in lex.word_reading else FMT.kNotAWord

    def edge(word):
        return (ord(word[-1]) << FMT.kEdgeCodePointShift | cost_of(word) << FMT.kEdgeCostShift
                | (1 << FMT.kEdgeChildrenShift if children.get(word) else 0)
                | lex.word_class.get(word, FMT.kOther) << FMT.kEdgeClassShift | node_of[word])

    def key(x):
        """A rule's context as the reader sees it: a code point, a word, a
        class or a line end."""
        if isinstance(x, int):
            return x
        if len(x) == 1:
            return ord(x)
        return FMT.kWordKeyBase + node_of[x] if x in lex.word_reading else None

    nodes, edges, readings = [], [], []
    for prefix in trie:
        kids = sorted(children.get(prefix, {})) if prefix else []
        assert len(kids) < 0x10000
        start = len(edges)
        edges.extend(edge(prefix + c) for c in kids)
        reading_start = 0
        if prefix in lex.word_reading and len(prefix) > 1:
            reading_start = len(readings)
            readings.extend(syllable_id[s] for s in lex.word_reading[prefix])
        nodes.append(dict(childStart=start, childCount=len(kids), readingStart=reading_start))
    def packed_node(prefix, n):
        """A node's record: a character's children are in its own record, so
        its node is left empty; below that, the child count and the reading
        start share one word."""
        if len(prefix) <= 1:
            return dict(childStart=0, countAndReading=0)
        bits = FMT.kNodeChildCountBits
        if n["childCount"] >> bits or n["readingStart"] >> (32 - bits):
            raise SystemExit("a word has more than %d continuations, or the words more than %d syllables"
                             % ((1 << bits) - 1, (1 << (32 - bits)) - 1))
        return dict(childStart=n["childStart"], countAndReading=n["childCount"] | n["readingStart"] << bits)

    # Rules in a hash table keyed by (character | kind << 24, a, b), with
    # their rank in the character's list; linear probing, at most half full.
    rule_items, kinds = [], collections.defaultdict(int)
    for c, r in rules.items():
        for rank, ((kind, a, b), top) in enumerate(r):
            a, b = key(a), key(b)
            if a is None or b is None:
                continue
            rule_items.append((ord(c) | kind << 24, a, b, syllable_id[top], min(rank, 0xFFFF)))
            kinds[c] |= 1 << kind
    rule_bits = 4
    while (1 << rule_bits) < 2 * len(rule_items) + 2:
        rule_bits += 1
    rule_slots = [None] * (1 << rule_bits)
    for item in sorted(rule_items):  # in a fixed order, so that the same data gives the same file
        k, a, b = item[:3]
        h = (((k * FMT.kHashA) ^ (a * FMT.kHashB) ^ (b * FMT.kHashC)) & 0xFFFFFFFF) >> (32 - rule_bits)
        while rule_slots[h] is not None:
            assert rule_slots[h][:3] != (k, a, b)
            h = (h + 1) & ((1 << rule_bits) - 1)
        rule_slots[h] = item
    rule_table = b"".join(FMT.pack("Rule", order, key=k, a=a, b=b, syllable=s, rank=r)
                          for k, a, b, s, r in (slot or (0, 0, 0, 0, 0) for slot in rule_slots))
    # Each character's readings, for those with more than one.
    infos = [FMT.pack("CharInfo", order, readingStart=0, readingCount=0, commonCount=0)]
    char_readings = []
    info_of = {}
    for c in sorted(lex.default, key=ord):
        ranked, n_common = lex.ordered_readings(c)
        if len(ranked) < 2:
            continue
        info_of[c] = len(infos)
        infos.append(FMT.pack("CharInfo", order, readingStart=len(char_readings), readingCount=len(ranked),
                              commonCount=n_common))
        char_readings.extend(syllable_id[s] for s in ranked)
    assert len(infos) < 0x10000
    chars = {}
    for c in sorted(lex.default, key=ord):
        n = nodes[node_of[c]]
        chars[ord(c)] = dict(childStart=n["childStart"], childCount=n["childCount"], cost=cost_of(c),
                             info=info_of.get(c, 0), wordClass=lex.word_class.get(c, FMT.kOther),
                             script=lex.script.get(c, 0),
                             ruleKinds=kinds.get(c, 0), syllable=syllable_id[lex.default[c]])
    empty = dict(childStart=0, childCount=0, cost=0, info=0, wordClass=0, script=0, ruleKinds=0,
                 syllable=FMT.kNoSyllable)
    # The per-code-point array where the characters fill the CJK blocks (a
    # full dictionary): it costs at most twice one Extra record each there,
    # and is found without a search. A table of a few characters (a test's)
    # keeps them all as Extra records.
    in_range = sum(1 for cp in chars if DENSE_FIRST <= cp < DENSE_END)
    dense_end = DENSE_END if 2 * in_range * FMT.size("Extra") >= (DENSE_END - DENSE_FIRST) * FMT.size("Character") \
        else DENSE_FIRST
    dense = b"".join(FMT.pack("Character", order, **chars.get(cp, empty)) for cp in range(DENSE_FIRST, dense_end))
    extra_points = [cp for cp in sorted(chars) if not DENSE_FIRST <= cp < dense_end]
    extra = b"".join(FMT.pack("Extra", order, codePoint=cp, entry=chars[cp]) for cp in extra_points)
    text = b"".join(s.encode("ascii") for s in syllables)
    offsets, at = [], 0
    for s in syllables:
        offsets.append(at)
        at += len(s)
    offsets.append(at)
    # Hash table of the first two characters of every word: slots of
    # (edge, first, readings of the two when they are a word),
    # linear probing, at most half full.
    pair_edges = []
    for prefix in trie:
        if len(prefix) == 2:
            two = [syllable_id[s] for s in lex.word_reading[prefix]] if prefix in lex.word_reading else [0, 0]
            pair_edges.append((ord(prefix[0]), ord(prefix[1]), edge(prefix), *two))
    pair_bits, slots = pair_buckets(pair_edges)
    # (The edge carries the second character as its code point.)
    pair_table = b"".join(FMT.pack("PairSlot", order, edge=e, a=a, first=f, second=s)
                          for a, _, e, f, s in (slot or (0, 0, 0, 0, 0) for slot in slots))
    # And a filter of 2^kPairFilterBits bits in front of it, small enough to
    # stay in the processor's cache: a pair whose bit is clear starts no word.
    pair_filter = [0] * (1 << (FMT.kPairFilterBits - 6))
    for a, b, *_ in pair_edges:
        h = ((a * FMT.kHashA & 0xFFFFFFFF) ^ (b * FMT.kHashB & 0xFFFFFFFF)) >> (32 - FMT.kPairFilterBits)
        pair_filter[h >> 6] |= 1 << (h & 63)

    def array(code, values):
        return tableformat.struct.pack(order + str(len(values)) + code, *values)

    # Word readings padded so that any word's readings can be read to the
    # longest length.
    padded = readings + [0] * lex.max_length
    sections = {
        "kSyllableOffsets": (array("I", offsets), len(offsets)),
        "kSyllableText": (text, len(text)),
        "kDense": (dense, dense_end - DENSE_FIRST),
        "kExtra": (extra, len(extra_points)),
        "kNodes": (b"".join(FMT.pack("Node", order, **packed_node(p, n)) for p, n in zip(trie, nodes)), len(nodes)),
        "kEdges": (array("Q", edges), len(edges)),
        "kWordReadings": (array("H", padded), len(padded)),
        "kCharInfo": (b"".join(infos), len(infos)),
        "kCharReadings": (array("H", char_readings), len(char_readings)),
        "kRules": (rule_table, len(rule_slots)),
        "kPairs": (pair_table, len(slots)),
        "kPairFilter": (array("Q", pair_filter), len(pair_filter)),
    }
    params = dict(denseFirst=DENSE_FIRST, unknownCost=lex.unknown_cost, maxWordLength=lex.max_length,
                  ruleBits=rule_bits, pairBits=pair_bits)
    FMT.write(path, params, sections, order)


def build(args):
    words, simplified_of, traditional_only, simplified_chars, traditional_chars = load_cedict(args.cedict)
    mandarin, pinlu = load_unihan(args.unihan)
    jieba = load_jieba(args.jieba)
    lex = Lexicon(words, simplified_of, jieba, mandarin, pinlu)
    lex.build_prefixes()
    dev = load_dev(args.dev_sent, args.dev_lb, args.folds, args.exclude_fold)
    fitted, fitted_chars = fit(lex, dev)
    rules = merge_rules(lex, grammar.rules(lex, words), fitted)
    carry_to_traditional(lex, rules, words, traditional_only, fitted_chars)
    lex.script = {c: FMT.kSimplifiedOnly for c in simplified_chars - traditional_chars}
    lex.script.update({c: FMT.kTraditionalOnly for c in traditional_chars - simplified_chars})
    return lex, rules


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("cedict", "jieba", "unihan", "dev-sent", "dev-lb", "out"):
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--folds", type=int, default=0)
    ap.add_argument("--exclude-fold", type=int, default=-1)
    ap.add_argument("--byte-order", choices=("little", "big"), default="little")
    args = ap.parse_args()
    lex, rules = build(args)
    write_table(lex, rules, args.out, "<" if args.byte_order == "little" else ">")


if __name__ == "__main__":
    main()
