#!/usr/bin/env python3
"""Writes seeded, realistic caller logs of a busy multi-node board.

Each node gets its own log (BASE1, BASE2, ...), its calls in time order: a
separator line, the dated log-in line, the security line, activity lines and
the minutes line; now and then an aborted log-in, a new user who hangs up
before the security line, or a dated system line holding "Off" between calls.
The same seed and options always give the same bytes.
"""

import argparse
import datetime
import os
import random
import sys

SEPARATOR = "*" * 79

FIRST_NAMES = [
    "JOHN", "MARY", "ROBERT", "LINDA", "MICHAEL", "SUSAN", "DAVID", "KAREN",
    "JAMES", "NANCY", "WILLIAM", "BETTY", "RICHARD", "LISA", "THOMAS", "DONNA",
    "CHARLES", "CAROL", "GARY", "SHARON", "STEVEN", "MARIA", "PAUL", "BRENDA",
]
LAST_NAMES = [
    "SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "MILLER", "DAVIS", "WILSON",
    "ANDERSON", "TAYLOR", "THOMAS", "MOORE", "MARTIN", "JACKSON", "THOMPSON",
    "WHITE", "HARRIS", "CLARK", "LEWIS", "ROBINSON", "WALKER", "YOUNG", "KING",
]
CITIES = [
    "Dayton, OH", "Akron, OH", "Columbus, OH", "Toledo, OH", "Erie, PA",
    "Pittsburgh, PA", "Fort Wayne, IN", "Lansing, MI", "Flint, MI",
    "Wheeling, WV", "Lexington, KY", "Louisville, KY", "Peoria, IL",
]
SPEEDS = ["1200", "2400", "2400", "9600", "9600", "14400", "14400", "19200"]
DOORS = ["TRADEWARS", "LORD", "BLACKJACK", "USURPER", "GLOBAL WAR", "QWK MAIL"]
FILES = ["PKZ204G.EXE", "ARJ241.EXE", "GAME.ZIP", "NEWS0915.TXT", "DOOM1_9.ZIP",
         "VGAUTIL.ZIP", "TAXFORM.ZIP", "MODEMFAQ.TXT", "LHA213.EXE"]
CONFERENCES = ["Main Board", "Programming", "Ham Radio", "Games", "OS/2", "Trading Post"]
# Security levels of a typical board, with how often each calls.
LEVELS = [(10, 30), (20, 40), (30, 10), (40, 8), (50, 6), (60, 3), (100, 2), (110, 1)]


def parse_size(text):
    units = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    text = text.strip().upper().removesuffix("IB").removesuffix("B")
    suffix = text[-1] if text and text[-1] in "KMG" else ""
    return int(float(text[: len(text) - len(suffix)]) * units[suffix])


def parse_date(text):
    for form in ("%Y-%m-%d", "%m-%d-%y", "%m-%d-%Y"):
        try:
            return datetime.datetime.strptime(text, form)
        except ValueError:
            pass
    raise argparse.ArgumentTypeError(f"not a date: {text}")


def stamp(when):
    return when.strftime("%m-%d-%y (%H:%M)")


