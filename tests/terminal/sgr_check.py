"""Checks the colours a terminal shows against the console attributes they
stand for, on a terminal of 8 colours: the screen as tmux captured it with
its SGR codes (capture-pane -e -p), read cell by cell.

    sgr_check.py [--mono] CAPTURE EXPECTED [GLYPHS]

EXPECTED is dweller-replay's record: a head line, 25 lines of text, 25 lines
of hex attributes. Cells are compared where the captured glyph equals the
expected one, and (with GLYPHS) is one of GLYPHS. An attribute shows as its
foreground and background colour 0..7 (bright foregrounds in bold, bright
backgrounds dark), white on black also as the terminal's default colours;
nothing blinks. With --mono (a terminal without colours), a cell whose background
is not black shows in reverse video, and nothing else. Prints each mismatch; exits 1 if there was one, or no cell matched.
"""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;]*)m")


def apply_sgr(look, params):
    """look: [fg, bg, bold, blink, reverse], changed by one SGR's parameters."""
    i = 0
    while i < len(params):
        p = params[i]
        if p == 0:
            look[:] = [None, None, False, False, False]
        elif p in (1, 22):
            look[2] = p == 1
        elif p in (5, 25):
            look[3] = p == 5
        elif p in (7, 27):
            look[4] = p == 7
        elif 30 <= p <= 37 or 90 <= p <= 97:
            look[0] = p - 30 if p <= 37 else p - 90 + 8
        elif 40 <= p <= 47 or 100 <= p <= 107:
            look[1] = p - 40 if p <= 47 else p - 100 + 8
        elif p in (39, 49):
            look[p == 49] = None
        elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
            look[p == 48] = params[i + 2]
            i += 2
        i += 1


def rows(capture):
    """The cells of each captured row: (glyph, fg, bg, bold, blink, reverse).
    The attributes carry on from one row to the next."""
    look = [None, None, False, False, False]
    result = []
    for line in capture:
        out = []
        at = 0
        while at < len(line):
            m = SGR.match(line, at)
            if m:
                apply_sgr(look, [int(p) if p else 0 for p in m.group(1).split(";")])
                at = m.end()
            elif line[at] == "\x1b":  # another kind of sequence: skip its introducer
                at += 2
            else:
                out.append((line[at], *look))
                at += 1
        result.append(out)
    return result


def terminal_color(c):
    """Console colour bits are blue, green, red; the terminal's red, green, blue."""
    return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2)


def expected_looks(attr):
    """The ways attr may show: white on black also as the default colours."""
    fg, bg = attr & 15, (attr >> 4) & 15
    if MONO:
        return [(None, None, False, False, bg != 0)]
    colors = [(terminal_color(fg & 7), terminal_color(bg & 7))]
    if (fg & 7, bg & 7) == (7, 0):
        colors.append((None, None))
    return [c + (bool(fg & 8), False, False) for c in colors]


MONO = len(sys.argv) > 1 and sys.argv[1] == "--mono"
if MONO:
    del sys.argv[1]


def main():
    capture = open(sys.argv[1], encoding="utf-8").read().split("\n")
    expected = open(sys.argv[2], encoding="utf-8").read().split("\n")
    glyphs = sys.argv[3] if len(sys.argv) > 3 else None
    text, attrs = expected[1:26], expected[26:51]
    bad = matched = 0
    shown = rows(capture)
    for y in range(min(25, len(shown))):
        row = shown[y]
        want_attrs = [attrs[y][i:i + 4] for i in range(0, len(attrs[y]), 4)]
        for x, (glyph, *look) in enumerate(row[:80]):
            if x >= len(text[y]) or glyph != text[y][x] or (glyphs and glyph not in glyphs):
                continue
            matched += 1
            want = expected_looks(int(want_attrs[x], 16))
            if tuple(look) not in want:
                bad += 1
                if bad <= 20:
                    print(f"({x}, {y}) {glyph!r} attribute {want_attrs[x]}: shown as "
                          f"fg/bg/bold/blink/reverse {tuple(look)}, expected {' or '.join(map(str, want))}")
    if matched == 0:
        print("no cell to compare")
        return 1
    print(f"{matched} cells compared, {bad} differ")
    return 1 if bad else 0


sys.exit(main())
