#!/usr/bin/env python3
"""Builds the reading table of `lumetra-pinyin --context` (readings.dat).

Usage: gen_reading_table.py --cedict FILE --jieba FILE --unihan FILE
                            --dev-sent FILE --dev-lb FILE --out FILE
                            [--folds K --exclude-fold F]

Sources:
- words and their readings: CC-CEDICT (simplified and traditional forms);
- word frequencies: jieba's dict.txt (counts of simplified words);
- per-character readings: Unihan's kHanyuPinlu (readings counted in a
  corpus) and kMandarin;
- the polyphone development set: per-character defaults for characters that
  stand alone, corrections of word readings, and context rules (a decision
  list over the neighbouring characters). --folds/--exclude-fold leave one
  fold (sentences whose line index is F modulo K) out, for cross-validation.

The table is read in place (mapped) by reading/readingtable.cpp; the layout
is described there and in write_table() below. All integers little-endian.
"""
import argparse
import bz2
import collections
import math
import re
import struct

MAGIC = b"LMREAD1\0"
VERSION = 5
DENSE_FIRST, DENSE_END = 0x3000, 0xA000  # dense per-character entries
NO_SYLLABLE = 0xFFFF
NOT_A_WORD = 0xFFFF
PAIR_FILTER_BITS = 21
COST_SCALE = 1000  # costs are -ln(p) * COST_SCALE, rounded
LINE_START, LINE_END = 0x110000, 0x110001  # context outside the line
# Rule kinds: which neighbours a rule looks at (DOUBLED: the two characters
# before are one character twice, as in 慢慢地).
L1, R1, L2, R2, LR, DOUBLED = range(6)
# A rule needs this much evidence: seen at least MIN_SEEN times for its
# reading, and ln((agree + a) / (disagree + a)) above MIN_SCORE; a word's
# reading is corrected when MIN_SEEN annotations say so and none agrees.
# Chosen by the cross-validated accuracy (bench/reading_accuracy.py) among
# MIN_SEEN 1-3, MIN_SCORE 1-2 and SMOOTH 0.1-0.5.
MIN_SEEN, MIN_SCORE, SMOOTH = 1, 1.5, 0.1
# Glosses that mark an entry as a secondary form of the word.
SECONDARY = ("variant of", "old variant", "used in", "surname", "see ", "archaic",
             "abbr. for", "japanese variant", "unofficial variant", "erhua variant")


NUMERALS = "一二三四五六七八九十两几"
DEMONSTRATIVES = "这那哪每各"
DEGREE = "很太更最挺好多较越"
# Grammar that holds whatever the text, for characters standing alone; these
# come before the rules learned from the development set. Each entry: the
# character, the kind of rule, the characters that may stand there, the
# reading.
GRAMMAR = [
    ("只", L1, NUMERALS + DEMONSTRATIVES, "zhi1"),       # a measure word: 一只猫
    ("种", L1, NUMERALS + DEMONSTRATIVES, "zhong3"),     # a measure word: 这种人
    ("长", L1, DEGREE, "chang2"),                        # long: 很长, 太长
    ("地", DOUBLED, "", "de5"),                          # adverbial: 慢慢地
    ("还", R1, "书钱给", "huan2"),                       # to give back: 还书, 还钱
]


def grammar_rules():
    rules = collections.defaultdict(list)
    for c, kind, where, reading in GRAMMAR:
        for w in where or "\0":
            rules[c].append(((kind, ord(w) if where else 0, 0), reading))
    return rules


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


def load_cedict(path):
    """word -> list of (syllables, capitalised, glosses), in file order; the
    simplified form of each traditional word; the characters used only in
    traditional text with their simplified forms."""
    words = collections.defaultdict(list)
    simplified_of = {}
    simplified_chars = set()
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
        item = ([syllable(s) for s in syllables], any(s[0].isupper() for s in syllables), glosses.split("/"))
        words[simp].append(item)
        simplified_chars.update(simp)
        if trad != simp:
            words[trad].append(item)
            simplified_of.setdefault(trad, simp)
    # Characters used only in traditional text, with their simplified forms.
    traditional_only = {t: s for t, s in simplified_of.items() if len(t) == 1 and t not in simplified_chars}
    return words, simplified_of, traditional_only


