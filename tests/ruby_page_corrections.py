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
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

try:
    import websocket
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


class Browser:
    def __init__(self, profile):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--remote-debugging-port=%d" % port, "--user-data-dir=" + profile, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(400):
            try:
                targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=1))
                page = next(t for t in targets if t["type"] == "page")
                break
            except (OSError, StopIteration, ValueError):
                time.sleep(0.05)
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60)
        self.id = 0
        self.call("Page.enable")

    def call(self, method, **params):
        self.id += 1
        self.ws.send(json.dumps({"id": self.id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.id:
                return message.get("result", {})

    def open(self, url):
        self.call("Page.navigate", url=url)
        while True:
            message = json.loads(self.ws.recv())
            if message.get("method") == "Page.loadEventFired":
                return

    def eval(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        return result.get("result", {}).get("value")

    def close(self):
        self.ws.close()
        self.process.terminate()
        self.process.wait()


with tempfile.TemporaryDirectory() as tmp:
    text = os.path.join(tmp, "lesson.txt")
    open(text, "w", encoding="utf-8").write(HOSTILE)
    page = os.path.join(tmp, "lesson.html")
    with open(page, "wb") as out:
        subprocess.run([TOOL, "--format=ruby", "--no-user-words", text], stdout=out, check=True)
    browser = Browser(os.path.join(tmp, "profile"))
    try:
        browser.open("file://" + page)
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
        # Opened again: the correction is kept.
        browser.open("file://" + page)
        check(browser.eval("document.querySelectorAll('ruby')[%d].querySelector('rt').textContent" % index)
              == "xíng", "the correction kept")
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
