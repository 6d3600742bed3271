"""Writes the reading table in the format of reading/tableformat.h (read by
tableformat.py), for gen_reading_table.py: syllables, per-character
entries, the trie of words as a double array, per-character readings and
rules.
"""
import collections

import reading_grammar as grammar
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


def double_array(states, children, code, weight):
    """Lays the trie out as tableformat.h's double array: for each state (a
    prefix with children, given by `children`), a base, unique and at least
    1, at which every child's code finds a free cell. The states go in by
    weight (the least cost of a word below them: the most frequent first),
    each at about the first base that fits, so that the cells read most lie
    together at the start. Returns the bases."""
    size = 1 << 16
    used = bytearray(size)
    # free_cell[p], free_base[b]: a cell (a base) at or after p (b) that may
    # be free, the first one once compressed, so that the search steps over
    # used cells and taken bases at once.
    free_cell = list(range(size + 1))
    free_base = list(range(size + 1))

    def first(following, p):
        root = p
        while following[root] != root:
            root = following[root]
        while following[p] != root:
            following[p], p = root, following[p]
        return root

    base_of = {}
    # Where a state of 2^k children (k > 3) starts its search: a little
    # before where the last of its size went, as the holes well before that
    # are too small for it (a search from the start would take minutes).
    search_from = collections.defaultdict(lambda: 1)
    for state in sorted(states, key=lambda s: (weight[s], s)):
        offsets = sorted(code[c] for c in children[state])
        high = offsets[-1]
        size_class = len(offsets).bit_length()
        base = search_from[size_class]
        while True:
            base = first(free_base, base)
            while base + high >= size:
                used.extend(bytes(size))
                free_cell.extend(range(size + 1, 2 * size + 1))
                free_base.extend(range(size + 1, 2 * size + 1))
                size *= 2
            # On to the first base where the first child that does not fit
            # here finds a free cell.
            clash = next((o for o in offsets if used[base + o]), None)
            if clash is None:
                break
            base = first(free_cell, base + clash) - clash
        free_base[base] = base + 1
        base_of[state] = base
        if size_class > 3:
            search_from[size_class] = max(1, base - 20000)
        for o in offsets:
            used[base + o] = 1
            free_cell[base + o] = base + o + 1
    return base_of


