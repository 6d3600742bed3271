"""Lumetra's reading engine from Python: Chinese text to Hanyu Pinyin.

ctypes over the C interface of liblumetra-pinyin.so.1 (lumetra/pinyin.h),
so one ABI serves C, C++ and Python; each call releases the GIL, so
sessions on several threads run at once.

    >>> import lumetra
    >>> lumetra.pinyin("银行行长")
    ['yín', 'háng', 'háng', 'zhǎng']
    >>> lumetra.pinyin("重庆", form="first-letters")
    ['c', 'q']
    >>> lumetra.convert("我们明天去北京。", by_word=True)
    'Wǒmen míngtiān qù Běijīng.'
    >>> s = lumetra.Engine().session(tone="numbers", sandhi=True)
    >>> s.convert("不是一样")
    'bu2 shi4 yi2 yang4 '
    >>> [(c.text, c.reading) for c in s.annotate("行长")]
    [('行', 'hang2'), ('长', 'zhang3')]
    >>> sorted(["传说", "重庆", "长城"], key=lumetra.sort_key)
    ['长城', '重庆', '传说']
    >>> lumetra.match("微信", "wx"), lumetra.match("重庆", "zq"), lumetra.match("重庆", "cqx")
    ((0, 2), (0, 2), None)

An Engine (the table and the user's words) is opened once and may be
shared by threads; a Session is one thread's at a time.
"""

import ctypes
import os
import struct
import threading

__all__ = ["Engine", "Session", "Char", "Word", "Error", "pinyin", "convert", "sort_key", "match", "version"]

_TONES = {"marks": 0, "numbers": 1, "none": 2, "after-vowel": 3}
_FORMS = {"pinyin": 0, "initials": 1, "finals": 2, "first-letters": 3, "zhuyin": 4, "wade-giles": 5}
_SOURCES = ["none", "word", "user", "rule", "default", "model", "name"]
_KINDS = ["table", "user", "alone", "name", "other"]
_CONTEXT, _SANDHI, _NAMES, _BY_WORD, _V, _STRICT, _YW = 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40


class _Data(ctypes.Structure):
    _fields_ = [("struct_size", ctypes.c_size_t), ("table_path", ctypes.c_char_p),
                ("words_files", ctypes.POINTER(ctypes.c_char_p)), ("words_file_count", ctypes.c_size_t),
                ("words_text", ctypes.c_char_p), ("words_text_size", ctypes.c_size_t), ("user_file", ctypes.c_int),
                ("map_table", ctypes.c_int)]


class _Style(ctypes.Structure):
    _fields_ = [("struct_size", ctypes.c_size_t), ("flags", ctypes.c_uint32), ("tone", ctypes.c_int),
                ("form", ctypes.c_int)]


class _Error(ctypes.Structure):
    _fields_ = [("struct_size", ctypes.c_size_t), ("status", ctypes.c_int), ("words_fault", ctypes.c_int),
                ("file", ctypes.c_char * 1024), ("line", ctypes.c_uint32), ("word", ctypes.c_char * 256),
                ("item", ctypes.c_char * 64), ("characters", ctypes.c_uint32), ("syllables", ctypes.c_uint32),
                ("sys_errno", ctypes.c_int), ("message", ctypes.c_char * 512)]


class _Char(ctypes.Structure):
    _fields_ = [("begin", ctypes.c_uint32), ("end", ctypes.c_uint32), ("reading", ctypes.c_void_p),
                ("reading_size", ctypes.c_uint32), ("first_candidate", ctypes.c_uint32),
                ("candidate_count", ctypes.c_uint16), ("source", ctypes.c_uint8), ("word_start", ctypes.c_uint8)]


class _Word(ctypes.Structure):
    _fields_ = [("begin", ctypes.c_uint32), ("end", ctypes.c_uint32), ("written", ctypes.c_void_p),
                ("written_size", ctypes.c_uint32), ("kind", ctypes.c_uint8), ("word_class", ctypes.c_uint8)]


# The C struct's bytes, unpacked in one call rather than field by field.
_CHAR_LAYOUT = struct.Struct("@IIPIIHBB")
_CHAR_SIZE = ctypes.sizeof(_Char)


