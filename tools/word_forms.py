"""How the table's words are written when pinyin is written by word (the
national orthography), for table_writer.py: for each word of two
characters or more whose written form is not simply its syllables joined,
three masks over its syllables (bit k: syllable k):
- capitals: written with a capital (a proper noun, and each word of a
  proper noun of several words);
- spaces: a space before it (the word is written as several words);
- hyphens: a hyphen before it.

The rules, and the data each uses:
- Proper nouns are the words whose reading comes from an entry CC-CEDICT
  writes with capitals; each capitalised syllable after the first starts a
  word of its own, as CC-CEDICT writes them: Běijīng Dàxué, Máo Zédōng,
  Cháng Jiāng, Běijīng Shì; a compound surname stays one word (Zhūgě
  Liàng). A place or organisation (jieba's ns, nt) that CC-CEDICT writes as
  one word of four syllables or more and that falls wholly into dictionary
  words is divided, each word capitalised (Sìchuān Péndì); two capitalised
  abbreviations before a word are coordinated with a hyphen (Qīng-Zàng
  Gāoyuán).
- Four-character idioms (CC-CEDICT's "(idiom)", jieba's tag i) are written
  in two halves with a hyphen (yīfān-fēngshùn), but those that do not fall
  into two halves of two, told by their classical function words (而 as the
  second character, 之 乎 也 哉 矣 焉 as the last: zǒng'éryánzhī,
  bùyìlèhū), are joined.
- A personal pronoun is a word of its own: a set phrase that starts with
  one (jieba's tag l: 你好, 您好) is written as two words (nǐ hǎo).
- 每 and 各 before a measure word or noun are words of their own, also where
  the dictionary joins them (jieba's tag r: 每天 měi tiān, 各国 gè guó; not
  the pronoun 各自).
- Reduplicated AABB words take a hyphen between the pairs
  (gāogāo-xìngxìng).
- Other words of four characters or more are divided into words when they
  fall wholly into dictionary words of two characters or more (the fewest
  such pieces, the first found on a tie): huánjìng bǎohù, diànzǐ yóujiàn;
  otherwise they stay whole (hóngshízìhuì).
- Characters that are surnames (CC-CEDICT's "surname" entries) are
  flagged: the engine capitalises them before a title (Wáng lǎoshī) and
  after 老 小 阿 (Lǎo Zhāng); so are compound surnames (欧阳, "two-character
  surname"), whose given name the engine capitalises (Ōuyáng Míng).
"""

import re

import tableformat

FMT = tableformat.Format()

# Characters that end an idiom which is no two halves of two, or stand
# second in one.
CLASSICAL_ENDS = set("之乎也哉矣焉")
CLASSICAL_SECOND = set("而")
PERSONAL_PRONOUNS = set("我你您他她它")


def idiom(word, entry, tag):
    return tag == "i" or any("(idiom" in g for g in entry.glosses)


def division(word, words, shortest=2):
    """The fewest dictionary words of `shortest` characters or more that
    make up `word` (their starts after the first), or None."""
    n = len(word)
    best = [None] * (n + 1)
    best[0] = ()
    for i in range(n):
        if best[i] is None:
            continue
        for j in range(i + shortest, n + 1):
            if (i, j) == (0, n) or (word[i:j] not in words and not (j - i == 1 and shortest == 1)):
                continue
            cut = best[i] + ((i,) if i else ())
            if best[j] is None or len(cut) < len(best[j]):
                best[j] = cut
    return best[n]


# Months and days of the week: common nouns, which CC-CEDICT capitalises
# as English writes them (十月 Shi2 yue4): not capitalised by word.
CALENDAR = re.compile(r"^(?:[一二三四五六七八九十]|十[一二])月$|^(?:星期|礼拜|禮拜|周|週)[一二三四五六日天]$")


