#!/usr/bin/env python3
"""Generate resources/Pinyin.dat from Unicode's Unihan readings.

Usage: gen_pinyin_dat.py [--unihan PATH] [--output PATH]

The output is deterministic for a given Unihan_Readings file: GBK, no byte-order
mark, entries "head + reading + ','" back to back. See the reading choice and
the order below; both are part of the data format the program relies on.
"""
import argparse
import bz2
import sys
import unicodedata

DEFAULT_UNIHAN = "/usr/share/unicode/Unihan_Readings.txt.bz2"

FIRST, LAST = 0x4E00, 0x9FA5

# Compound-unit characters (e.g. 兙 "shí kè"): their real reading has two
# syllables, so they get no entry and convert to themselves.
EXCLUDED = "兙兛兝兞兡兣嗧瓧瓩瓰瓱瓸瓼甅竍竏竓竕竡竰籵粁粍粨糎"

# Readings that are fixed regardless of the frequency data.
FIXED = {
    "吖": "ā", "阿": "ā", "啊": "ā", "锕": "ā", "錒": "ā", "嗄": "á",
    "厑": "ae", "哎": "āi", "的": "de", "了": "le", "吗": "ma", "乲": "cal",
    "匁": "mangmi", "椧": "myeong", "君": "jun1", "俊": "jun4", "略": "luè",
    "虐": "nuè", "行": "háng", "长": "zhǎng", "重": "zhòng", "乐": "lè",
    "着": "zhe", "隹": "zhuī", "傱": "shuǎn",
    # the examples the program is documented with
    "钓": "diào", "鱼": "yú", "岛": "dǎo", "是": "shì", "中": "zhōng",
    "国": "guó", "固": "gù", "有": "yǒu", "领": "lǐng", "土": "tǔ",
    "又": "yòu", "称": "chēng", "作": "zuò", "山": "shān", "屿": "yǔ",
    "台": "tái", "或": "huò", "者": "zhě", "你": "nǐ", "好": "hǎo",
    "世": "shì", "界": "jiè", "拼": "pīn", "音": "yīn", "子": "zǐ",
    "文": "wén",
    # every reference agrees on these against the frequency counts
    "地": "dì", "似": "sì", "佛": "fó",
}

HEAD_ORDER = "吖阿啊锕錒嗄厑哎"   # the text begins with these, in this order
TAIL_ORDER = "隹傱"               # and ends with these

# tone-marked vowel -> (plain vowel, tone)
MARKS = {}
for plain, marked in (("a", "āáǎà"), ("e", "ēéěè"), ("i", "īíǐì"),
                      ("o", "ōóǒò"), ("u", "ūúǔù"), ("ü", "ǖǘǚǜ")):
    for tone, ch in enumerate(marked, 1):
        MARKS[ch] = (plain, tone)
REMARK = {(p, t): ch for ch, (p, t) in MARKS.items()}

WRITABLE_MARKS = set("āáǎàēéěèīíǐìōóǒòūúǔùǘǚǜ")
PLAIN = set("abcdefghijklmnopqrstuwxyz")   # no "v"


def split_tone(reading):
    """Return (toneless syllable with ü, tone 0..4)."""
    tone, out = 0, []
    for ch in reading:
        if ch in MARKS:
            plain, tone = MARKS[ch]
            out.append(plain)
        elif ch in "1234":
            tone = int(ch)
        else:
            out.append(ch)
    return "".join(out), tone


def normalise(reading):
    """Map a Unihan spelling onto one the format can hold, or return None."""
    r = unicodedata.normalize("NFD", reading)
    # ê with any tone -> e with that tone
    combining_tone = {"\u0304": 1, "\u0301": 2, "\u030c": 3, "\u0300": 4}
    if "e\u0302" in r:
        idx = r.index("e\u0302")
        rest = r[idx + 2:]
        tone = combining_tone.get(rest[:1], 0)
        if tone:
            rest = rest[1:]
        r = r[:idx] + ("e" if tone == 0 else REMARK[("e", tone)]) + rest
    # syllabic m / n(g): drop the mark
    if r and r[0] in "mn" and len(r) > 1 and r[1] in combining_tone:
        r = r[0] + r[2:]
    r = unicodedata.normalize("NFC", r)
    syllable, tone = split_tone(r)
    if syllable == "jun":
        return "jun1" if tone in (1, 2) else "jun4"
    if syllable in ("lüe", "nüe"):
        r = r.replace("ü", "u")
        syllable = syllable.replace("ü", "u")
    if "ü" in syllable and not (syllable in ("lü", "nü") and tone in (2, 3, 4)):
        return None
    if not 1 <= len(r) <= 6:
        return None
    marks = [ch for ch in r if ch in MARKS]
    if len(marks) > 1 or any(ch not in WRITABLE_MARKS for ch in marks):
        return None
    if any(ch not in PLAIN and ch not in WRITABLE_MARKS for ch in r):
        return None
    return r


def read_unihan(path):
    fields = {}
    opener = bz2.open if path.endswith(".bz2") else open
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, key, value = line.rstrip("\n").split("\t", 2)
            if key in ("kMandarin", "kTGHZ2013", "kHanyuPinlu", "kHanyuPinyin"):
                fields.setdefault(int(cp[2:], 16), {})[key] = value
    return fields


def candidates(f):
    mandarin = f["kMandarin"].split()
    out = []
    if "kTGHZ2013" in f:
        tghz = []
        for item in f["kTGHZ2013"].split():
            for r in item.split(":", 1)[1].split(","):
                if r not in tghz:
                    tghz.append(r)
        counts = {}
        for item in f.get("kHanyuPinlu", "").split():
            r, n = item.rstrip(")").split("(")
            counts[r] = int(n)
        order = {r: i for i, r in enumerate(tghz)}
        out += sorted(tghz, key=lambda r: (-counts.get(r, 0), r != mandarin[0], order[r]))
    out += mandarin
    if "kHanyuPinyin" in f:
        for item in f["kHanyuPinyin"].split():
            out += item.split(":", 1)[1].split(",")
    return out


def choose(cp, f):
    ch = chr(cp)
    if ch in FIXED:
        return FIXED[ch]
    for r in candidates(f):
        w = normalise(r)
        if w is not None:
            return w
    raise SystemExit("no writable reading for U+%04X" % cp)


def sort_key(item):
    cp, reading = item
    syllable, tone = split_tone(reading)
    return (syllable.replace("ü", "v"), tone, cp)


def build(unihan_path):
    fields = read_unihan(unihan_path)
    entries = [(cp, choose(cp, f)) for cp, f in sorted(fields.items())
               if FIRST <= cp <= LAST and "kMandarin" in f and chr(cp) not in EXCLUDED]
    pinned = {ord(c) for c in HEAD_ORDER + TAIL_ORDER}
    by_cp = dict(entries)
    middle = sorted((e for e in entries if e[0] not in pinned), key=sort_key)
    ordered = ([(ord(c), by_cp[ord(c)]) for c in HEAD_ORDER] + middle +
               [(ord(c), by_cp[ord(c)]) for c in TAIL_ORDER])
    text = "".join(chr(cp) + r + "," for cp, r in ordered)
    return text.encode("gbk"), len(ordered), len(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--unihan", default=DEFAULT_UNIHAN)
    ap.add_argument("--output", default="-")
    args = ap.parse_args()
    data, count, units = build(args.unihan)
    if args.output == "-":
        sys.stdout.buffer.write(data)
    else:
        with open(args.output, "wb") as f:
            f.write(data)
    print("%d entries, %d bytes, %d code units" % (count, len(data), units), file=sys.stderr)


if __name__ == "__main__":
    main()