def _load():
    lib = ctypes.CDLL(os.environ.get("LUMETRA_LIBRARY") or "liblumetra-pinyin.so.1")
    p = ctypes.POINTER
    sigs = {
        "lumetra_engine_open": (ctypes.c_int, [p(_Data), p(ctypes.c_void_p), p(_Error)]),
        "lumetra_engine_close": (None, [ctypes.c_void_p]),
        "lumetra_session_new": (ctypes.c_int, [ctypes.c_void_p, p(_Style), p(ctypes.c_void_p)]),
        "lumetra_session_free": (None, [ctypes.c_void_p]),
        "lumetra_convert": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                           p(ctypes.c_void_p), p(ctypes.c_size_t)]),
        "lumetra_annotate": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                            p(p(_Char)), p(ctypes.c_size_t)]),
        "lumetra_candidate": (ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_uint32, p(ctypes.c_size_t)]),
        "lumetra_words": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                         p(p(_Word)), p(ctypes.c_size_t)]),
        "lumetra_sort_key": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                            p(ctypes.c_void_p), p(ctypes.c_size_t)]),
        "lumetra_match": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                                         ctypes.c_size_t, p(ctypes.c_int), p(ctypes.c_uint32), p(ctypes.c_uint32)]),
        "lumetra_version": (ctypes.c_char_p, []),
        "lumetra_status_text": (ctypes.c_char_p, [ctypes.c_int]),
    }
    for name, (restype, argtypes) in sigs.items():
        f = getattr(lib, name)
        f.restype, f.argtypes = restype, argtypes
    return lib


_lib = _load()


class Error(Exception):
    """A failure of the engine: `status` (the C status), and for a words file
    `file`, `line`, `fault` (the C lumetra_words_fault), `word`, `item`,
    `errno`."""

    def __init__(self, status, detail=None):
        message = detail.message.decode("utf-8", "replace") if detail is not None and detail.message else \
            _lib.lumetra_status_text(status).decode()
        super().__init__(message)
        self.status = status
        self.file = detail.file.decode("utf-8", "surrogateescape") if detail is not None else ""
        self.line = detail.line if detail is not None else 0
        self.fault = detail.words_fault if detail is not None else 0
        self.word = detail.word.decode("utf-8", "replace") if detail is not None else ""
        self.item = detail.item.decode("utf-8", "replace") if detail is not None else ""
        self.errno = detail.sys_errno if detail is not None else 0


def _check(status):
    if status != 0:
        raise Error(status)


class Char:
    """One character: `text`, `begin` and `end` (indices into the string),
    `reading` (None where not read), `candidates` (its readings in common
    use, the chosen one first), `source` ("word", "rule", "model", ...) and
    `word_start` (a word of two characters or more starts here)."""

    __slots__ = ("text", "begin", "end", "reading", "candidates", "source", "word_start")

    def __init__(self, text, begin, end, reading, candidates, source, word_start):
        self.text, self.begin, self.end = text, begin, end
        self.reading, self.candidates, self.source, self.word_start = reading, candidates, source, word_start

    def __repr__(self):
        return "Char(%r, %r, %r)" % (self.text, self.reading, self.source)


class Word:
    """One word: `text`, `begin`, `end`, `written` and `kind` ("table",
    "user", "alone", "name" or "other" for text not read)."""

    __slots__ = ("text", "begin", "end", "written", "kind", "word_class")

    def __init__(self, text, begin, end, written, kind, word_class):
        self.text, self.begin, self.end, self.written = text, begin, end, written
        self.kind, self.word_class = kind, word_class

    def __repr__(self):
        return "Word(%r, %r, %r)" % (self.text, self.written, self.kind)