def word_form(word, entry, tag, words):
    """(capitals, spaces, hyphens, flags) of a word of two characters or
    more, or None when it is written joined in lower case."""
    n = len(word)
    if n < 2 or n > 16:
        return None
    capitals = spaces = hyphens = 0
    if entry.capitalised and len(entry.capitals) == n and not CALENDAR.match(word):
        starts = [k for k, cap in enumerate(entry.capitals) if cap]
        for k in starts:
            capitals |= 1 << k
            if k:
                spaces |= 1 << k
        # A place or organisation CC-CEDICT writes as one word that falls
        # into words of its own: each a capitalised word (四川盆地 Sìchuān
        # Péndì).
        # Two abbreviations before a word, as CC-CEDICT capitalises both
        # (青藏高原 Qing1 Zang4 gao1 yuan2): coordinated with a hyphen, the
        # word apart (Qīng-Zàng Gāoyuán).
        if tag in ("ns", "nt"):
            ends = starts[1:] + [n]
            for (a, b), c in zip(zip(starts, ends), ends[1:] + [n]):
                if b - a >= 4:
                    for k in division(word[a:b], words) or ():
                        capitals |= 1 << (a + k)
                        spaces |= 1 << (a + k)
                if b - a == 1 and b < n and c - b >= 3 and word[b + 1:c] in words:
                    spaces = (spaces & ~(1 << b)) | 1 << (b + 1)
                    hyphens |= 1 << b
                    capitals |= 1 << (b + 1)
    elif n == 4 and word[0] == word[1] and word[2] == word[3] and word[0] != word[2]:
        hyphens = 1 << 2
    elif n == 4 and idiom(word, entry, tag):
        if word[-1] not in CLASSICAL_ENDS and word[1] not in CLASSICAL_SECOND:
            hyphens = 1 << 2
    elif n == 2 and word[0] in PERSONAL_PRONOUNS and tag == "l":
        spaces = 1 << 1  # a set phrase of a pronoun and its word: nǐ hǎo
    elif n == 2 and word[0] in "每各" and tag == "r" and word[1] != "自":
        spaces = 1 << 1  # 每 各 and their measure word or noun: měi tiān, gè guó
    elif n >= 4:
        cut = division(word, words)
        # A saying of five syllables or more is written by its words, one
        # syllable ones too (好饭不怕晚 hǎo fàn bù pà wǎn).
        if not cut and n >= 5:
            cut = division(word, words, 1)
        if cut:
            for k in cut:
                spaces |= 1 << k
    if not (capitals or spaces or hyphens):
        return None
    return capitals, spaces, hyphens, 0


def word_forms(lex, jieba, simplified_of, words):
    """word -> (capitals, spaces, hyphens, flags, light) for the lexicon's
    words that have a written form of their own, and for the characters
    that are surnames (CC-CEDICT's "surname" entries, kSurnameFlag) or may
    be verbs (jieba's tag v, or a sense glossed "to ...", kVerbFlag);
    `light` marks the syllables CC-CEDICT writes in the neutral tone (but
    those only optionally light), which pinyin by word writes so, as
    textbooks print them, whatever the annotated sentences read (yīfu,
    rènshi)."""
    forms = {}
    for word, entry in lex.word_entry.items():
        tag = jieba.get(simplified_of.get(word, word), (0, ""))[1]
        flags = FMT.kVerbFlag if tag.startswith("v") or any(
            g.startswith("to ") for item in words.get(word, ()) for g in item.glosses) else 0
        if len(word) < 2:
            if any(item.surname() for item in words.get(word, ())):
                flags |= FMT.kSurnameFlag
            if flags:
                forms[word] = (0, 0, 0, flags, 0)
            continue
        form = word_form(word, entry, tag, lex.word_reading)
        if len(word) == 2 and entry.capitalised and "surname" in entry.first_gloss():
            form = (form or (1, 0, 0, 0))[:3] + (FMT.kSurnameFlag,)  # a compound surname
            flags |= FMT.kSurnameFlag
        # (The syllables only optionally light, 一个 yī gè, 地上 dì shàng,
        # are written full: reading_grammar.full_tones.)
        light = 0
        if len(word) <= 16:
            for k, s in enumerate(lex.word_reading.get(word, ())):
                if s.endswith("5") and k > 0:
                    light |= 1 << k
        if form or flags or light:
            capitals, spaces, hyphens = (form or (0, 0, 0, 0))[:3]
            forms[word] = (capitals, spaces, hyphens, flags, light)
    return forms
