#!/usr/bin/env python3
"""Writes the caller logs of an odd board made from a generated board.

    odd_logs.py KIND SOURCE_DIR OUT_DIR

SOURCE_DIR holds CALLER1 to CALLER8 (gen_caller_logs.py --nodes 8); OUT_DIR
gets the logs of the odd board and prints the log list of its TIERLOG.CFG.

Whole boards changed throughout (bench/compare_threads.sh):
  plain, cr-only (every CR LF a bare CR), lf-only (CALLER1 with LF ends),
  nuls, long-lines (three 700 KB lines per log), mixed-ends (with a Ctrl-Z in
  CALLER3), fractional (half minutes in the even logs), error5 (a minutes line
  shorter than the marker "      Min" in CALLER6), error6 (a stamp beyond a
  double in CALLER4).
One odd line in an otherwise plain board (bench/run.sh), in CALLER8 unless
said:
  fraction-at-end (half minutes 4.7 KB before the end), long-line-at-end (a
  300 KB line 5 KB before the end), long-line-in-middle (a 300 KB line in the
  middle of CALLER4), error5-at-end (a minutes line shorter than the marker
  "      Min" as the last line).
One log:
  one-log (the eight logs one after the other in CALLER1, 1 GiB for the
  1 GiB board), two-logs-long (the same twice, 2 GiB), error6-near-end (that
  2 GiB log with a stamp beyond a double 5 KB before its end).
"""
import random
import re
import sys

kind, source, out = sys.argv[1], sys.argv[2], sys.argv[3]
random.seed(22)


def read(n):
    with open(f"{source}/CALLER{n}", "rb") as f:
        return f.read()


def write(n, data):
    with open(f"{out}/CALLER{n}", "wb") as f:
        f.write(data)


def line_start_after(data, at):
    return data.index(b"\r\n", at) + 2


def insert(data, at, line):
    at = line_start_after(data, at)
    return data[:at] + line + data[at:]


if kind in ("one-log", "two-logs-long", "error6-near-end"):
    with open(f"{out}/CALLER1", "wb") as f:
        for copy in range(1 if kind == "one-log" else 2):
            for n in range(1, 9):
                data = read(n)
                if kind == "error6-near-end" and copy == 1 and n == 8:
                    data = insert(data, len(data) - 5000, b"1E-99-99 (99:99) Node 1\r\n")
                f.write(data)
    print("CALLER,1")
    sys.exit(0)

for n in range(1, 9):
    data = read(n)
    if kind == "cr-only":
        data = data.replace(b"\r\n", b"\r")
    elif kind == "lf-only" and n == 1:
        data = data.replace(b"\r\n", b"\n")
    elif kind == "nuls":
        parts = data.split(b"\r\n")
        data = b"\r\n".join(p + b"\0" * (i % 3) if i % 5 == 0 else p for i, p in enumerate(parts))
        data = data.replace(b"\r\n*", b"\r\0\0\n*")
    elif kind == "long-lines":
        for at in (len(data) // 7, len(data) // 2, len(data) - 5000):
            data = insert(data, at, b"x" * 700000 + b"\r\n")
    elif kind == "mixed-ends":
        ends = [b"\r\n"] * 6 + [b"\r", b"\n\r", b"\r\0\n"]
        data = b"".join(p + random.choice(ends) for p in data.split(b"\r\n")[:-1])
        if n == 3:
            data = data[: len(data) * 4 // 5] + b"\x1a" + data[len(data) * 4 // 5 :]
    elif kind == "fractional" and n % 2 == 0:
        data = re.sub(rb"(Minutes Used: +)(\d+)7\r", rb"\g<1>\g<2>.5\r", data)
    elif kind == "error5" and n == 6:
        data = insert(data, len(data) * 2 // 3, b"      Min 5\r\n")
    elif kind == "error6" and n == 4:
        data = insert(data, len(data) // 2, b"1E-99-99 (99:99) Node 1\r\n")
    elif kind == "fraction-at-end" and n == 8:
        data = insert(data, len(data) - 4700, b"      Minutes Used: 12.5\r\n")
    elif kind == "long-line-at-end" and n == 8:
        data = insert(data, len(data) - 5000, b"x" * 300000 + b"\r\n")
    elif kind == "long-line-in-middle" and n == 4:
        data = insert(data, len(data) // 2, b"x" * 300000 + b"\r\n")
    elif kind == "error5-at-end" and n == 8:
        data += b"      Min 5\r\n"
    write(n, data)
print("CALLER,1,2,3,4,5,6,7,8")
