"""The grammar of characters standing alone, for gen_reading_table.py.

A character that no dictionary word covers takes its default reading unless
a rule names its context. The rules here hold whatever the text; they are
ranked before those fitted on the development set. Contexts are the
neighbouring characters, the neighbouring words (tokens) and their classes
(parts of speech from jieba's dictionary), as reading/tableformat.h lists
them (RuleKind). What the rules use from the data:

- measure words: the readings CC-CEDICT's glosses cite as classifiers
  ("CL:行[hang2]"); after a numeral, an ordinal or a demonstrative a measure
  word takes that reading (两行字, 第四行, 这行代码);
- particles: the characters CC-CEDICT glosses as particles, markers or
  interjections with a neutral tone; only they may default to a neutral
  tone (地 and 得 are read by their role instead);
- surnames: a reading CC-CEDICT gives a character only as a surname is
  used after 姓, before a title or form of address, after 老 or 小, and at
  the start of a name followed by a title (曾老师, 他姓单, 单田芳先生).

What is not data is written out below, each with its reason: the closed
classes (numerals, demonstratives, degree adverbs, aspect particles, modal
words, titles) and the few characters whose readings split between a verb
and a noun or adjective.
"""
import collections
import math
import re

import charsets
import tableformat

FMT = tableformat.Format()

# Numerals in characters (charsets.h, traditional forms too) and figures;
# 半 counts as one before a measure word.
NUMERALS = charsets.DIGITS + charsets.UNITS + "半" + "0123456789" + "０１２３４５６７８９"
# Characters read by their role in the sentence, by the rules below and
# their defaults (地 dì where it is no particle, 得 dé where it is neither
# particle nor modal): no learned model reads them.
ROLE_CHARACTERS = "地得为為"
DEMONSTRATIVES = "这那哪每各某"
# Degree adverbs: what follows is an adjective (很长 cháng, 太干 gān).
DEGREE = "很太更最挺好多较越真"
ASPECT = "了着过"
# Words that stand before a verb and not before a noun or adjective:
# aspect and time adverbs, modal verbs, 去/来 of purpose (在种, 没长, 想干).
BEFORE_VERB = "在正没再又刚已别要想会能去来该"
# Titles and forms of address: a surname comes before them.
TITLES = ("先生 女士 小姐 太太 夫人 老师 同学 经理 总经理 师傅 师父 医生 大夫 护士 教授 博士 主任 校长 院长 "
          "局长 部长 处长 科长 厂长 所长 县长 市长 省长 书记 队长 班长 组长 老板 董事长 总裁 总监 律师 警官 "
          "法官 阿姨 叔叔 伯伯 大爷 大妈 大叔 大哥 大姐 老弟 总 工 姐 哥 叔 婶 嫂 伯 某 氏 家 "
          # Posts that stand before a name as well (记者王建军, 行长李秀兰).
          "记者 编辑 主编 作者 主席 总统 总理 委员 代表 行长 秘书 会长 厅长 司长 导演 教练 工程师").split()
# What one looks after (看 kān) rather than looks at: children, a house or
# a door, a stall, animals in one's care, prisoners.
LOOKED_AFTER = "孩子 小孩 小孩子 孩儿 娃 娃娃 宝宝 家 门 大门 摊 摊子 店 铺子 仓库 犯人 俘虏 行李 羊 牛 牛羊 鸭子".split()

# jieba's parts of speech by their first letters (longest match first).
JIEBA_CLASSES = [
    ("nr", "kPersonName"), ("ns", "kPlace"), ("nt", "kNoun"), ("nz", "kNoun"), ("n", "kNoun"),
    ("vn", "kVerb"), ("v", "kVerb"), ("an", "kAdjective"), ("ad", "kAdjective"), ("a", "kAdjective"),
    ("b", "kAdjective"), ("z", "kAdjective"), ("d", "kAdverb"), ("m", "kNumeral"), ("q", "kMeasure"),
    ("r", "kPronoun"), ("p", "kPreposition"), ("c", "kConjunction"), ("u", "kParticle"), ("y", "kParticle"),
    ("e", "kParticle"), ("k", "kParticle"), ("t", "kTime"), ("s", "kPlace"), ("f", "kPlace"), ("i", "kIdiom"),
    ("l", "kIdiom"), ("j", "kNoun"),
]


