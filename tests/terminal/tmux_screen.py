"""Turns what `tmux capture-pane -p -e -N` printed (on standard input) into
dweller-replay's screen form on standard output: 25 lines of text, then 25
lines of hex attributes."""
import os
import sys

import pyte

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen16 import Screen16, replay_form  # noqa: E402


class TmuxScreen(Screen16):
    """tmux writes SGR 39 and 49 for cells in the default colours, and a
    cell written in them is an error of dweller's (replay_form says so)."""

    def select_graphic_rendition(self, *attrs):
        rest = []
        for a in attrs:
            if a == 39:
                self.cursor.attrs = self.cursor.attrs._replace(fg="default")
            elif a == 49:
                self.cursor.attrs = self.cursor.attrs._replace(bg="default")
            else:
                rest.append(a)
        if rest or not attrs:
            super().select_graphic_rendition(*rest)


lines = sys.stdin.read().split("\n")
while lines and lines[-1] == "":
    lines.pop()
if len(lines) != 25:
    sys.exit("expected 25 lines, got %d" % len(lines))
screen = TmuxScreen()
pyte.Stream(screen).feed("\r\n".join(lines))
text, attrs = replay_form(screen)
sys.stdout.write("\n".join(text + attrs) + "\n")