class Engine:
    """The reading table (None: $LUMETRA_TABLE, else the installed one) and
    the user's words: files, text, and with user_file the per-user file.
    With map_table the table is mapped, one copy for every process that
    maps it (the file must not change in place meanwhile)."""

    def __init__(self, table=None, words=(), words_text=None, user_file=False, map_table=False):
        files = [os.fsencode(w) for w in words]
        array = (ctypes.c_char_p * max(len(files), 1))(*files)
        text = words_text.encode("utf-8") if words_text else None
        data = _Data(ctypes.sizeof(_Data), os.fsencode(table) if table else None, array, len(files), text,
                     len(text) if text else 0, 1 if user_file else 0, 1 if map_table else 0)
        error = _Error()
        error.struct_size = ctypes.sizeof(_Error)
        handle = ctypes.c_void_p()
        status = _lib.lumetra_engine_open(ctypes.byref(data), ctypes.byref(handle), ctypes.byref(error))
        if status != 0:
            raise Error(status, error)
        self._handle = handle

    def __del__(self):
        if getattr(self, "_handle", None):
            _lib.lumetra_engine_close(self._handle)
            self._handle = None

    def session(self, context=True, tone="marks", form="pinyin", sandhi=False, names=False, by_word=False, v=False,
                strict=False, y_w_initials=False):
        """A session in a style. context=False gives each character its one
        stored reading; tone: marks, numbers, none or after-vowel; form:
        pinyin, initials, finals, first-letters, zhuyin or wade-giles."""
        return Session(self, context=context, tone=tone, form=form, sandhi=sandhi, names=names, by_word=by_word,
                       v=v, strict=strict, y_w_initials=y_w_initials)


class Session:
    """One style over an engine; one thread's at a time."""

    def __init__(self, engine, context=True, tone="marks", form="pinyin", sandhi=False, names=False, by_word=False,
                 v=False, strict=False, y_w_initials=False):
        if tone not in _TONES or form not in _FORMS:
            raise ValueError("tone is one of %s, form one of %s" % (list(_TONES), list(_FORMS)))
        flags = (_CONTEXT if context else 0) | (_SANDHI if sandhi else 0) | (_NAMES if names else 0) | \
            (_BY_WORD if by_word else 0) | (_V if v else 0) | (_STRICT if strict else 0) | \
            (_YW if y_w_initials else 0)
        style = _Style(ctypes.sizeof(_Style), flags, _TONES[tone], _FORMS[form])
        handle = ctypes.c_void_p()
        _check(_lib.lumetra_session_new(engine._handle, ctypes.byref(style), ctypes.byref(handle)))
        self._engine = engine  # kept open as long as the session
        self._handle = handle
        self._out, self._size = ctypes.c_void_p(), ctypes.c_size_t()
        self._chars = ctypes.POINTER(_Char)()
        self._words = ctypes.POINTER(_Word)()
        self._convert = _lib.lumetra_convert
        self._out_ref, self._size_ref = ctypes.byref(self._out), ctypes.byref(self._size)
        self._written = {}  # a reading's address in the library (the session's, fixed): its text

    def __del__(self):
        if getattr(self, "_handle", None):
            _lib.lumetra_session_free(self._handle)
            self._handle = None

    def convert(self, text):
        """The text as lumetra-pinyin writes it: each read character its
        reading and a space, lines kept; by word, the text by word."""
        data = text.encode("utf-8")
        _check(self._convert(self._handle, data, len(data), self._out_ref, self._size_ref))
        return ctypes.string_at(self._out, self._size.value).decode("utf-8")

    def _annotated(self, text):
        data = text.encode("utf-8")
        _check(_lib.lumetra_annotate(self._handle, data, len(data), ctypes.byref(self._chars),
                                     ctypes.byref(self._size)))
        return self._chars, self._size.value

    def _candidates(self, c):
        out, size = [], ctypes.c_size_t()
        for k in range(c.candidate_count):
            p = _lib.lumetra_candidate(self._handle, c.first_candidate + k, ctypes.byref(size))
            out.append(ctypes.string_at(p, size.value).decode("utf-8"))
        return out

    def annotate(self, text):
        """Every character of the text, in order (a list of Char)."""
        chars, count = self._annotated(text)
        out = []
        for i in range(count):  # one record per character: i is its index
            c = chars[i]
            reading = ctypes.string_at(c.reading, c.reading_size).decode("utf-8") if c.reading else None
            out.append(Char(text[i], i, i + 1, reading, self._candidates(c) if c.reading else [],
                            _SOURCES[c.source], bool(c.word_start)))
        return out

    def readings(self, text, heteronym=False):
        """One item per character: its reading (the character itself where
        it has none); with heteronym, the list of its readings in common
        use, the chosen one first."""
        chars, count = self._annotated(text)
        if heteronym:
            out = []
            for i in range(count):
                c = chars[i]
                out.append(self._candidates(c) if c.reading else [text[i]])
            return out
        out, written = [], self._written
        raw = ctypes.string_at(chars, count * _CHAR_SIZE)
        for i in range(count):
            _, _, reading, size, _, _, _, _ = _CHAR_LAYOUT.unpack_from(raw, i * _CHAR_SIZE)
            if not reading:
                out.append(text[i])
                continue
            r = written.get(reading)
            if r is None:
                r = written[reading] = ctypes.string_at(reading, size).decode("utf-8")
            out.append(r)
        return out

    def sort_key(self, text):
        """A bytes key that orders texts by their readings in context:
        sorted(names, key=session.sort_key) puts 重庆 under c."""
        data = text.encode("utf-8")
        _check(_lib.lumetra_sort_key(self._handle, data, len(data), self._out_ref, self._size_ref))
        return ctypes.string_at(self._out, self._size.value)

    def match(self, text, query):
        """Where `query` (initials, syllables or a mix: "wx", "weixin",
        "wxin") finds `text` by its readings, any reading in common use of a
        character counting: (begin, end) indices into text, or None."""
        data, q = text.encode("utf-8"), query.encode("utf-8")
        matched, begin, end = ctypes.c_int(), ctypes.c_uint32(), ctypes.c_uint32()
        _check(_lib.lumetra_match(self._handle, data, len(data), q, len(q), ctypes.byref(matched),
                                  ctypes.byref(begin), ctypes.byref(end)))
        if not matched.value:
            return None
        return (len(data[:begin.value].decode("utf-8")), len(data[:end.value].decode("utf-8")))

    def words(self, text):
        """The words of the text (a list of Word): the word cut, or by word
        the written words."""
        data = text.encode("utf-8")
        _check(_lib.lumetra_words(self._handle, data, len(data), ctypes.byref(self._words),
                                  ctypes.byref(self._size)))
        # Byte offsets to string indices.
        index = {}
        at = 0
        for i, ch in enumerate(text):
            index[at] = i
            at += len(ch.encode("utf-8"))
        index[at] = len(text)
        out = []
        for i in range(self._size.value):
            w = self._words[i]
            b, e = index[w.begin], index[w.end]
            out.append(Word(text[b:e], b, e, ctypes.string_at(w.written, w.written_size).decode("utf-8"),
                            _KINDS[w.kind], w.word_class))
        return out