# jieba's tags that say nothing of a word's part of speech (morphemes,
# strings, unknown).
UNTAGGED = ("zg", "x", "g", "h")


def word_class(word, tag, entry):
    """A word's class: a title by the list above, else by jieba's tag, else
    from CC-CEDICT's entry (a surname, a classifier, a verb glossed
    "to ...")."""
    if word in TITLES:
        return FMT.kTitle
    if tag not in UNTAGGED:
        for prefix, name in JIEBA_CLASSES:
            if tag.startswith(prefix):
                return getattr(FMT, name)
    gloss = entry.first_gloss()
    if entry.capitalised and gloss.startswith("surname"):
        return FMT.kPersonName
    if any("classifier for" in g for g in entry.glosses):
        return FMT.kMeasure
    if gloss.startswith("to "):
        return FMT.kVerb
    return FMT.kOther


def particles(words):
    """Characters with a neutral-tone entry glossed as a particle, marker or
    interjection (了 的 着 过 吗 呢 吧 啊 呀 啦 么 们 …), but 地 and 得,
    which are read by their role."""
    found = set()
    for c, items in words.items():
        if len(c) != 1 or c in "地得":
            continue
        for item in items:
            if item.syllables[0].endswith("5") and any(
                    re.search(r"particle|marker|interjection", g, re.I) for g in item.glosses):
                found.add(c)
    return found


def suffixes(words):
    """Characters with a neutral-tone entry glossed as a suffix (子 in 椅子,
    头 in 木头, 们, 么, 儿)."""
    return {c for c, items in words.items() if len(c) == 1 and any(
        item.syllables[0].endswith("5") and any(re.search(r"suffix", g, re.I) for g in item.glosses)
        for item in items)}


# Syllables that are only optionally light: the dictionary writes them
# neutral inside some words, but they keep their tone in careful speech
# and in textbooks' pinyin (地上 dì shàng, 回去 huí qù, 一个 yī gè, 可是
# kě shì, 对不起 duì bù qǐ). Locatives and directional complements ending
# a word; 个 after a numeral; 是 and 不 inside a word.
OPTIONALLY_LIGHT_AT_END = set("上下里裡边邊面来來去进進出回过過起开開")
OPTIONALLY_LIGHT_INSIDE = set("是不")


# What opens a clause: the punctuation before it.
CLAUSE_PUNCTUATION = list("，。！？：；、“”‘’「」『』《》（）〈〉…—,.!?:;()\"'")


def tone(s):
    return int(s[-1])


def full_tones(word, reading, own):
    """The word's reading with its optionally light syllables in their full
    tone: the character's own reading of the same letters (`own`: the
    syllables the character has on its own). Other neutral tones stay:
    particles, suffixes and syllables the dictionary always writes light
    (朋友 péng you)."""
    out = list(reading)
    for k, (c, s) in enumerate(zip(word, reading)):
        if k == 0 or not s.endswith("5"):
            continue
        light = ((k == len(word) - 1 and c in OPTIONALLY_LIGHT_AT_END) or c in OPTIONALLY_LIGHT_INSIDE
                 or (c in "个個" and word[k - 1] in NUMERALS))
        if light:
            full = [o for o in sorted(own.get(c, ())) if o[:-1] == s[:-1] and not o.endswith("5")]
            if len(full) == 1:
                out[k] = full[0]
    return out


def measure_readings(words):
    """A measure word's reading, by the classifiers CC-CEDICT's glosses
    cite ("CL:張|张[zhang1]"); for a character cited with two readings, the
    more cited one."""
    cited = collections.defaultdict(collections.Counter)
    for items in words.values():
        for item in items:
            for gloss in item.glosses:
                for m in re.finditer(r"CL:([^/]*)", gloss):
                    for x in re.finditer(r"(?:[^|\[,\s]+\|)?([^\[,|\s]+)\[([a-zA-Z:]+\d)\]", m.group(1)):
                        if len(x.group(1)) == 1:
                            cited[x.group(1)][x.group(2).lower().replace("u:", "v")] += 1
    out = {}
    for c, counter in cited.items():
        ranked = counter.most_common(2)
        if len(ranked) == 1 or ranked[0][1] > ranked[1][1]:
            out[c] = ranked[0][0]
    return out