def load_jieba(path):
    counts = {}
    for line in open(path, encoding="utf-8"):
        parts = line.split()
        if len(parts) >= 2:
            counts[parts[0]] = int(parts[1])
    return counts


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
    syllables, capitalised, glosses = item
    secondary = any(glosses[0].lower().startswith(s) for s in SECONDARY)
    return (not capitalised, not secondary, len(glosses))


class Lexicon:
    def __init__(self, words, simplified_of, counts, mandarin, pinlu):
        total = sum(counts.values())
        self.unknown_cost = self.cost(0.5, total)
        self.word_reading = {}
        self.word_cost = {}
        for word, items in words.items():
            best = max(items, key=entry_rank)
            self.word_reading[word] = list(best[0])
            count = counts.get(word, counts.get(simplified_of.get(word, ""), 0))
            self.word_cost[word] = self.cost(count + (1.0 if len(word) == 1 else 0.5), total)
        self.max_length = max(len(w) for w in words)
        # Default reading of a character standing alone: the most frequent
        # in Unihan's corpus counts, else Unihan's customary reading, else
        # the dictionary's, else the one it has most often inside words.
        in_words = collections.defaultdict(collections.Counter)
        for word, reading in self.word_reading.items():
            for c, s in zip(word, reading):
                in_words[c][s] += 1
        self.default = {c: counter.most_common(1)[0][0] for c, counter in in_words.items()}
        for c, items in words.items():
            if len(c) == 1:
                self.default[c] = self.word_reading[c][0]
        for table in (mandarin, {c: max(v, key=lambda x: x[1])[0] for c, v in pinlu.items() if v}):
            for c, s in table.items():
                if is_han(c):
                    self.default[c] = s

    @staticmethod
    def cost(count, total):
        return min(NOT_A_WORD - 1, round(-math.log(count / total) * COST_SCALE))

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
                        if not self.has_prefix(w):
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

    def has_prefix(self, w):
        return w in self.prefixes


def context(text, i):
    def at(k):
        return ord(text[k]) if 0 <= k < len(text) else (LINE_START if k < 0 else LINE_END)
    return [(L1, at(i - 1), 0), (R1, at(i + 1), 0), (L2, at(i - 2), at(i - 1)),
            (R2, at(i + 1), at(i + 2)), (LR, at(i - 1), at(i + 1))]


def covering_word(lex, text, i):
    """The word that covers text[i] and i's offset in it."""
    a = i
    while a > 0 and text[a - 1] in lex.default:
        a -= 1
    b = i
    while b < len(text) and text[b] in lex.default:
        b += 1
    for s, e in lex.segment(text[a:b]):
        if s <= i - a < e:
            return text[a + s:a + e], i - a - s
    return text[i], 0


def fit(lex, dev):
    """Fits defaults, word corrections and rules on annotated sentences."""
    alone = collections.defaultdict(collections.Counter)
    in_word = collections.defaultdict(collections.Counter)
    seen = collections.defaultdict(lambda: collections.defaultdict(collections.Counter))
    for text, i, label in dev:
        if text[i] not in lex.default:
            continue
        word, k = covering_word(lex, text, i)
        if len(word) > 1:
            in_word[(word, k)][label] += 1
        else:
            alone[text[i]][label] += 1
        for feature in context(text, i):
            seen[text[i]][feature][label] += 1
    for (word, k), labels in in_word.items():
        top, n = labels.most_common(1)[0]
        if top != lex.word_reading[word][k] and n >= MIN_SEEN and labels[lex.word_reading[word][k]] == 0:
            lex.word_reading[word][k] = top
    for c, labels in alone.items():
        lex.default[c] = labels.most_common(1)[0][0]
    rules = collections.defaultdict(list)
    for c, features in seen.items():
        for order, (feature, labels) in enumerate(features.items()):
            top, n = labels.most_common(1)[0]
            total = sum(labels.values())
            score = math.log((n + SMOOTH) / (total - n + SMOOTH))
            if n >= MIN_SEEN and score > MIN_SCORE:
                rules[c].append((-score, order, feature, top))
    fitted = {c: [(f, top) for _, _, f, top in sorted(r)] for c, r in rules.items()}
    result = grammar_rules()
    for c, r in fitted.items():
        result[c] = result[c] + r
    # A rule below which every rule gives the default changes nothing.
    for c, r in result.items():
        while r and r[-1][1] == lex.default[c]:
            r.pop()
        # A context seen again lower in the list can never win there.
        seen = set()
        result[c] = [(f, top) for f, top in r if not (f in seen or seen.add(f))]
    return {c: r for c, r in result.items() if r}


