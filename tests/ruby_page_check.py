#!/usr/bin/python3
"""Ruby pages of lumetra-pinyin read back with html5lib, strictly.

Usage: ruby_page_check.py LUMETRA_PINYIN

For a table of inputs: the page parses without a single error (strict
html5lib, as a browser's parser reads it); the text outside <rt> and <rp>
is the input, line for line, one block per line; every reading has its
parentheses for browsers without ruby and lang="zh-Latn-pinyin"; the page's
language follows the script; the tone and polyphone classes are as a table
says. Exits 1 with the first difference.
"""
import os
import subprocess
import sys

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"
TOOL = sys.argv[1]


def page(text, *options):
    r = subprocess.run([TOOL, "--format=ruby", "--no-user-words", *options], input=text.encode("utf-8"),
                       capture_output=True, check=True)
    return r.stdout.decode("utf-8")


def parse(html):
    return html5lib.HTMLParser(strict=True, namespaceHTMLElements=True).parse(html)


def blocks(doc):
    main = doc.find(".//%smain" % NS)
    return [div for div in main if div.tag == NS + "div"]


def text_of(element):
    """The text a reader sees without the readings: rt and rp left out."""
    out = element.text or ""
    for child in element:
        if child.tag not in (NS + "rt", NS + "rp", NS + "br"):
            out += text_of(child)
        out += child.tail or ""
    return out


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


def lines(text):
    out = text.split("\n")
    if out and out[-1] == "":
        out.pop()
    return [line[:-1] if line.endswith("\r") else line for line in out]


INPUTS = [
    "床前明月光，\n疑是地上霜。\n\n举头望明月，低头思故乡。\n",
    "银行行长说：<b>\"很好\"</b> & 'ok'\r\nhttps://example.com/a/very/long/path?with=query&and=more\n",
    "最后一行没有换行",
    "\n\n\n",
    "𠮷野家的𠮷\n",
    "他的銀行在臺灣。\n",
]
for text, options in [(t, o) for t in INPUTS for o in ([], ["--by-word"], ["--by-word", "--tone-colours"])]:
    doc = parse(page(text, *options))
    got = [text_of(b) for b in blocks(doc)]
    check(got == lines(text), "text of %r: %r" % (text, got))
    for ruby in doc.iter(NS + "ruby"):
        kids = [c.tag[len(NS):] for c in ruby]
        check(kids == ["rp", "rt", "rp"], "ruby children %r" % kids)
        rt = ruby.find(NS + "rt")
        check(rt.get("lang") == "zh-Latn-pinyin", "rt lang")
        check([c.text for c in ruby if c.tag == NS + "rp"] == ["(", ")"], "rp text")
        if options:
            check(ruby.get("class") in ("w", "w p"), "a written word's ruby")

# By word: a written word's pinyin over it, capitals and apostrophes as in
# text.
doc = parse(page("西安的朋友。\n", "--by-word"))
check([("".join(r.find(NS + "rt").itertext()), text_of(r)) for r in doc.iter(NS + "ruby")]
      == [("Xī'ān", "西安"), ("de", "的"), ("péngyou", "朋友")], "by word")

# Language by script.
check(parse(page("我们的银行\n")).get("lang") == "zh-Hans", "simplified")
check(parse(page("我們的銀行\n")).get("lang") == "zh-Hant", "traditional")
mixed = parse(page("我們的銀行在臺灣\n我们的银行\n"))
check(blocks(mixed)[1].get("lang") == "zh-Hans", "a simplified line in a traditional page")