def surname_readings(words, default):
    """The reading of a character used as a surname: of the readings
    CC-CEDICT glosses as "surname", the one its names (entries of two
    characters or more written with a capital) begin with most often; on a
    tie, the one that is not the dictionaries' default (翟 Zhái, 覃 Qín; 乐
    stays lè, the reading of most names). Rules give it even where it is the
    default: annotated sentences may give the character another default
    (tools/train), and rules that end up giving the default go there."""
    names = collections.Counter()
    for word, items in words.items():
        if len(word) > 1:
            for item in items:
                if item.capitalised:
                    names[(word[0], item.syllables[0])] += 1
    out = {}
    for c, items in words.items():
        if len(c) != 1 or c not in default:
            continue
        readings = {item.syllables[0] for item in items
                    if item.capitalised and item.first_gloss().startswith("surname")}
        if not readings:
            continue
        out[c] = max(sorted(readings), key=lambda r: (names[(c, r)], r != default[c]))
    return out


def name_costs(words, jieba, scale, limit):
    """How characters stand in personal names, from the dictionary's own
    person entries (jieba's dictionary words tagged nr: its entries, not
    its tagger): the cost of a name beginning with a surname (-ln of its
    share of all of jieba's counts, as a word's cost), of each character of
    a given name (-ln of its share of given names' characters) and of a
    given name of one and of two characters, each times `scale` and below
    `limit`, so that the names stage can weigh a name against the word cut
    of the same characters (reading/names.h). A surname is a character
    CC-CEDICT glosses as one, or a compound surname (欧阳); the given name
    is the rest of an entry of two to four characters. -> (start, given,
    (one, two)), start and given by character (start also by compound
    surname)."""
    singles = {c for c, items in words.items() if len(c) == 1 and any(it.surname() for it in items)}
    compound = {w for w, items in words.items() if len(w) == 2
                and any(it.capitalised and "surname" in it.first_gloss() for it in items)}
    start, given, lengths = collections.Counter(), collections.Counter(), collections.Counter()
    for w, (count, tag) in jieba.items():
        if tag != "nr" or not 2 <= len(w) <= 4:
            continue
        if w[:2] in compound and len(w) > 2:
            surname, name = w[:2], w[2:]
        elif w[0] in singles:
            surname, name = w[0], w[1:]
        else:
            continue
        if len(name) > 2:
            continue
        start[surname] += count
        lengths[len(name)] += count
        for c in name:
            given[c] += count
    total = sum(count for count, _ in jieba.values())
    total_given = sum(given.values())
    total_names = sum(lengths.values())

    def cost(p):
        return min(limit, round(-math.log(p) * scale)) if p > 0 else limit
    starts = {c: cost((start[c] + 0.5) / total) for c in singles | compound}
    givens = {c: cost((n + 0.5) / total_given) for c, n in given.items()}
    lengths = tuple(cost(lengths[k] / total_names if total_names else 0) for k in (1, 2))
    return starts, givens, lengths


def surname_defaults(words, jieba):
    """Characters used mostly as surnames read as surnames when they stand
    alone: more than half of their uses in jieba's dictionary, by count,
    begin personal names (贾 Jiǎ, 冯 Féng, 褚 Chǔ). char -> [reading]."""
    started, used = collections.Counter(), collections.Counter()
    for word, (count, tag) in jieba.items():
        for k, c in enumerate(word):
            if k == 0 and tag.startswith("nr") and 2 <= len(word) <= 3:
                started[c] += count
            else:
                used[c] += count
    out = {}
    for c, items in words.items():
        if len(c) != 1 or started[c] <= used[c]:
            continue
        names = [item.syllables[0] for item in items if item.capitalised and item.first_gloss().startswith("surname")]
        if names:
            out[c] = names[:1]
    return out


# Degree adverbs that go before an adjective and nothing else (非常大方;
# not 多 or 好, which also count and praise: 很多东西).
DEGREE_ONLY = "很太挺真更最"
DEGREE_WORDS = "非常 十分 特别 比较 相当 有点 有些 那么 这么 多么 格外 极其 极为 越来越".split()
# Words before a verb, and not before a noun: BEFORE_VERB less those that
# also name a place or go before one (在教会, 去教会, 没本事), point at one
# (该教会) or go before a state (会散光).
BEFORE_VERB_ONLY = "正再又刚已别想能要"


