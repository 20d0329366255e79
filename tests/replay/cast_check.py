"""Checks an asciicast file made by dweller-replay --cast with an independent
terminal emulator (pyte): the header, every line as JSON, and the screen the
events build against the replay's own screens.

  cast_check.py CAST TRACE [--title T] [--idle-limit S]

TRACE is the output of dweller-replay --trace for the same script: records of
"@CLOCK sleep MS" or "@CLOCK end REASON", each followed by 25 lines of text and
25 lines of hex attributes. The screen after the events up to each sleep's
clock must equal that record (text and colours), and so must the final screen
after every event equal the end record.
"""
import json
import os
import sys

import pyte

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen16 import Screen16, replay_form  # noqa: E402

def read_trace(path):
    records = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i + 50 < len(lines):
        head = lines[i].split(" ")
        assert head[0].startswith("@"), lines[i]
        records.append((int(head[0][1:]), head[1], lines[i + 1:i + 26], lines[i + 26:i + 51]))
        i += 51
    return records


def fail(why):
    print("FAIL: " + why, file=sys.stderr)
    sys.exit(1)


def main():
    cast_path, trace_path = sys.argv[1], sys.argv[2]
    options = dict(zip(sys.argv[3::2], sys.argv[4::2]))
    with open(cast_path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines[-1] != "":
        fail("the last line does not end in a line break")
    header = json.loads(lines[0])
    expected = {"version": 2, "width": 80, "height": 25, "title": options.get("--title")}
    for key, value in expected.items():
        if header.get(key) != value:
            fail("header %s is %r, expected %r" % (key, header.get(key), value))
    if "TERM" not in header.get("env", {}):
        fail("no TERM in the header's env")
    if "--idle-limit" in options:
        if header.get("idle_time_limit") != float(options["--idle-limit"]):
            fail("idle_time_limit is %r" % header.get("idle_time_limit"))
    elif "idle_time_limit" in header:
        fail("idle_time_limit without --idle-limit")

    events = []
    last = -1
    for n, line in enumerate(lines[1:-1], 2):
        e = json.loads(line)
        if not (isinstance(e, list) and len(e) == 3 and e[1] == "o" and isinstance(e[2], str)):
            fail("line %d is not an output event" % n)
        ms = round(e[0] * 1000)
        if ms < last:
            fail("line %d goes back in time" % n)
        last = ms
        events.append((ms, e[2]))
    if not events or not events[0][1].startswith("\x1b[0m\x1b[2J"):
        fail("the first event does not clear the screen")

    screen = Screen16()
    stream = pyte.Stream(screen)
    records = read_trace(trace_path)
    next_event = 0
    compared = 0
    for clock, kind, text, attrs in records:
        if kind == "end":
            upto = len(events)
        else:
            upto = next_event
            while upto < len(events) and events[upto][0] <= clock:
                upto += 1
        for ms, data in events[next_event:upto]:
            stream.feed(data)
        next_event = upto
        if next_event == 0:
            continue
        got_text, got_attrs = replay_form(screen)
        for y in range(25):
            if got_text[y] != text[y]:
                fail("@%d row %d: cast %r, replay %r" % (clock, y, got_text[y], text[y]))
            if got_attrs[y] != attrs[y]:
                fail("@%d attributes of row %d: cast %s, replay %s" % (clock, y, got_attrs[y], attrs[y]))
        compared += 1
    if records[-1][1] != "end":
        fail("the trace has no end record")
    print("ok: %d events, %d screens compared" % (len(events), compared))


main()
