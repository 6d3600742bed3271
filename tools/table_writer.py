"""Writes the reading table in the format of reading/tableformat.h (read by
tableformat.py), for gen_reading_table.py: syllables, per-character
entries, the trie of words, per-character readings, rules and pairs.
"""
import collections
import random

import tableformat

FMT = tableformat.Format()
DENSE_FIRST, DENSE_END = 0x3000, 0xA000  # dense per-character entries


def blocked_filter(hashes, word_bits):
    """The filter of tableformat.h over 32-bit hashes: 2^word_bits words,
    three bits of one word per hash."""
    words = [0] * (1 << word_bits)
    for h in hashes:
        words[h >> (32 - word_bits)] |= 1 << (h & 63) | 1 << (h >> 6 & 63) | 1 << (h >> 12 & 63)
    return words


def pair_buckets(items, weight):
    """Places each pair (a, b, ...) in one of its two buckets (see
    tableformat.h), as full as cuckoo hashing allows (at most 94 in 100
    slots): a full bucket hands one of its pairs on to that pair's other
    bucket. The reader looks in the first bucket first, so the pairs go in
    by weight (the least cost of a word they start: the most frequent
    first), and the pair handed on is the lightest there, so that frequent
    pairs stay in their first bucket. Returns the number of bucket bits and
    the slots (None: empty). The same items give the same table: they are
    placed in a fixed order, and ties go by a generator of fixed seed."""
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
                # Both full: take the slot of the lightest pair in them (or,
                # one time in sixteen, any slot, so that no cycle lasts) and
                # move that pair on to its other bucket.
                ks = [b * per + j for b in choices for j in range(per)]
                if rnd.randrange(16):
                    k = max(ks, key=lambda k: (weight[slots[k][:2]], rnd.random()))
                else:
                    k = rnd.choice(ks)
                item, slots[k] = slots[k], item
            return False

        if all(place(item) for item in sorted(items, key=lambda item: (weight[item[:2]], item))):
            return bits, slots
        bits += 1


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
    rule_filter = blocked_filter((((k * FMT.kHashA) ^ (a * FMT.kHashB) ^ (b * FMT.kHashC)) & 0xFFFFFFFF
                                  for k, a, b, *_ in rule_items), FMT.kRuleFilterWordBits)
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
    weight = {}
    for word in lex.word_reading:
        if len(word) >= 2:
            pair = (ord(word[0]), ord(word[1]))
            weight[pair] = min(weight.get(pair, FMT.kNotAWord), lex.word_cost[word])
    for a, b, *_ in pair_edges:
        weight.setdefault((a, b), FMT.kNotAWord)
    pair_bits, slots = pair_buckets(pair_edges, weight)
    # (The edge carries the second character as its code point.)
    pair_table = b"".join(FMT.pack("PairSlot", order, edge=e, a=a, first=f, second=s)
                          for a, _, e, f, s in (slot or (0, 0, 0, 0, 0) for slot in slots))
    # And a filter in front of it, small enough to stay in the processor's
    # cache: a pair whose bits are not all set starts no word.
    pair_filter = blocked_filter(((a * FMT.kHashA & 0xFFFFFFFF) ^ (b * FMT.kHashB & 0xFFFFFFFF)
                                  for a, b, *_ in pair_edges), FMT.kPairFilterWordBits)
    # A filter of the edges below a word's first two characters, so that
    # the search looks at a node's children only where one may be there.
    child_filter = blocked_filter(((node_of[prefix] * FMT.kHashA & 0xFFFFFFFF) ^ (ord(c) * FMT.kHashB & 0xFFFFFFFF)
                                   for prefix in trie if len(prefix) >= 2 for c in children.get(prefix, {})),
                                  FMT.kChildFilterWordBits)

    def array(code, values):
        return tableformat.struct.pack(order + str(len(values)) + code, *values)

    # Word readings padded so that any word's readings can be read to the
    # longest length.
    padded = readings + [0] * lex.max_length
    # Characters written only in traditional text, each before its
    # simplified form, where both are read.
    simplified_of = [cp for t, s in sorted((ord(t), ord(s)) for t, s in lex.simplified_forms.items()
                                           if t in lex.default and s in lex.default) for cp in (t, s)]
    # How words are written by word, where not joined in lower case.
    forms = sorted((key(w), form) for w, form in lex.word_forms.items() if w in node_of and key(w) is not None)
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
        "kSimplifiedOf": (array("I", simplified_of), len(simplified_of)),
        "kChildFilter": (array("Q", child_filter), len(child_filter)),
        "kRuleFilter": (array("Q", rule_filter), len(rule_filter)),
        "kWordForms": (b"".join(FMT.pack("WordForm", order, key=k, capitals=c, spaces=s, hyphens=h, flags=f)
                                for k, (c, s, h, f) in forms), len(forms)),
    }
    params = dict(denseFirst=DENSE_FIRST, unknownCost=lex.unknown_cost, maxWordLength=lex.max_length,
                  ruleBits=rule_bits, pairBits=pair_bits)
    FMT.write(path, params, sections, order)