def reading_role(item):
    """What an entry's reading is, by its glosses: a verb when most are
    "to ...", a noun that counts by a measure word when one cites a
    classifier ("CL:")."""
    glosses = [re.sub(r"^(?:\([^)]*\)\s*|fig\.\s*|lit\.\s*)+", "", g) for g in item.glosses
               if g and not g.lower().startswith(("also pr.", "also written", "see also"))]
    verb = bool(glosses) and sum(g.startswith("to ") for g in glosses) * 2 > len(glosses)
    measure = any("CL:" in g for g in glosses)
    return verb, measure


def light_twin(readings):
    """Of two readings that differ only in one syllable, neutral in one and
    full in the other, the neutral one; else None."""
    if len(readings) != 2:
        return None
    x, y = readings
    diff = [k for k in range(len(x)) if x[k] != y[k]]
    if len(diff) != 1 or x[diff[0]][:-1] != y[diff[0]][:-1]:
        return None
    light = [r for r in readings if r[diff[0]].endswith("5")]
    return light[0] if len(light) == 1 else None


def role_words(words):
    """Words CC-CEDICT reads two ways by sense (东西 dōngxī "east and west",
    dōngxi "thing"), each with the readings that a verb, a noun and an
    adjective take where the context calls for one, and its light twin:
    word -> {role: syllables} (README "How it reads"). Only entries in a
    common sense count (not names, variants, rare or bound senses)."""
    out = {}
    for word, items in words.items():
        if len(word) < 2:
            continue
        good = [it for it in items if not it.capitalised and not it.variant() and not it.rare() and not it.bound()
                and not it.first_gloss().startswith(("variant", "old variant", "see ", "erhua", "taiwan", "japanese"))]
        by_reading = {}
        for it in good:
            by_reading.setdefault(tuple(it.syllables), it)
        if len(by_reading) < 2:
            continue
        roles = {r: reading_role(it) for r, it in by_reading.items()}
        picks = {}
        verbs = [r for r, (verb, _) in roles.items() if verb]
        measures = [r for r, (_, measure) in roles.items() if measure]
        if len(verbs) == 1:
            picks["verb"] = verbs[0]
        others = [r for r in roles if r not in verbs]
        if len(measures) == 1:
            picks["noun"] = measures[0]
        elif len(verbs) == 1 and len(others) == 1:
            picks["noun"] = others[0]
        # After a degree adverb: no verb, no noun; of two such, the light one
        # (很大方 dàfang, 太大意 dàyi).
        plain = [r for r in others if r not in measures]
        if len(plain) == 1:
            picks["adjective"] = plain[0]
        elif light_twin(plain):
            picks["adjective"] = light_twin(plain)
        if light_twin(list(by_reading)):
            picks["light"] = light_twin(list(by_reading))
        if set(picks) - {"light"} or "light" in picks:
            out[word] = picks
    return out


def role_rules(lex, words):
    """Rules on the words around a word of role_words(): an adjective's
    reading after a degree adverb, a verb's before an aspect particle or an
    object pronoun or name and after a word that goes only before verbs, a
    noun's after a numeral, a measure word, 的 or a name (王教授). Adjective
    first, then verb, then noun. word -> [((kind, a, b), syllables)]."""
    out = collections.defaultdict(list)
    for word, picks in role_words(words).items():
        if word not in lex.word_reading:
            continue
        r = out[word]
        if "adjective" in picks:
            for c in DEGREE_ONLY:
                r.append(((FMT.kPrevious, c, 0), picks["adjective"]))
            for w in DEGREE_WORDS:
                if w in lex.word_reading:
                    r.append(((FMT.kPreviousWord, w, 0), picks["adjective"]))
        if "verb" in picks:
            for c in BEFORE_VERB_ONLY:
                r.append(((FMT.kPrevious, c, 0), picks["verb"]))
            for c in ASPECT:
                r.append(((FMT.kNext, c, 0), picks["verb"]))
            r.append(((FMT.kNextClass, FMT.kPronoun, 0), picks["verb"]))
        if "noun" in picks:
            for cls in (FMT.kNumeral, FMT.kMeasure, FMT.kPersonName):
                r.append(((FMT.kPreviousClass, cls, 0), picks["noun"]))
            for c in "的之":
                r.append(((FMT.kPrevious, c, 0), picks["noun"]))
        if not r:
            del out[word]
    return dict(out)