# Classes: the tone of the reading chosen, p and data-r for characters
# with another syllable (not the shown one's neutral or full form, nor one
# written the same in the tone style), u for those no word decided (with
# --mark-uncertain).
CASES = [
    ("行走", [], [("t2 p", "háng, héng"), ("t3", None)]),
    ("银行", [], [("t2", None), ("t2 p", "xíng, héng")]),
    ("东西", [], [("t1", None), ("t5", None)]),
    ("李", [], [("t3", None)]),
    ("行", ["--tone=none"], [("t2 p", "hang, heng")]),
    ("长", ["--mark-uncertain"], [("t3 p u", "cháng")]),
    ("长大", ["--mark-uncertain"], [("t3 p", "cháng"), ("t4 p", "dài, dá")]),
    ("中", ["--tone=numbers"], [("t1 p", "zhong4")]),
]
for text, options, expected in CASES:
    doc = parse(page(text, *options))
    got = [(r.get("class"), r.get("data-r")) for r in doc.iter(NS + "ruby")]
    check(all(r.get("title") is None for r in doc.iter(NS + "ruby")), "no title: it would be the accessible name")
    check(got == expected, "classes of %s %s: %r" % (text, options, got))
html = page("中", "--tone-colours")
check(".t1 > rt { color: #B34700; }" in html, "tone colours")
check(".t1 > rt" not in page("中"), "no colours unless asked")
# The title is plain text, whatever the first line holds.
doc = parse(page("\x01<标题>\n"))
title = doc.find(".//%stitle" % NS).text
check(title == "U+0001<标题>", "title %r" % title)
title = parse(page("中\n", "--title", "<第一课> & \"练习\"")).find(".//%stitle" % NS).text
check(title == "<第一课> & \"练习\"", "--title %r" % title)
# Sizes: the characters in points, the pinyin of them, never below 9 pt in
# print.
html = page("中\n", "--character-size=24", "--pinyin-size=60")
check("body { font-size: 24pt; }" in html and "rt { font-size: 0.60em; }" in html, "sizes")
check("@media print { rt { font-size: max(0.60em, 9pt); } }" in html, "pinyin in print")
check("rt { font-size: max(0.5em, 9pt); }" in page("中\n"), "pinyin in print by default")
# The control is labelled in the page's script, its English part tagged.
label = parse(page("這行代碼\n")).find(".//%slabel" % NS)
check(label.text.startswith("隱藏拼音") and label.find(NS + "span").get("lang") == "en", "label")
# Spaces as typed.
check("white-space: pre-wrap" in page("  诗\n"), "spaces kept")
# Worksheets: pinyin only over the listed characters (and, by word, the
# words that hold one), write-in boxes (hidden from screen readers, no
# other readings), the key after the text with all pinyin.
lesson = "银行行长说：“我们明天去北京。”\n\n西安的朋友\n"
for options in ([], ["--by-word"]):
    doc = parse(page(lesson, "--pinyin-for=行长京安", "--blank-for=行", "--answer-key", *options))
    main = doc.find(".//%smain" % NS)
    work = [div for div in main if div.tag == NS + "div"]
    check([text_of(b) for b in work] == lines(lesson), "worksheet text %r" % [text_of(b) for b in work])
    key = main.find(NS + "section")
    check(key is not None and key.get("class") == "key", "the key's section")
    check([text_of(b) for b in key if b.tag == NS + "div"] == lines(lesson), "the key's text")
    rubies = [r for b in work for r in b.iter(NS + "ruby")]
    based = ["".join(text_of(r)) for r in rubies]
    blanks = [r for r in rubies if "b" in r.get("class").split()]
    check(all(r.find(NS + "rt").get("aria-hidden") == "true" and r.get("data-r") is None for r in blanks),
          "write-in spaces hidden from screen readers, no other readings")
    if options:
        check(based == ["银行", "行长", "北京", "西安"], "by word: the words that hold a listed character %r" % based)
        check(len(blanks) == 2, "by word: the words that hold 行")
    else:
        check(based == ["行", "行", "长", "京", "安"], "only the listed characters %r" % based)
        check(len(blanks) == 2, "the two 行")
    check(all("b" not in r.get("class").split() for r in key.iter(NS + "ruby")), "the key has every pinyin")
print("ruby pages: %d inputs and %d class cases read back, worksheets and keys" % (len(INPUTS), len(CASES)))
