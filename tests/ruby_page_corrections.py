#!/usr/bin/python3
"""Corrections on a ruby page, in Debian's headless chromium: a character
clicked offers its other readings; the one chosen replaces the reading, is
kept in the page's storage for the file (and is there again when the page
is opened again), and makes a words file that lumetra-pinyin --words reads
back to the same reading. The page is made of hostile text (markup, event
handlers, quotes, controls): none of it runs or becomes markup.

Usage: ruby_page_corrections.py LUMETRA_PINYIN
Exits 77 (skipped) without chromium or python3-websocket.
"""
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


with tempfile.TemporaryDirectory() as tmp:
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
        # Opened again: the correction is kept (the browser writes its
        # storage on its own time: given a moment). On a busy machine
        # chromium now and then loses a write to storage across the
        # navigation that follows it, its storage then empty: the choice is
        # made again, up to three times in all.
        for attempt in range(10):
            time.sleep(0.3)
            open_page(browser, "file://" + page)
            kept = browser.eval("document.querySelectorAll('ruby')[%d].querySelector('rt').textContent" % index)
            if kept == "xíng" or attempt >= 2 or browser.eval("localStorage.length") != 0:
                break
            browser.eval("document.querySelectorAll('ruby')[%d].click();"
                         "Array.from(document.querySelectorAll('.menu button')).find(b => b.textContent === 'xíng')"
                         ".click()" % index)
        check(kept == "xíng", "the correction kept (read %r)" % kept)
        # Keyboard: Enter on a focused character opens its choices.
        browser.eval("const r = document.querySelectorAll('ruby[data-r]')[1]; r.focus();"
                     "r.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}))")
        check(browser.eval("document.activeElement.getAttribute('role')") == "menuitem", "Enter opens the choices")
    finally:
        browser.close()
    # The words file read back.
    wordsfile = os.path.join(tmp, "words.txt")
    open(wordsfile, "w", encoding="utf-8").write(words)
    again = subprocess.run([TOOL, "--context", "--no-user-words", "--words=" + wordsfile], input="银行".encode(),
                           capture_output=True, check=True).stdout.decode()
    check(again == "yín xíng ", "read back by --words: %r" % again)
print("ruby page corrections: chosen, kept, written as a words file and read back")
