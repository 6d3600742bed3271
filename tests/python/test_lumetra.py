"""The Python module over the shared library (run by ctest with
LUMETRA_LIBRARY and LUMETRA_PINYIN_TOOL set)."""

import doctest
import os
import subprocess
import tempfile
import threading
import unittest

import lumetra

TOOL = os.environ["LUMETRA_PINYIN_TOOL"]
SAMPLE = os.environ["LUMETRA_SAMPLE_TEXT"]


def tool(args, path):
    return subprocess.run([TOOL, "--no-user-words", *args, path], check=True, capture_output=True).stdout.decode()


class ModuleTest(unittest.TestCase):
    def test_examples_in_the_documentation_run(self):
        self.assertEqual(doctest.testmod(lumetra).failed, 0)

    def test_writes_what_the_tool_writes(self):
        text = open(SAMPLE, encoding="utf-8").read()
        engine = lumetra.Engine()
        for args, style in [([], dict(context=False)),
                            (["--context", "--tone=numbers"], dict(tone="numbers")),
                            (["--by-word"], dict(by_word=True)),
                            (["--context", "--form=zhuyin"], dict(form="zhuyin"))]:
            with self.subTest(args=args):
                self.assertEqual(engine.session(**style).convert(text), tool(args, SAMPLE))

    def test_one_item_per_character(self):
        cases = [
            ("银行行长", {}, ["yín", "háng", "háng", "zhǎng"]),
            ("A重庆!", {"form": "first-letters"}, ["A", "c", "q", "!"]),
            ("𠀀中", {"tone": "numbers"}, None),  # a character beyond the BMP: still one item
            ("", {}, []),
        ]
        for text, style, expected in cases:
            with self.subTest(text=text):
                got = lumetra.pinyin(text, **style)
                self.assertEqual(len(got), len(text))
                if expected is not None:
                    self.assertEqual(got, expected)
        heteronym = lumetra.pinyin("重", heteronym=True)
        self.assertEqual(heteronym[0][0], "zhòng")
        self.assertIn("chóng", heteronym[0])

    def test_words_and_characters_index_the_string(self):
        s = lumetra.Engine().session()
        text = "𠀀我在银行。"
        words = s.words(text)
        self.assertEqual([w.text for w in words], [text[w.begin:w.end] for w in words])
        self.assertEqual("".join(w.text for w in words), text)
        self.assertIn(("银行", "yínháng", "table"), [(w.text, w.written, w.kind) for w in words])
        chars = s.annotate(text)
        self.assertEqual([c.text for c in chars], list(text))
        self.assertEqual(chars[4].reading, "háng")
        self.assertTrue(chars[3].word_start)

    def test_failures_carry_their_detail(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8") as words:
            words.write("银行 yin2 hang2\n长 chang2 zhang3\n")
            words.flush()
            with self.assertRaises(lumetra.Error) as caught:
                lumetra.Engine(words=[words.name])
            self.assertEqual((caught.exception.file, caught.exception.line), (words.name, 2))
        with self.assertRaises(lumetra.Error) as caught:
            lumetra.Engine(table="/nonexistent/readings.dat")
        self.assertIn("/nonexistent/readings.dat", str(caught.exception))
        with self.assertRaises(ValueError):
            lumetra.Engine().session(tone="colour")
        with self.assertRaises(lumetra.Error):
            lumetra.Engine().session(by_word=True, form="initials")

    def test_threads_share_an_engine(self):
        engine = lumetra.Engine()
        text = open(SAMPLE, encoding="utf-8").read() * 20
        expected = engine.session().convert(text)
        got = []

        def run():
            got.append(engine.session().convert(text))

        threads = [threading.Thread(target=run) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(got, [expected] * 4)


if __name__ == "__main__":
    unittest.main()
