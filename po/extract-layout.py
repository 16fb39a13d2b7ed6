#!/usr/bin/python3
"""Gathers the texts a user reads from the program's layout files into a
catalogue template (on standard output): the values of the properties
Caption, Title, Lines, Hint and CallHow. A text with no lower-case letter
("PU", "VCC I/O", "3.3V") is one of the card's own markings, printed on the
board, and stays as it is in every language.

Usage: extract-layout.py LAYOUT...   (paths relative to the source root)
"""
import re
import sys

TRANSLATED = {"Caption", "Title", "Lines", "Hint", "CallHow", "SimpleText"}
PROPERTY = re.compile(r'^\s+([A-Za-z.]+)\s*=\s*(.*)$')
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def is_marking(text):
    return not any(c.islower() for c in text)


def unescape(text):
    """The layout's string as the program reads it."""
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


def po_quote(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'


def main(paths):
    order, places = [], {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = PROPERTY.match(line)
                if not m or m.group(1) not in TRANSLATED:
                    continue
                for text in map(unescape, STRING.findall(m.group(2))):
                    if is_marking(text):
                        continue
                    if text not in places:
                        order.append(text)
                        places[text] = []
                    places[text].append(f"{path}:{number}")
    for text in order:
        print(f"#: {' '.join(places[text])}")
        print(f"msgid {po_quote(text)}")
        print('msgstr ""')
        print()


if __name__ == "__main__":
    main(sys.argv[1:])
