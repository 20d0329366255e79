#!/usr/bin/python3
"""The screen that dweller-replay prints at the end of a run, as a page file,
for dweller-page to draw: the README's picture of a game is

    python3 bench/play_script.py 3 150 600 > play.keys
    dweller-replay play.keys --until 106000 | python3 tools/replay_page.py > game.scr
    dweller-page convert game.scr game.png

The replay's screen is 25 lines of glyphs in UTF-8 and 25 lines of four hex
digits a cell, the attributes; a glyph is the code page 437 character it is
(32 to 255, all that a game shows).
    dweller-replay SCRIPT [--until MS] | replay_page.py > PAGE.scr"""
import sys


def main():
    lines = sys.stdin.read().split("\n")
    if len(lines) < 51 or not lines[0].startswith("@"):
        sys.exit("replay_page.py: not a screen of dweller-replay's on standard input")
    text, attrs = lines[1:26], lines[26:51]
    rows = []
    for y in range(25):
        glyphs = text[y].encode("cp437", errors="replace")
        cells = []
        for x in range(80):
            glyph = glyphs[x] if x < len(glyphs) else 32
            cells += [str(glyph), str(int(attrs[y][4 * x:4 * x + 4] or "7", 16))]
        rows.append("\t".join(cells))
    sys.stdout.write("\n".join(rows))


if __name__ == "__main__":
    main()
