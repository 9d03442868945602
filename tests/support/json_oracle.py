#!/usr/bin/env python3
"""Writes a JSON document as Python's json module lays it out.

    json_oracle.py pretty|compact < document

The tests hold the program's JSON writer against this text byte for byte. The
document comes in as JSON text of any layout; it goes out as UTF-8, with non-ASCII
characters as they are, LF line breaks and no final line break:

    pretty    json.dumps(document, ensure_ascii=False, indent=2)
    compact   the same without spaces: separators "," and ":"

Objects keep the order of their members. A float is written as its repr, the
shortest text that reads back to the same double.
"""

import collections
import json
import sys

LAYOUTS = {
    "pretty": {"indent": 2},
    "compact": {"separators": (",", ":")},
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in LAYOUTS:
        print("usage: json_oracle.py pretty|compact < document", file=sys.stderr)
        return 2
    document = json.loads(sys.stdin.buffer.read().decode("utf-8"), object_pairs_hook=collections.OrderedDict)
    text = json.dumps(document, ensure_ascii=False, **LAYOUTS[sys.argv[1]])
    sys.stdout.buffer.write(text.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
