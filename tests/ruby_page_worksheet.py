#!/usr/bin/python3
"""Worksheets and by-word pages of lumetra-pinyin, laid out by Debian's
headless chromium:

- a worksheet made with --blank-for alone has a write-in box over every
  character asked about, all of one size and large enough to write in at
  print size, the character marked with a dot below; the answers are not on
  the page at all (not even in forced colours); the key marks them;
- --title is the page's heading, --worksheet-header gives the lines for
  name, class and date; a paragraph's first line is indented by two
  characters, with no hanging indent; --line-spacing sets the line height;
- a by-word page never breaks a written word's ruby across lines, at 40
  widths from 400 to 1400 px and in print.

Usage: ruby_page_worksheet.py LUMETRA_PINYIN [OUT_DIR]
With OUT_DIR, screenshots and a printed PDF of the worksheet are kept
there. Exits 77 (skipped) without chromium or python3-websocket.
"""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
try:
    import devtools
except ImportError:
    sys.exit(77)
if not shutil.which("chromium"):
    sys.exit(77)

TOOL = sys.argv[1]
KEEP = sys.argv[2] if len(sys.argv) > 2 else None
# A lesson of our own: 长 and 行 in several readings, a long paragraph
# that wraps, words of four syllables and more.
LESSON = ("小明的爷爷在银行工作了三十年，后来当了副行长。他常说：“做人要行得正，走得稳。”\n"
          "春天来了，院子里的小树长高了，长长的枝条在风里摇来摇去，小明天天给它浇水，盼着它快快长大。\n"
          "图书馆里很安静，同学们排着长长的队，在自动借书机前面等着借书。\n")
ANSWERS = {"长": ["zhǎng", "cháng"], "行": ["háng", "xíng"]}


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


def make(path, *options):
    with open(path, "wb") as out:
        subprocess.run([TOOL, "--format=ruby", "--no-user-words", *options, LESSON_FILE], stdout=out, check=True)


def load(browser, path, width=1000, media=""):
    browser.call("Emulation.setDeviceMetricsOverride", width=width, height=800, deviceScaleFactor=1, mobile=False)
    browser.call("Emulation.setEmulatedMedia", media=media, features=[])
    browser.call("Page.enable")
    browser.send("Page.navigate", url="file://" + path)
    while browser.receive().get("method") != "Page.loadEventFired":
        pass
    # Laid out with its fonts, a frame drawn.
    browser.eval("document.fonts.ready.then(() => new Promise(r => requestAnimationFrame(() => r(1))))")