class NodeLog:
    """Writes the calls of one node up to the byte budget."""

    def __init__(self, rng, node, start, budget, idle=0):
        self.rng = rng
        self.idle = idle
        self.node = node
        self.when = start + datetime.timedelta(minutes=rng.randrange(0, 60))
        self.budget = budget
        self.lines = []
        self.size = 0

    def add(self, line):
        self.lines.append(line)
        self.size += len(line) + 2

    def name(self):
        rng = self.rng
        return f"{rng.choice(FIRST_NAMES)} {rng.choice(LAST_NAMES)}"

    def login(self, new_user):
        rng = self.rng
        tail = "NEW USER" if new_user else f"({rng.randrange(1, 999)})"
        self.add(f"{stamp(self.when)} Node {self.node}  {self.name()}  "
                 f"({rng.choice(SPEEDS)}) {tail}  {rng.choice(CITIES)}")

    def activity(self):
        rng = self.rng
        kind = rng.randrange(7)
        if kind == 0:
            door = rng.randrange(len(DOORS))
            return f"      Opened Door {door + 1} ({DOORS[door]})"
        if kind == 1:
            return f"      Downloaded: {rng.choice(FILES)}  ({rng.randrange(1, 900)}K, Zmodem)"
        if kind == 2:
            return f"      Uploaded: {rng.choice(FILES)}  ({rng.randrange(1, 900)}K)"
        if kind == 3:
            return f"      Message Left: #{rng.randrange(1, 60000)} To: {self.name()}"
        if kind == 4:
            conf = rng.randrange(len(CONFERENCES))
            return f"      Joined Conference {conf} ({CONFERENCES[conf]})"
        if kind == 5:
            return f"      Read Messages: {rng.randrange(1, 200)} in Conference {rng.randrange(6)}"
        return f"      Bulletin {rng.randrange(1, 12)} viewed"

    def call(self):
        rng = self.rng
        roll = rng.random()
        self.add(SEPARATOR)
        if roll < 0.04:
            # An aborted log-in: hung up at the password prompt.
            self.login(new_user=False)
            self.add("      Invalid Password")
            self.when += datetime.timedelta(minutes=1)
        elif roll < 0.045:
            # A new user who hangs up before being given a level. Kept rare:
            # the board counts these in 16 bits, and a 1 GiB log holds
            # some three million calls.
            self.login(new_user=True)
            self.add("      New user questionnaire started")
            self.when += datetime.timedelta(minutes=rng.randrange(1, 4))
        else:
            new_user = roll < 0.08
            self.login(new_user)
            if new_user:
                self.add("      New user questionnaire completed")
                level = 10
            else:
                level = rng.choices([l for l, _ in LEVELS], [w for _, w in LEVELS])[0]
            self.add(f"      Caller Security: {level}")
            for _ in range(rng.randrange(1, 9)):
                self.add(self.activity())
            minutes = max(1, int(rng.expovariate(1 / 14)))
            self.add(f"      Minutes Used: {minutes}")
            self.when += datetime.timedelta(minutes=minutes)
        self.when += datetime.timedelta(minutes=rng.randrange(0, 6))
        if self.idle:
            # A quieter board: the node waits longer for its next caller.
            self.when += datetime.timedelta(minutes=int(rng.expovariate(1 / self.idle)))
        if rng.random() < 0.01:
            # The node goes down for an event between calls.
            self.add(f"{stamp(self.when)} Node {self.node}  System Off-Line for Event")
            self.when += datetime.timedelta(minutes=rng.randrange(5, 30))

    def write(self, path):
        with open(path, "wb", buffering=1 << 20) as out:
            written = 0
            while written < self.budget:
                while len(self.lines) < 4096 and written + self.size < self.budget:
                    self.call()
                self.size = 0
                chunk = "\r\n".join(self.lines) + "\r\n"
                out.write(chunk.encode("latin-1"))
                written += len(chunk)
                self.lines.clear()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", default="10M", help="total bytes over all logs, e.g. 1M, 10M, 1G")
    parser.add_argument("--seed", type=int, default=1991)
    parser.add_argument("--nodes", type=int, default=4)
    parser.add_argument("--start", type=parse_date, default=parse_date("1990-01-01"),
                        help="date of the first calls (YYYY-MM-DD or MM-DD-YY)")
    parser.add_argument("--out", default=".", help="directory for the logs")
    parser.add_argument("--base", default="CALLER", help="log names: BASE1, BASE2, ...")
    parser.add_argument("--idle", type=int, default=0,
                        help="mean extra minutes a node waits between calls (0: a busy board)")
    args = parser.parse_args()
    size = parse_size(args.size)
    if args.nodes < 1 or args.nodes > 9:
        sys.exit("--nodes takes 1 to 9 (one suffix character per node)")
    os.makedirs(args.out, exist_ok=True)
    for node in range(1, args.nodes + 1):
        rng = random.Random(args.seed * 100 + node)
        budget = size // args.nodes
        NodeLog(rng, node, args.start, budget, args.idle).write(os.path.join(args.out, f"{args.base}{node}"))


if __name__ == "__main__":
    main()
