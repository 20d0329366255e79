#!/usr/bin/env python3
"""Holds a screen of dweller --watch, as tmux shows it, against the trace of
dweller-replay FILE --trace.

  watch_check.py TRACE SCREEN          the record with the same "gtime:" as
                                       the screen must show the same text;
                                       prints that record's clock
  watch_check.py TRACE SCREEN --at MS  the screen must be the last record at
                                       or before MS; prints its clock

Rows are compared without their trailing blanks; only the first 25 rows of
the screen count (a taller pane's rows below are the watcher's)."""
import re
import sys


def records(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    out = []
    for i in range(0, len(lines) - 50, 51):
        head = re.match(r"@(\d+) ", lines[i])
        if head:
            out.append((int(head.group(1)), [row.rstrip() for row in lines[i + 1:i + 26]]))
    return out


def gtime(rows):
    m = re.search(r"gtime: (\d+)", rows[3]) if len(rows) > 3 else None
    return int(m.group(1)) if m else None


def main():
    trace = records(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        screen = [row.rstrip() for row in f.read().split("\n")[:25]]
    if len(sys.argv) > 4 and sys.argv[3] == "--at":
        at = int(sys.argv[4])
        before = [r for r in trace if r[0] <= at]
        if not before:
            sys.exit("no record at or before %d" % at)
        clock, rows = before[-1]
        if rows != screen:
            sys.exit("the screen is not the record at %d (the last at or before %d)" % (clock, at))
        print(clock)
        return
    g = gtime(screen)
    if g is None:
        sys.exit("no gtime on the screen")
    same = [r for r in trace if gtime(r[1]) == g]
    if not same:
        sys.exit("no record with gtime %d" % g)
    if not any(rows == screen for _, rows in same):
        sys.exit("the screen differs from the record with gtime %d (at %d)" % (g, same[-1][0]))
    print(same[-1][0])


if __name__ == "__main__":
    main()
