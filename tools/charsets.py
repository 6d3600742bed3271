"""The closed lists of reading/charsets.h, for the table's generator: the
lists between "charsets:begin" and "charsets:end", each a list of words,
so that the grammar and the engine read one definition."""
import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reading", "charsets.h")


def load(path=HEADER):
    text = open(path, encoding="utf-8").read()
    m = re.search(r"// charsets:begin\n(.*)// charsets:end", text, re.S)
    if not m:
        raise ValueError("%s: no charsets:begin/charsets:end markers" % path)
    return {name: value.split() for name, value in
            re.findall(r'inline constexpr std::u32string_view (\w+) = U"([^"]*)";', m.group(1))}


LISTS = load()
ADDRESS_WORDS = LISTS["kAddressWords"]
DIGITS = "".join(LISTS["kDigitCharacters"])
UNITS = "".join(LISTS["kUnitCharacters"])
