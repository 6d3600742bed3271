#!/usr/bin/python3
"""Corrections on a ruby page, in Debian's headless chromium: a character
clicked offers its other readings; the one chosen replaces the reading, is
kept in the page's storage for the file (and is there again when the page
is opened again), and makes a words file that lumetra-pinyin --words reads
back to the same reading. The page is made of hostile text (markup, event
handlers, quotes, controls): none of it runs or becomes markup. Then, on
texts of our own: a correction follows its word when the text around it
changes and is dropped (the page says so) when the word is edited away;
undo, 还原 and 清除更正; the tone colour follows the reading; the words
file holds words; a light tone is offered; polyphones are buttons with a
name and a menu in the accessibility tree, and the menu follows the
menu-button pattern (arrows, Escape and Tab back to the button); a by-word
page is corrected word by word.

Usage: ruby_page_corrections.py LUMETRA_PINYIN
Exits 77 (skipped) without chromium or python3-websocket.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
try:
    import devtools
except ImportError:
    sys.exit(77)
if not shutil.which("chromium"):
    sys.exit(77)

TOOL = sys.argv[1]
HOSTILE = '<img src=x onerror="window.pwned=1">银行"\'&\x01<script>window.pwned=2</script>\n长大了\n'


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


def open_page(browser, url):
    browser.call("Page.enable")
    browser.send("Page.navigate", url=url)
    while browser.receive().get("method") != "Page.loadEventFired":
        pass


# (chromium's helpers may still be writing the profile as it is removed)
with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as tmp:
    text = os.path.join(tmp, "lesson.txt")
    open(text, "w", encoding="utf-8").write(HOSTILE)
    page = os.path.join(tmp, "lesson.html")
    with open(page, "wb") as out:
        subprocess.run([TOOL, "--format=ruby", "--no-user-words", text], stdout=out, check=True)
    browser = devtools.Browser(os.path.join(tmp, "profile"))
    try:
        open_page(browser, "file://" + page)
        check(browser.eval("window.pwned") is None, "hostile text ran")
        check(browser.eval("document.querySelectorAll('img, script:not(:last-of-type)').length") == 0,
              "hostile text became markup")
        # 行 in 银行 reads háng; choose xíng.
        index = browser.eval("Array.prototype.findIndex.call(document.querySelectorAll('ruby'),"
                             " r => r.firstChild.nodeValue === '行')")
        check(browser.eval("document.querySelectorAll('ruby')[%d].tabIndex" % index) == 0, "focusable")
        browser.eval("document.querySelectorAll('ruby')[%d].click()" % index)
        choices = browser.eval("Array.from(document.querySelectorAll('.menu button'), b => b.textContent)")
        check(choices and choices[0] == "háng" and "xíng" in choices, "the choices %r" % choices)
        browser.eval("Array.from(document.querySelectorAll('.menu button')).find(b => b.textContent === 'xíng')"
                     ".click()")
        check(browser.eval("document.querySelectorAll('ruby')[%d].querySelector('rt').textContent" % index)
              == "xíng", "the reading replaced")
        check(browser.eval("document.querySelector('.menu')") is None, "the menu closed")
        words = browser.eval("fetch(document.querySelector('a[download]').href).then(r => r.text())")
        check(words == "# lumetra-pinyin --words\n银行 yín xíng\n", "the words file %r" % words)
        # Opened again: the correction is kept. (What the page stored is
        # put back should chromium lose it across the navigation, as it now
        # and then does on a busy machine: what is tried is how the page
        # reads it.)
        first = browser.eval("localStorage.getItem('lumetra-corrections:' + location.pathname)")
        check(first and "xíng" in first, "stored: %r" % first)
        for attempt in range(5):
            time.sleep(0.3)  # the browser writes its storage on its own time: given a moment
            open_page(browser, "file://" + page)
            kept = browser.eval("document.querySelectorAll('ruby')[%d].querySelector('rt').textContent" % index)
            if kept == "xíng":
                break
            browser.eval("localStorage.setItem('lumetra-corrections:' + location.pathname, %s)" % json.dumps(first))
        check(kept == "xíng", "the correction kept (read %r)" % kept)
        # Keyboard: Enter on a focused character opens its choices.
        browser.eval("const r = document.querySelectorAll('ruby[data-r]')[1]; r.focus();"
                     "r.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}))")
        check(browser.eval("document.activeElement.getAttribute('role')") == "menuitem", "Enter opens the choices")
    finally:
        browser.close()
    # Texts of our own, each page made again under the same name.
    lesson = os.path.join(tmp, "story.txt")
    story = os.path.join(tmp, "story.html")

    def make(text, *options):
        open(lesson, "w", encoding="utf-8").write(text)
        with open(story, "wb") as out:
            subprocess.run([TOOL, "--format=ruby", "--no-user-words", *options, lesson], stdout=out, check=True)

    def ruby_of(character, nth=0):
        return ("Array.from(document.querySelectorAll('main ruby')).filter(r => r.firstChild.nodeValue === %r)[%d]"
                % (character, nth))

    def menu_items():
        return browser.eval("Array.from(document.querySelectorAll('.menu button'), b => b.textContent)")

    def pick(text):
        browser.eval("Array.from(document.querySelectorAll('.menu button')).find(b => b.textContent === %r).click()"
                     % text)

    def words_file():
        return browser.eval("(() => { const a = document.querySelector('a[download]');"
                            " return a && !a.closest('[hidden]') ? fetch(a.href).then(r => r.text()) : null; })()")

    browser = devtools.Browser(os.path.join(tmp, "profile2"))
    try:
        make("今天早上小明长大了一岁。\n", "--tone-colours")
        open_page(browser, "file://" + story)
        # Buttons with a name and a menu, for screen readers.
        browser.call("Accessibility.enable")
        polyphones = browser.eval("document.querySelectorAll('main ruby[data-r]').length")
        for attempt in range(50): # the tree follows the page's script a moment later
            nodes = browser.call("Accessibility.getFullAXTree")["nodes"]
            buttons = [n for n in nodes if n.get("role", {}).get("value") == "button"]
            if len(buttons) == polyphones:
                break
            time.sleep(0.1)
        check(len(buttons) == polyphones and polyphones > 0, "%d buttons for %d polyphones" % (len(buttons), polyphones))
        for n in buttons:
            props = {p["name"]: p["value"].get("value") for p in n.get("properties", [])}
            check(n.get("name", {}).get("value"), "a button without a name")
            check(props.get("hasPopup") == "menu", "a button without its menu: %r" % props)
        # The menu-button pattern.
        browser.eval(ruby_of("长") + ".focus()")
        browser.eval("document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}))")
        check(browser.eval("document.activeElement.textContent") == "zhǎng", "Enter: the first reading focused")
        check(browser.eval(ruby_of("长") + ".getAttribute('aria-expanded')") == "true", "expanded")
        browser.eval("document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowDown', bubbles: true}))")
        check(browser.eval("document.activeElement.textContent") == "cháng", "ArrowDown: the next reading")
        browser.eval("document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")
        check(browser.eval("document.querySelector('.menu')") is None, "Escape closes the menu")
        check(browser.eval("document.activeElement === " + ruby_of("长")), "Escape: focus back on its character")
        browser.eval("document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: ' ', bubbles: true}))")
        browser.eval("document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: 'Tab', bubbles: true}))")
        check(browser.eval("document.querySelector('.menu')") is None, "Tab closes the menu")
        check(browser.eval("document.activeElement === " + ruby_of("长")), "Tab: focus back on its character")
        # A light tone among the choices: 上 of 早上.
        browser.eval(ruby_of("上") + ".click()")
        check("shang" in menu_items(), "a light tone offered: %r" % menu_items())
        browser.eval("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}))")
        # 长 of 长大 chosen cháng: its tone colour follows, the word goes to the file.
        browser.eval(ruby_of("长") + ".click()")
        pick("cháng")
        classes = browser.eval(ruby_of("长") + ".className").split()
        check("t2" in classes and "t3" not in classes, "the tone class follows the reading: %r" % classes)
        check(words_file() == "# lumetra-pinyin --words\n长大 cháng dà\n", "the word written: %r" % words_file())
        # Undone by choosing the original again: no underline, no file.
        browser.eval(ruby_of("长") + ".click()")
        pick("zhǎng")
        check(not browser.eval(ruby_of("长") + ".classList.contains('c')"), "undone: no underline")
        check(words_file() is None, "undone: no words file")
        # 还原 and 清除更正.
        browser.eval(ruby_of("长") + ".click()")
        pick("cháng")
        browser.eval(ruby_of("长") + ".click()")
        pick("还原 zhǎng")
        check(browser.eval(ruby_of("长") + ".querySelector('rt').textContent") == "zhǎng", "还原")
        browser.eval(ruby_of("长") + ".click()")
        pick("cháng")
        browser.eval(ruby_of("了") + ".click()")
        pick("liǎo")
        browser.eval("document.querySelector('.corrections .clear').click()")
        check(browser.eval("document.querySelectorAll('main .c').length") == 0, "清除更正 undoes all")
        # Kept by its word: the text edited before it, the page made again.
        # (What the page stored is put back should chromium lose it across
        # the navigation, as it now and then does on a busy machine: what is
        # tried here is how the page reads it.)
        browser.eval(ruby_of("长") + ".click()")
        pick("cháng")
        storage = "'lumetra-corrections:' + location.pathname"
        stored = browser.eval("localStorage.getItem(%s)" % storage)
        check(stored and "长大" in stored, "stored by its word: %r" % stored)

        def reopen(loaded):
            # Opened until the page shows it read the correction (`loaded`),
            # the stored text put back each time it was lost.
            for attempt in range(5):
                time.sleep(0.3)  # (as above)
                open_page(browser, "file://" + story)
                if loaded():
                    return
                browser.eval("localStorage.setItem(%s, %s)" % (storage, json.dumps(stored)))

        make("昨天下雨了。\n今天早上小明长大了一岁。\n", "--tone-colours")
        reopen(lambda: browser.eval("document.querySelectorAll('main .c').length") == 1)
        check(browser.eval(ruby_of("长") + ".querySelector('rt').textContent") == "cháng", "followed its word")
        # The word edited away: dropped, and said.
        make("今天早上小明长高了一点。\n", "--tone-colours")
        reopen(lambda: browser.eval("!!document.querySelector('.corrections .status')"))
        check(browser.eval(ruby_of("长") + ".querySelector('rt').textContent") == "zhǎng", "not on another word")
        status = browser.eval("document.querySelector('.corrections .status').textContent") or ""
        check(status.startswith("1 处更正找不到原处"), "the page says so: %r" % status)
        check(browser.eval("localStorage.getItem('lumetra-corrections:' + location.pathname)") == "[]", "dropped")

        # By word: a written word corrected as a whole.
        make("我在银行门口等你。\n", "--by-word")
        open_page(browser, "file://" + story)
        browser.eval(ruby_of("银行") + ".click()")
        check("yínxíng" in menu_items(), "the word as it would be written: %r" % menu_items())
        pick("yínxíng")
        check(browser.eval(ruby_of("银行") + ".querySelector('rt').textContent") == "yínxíng", "by word: replaced")
        check(words_file() == "# lumetra-pinyin --words\n银行 yín xíng\n", "by word: %r" % words_file())
    finally:
        browser.close()
    # The words file read back.
    wordsfile = os.path.join(tmp, "words.txt")
    open(wordsfile, "w", encoding="utf-8").write(words)
    again = subprocess.run([TOOL, "--context", "--no-user-words", "--words=" + wordsfile], input="银行".encode(),
                           capture_output=True, check=True).stdout.decode()
    check(again == "yín xíng ", "read back by --words: %r" % again)
print("ruby page corrections: chosen, kept by word, undone, dropped, by keyboard and by word, read back")