def carry_to_traditional(lex, rules, words, traditional_only, fitted):
    """A character used only in traditional text, standing alone, reads as
    its simplified form does (default and rules, which the data gives for
    simplified text), where it has that reading and was not fitted itself."""
    for trad, simp in traditional_only.items():
        if trad in fitted or simp not in lex.default:
            continue
        readings = {s for syllables, _, _ in words.get(trad, []) for s in syllables}
        if lex.default[simp] not in readings:
            continue
        lex.default[trad] = lex.default[simp]
        if simp in rules and trad not in rules:
            rules[trad] = [(f, top) for f, top in rules[simp] if top in readings]


def write_table(lex, rules, path):
    syllables = sorted({s for r in lex.word_reading.values() for s in r} | set(lex.default.values()))
    syllable_id = {s: n for n, s in enumerate(syllables)}
    # Trie over the words: node 0 is a placeholder; each character with a
    # reading has its depth-1 node, and each node lists its children sorted.
    children = collections.defaultdict(dict)
    node_of = {"": 0}
    order = [""]
    for word in sorted(set(lex.word_reading) | set(lex.default)):
        for k in range(1, len(word) + 1):
            prefix = word[:k]
            if prefix not in node_of:
                node_of[prefix] = len(order)
                order.append(prefix)
                children[word[:k - 1]][word[k - 1]] = node_of[prefix]
    def edge(word):
        """code point << 43 | cost of the word it ends << 27 | has children << 26 | node"""
        return (ord(word[-1]) << 43 | cost_of(word) << 27 | (1 << 26 if children.get(word) else 0)
                | node_of[word])

    def cost_of(prefix):
        if len(prefix) == 1:
            return lex.single_cost(prefix)
        return lex.word_cost[prefix] if prefix in lex.word_reading else NOT_A_WORD

    nodes, child_table, readings = [], [], []
    for prefix in order:
        kids = sorted(children.get(prefix, {}).items()) if prefix else []
        assert len(kids) < 0x10000 and len(order) < 1 << 26
        start = len(child_table)
        child_table.extend(edge(prefix + c) for c, node in kids)
        cost = NOT_A_WORD if len(prefix) != 1 else cost_of(prefix)
        reading_start = 0
        if prefix in lex.word_reading and len(prefix) > 1:
            cost = lex.word_cost[prefix]
            reading_start = len(readings)
            readings.extend(syllable_id[s] for s in lex.word_reading[prefix])
        nodes.append(struct.pack("<IHHI", start, len(kids), cost, reading_start))
    chars = {}
    for c in sorted(lex.default, key=ord):
        start, count, cost, _ = struct.unpack("<IHHI", nodes[node_of[c]])
        chars[ord(c)] = struct.pack("<IHHIHH", start, count, cost, 0, len(rules.get(c, [])),
                                    syllable_id[lex.default[c]])
    # Rules in a hash table keyed by (character | kind << 24, a, b), with
    # their rank in the character's list; linear probing, at most half full.
    rule_items = []
    for c, r in rules.items():
        for rank, ((kind, a, b), top) in enumerate(r):
            rule_items.append((ord(c) | kind << 24, a, b, syllable_id[top], rank))
    rule_bits = 4
    while (1 << rule_bits) < 2 * len(rule_items) + 2:
        rule_bits += 1
    rule_slots = [None] * (1 << rule_bits)
    for key, a, b, syl, rank in rule_items:
        h = (((key * 0x9E3779B1) ^ (a * 0x85EBCA77) ^ (b * 0xC2B2AE3D)) & 0xFFFFFFFF) >> (32 - rule_bits)
        while rule_slots[h] is not None:
            assert rule_slots[h][:3] != (key, a, b)
            h = (h + 1) & ((1 << rule_bits) - 1)
        rule_slots[h] = (key, a, b, syl, min(rank, 0xFFFF))
    rule_table = [struct.pack("<IIIHH", *(slot or (0, 0, 0, 0, 0))) for slot in rule_slots]
    empty = struct.pack("<IHHIHH", 0, 0, 0, 0, 0, NO_SYLLABLE)
    dense = b"".join(chars.get(cp, empty) for cp in range(DENSE_FIRST, DENSE_END))
    extra = b"".join(struct.pack("<I", cp) + chars[cp] for cp in sorted(chars) if not DENSE_FIRST <= cp < DENSE_END)
    text = b"".join(s.encode("ascii") for s in syllables)
    offsets, at = [], 0
    for s in syllables:
        offsets.append(at)
        at += len(s)
    offsets.append(at)
    # Hash table of the first two characters of every word: slots of
    # (first, second, edge, readings of the two when they are a word),
    # linear probing, at most half full; the hash is the reader's
    # (reading/readingtable.h, PairHash).
    pair_edges = []
    for prefix in order:
        if len(prefix) == 2:
            two = [syllable_id[s] for s in lex.word_reading[prefix]] if prefix in lex.word_reading else [0, 0]
            pair_edges.append((ord(prefix[0]), ord(prefix[1]), edge(prefix), *two))
    bits = 4
    while (1 << bits) < 2 * len(pair_edges) + 2:
        bits += 1
    mask = (1 << bits) - 1
    slots = [None] * (1 << bits)
    for item in pair_edges:
        a, b = item[:2]
        h = ((a * 0x9E3779B1 & 0xFFFFFFFF) ^ (b * 0x85EBCA77 & 0xFFFFFFFF)) >> (32 - bits)
        while slots[h] is not None:
            h = (h + 1) & mask
        slots[h] = item
    pair_table = b"".join(struct.pack("<IIQHHI", *(slot or (0, 0, 0, 0, 0)), 0) for slot in slots)
    # And a filter of 2^21 bits in front of it, small enough to stay in the
    # processor's cache: a pair whose bit is clear starts no word.
    pair_filter = [0] * (1 << (PAIR_FILTER_BITS - 6))
    for a, b, *_ in pair_edges:
        h = ((a * 0x9E3779B1 & 0xFFFFFFFF) ^ (b * 0x85EBCA77 & 0xFFFFFFFF)) >> (32 - PAIR_FILTER_BITS)
        pair_filter[h >> 6] |= 1 << (h & 63)
    pair_filter = struct.pack(f"<{len(pair_filter)}Q", *pair_filter)
    sections = [
        struct.pack(f"<{len(offsets)}I", *offsets) + text,
        dense,
        extra,
        b"".join(nodes),
        b"".join(struct.pack("<Q", e) for e in child_table),
        # padded so that any word's readings can be read to the longest length
        struct.pack(f"<{len(readings) + lex.max_length}H", *readings, *([0] * lex.max_length)),
        b"".join(rule_table),
        pair_table,
        pair_filter,
    ]
    counts = [len(syllables), len(text), (DENSE_END - DENSE_FIRST), len(extra) // 20, len(nodes), len(child_table),
              len(readings) + lex.max_length, rule_bits, lex.unknown_cost, lex.max_length, DENSE_FIRST, bits]
    header = MAGIC + struct.pack("<I", VERSION) + struct.pack(f"<{len(counts)}I", *counts)
    header += b"\0" * (64 - len(header))
    with open(path, "wb") as f:
        f.write(header)
        for s in sections:
            f.write(s)
            f.write(b"\0" * (-len(s) % 8))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("cedict", "jieba", "unihan", "dev-sent", "dev-lb", "out"):
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--folds", type=int, default=0)
    ap.add_argument("--exclude-fold", type=int, default=-1)
    args = ap.parse_args()
    words, simplified_of, traditional_only = load_cedict(args.cedict)
    mandarin, pinlu = load_unihan(args.unihan)
    lex = Lexicon(words, simplified_of, load_jieba(args.jieba), mandarin, pinlu)
    lex.build_prefixes()
    dev = load_dev(args.dev_sent, args.dev_lb, args.folds, args.exclude_fold)
    rules = fit(lex, dev)
    carry_to_traditional(lex, rules, words, traditional_only, {text[i] for text, i, _ in dev})
    write_table(lex, rules, args.out)


if __name__ == "__main__":
    main()