def write_table(lex, rules, path, order="<"):
    syllables = sorted({s for r in lex.word_reading.values() for s in r} | set(lex.default.values())
                       | {s for c in lex.default for s in lex.readings.get(c, ())}
                       | {top for r in rules.values() for _, top in r}
                       | {"yi1", "yi2", "yi4", "yi5", "bu2", "bu4", "bu5"}  # the tone changes of 一 and 不
                       | getattr(lex, "annotated", set())
                       | {x for rs in lex.word_rules.values() for _, r in rs for x in r}
                       # the light syllables pinyin by word writes (word_forms.py)
                       | {x for e in lex.word_entry.values() for x in e.syllables if x.endswith("5")})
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

    def cost_of(prefix):
        if len(prefix) == 1:
            return lex.single_cost(prefix)
        return lex.word_cost[prefix] if prefix in lex.word_reading else FMT.kNotAWord

    def cell_bits(word):
        """A prefix's Cell::bits: its length, its cost and class as a word,
        its node, and the syllables of a word of two characters or where
        those of a longer one start."""
        bits = cost_of(word) << FMT.kCellCostShift | lex.word_class.get(word, FMT.kOther) << FMT.kCellClassShift \
            | node_of[word] << FMT.kCellNodeShift
        if word in lex.word_rules:
            bits |= 1 << FMT.kCellRuledShift
        if len(word) > 2:
            bits |= 1 << FMT.kCellLongShift | reading_start.get(word, 0)
        elif word in lex.word_reading:
            first, second = (syllable_id[s] for s in lex.word_reading[word])
            bits |= first << FMT.kCellSyllableBits | second
        return bits

    def key(x):
        """A rule's context as the reader sees it: a code point, a word, a
        class or a line end."""
        if isinstance(x, int):
            return x
        if len(x) == 1:
            return ord(x)
        return FMT.kWordKeyBase + node_of[x] if x in lex.word_reading else None

    assert len(trie) < 1 << FMT.kCellNodeBits and len(syllables) <= 1 << FMT.kCellSyllableBits
    readings, reading_start = [], {}
    for prefix in trie:
        if prefix in lex.word_reading and len(prefix) > 2:
            reading_start[prefix] = len(readings)
            readings.extend(syllable_id[s] for s in lex.word_reading[prefix])
    assert len(readings) < 1 << (2 * FMT.kCellSyllableBits)
    # The double array: codes for the characters that go on from a prefix,
    # the most used first (the least cost as a word of their own).
    followers = {c for prefix in trie if prefix for c in children.get(prefix, {})}
    code = {c: n + 1 for n, c in enumerate(sorted(followers, key=lambda c: (lex.single_cost(c), ord(c))))}
    code_count = len(code) + 1
    assert code_count < 0x10000
    weight = collections.defaultdict(lambda: FMT.kNotAWord)
    for word in lex.word_reading:
        for k in range(1, len(word)):
            weight[word[:k]] = min(weight[word[:k]], lex.word_cost[word])
    states = [prefix for prefix in trie if prefix and children.get(prefix)]
    base_of = double_array(states, children, code, weight)
    # Every base plus every code lies within the cells.
    cell_slots = [None] * max([code_count] + [b + code_count for b in base_of.values()])
    assert all(b < 1 << FMT.kCellBaseBits for b in base_of.values())

    def base_field(prefix):
        """Cell::base: the base, and the filter of the codes that follow."""
        follow = 0
        for c in children.get(prefix, {}):
            follow |= 1 << (code[c] & 7)
        return base_of.get(prefix, 0) | follow << FMT.kCellBaseBits

    for state in states:
        for c in children[state]:
            cell_slots[base_of[state] + code[c]] = dict(check=base_of[state], base=base_field(state + c),
                                                        bits=cell_bits(state + c))
    empty_cell = dict(check=FMT.kEmptyCell, base=0, bits=0)
    cells = b"".join(FMT.pack("Cell", order, **(cell or empty_cell)) for cell in cell_slots)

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
    # Words' rules: each other reading once among the alternatives.
    alternatives, alternative_start = [], {}
    for word, r in sorted(lex.word_rules.items()):
        if key(word) is None:
            continue
        for rank, ((kind, a, b), reading) in enumerate(r):
            a, b = key(a), key(b)
            if a is None or b is None:
                continue
            if tuple(reading) not in alternative_start:
                alternative_start[tuple(reading)] = len(alternatives)
                alternatives.extend(syllable_id[s] for s in reading)
            rule_items.append((key(word) | kind << 24, a, b, alternative_start[tuple(reading)], rank))
    alternatives += [0] * lex.max_length
    assert len(alternatives) < 0x10000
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
    no_name = dict(startCost=FMT.kNotAName, givenCost=FMT.kNotAName, surname=FMT.kNoSyllable)
    infos = [FMT.pack("CharInfo", order, readingStart=0, readingCount=0, commonCount=0, flags=0, model=0, **no_name)]
    char_readings, reading_flags = [], []
    info_of = {}
    starts, givens = getattr(lex, "name_starts", {}), getattr(lex, "name_givens", {})
    # A compound surname's first character may begin a name too.
    begins = {w[0] for w in starts}
    surnames = getattr(lex, "surname_reading", {})
    for c in sorted(lex.default, key=ord):
        ranked, n_common = lex.ordered_readings(c)
        named = c in begins or c in givens
        if len(ranked) < 2 and not named:
            continue
        info_of[c] = len(infos)
        flags = (FMT.kParticleChar if c in lex.particles else 0) | (FMT.kSuffixChar if c in lex.suffixes else 0) \
            | (FMT.kRoleChar if c in grammar.ROLE_CHARACTERS else 0)
        name = dict(startCost=starts.get(c, FMT.kNotAName), givenCost=givens.get(c, FMT.kNotAName),
                    surname=syllable_id[surnames[c]] if c in surnames and c in starts else FMT.kNoSyllable)
        if len(ranked) < 2:  # a record for its name costs only
            infos.append(FMT.pack("CharInfo", order, readingStart=0, readingCount=0, commonCount=0, flags=flags,
                                  model=0, **name))
            continue
        infos.append(FMT.pack("CharInfo", order, readingStart=len(char_readings), readingCount=len(ranked),
                              commonCount=n_common, flags=flags, model=0, **name))
        char_readings.extend(syllable_id[s] for s in ranked)
        reading_flags.extend(lex.reading_flags(c, s) for s in ranked)
    assert len(infos) < 0x10000
    chars = {}
    for c in sorted(lex.default, key=ord):
        chars[ord(c)] = dict(stateBase=base_of.get(c, 0), code=code.get(c, 0), cost=cost_of(c),
                             info=info_of.get(c, 0), wordClass=lex.word_class.get(c, FMT.kOther),
                             script=lex.script.get(c, 0) | (FMT.kNameStart if c in begins else 0)
                             | (FMT.kGivenName if c in givens else 0),
                             ruleKinds=kinds.get(c, 0), syllable=syllable_id[lex.default[c]])
    empty = dict(stateBase=0, code=0, cost=0, info=0, wordClass=0, script=0, ruleKinds=0,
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

    def array(kind, values):
        return tableformat.struct.pack(order + str(len(values)) + kind, *values)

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
        "kCells": (cells, len(cell_slots)),
        "kWordReadings": (array("H", padded), len(padded)),
        "kCharInfo": (b"".join(infos), len(infos)),
        "kCharReadings": (array("H", char_readings), len(char_readings)),
        "kRules": (rule_table, len(rule_slots)),
        "kSimplifiedOf": (array("I", simplified_of), len(simplified_of)),
        "kRuleFilter": (array("Q", rule_filter), len(rule_filter)),
        "kWordForms": (b"".join(FMT.pack("WordForm", order, key=k, capitals=c, spaces=s, hyphens=h, flags=f, light=l)
                                for k, (c, s, h, f, l) in forms), len(forms)),
        "kCharReadingFlags": (bytes(reading_flags), len(reading_flags)),
        # The models are learned from annotated sentences by tools/train,
        # which fills these.
        "kModelHeads": (b"", 0),
        "kModelWeights": (b"", 0),
        "kWordAlternatives": (array("H", alternatives), len(alternatives)),
    }
    one, two = getattr(lex, "name_lengths", (FMT.kNotAName, FMT.kNotAName))
    params = dict(denseFirst=DENSE_FIRST, unknownCost=lex.unknown_cost, maxWordLength=lex.max_length,
                  ruleBits=rule_bits, codeCount=code_count, givenOneCost=one, givenTwoCost=two)
    FMT.write(path, params, sections, order)