# (chromium's helpers may still be writing the profile as it is removed)
with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as tmp:
    LESSON_FILE = os.path.join(tmp, "lesson.txt")
    open(LESSON_FILE, "w", encoding="utf-8").write(LESSON)
    sheet, byword = os.path.join(tmp, "sheet.html"), os.path.join(tmp, "byword.html")
    make(sheet, "--blank-for=长行", "--answer-key", "--title=第三课 长大", "--worksheet-header", "--line-spacing=3")
    make(byword, "--by-word", "--tone-colours")
    # Nothing of an answer in the markup: a box's ruby is the character and
    # an empty box, without a tone class, other readings or a word length.
    html = open(sheet, encoding="utf-8").read()
    work = html[html.index("<main"):html.index('<section class="key">')]
    blanks = re.findall(r'<ruby class="b">.*?</ruby>', work)
    check(len(blanks) == sum(LESSON.count(c) for c in ANSWERS), "a box for each: %d" % len(blanks))
    for b in blanks:
        check(re.fullmatch(r'<ruby class="b">[长行]<rp>\(<rt lang="zh-Latn-pinyin" aria-hidden="true">'
                           r'<span class="box"></span><rp>\)</ruby>', b), "a box with more in it: %s" % b)

    browser = devtools.Browser(os.path.join(tmp, "profile"))
    try:
        load(browser, sheet)
        asked = sum(LESSON.count(c) for c in ANSWERS)
        boxes = browser.eval("Array.from(document.querySelectorAll('main > div .b .box'), b => {"
                             " const r = b.getBoundingClientRect(); return [r.width, r.height]; })")
        check(len(boxes) == asked, "%d boxes for %d characters asked about" % (len(boxes), asked))
        check(len(set(map(tuple, boxes))) == 1, "boxes of one size: %r" % sorted(set(map(tuple, boxes))))
        em = browser.eval("parseFloat(getComputedStyle(document.querySelector('main > div')).fontSize)")
        check(boxes[0][0] >= 1.5 * em and boxes[0][1] >= 0.6 * em, "room to write: %r at %spx" % (boxes[0], em))
        check(browser.eval("Array.from(document.querySelectorAll('main > div .b rt'), r => r.textContent).join('')")
              == "", "no answer in a box")
        dots = browser.eval("Array.from(document.querySelectorAll('main > div .b'), b => {"
                            " const s = getComputedStyle(b); return s.textEmphasisStyle + ' ' + s.textEmphasisPosition; })")
        check(all("dot" in d and "under" in d for d in dots), "a dot below each character asked about: %r" % dots[:2])
        key = browser.eval("Array.from(document.querySelectorAll('.key .a rt'), r => [r.textContent,"
                           " getComputedStyle(r).backgroundColor])")
        check(len(key) == asked, "the key marks %d answers, not %d" % (len(key), asked))
        check(all(t in sum(ANSWERS.values(), []) and bg not in ("rgba(0, 0, 0, 0)", "transparent") for t, bg in key),
              "the key's answers highlighted: %r" % key[:3])
        check(browser.eval("document.querySelector('header h1').textContent") == "第三课 长大", "the heading")
        check(browser.eval("document.querySelector('header .sheet').textContent") == "姓名班级日期", "name, class, date")
        indent = browser.eval("(() => { const s = getComputedStyle(document.querySelector('main > div'));"
                              " return [parseFloat(s.textIndent), parseFloat(s.paddingLeft), parseFloat(s.fontSize),"
                              " parseFloat(s.lineHeight)]; })()")
        check(indent[0] == 2 * indent[2] and indent[1] == 0, "first line indented two characters: %r" % indent)
        check(abs(indent[3] - 3 * indent[2]) < 0.5, "line spacing 3: %r" % indent)
        browser.call("Emulation.setEmulatedMedia", media="screen",
                     features=[{"name": "forced-colors", "value": "active"}])
        check(browser.eval("document.querySelector('main > div .b rt').innerText") == "", "forced colours show nothing")
        if KEEP:
            os.makedirs(KEEP, exist_ok=True)
            browser.call("Emulation.setEmulatedMedia", media="", features=[])
            shot = browser.call("Page.captureScreenshot", captureBeyondViewport=True)
            open(os.path.join(KEEP, "worksheet.png"), "wb").write(base64.b64decode(shot["data"]))
        # In print: the boxes at least 15 mm wide (96 px to 25.4 mm).
        load(browser, sheet, width=700, media="print")
        width = browser.eval("document.querySelector('main > div .b .box').getBoundingClientRect().width")
        check(width >= 15 / 25.4 * 96, "a box %.1f px wide in print" % width)
        if KEEP:
            pdf = browser.call("Page.printToPDF", printBackground=False, paperWidth=8.27, paperHeight=11.69)
            open(os.path.join(KEEP, "worksheet.pdf"), "wb").write(base64.b64decode(pdf["data"]))

        # By word: no written word's ruby (nor its pinyin) on two lines.
        widths = [400 + i * 1000 // 39 for i in range(40)]
        for width, media in [(w, "") for w in widths] + [(673, "print"), (500, "print")]:
            load(browser, byword, width=width, media=media)
            split = browser.eval("Array.from(document.querySelectorAll('ruby.w')).filter(r => {"
                                 " const rt = r.querySelector('rt');"
                                 " const lines = rs => new Set(Array.from(rs, x => Math.round(x.top))).size;"
                                 " return lines(r.getClientRects()) > 1 || lines(rt.getClientRects()) > 1"
                                 "  || r.getBoundingClientRect().height > 3 * parseFloat(getComputedStyle(r).fontSize);"
                                 " }).map(r => r.textContent)")
            check(split == [], "at %d px (%s) words on two lines: %r" % (width, media or "screen", split[:3]))
        if KEEP:
            load(browser, byword, width=480)
            shot = browser.call("Page.captureScreenshot", captureBeyondViewport=True)
            open(os.path.join(KEEP, "byword-480.png"), "wb").write(base64.b64decode(shot["data"]))
    finally:
        browser.close()
print("worksheets: boxes, dots, no answers, the key marked; by-word rubies whole at 40 widths and in print")