_default = None
_default_lock = threading.Lock()
_local = threading.local()


def _session(**style):
    """This thread's session in a style, over the one default engine."""
    global _default
    sessions = getattr(_local, "sessions", None)
    if sessions is None:
        sessions = _local.sessions = {}
    key = tuple(sorted(style.items()))
    s = sessions.get(key)
    if s is None:
        with _default_lock:
            if _default is None:
                _default = Engine()
        s = sessions[key] = _default.session(**style)
    return s


def pinyin(text, tone="marks", form="pinyin", heteronym=False, context=True, sandhi=False, names=False, v=False,
           y_w_initials=False):
    """One reading per character of `text`, read in context (the character
    itself where it has none); with heteronym, a list of its readings in
    common use for each, the chosen one first."""
    return _session(context=context, tone=tone, form=form, sandhi=sandhi, names=names, v=v,
                    y_w_initials=y_w_initials).readings(text, heteronym)


def convert(text, tone="marks", form="pinyin", context=True, sandhi=False, names=False, by_word=False, v=False,
            y_w_initials=False):
    """The text in one string, as lumetra-pinyin writes it."""
    return _session(context=context, tone=tone, form=form, sandhi=sandhi, names=names, by_word=by_word, v=v,
                    y_w_initials=y_w_initials).convert(text)


def sort_key(text, context=True):
    """A key that orders texts by reading: sorted(names, key=lumetra.sort_key)."""
    return _session(context=context).sort_key(text)


def match(text, query, context=True):
    """Whether a search for `query` ("wx", "weix", "cq") finds `text`:
    (begin, end) of the first match, or None."""
    return _session(context=context).match(text, query)


def version():
    return _lib.lumetra_version().decode()
