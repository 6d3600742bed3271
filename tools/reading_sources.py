"""The sources of the reading table, read into plain data, for
gen_reading_table.py: CC-CEDICT's entries, jieba's word counts and parts of
speech, and Unihan's readings; syllables in
the table's form ("zhong1": letters, v for ü, tone 1-5).
"""
import bz2
import collections
import re

# Glosses that mark an entry as a secondary form of the word.
SECONDARY = ("variant of", "old variant", "used in", "surname", "see ", "archaic",
             "abbr. for", "japanese variant", "unofficial variant", "erhua variant")
# Glosses that mark a sense as rare: CC-CEDICT's own markers of literary,
# archaic and old use. A reading the dictionary gives a character only in
# rare senses (or not at all) never comes from the development set.
RARE = ("archaic", "(archaic)", "(literary)", "literary", "(old)", "old ", "(classical)", "classical")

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
    __slots__ = ("syllables", "capitalised", "glosses", "traditional", "capitals")

    def __init__(self, syllables, capitalised, glosses, traditional, capitals=()):
        self.syllables, self.capitalised, self.glosses = syllables, capitalised, glosses
        self.traditional = traditional
        self.capitals = capitals  # per syllable: written with a capital

    def first_gloss(self):
        return self.glosses[0].lower() if self.glosses else ""

    def secondary(self):
        return self.first_gloss().startswith(SECONDARY)

    def bound(self):
        """Whether the entry gives the character's reading only inside
        certain words ("used in 仿佛")."""
        return all(g.lower().startswith(("used in", "see ")) for g in self.glosses)

    def variant_form(self, c):
        """Whether the entry is that of another written form which the
        dictionary calls a variant of `c` itself (髴, "(female) head
        ornament/variant of 彿|佛[fu2]", simplifies to 佛): its other senses
        are that form's, not c's. A standard traditional form (幹 for 干,
        釘 for 钉, whose words may be variants of other characters) is not
        one."""
        if self.traditional == c:
            return False
        for g in self.glosses:
            m = re.match(r"(?:old )?variant of ([^\[\s]+)", g, re.I)
            if m and c in m.group(1).split("|"):
                return True
        return False

    def variant(self):
        """Whether the entry gives its reading only as another character's
        ("variant of 什[shen2]" for 甚 shén)."""
        return all(g.lower().startswith(("variant of", "old variant of")) for g in self.glosses)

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
        capitals = tuple(s[0].isupper() for s in syllables)
        item = Entry([syllable(s) for s in syllables], any(capitals), glosses.split("/"), trad, capitals)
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


# Unihan's variant fields, most trusted first: the same character in
# another glyph, its traditional or simplified form, one of the same
# meaning, one that looks the same (𠮷 for 吉).
VARIANT_FIELDS = ("kZVariant", "kTraditionalVariant", "kSimplifiedVariant", "kSemanticVariant", "kSpoofingVariant")


def load_unihan_variants(path):
    """char -> [variant characters], in the order of VARIANT_FIELDS."""
    found = collections.defaultdict(lambda: collections.defaultdict(list))
    opener = bz2.open if path.endswith(".bz2") else open
    for line in opener(path, "rt", encoding="utf-8"):
        parts = line.rstrip("\n").split("\t")
        if len(parts) == 3 and parts[1] in VARIANT_FIELDS:
            found[chr(int(parts[0][2:], 16))][parts[1]] = [chr(int(t.split("<")[0][2:], 16))
                                                          for t in parts[2].split()]
    return {c: [t for f in VARIANT_FIELDS for t in by.get(f, [])] for c, by in found.items()}
