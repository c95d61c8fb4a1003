#!/usr/bin/env python3
"""Writes random valid JSON documents and, beside each, how python3's own json module reads it.

Usage: json_documents.py FOLDER COUNT SEED

For each i in 0..COUNT-1 it writes FOLDER/i.json (the document, UTF-8) and FOLDER/i.canon (python's
reading of it in a canonical form that a C++ test can produce from its own value tree):
  null "n", true "t", false "f", a number "d" + the 16 hex digits of its IEEE-754 double,
  a string "s" + the hex of its UTF-8 bytes (lone surrogates as their three bytes) + ";",
  an array "[" items joined by "," "]", an object "{" key ":" value joined by "," "}" in document order.
Integers are read as doubles, as the C++ reader does.
"""
import json
import random
import struct
import sys


class Members(list):
    pass


def canon(value):
    if value is None:
        return "n"
    if value is True:
        return "t"
    if value is False:
        return "f"
    if isinstance(value, float):
        return "d" + struct.pack(">d", value).hex()
    if isinstance(value, str):
        return "s" + value.encode("utf-8", "surrogatepass").hex() + ";"
    if isinstance(value, Members):
        return "{" + ",".join(canon(k) + ":" + canon(v) for k, v in value) + "}"
    if isinstance(value, list):
        return "[" + ",".join(canon(v) for v in value) + "]"
    raise TypeError(type(value))


def random_text(rng, allow_surrogates):
    pieces = []
    for _ in range(rng.randrange(0, 12)):
        kind = rng.randrange(7)
        if kind == 0:
            pieces.append(chr(rng.randrange(0, 0x20)))  # control characters, written escaped
        elif kind == 1:
            pieces.append(rng.choice('"\\/\b\f\n\r\t'))
        elif kind == 2:
            pieces.append(chr(rng.randrange(0x80, 0x800)))
        elif kind == 3:
            pieces.append(chr(rng.choice([rng.randrange(0x800, 0xD800), rng.randrange(0xE000, 0x10000)])))
        elif kind == 4:
            pieces.append(chr(rng.randrange(0x10000, 0x110000)))
        elif kind == 5 and allow_surrogates:
            pieces.append(chr(rng.randrange(0xD800, 0xE000)))  # a lone surrogate
        else:
            pieces.append("".join(chr(rng.randrange(0x20, 0x7F)) for _ in range(rng.randrange(1, 8))))
    return "".join(pieces)


def random_number(rng):
    kind = rng.randrange(6)
    if kind == 0:
        return str(rng.randrange(-2**53, 2**53))
    if kind == 1:
        return repr(rng.uniform(-1e6, 1e6))
    if kind == 2:
        return repr(rng.choice([5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -0.0, 0.1, 1e22]))
    if kind == 3:
        return "%d%s%s%d" % (rng.randrange(0, 1000), rng.choice(["e", "E"]), rng.choice(["", "+", "-"]),
                             rng.randrange(0, 300))
    if kind == 4:
        return repr(struct.unpack(">d", rng.randbytes(8))[0]).replace("nan", "0").replace("inf", "1")
    return "-" + str(rng.randrange(0, 10)) + "." + str(rng.randrange(0, 10**9))


def random_value(rng, depth, allow_surrogates, container=False):
    """Returns the document text of one random value."""
    kind = rng.randrange(5, 8) if container else rng.randrange(8 if depth < 6 else 5)
    if kind == 0:
        return rng.choice(["null", "true", "false"])
    if kind in (1, 2):
        return random_number(rng)
    if kind in (3, 4):
        return json.dumps(random_text(rng, allow_surrogates), ensure_ascii=allow_surrogates or rng.random() < 0.5)
    space = rng.choice(["", " ", "\n  ", "\t", "\r\n"])
    if kind == 5 or kind == 6:
        items = [random_value(rng, depth + 1, allow_surrogates) for _ in range(rng.randrange(0, 5))]
        return "[" + space + ("," + space).join(items) + space + "]"
    members = []
    for _ in range(rng.randrange(0, 5)):
        key = json.dumps(random_text(rng, allow_surrogates), ensure_ascii=allow_surrogates)
        members.append(key + space + ":" + space + random_value(rng, depth + 1, allow_surrogates))
    if members and rng.random() < 0.3:
        members.append(members[0])  # a repeated key gives two members
    return "{" + space + ("," + space).join(members) + space + "}"


def main():
    folder, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    for i in range(count):
        allow_surrogates = i % 3 == 0
        text = rng.choice(["", " ", "\n"]) + random_value(rng, 0, allow_surrogates, container=True) + rng.choice(["", " \n"])
        value = json.loads(text, object_pairs_hook=Members, parse_int=float, parse_float=float)
        with open("%s/%d.json" % (folder, i), "wb") as out:
            out.write(text.encode("utf-8"))
        with open("%s/%d.canon" % (folder, i), "w") as out:
            out.write(canon(value))


if __name__ == "__main__":
    main()