def role_default(word, tag, picks):
    """The reading of a role word where nothing around it calls for a role:
    as jieba tags the word (a noun: 教授 jiàoshòu; a verb: 买卖 mǎimài),
    else its light twin (本事 běnshi), else None (CC-CEDICT's entry)."""
    if tag.startswith("n") and "noun" in picks:
        return list(picks["noun"])
    if tag.startswith("v") and "verb" in picks:
        return list(picks["verb"])
    if "light" in picks:
        return list(picks["light"])
    return None


def rules(lex, words):
    """char -> [((kind, a, b), reading)], best first. Contexts are
    characters (str of one), words (str of two or more), classes or line
    ends (int)."""
    out = collections.defaultdict(list)

    def traditional(context):
        """The forms CC-CEDICT writes a simplified context in, in
        traditional text (这 這, 两行 兩行): the grammar is the same."""
        if not isinstance(context, str):
            return []
        return sorted({item.traditional for item in words.get(context, [])
                       if item.traditional != context and len(item.traditional) == len(context)})

    def add(c, kind, contexts, reading, b=0):
        if c not in lex.default or reading not in lex.readings.get(c, ()):
            return
        for a in contexts:
            out[c].append(((kind, a, b), reading))
            for t in traditional(a):
                out[c].append(((kind, t, b), reading))

    # Measure words after a numeral (a character or a word), an ordinal
    # (第四: its numeral) or a demonstrative.
    for c, reading in measure_readings(words).items():
        if len(lex.readings.get(c, ())) > 1:
            add(c, FMT.kPrevious, NUMERALS + DEMONSTRATIVES, reading)
            add(c, FMT.kPreviousClass, [FMT.kNumeral], reading)

    # A number names a lane (弄 lòng, as in 武康路40弄) as it names a house (号).
    add("弄", FMT.kPrevious, NUMERALS, "long4")

    # 地 and 得 by their role. 地 after an adjective or adverb (高兴地说,
    # 慢慢地走) links an adverbial: de; else the noun dì. 得 between a
    # subject or adverb and a verb is the modal děi (我得走, 就得去); after
    # a verb or adjective it links a complement: de (跑得快); else dé.
    for before in (FMT.kPronoun, FMT.kNoun, FMT.kPersonName, FMT.kTime, FMT.kAdverb, FMT.kNoWordClass):
        for after in (FMT.kVerb, FMT.kAdverb):
            add("得", FMT.kClassAround, [before], "dei3", after)
    add("得", FMT.kPreviousClass, [FMT.kVerb, FMT.kAdjective], "de5")
    add("地", FMT.kDoubledBefore, [0], "de5")
    for before in (FMT.kAdjective, FMT.kAdverb, FMT.kIdiom, FMT.kNoun, FMT.kVerb, FMT.kOther):
        for after in (FMT.kVerb, FMT.kAdjective):
            add("地", FMT.kClassAround, [before], "de5", after)
    # The same adverbial before a preposition phrase that comes before its
    # verb (热情地用…, 小心地把…, 认真地对…).
    for before in (FMT.kAdjective, FMT.kAdverb, FMT.kIdiom):
        add("地", FMT.kClassAround, [before], "de5", FMT.kPreposition)

    # 为 is the verb "be, become, act as", wéi, in 以…为…, 为…所…, before
    # a number, after a verb (贬为, 译为) and where no verb follows it; it
    # introduces the person or cause, wèi, before a pronoun, a name or a
    # noun with a verb after them (为我们做饭, 为人民服务), and after words
    # that go before a verb (要为, 在为).
    add("为", FMT.kEarlierWord, ["以"], "wei2")
    add("为", FMT.kLaterWord, ["所"], "wei2")
    add("为", FMT.kNext, "0123456789０１２３４５６７８９", "wei2")
    add("为", FMT.kNextClass, [FMT.kPronoun, FMT.kPersonName], "wei4")
    add("为", FMT.kPrevious, BEFORE_VERB, "wei4")
    add("为", FMT.kPreviousClass, [FMT.kVerb], "wei2")
    # Between two noun phrases, with no verb after it in its clause, it is
    # "is" (职业为教师, 图为…, 二层为售票大厅): wéi.
    add("为", FMT.kNoLaterClass, [FMT.kVerb], "wei2")
    add("为", FMT.kNextClass, [FMT.kNoun], "wei4")
    # 把…当… treats something as something: dàng.
    add("当", FMT.kEarlierWord, ["把"], "dang4")
    # 看 kān: to look after children, a house, a stall.
    add("看", FMT.kNextWord, LOOKED_AFTER, "kan1")

    # Characters read as a verb where a verb stands: before an aspect
    # particle, after a word that only goes before verbs, doubled (数数看)
    # or around 一 (数一数); as an adjective after a degree adverb.
    verbs = {"种": "zhong4", "数": "shu3", "干": "gan4", "长": "zhang3"}
    for c, reading in verbs.items():
        add(c, FMT.kTwoAfter, ["一"], reading, c)
        add(c, FMT.kTwoBefore, [c], reading, "一")
        add(c, FMT.kTwoAfter, [c], reading, "看")
        add(c, FMT.kAround, [c], reading, "看")
        # 没干 may be "not dry", 没数 "no idea" (心里没数).
        add(c, FMT.kPrevious, BEFORE_VERB.replace("没", "") if c in "干数" else BEFORE_VERB, reading)
    add("种", FMT.kNext, ASPECT, "zhong4")
    add("数", FMT.kNext, ASPECT, "shu3")
    add("干", FMT.kNext, "着过", "gan4")
    add("干", FMT.kNextClass, [FMT.kPronoun], "gan4")
    add("长", FMT.kNext, "着得", "zhang3")
    add("长", FMT.kPrevious, DEGREE, "chang2")
    add("干", FMT.kPrevious, DEGREE, "gan1")
    # 差 chà "short of": before an amount, before 得 (差得远), after 还/就/只;
    # "poor" after a degree adverb (很差).
    add("差", FMT.kNext, NUMERALS + "得", "cha4")
    add("差", FMT.kPrevious, "还就只不也" + DEGREE, "cha4")
    # 重 before a verb is "again": chóng (重写, 人重录); before 达 or a
    # number it is the weight, zhòng (箱子重达五十公斤, 重三公斤).
    add("重", FMT.kNext, "达" + NUMERALS, "zhong4")
    add("重", FMT.kNextClass, [FMT.kVerb], "chong2")
    # 还 huán "to give back" before what is given back.
    add("还", FMT.kNext, "书钱债给", "huan2")

    # A particle leans on what it follows: it never opens a clause. At the
    # start of a line or after punctuation, a character whose default is a
    # particle's neutral tone is its interjection or content word, its
    # most common full reading (啊，我们… à; 嗯， ǹg; 吧台 bā).
    for c in sorted(lex.particles):
        if tone(lex.default.get(c, "a1")) != 5:
            continue
        full = [s for s, _ in lex.readings.get(c, collections.Counter()).most_common()
                if tone(s) != 5 and s in lex.common.get(c, {s}) and s in lex.own.get(c, {s})]
        if full:
            add(c, FMT.kPrevious, CLAUSE_PUNCTUATION + [FMT.kLineStart], full[0])

    # Surnames: after 姓, before 姓 or 氏, before a title, at the start of a
    # name before a title; not for demonstratives and function words
    # (那先生 is "that gentleman"). After a form of address (老 小 阿) the
    # names stage decides, for the reading and the capital alike.
    for c, reading in surname_readings(words, lex.default).items():
        add(c, FMT.kPrevious, "姓", reading)
        add(c, FMT.kNext, "姓氏", reading)
        if lex.word_class.get(c) in (FMT.kPronoun, FMT.kParticle, FMT.kPreposition, FMT.kConjunction):
            continue
        add(c, FMT.kNextClass, [FMT.kTitle], reading)
        add(c, FMT.kNameBeforeTitle, [0], reading)
    return out
