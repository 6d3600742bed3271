"""The format of readings.dat as reading/tableformat.h declares it.

The header is the one description of the format; this module reads the part
between "format:begin" and "format:end" (constants, enums, structs) and packs
records and files by it, so the writer cannot drift from the reader.
"""
import os
import re
import struct

import xxhash

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reading", "tableformat.h")
TYPES = {"char": "c", "std::uint8_t": "B", "std::uint16_t": "H", "std::int16_t": "h", "std::uint32_t": "I",
         "std::uint64_t": "Q"}


class Format:
    def __init__(self, path=HEADER):
        text = open(path, encoding="utf-8").read()
        m = re.search(r"// format:begin\n(.*)// format:end", text, re.S)
        if not m:
            raise ValueError("%s: no format:begin/format:end markers" % path)
        body = re.sub(r"//[^\n]*", "", m.group(1))
        self.constants = {}
        for name, value in re.findall(r"inline constexpr std::u?int\d+_t (\w+) = (\w+);", body):
            self.constants[name] = int(value, 0)
        magic = re.search(r'inline constexpr char kMagic\[8\] = "([^"]*)";', body)
        self.magic = magic.group(1).encode("ascii").decode("unicode_escape").encode("latin-1").ljust(8, b"\0")
        self.enums = {}
        for name, items in re.findall(r"enum (\w+) : std::uint\d+_t \{(.*?)\};", body, re.S):
            values = [item.strip() for item in items.split(",") if item.strip()]
            self.enums[name] = {v: n for n, v in enumerate(values)}
        self.structs = {}
        for name, fields in re.findall(r"struct (\w+) \{(.*?)\};", body, re.S):
            layout = []
            for line in fields.split(";"):
                line = line.strip()
                if not line:
                    continue
                f = re.fullmatch(r"([\w:]+) (\w+)(?:\[(\d+)\])?", line)
                if not f:
                    raise ValueError("%s: cannot read field '%s' of %s" % (path, line, name))
                kind, field, count = f.groups()
                if kind in self.structs:
                    layout.extend((field + "." + sub, code) for sub, code in self.structs[kind])
                elif kind in TYPES:
                    layout.append((field, (count or "") + ("s" if kind == "char" else TYPES[kind])))
                else:
                    raise ValueError("%s: unknown type %s in %s" % (path, kind, name))
            self.structs[name] = layout
        for name in self.structs:
            offset = 0
            for _, code in self.structs[name]:
                width = struct.calcsize(code)
                align = 1 if code.endswith("s") else struct.calcsize(code.lstrip("0123456789"))
                if offset % align:
                    raise ValueError("%s: %s would have padding" % (path, name))
                offset += width

    def __getattr__(self, name):
        for table in (self.constants,) + tuple(self.enums.values()):
            if name in table:
                return table[name]
        raise AttributeError(name)

    def code(self, name, order):
        return order + "".join(code for _, code in self.structs[name])

    def size(self, name):
        return struct.calcsize(self.code(name, "<"))

    def pack(self, name, order="<", **values):
        """One record; every field must be given (nested ones as a dict or
        as "outer.inner"), except those named "reserved", which are 0."""
        args = []
        for field, _ in self.structs[name]:
            given = values
            if "." in field and field not in values:
                outer, field_name = field.split(".")
                given = values.get(outer, {})
            else:
                field_name = field
            if field_name in given:
                value = given[field_name]
            elif field_name == "reserved":
                value = 0
            else:
                raise KeyError("%s.%s not given" % (name, field))
            args.append(value)
        return struct.pack(self.code(name, order), *args)

    def write(self, path, params, sections, order="<"):
        """Writes a table: `params` the Header's numbers, `sections` the bytes
        of each section (by enum name) with their record counts. Written to
        a temporary name beside `path` and renamed, so that a reader never
        sees half a table."""
        names = sorted(self.enums["Section"], key=self.enums["Section"].get)[:-1]
        at = self.size("Header") + self.size("SectionEntry") * len(names)
        offsets = []
        for name in names:
            at += -at % 64  # a cache line: the pair table's buckets are one each
            offsets.append(at)
            at += len(sections[name][0])
        size = at + -at % 8
        entries = b"".join(self.pack("SectionEntry", order, offset=offset, count=sections[name][1])
                           for name, offset in zip(names, offsets))
        body = bytearray()
        for name, offset in zip(names, offsets):
            body += b"\0" * (offset - self.size("Header") - len(entries) - len(body))
            body += sections[name][0]
        body += b"\0" * (size - self.size("Header") - len(entries) - len(body))
        fields = dict(magic=self.magic, version=self.kVersion, byteOrder=self.kByteOrder, fileSize=size,
                      checksum=0, sectionCount=len(names), **params)
        head = self.pack("Header", order, **fields) + entries
        digest = xxhash.xxh3_64_intdigest(head + body)
        head = self.pack("Header", order, **dict(fields, checksum=digest)) + entries
        tmp = "%s.tmp%d" % (path, os.getpid())
        try:
            with open(tmp, "wb") as f:
                f.write(head)
                f.write(body)
            os.replace(tmp, path)
        except BaseException:
            if os.path.exists(tmp):
                os.unlink(tmp)
            raise
