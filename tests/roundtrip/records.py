#!/usr/bin/env python3
"""The loaded bytes of record files, for the round trips: Motorola S-records
and Intel HEX read into {address: byte}, with checksums checked, so that two
files can be compared address by address whatever their record lengths and
order.

  records.py compare A B    exit status 0 when A and B load the same bytes at
                            the same addresses; else the first differences
"""

import sys


class RecordError(Exception):
    pass


def form(data):
    """'srec', 'ihex' or None (raw), as korvaten tells them: by the first
    character that is not blank, and a first line of text."""
    text = data.lstrip(b" \t\r\n")
    first = text.split(b"\n")[0].split(b"\r")[0]
    if not all(0x20 <= c <= 0x7E or c == 0x09 for c in first):
        return None
    if first[:1] == b":":
        return "ihex"
    if len(first) > 1 and first[:1] == b"S" and first[1:2].isdigit():
        return "srec"
    return None


def _lines(data):
    return data.decode("latin-1").replace("\r\n", "\n").replace("\r", "\n").split("\n")


def read_srec(data):
    loaded = {}
    start = None
    for number, line in enumerate(_lines(data), start=1):
        line = line.strip()
        if not line:
            continue
        raw = bytes.fromhex(line[2:])
        if line[0] != "S" or len(raw) != raw[0] + 1 or (~sum(raw[:-1]) & 0xFF) != raw[-1]:
            raise RecordError("line %d: not a good S-record: %s" % (number, line))
        size = {"0": 2, "1": 2, "2": 3, "3": 4, "5": 2, "6": 3, "7": 4, "8": 3, "9": 2}[line[1]]
        address = int.from_bytes(raw[1:1 + size], "big")
        if line[1] in "123":
            for i, value in enumerate(raw[1 + size:-1]):
                loaded[address + i] = value
        elif line[1] in "789":
            start = address
    return loaded, start


def read_ihex(data):
    loaded = {}
    start = None
    base = 0
    for number, line in enumerate(_lines(data), start=1):
        line = line.strip()
        if not line:
            continue
        raw = bytes.fromhex(line[1:])
        if line[0] != ":" or len(raw) != raw[0] + 5 or sum(raw) & 0xFF:
            raise RecordError("line %d: not a good Intel HEX record: %s" % (number, line))
        address, kind, payload = int.from_bytes(raw[1:3], "big"), raw[3], raw[4:-1]
        if kind == 0:
            for i, value in enumerate(payload):
                loaded[base + address + i] = value
        elif kind == 1:
            break
        elif kind == 2:
            base = int.from_bytes(payload, "big") << 4
        elif kind == 4:
            base = int.from_bytes(payload, "big") << 16
        elif kind == 3:
            start = (int.from_bytes(payload[:2], "big") << 4) + int.from_bytes(payload[2:], "big")
        elif kind == 5:
            start = int.from_bytes(payload, "big")
    return loaded, start


def read(data):
    """({address: byte}, start address or None) of a record file's bytes."""
    kind = form(data)
    if kind == "srec":
        return read_srec(data)
    if kind == "ihex":
        return read_ihex(data)
    raise RecordError("neither S-records nor Intel HEX")


def segments(loaded):
    """The runs of consecutive addresses, ascending: [(first, count)]."""
    runs = []
    for address in sorted(loaded):
        if runs and runs[-1][0] + runs[-1][1] == address:
            runs[-1][1] += 1
        else:
            runs.append([address, 1])
    return [tuple(run) for run in runs]


def differences(want, got, count=5):
    """The first addresses where two loaded maps differ, as text; empty when equal."""
    found = []
    for address in sorted(set(want) | set(got)):
        if want.get(address) != got.get(address):
            show = lambda v: "%02X" % v if v is not None else "--"
            found.append("0x%04X (%s, %s)" % (address, show(want.get(address)), show(got.get(address))))
            if len(found) == count:
                break
    return ", ".join(found)


def main(argv):
    if len(argv) != 4 or argv[1] != "compare":
        print(__doc__)
        return 2
    maps = []
    for path in argv[2:]:
        with open(path, "rb") as f:
            maps.append(read(f.read())[0])
    found = differences(*maps)
    if found:
        print("they differ at " + found)
        return 1
    print("the same %d bytes" % len(maps[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
