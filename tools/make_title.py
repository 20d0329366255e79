#!/usr/bin/env python3
"""Writes 1.scr, the opening page of every game: the name in block letters,
a small scene in the game's own glyphs and colours, and the keys.

    python3 tools/make_title.py [OUTPUT]    (default: 1.scr beside tools/)

A page file is 25 lines of 160 tab-separated decimals (glyph, attribute for
each of the 80 columns), LF line breaks, none after the last line.
"""
import os
import sys

W, H = 80, 25

# Glyph codes (code page 437) of the characters used in the drawings below.
GLYPH = {
    "█": 219, "▀": 223, "▄": 220, "░": 176, "▒": 177, "▓": 178,
    "·": 249, "=": 61, "║": 186, "@": 64, "$": 36, "⌠": 244,
}

page = [[(0, 0) for _ in range(W)] for _ in range(H)]


def put(x, y, ch, attr):
    page[y][x] = (GLYPH.get(ch, ord(ch)), attr)


def text(x, y, s, attr):
    for i, ch in enumerate(s):
        put(x + i, y, ch, attr)


# --- the name: 7 x 10 pixel letters, two pixel rows to a cell ---------------
FONT = {
    "D": ["######.",
          "#######",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          "#######",
          "######."],
    "W": ["##...##",
          "##...##",
          "##...##",
          "##...##",
          "##.#.##",
          "##.#.##",
          "##.#.##",
          "#######",
          "###.###",
          ".#...#."],
    "E": ["#######",
          "#######",
          "##.....",
          "##.....",
          "######.",
          "######.",
          "##.....",
          "##.....",
          "#######",
          "#######"],
    "L": ["##.....",
          "##.....",
          "##.....",
          "##.....",
          "##.....",
          "##.....",
          "##.....",
          "##.....",
          "#######",
          "#######"],
    "R": ["######.",
          "#######",
          "##...##",
          "##...##",
          "#######",
          "######.",
          "##.##..",
          "##..##.",
          "##...##",
          "##...##"],
}

# Colour of each text row of the letters, top to bottom: yellow into brown.
LETTER_ATTR = [14, 14, 6, 6, 6]
SHADOW_ATTR = 8


def title(word, top, gap=2):
    width = len(word) * 7 + (len(word) - 1) * gap
    left = (W - width) // 2
    cells = set()
    for n, letter in enumerate(word):
        rows = FONT[letter]
        for cy in range(5):
            for cx in range(7):
                upper = rows[2 * cy][cx] == "#"
                lower = rows[2 * cy + 1][cx] == "#"
                if not (upper or lower):
                    continue
                ch = "█" if upper and lower else ("▀" if upper else "▄")
                x, y = left + n * (7 + gap) + cx, top + cy
                put(x, y, ch, LETTER_ATTR[cy])
                cells.add((x, y))
    # A shade one cell to the right and below, where no letter stands.
    for (x, y) in sorted(cells):
        sx, sy = x + 1, y + 1
        if (sx, sy) not in cells and page[sy][sx][0] == 0:
            put(sx, sy, "░", SHADOW_ATTR)
    return left, width


# --- the scene: a corner of the map ------------------------------------------
SCENE = [
    "████████████████████████████",
    "█·····▒··········$·········█",
    "█·@···▓······⌠·············█",
    "█·····=····················█",
    "█··$··░··········⌠·····$···█",
    "█·····▒▓░▒▓░▒▓║▓░▒▓░▒▓░▒▓░▒█",
    "█··························█",
    "████████████████████████████",
]

SCENE_ATTR = {
    "█": 6, "·": 6, "░": 11, "▒": 11, "▓": 11,
    "=": 103, "║": 103, "@": 11, "$": 14, "⌠": 2,
}


def scene(left, top):
    for dy, line in enumerate(SCENE):
        for dx, ch in enumerate(line):
            put(left + dx, top + dy, ch, SCENE_ATTR[ch])


def write(path):
    lines = ["\t".join(f"{s}\t{a}" for s, a in row) for row in page]
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines))


def main():
    left, width = title("DWELLER", 2)
    text(left + 1, 8, "a dweller of the deep, in search of gold", 7)
    scene(left, 11)
    kx = left + len(SCENE[0]) + 4
    text(kx, 11, "@", 11)
    text(kx + 2, 11, "you, the dweller", 7)
    text(kx, 12, "$", 14)
    text(kx + 2, 12, "gold: pick it up", 7)
    text(kx, 13, "⌠", 2)
    text(kx + 2, 13, "salamander: keep away", 7)
    text(kx, 16, "arrows or H P K M", 15)
    text(kx + 18, 16, "- move", 7)
    text(kx, 17, "Esc", 15)
    text(kx + 4, 17, "- back to the menu", 7)
    # Row 24, columns 2..11, stays clear for "Loading...".
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "1.scr")
    write(sys.argv[1] if len(sys.argv) > 1 else default)


main()
