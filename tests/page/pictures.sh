# dweller-page's pictures, checked by decoding them: the PNG's size, the
# colours of known cells, glyph 219 all foreground and 32 all background, the
# ninth column of line-drawing glyphs, the double lines double; the HTML
# parsed, its text and colours those of the page. Drawn with the built-in
# font: no console font need be installed.
#   pictures.sh DWELLER_PAGE REPO
set -euo pipefail
PAGE=$(realpath "$1")
REPO=$(realpath "$2")
source "$(dirname "$0")/../support/scratch.sh"
cd "$WORK"

# Cells: (0,0) 219 yellow on blue, (1,0) 32 in white on red, (2,0) 196 (a
# line to the right edge) light green on black, (3,0) 'A' white on brown;
# the rest glyph 32 in 7, but row 1: every glyph 0..79, and row 2: every
# glyph 176..255.
/usr/bin/python3 - <<'PY'
rows = []
for y in range(25):
    cells = []
    for x in range(80):
        g, a = 32, 7
        if y == 0 and x < 4:
            g, a = [(219, 0x1E), (32, 0x4F), (196, 0x0A), (65, 0x6F)][x]
        if y == 1:
            g = x
        if y == 2:
            g = 176 + x
        cells.append("%d\t%d" % (g, a))
    rows.append("\t".join(cells))
open("p.scr", "w").write("\n".join(rows))
PY
"$PAGE" convert p.scr p.png 2> err || fail "png: $(cat err)"
[ ! -s err ] || fail "png said: $(cat err)"
"$PAGE" convert --cell-width 9 p.scr p9.png || fail "png 9"
"$PAGE" convert p.scr "p <&>.html" || fail "html"

/usr/bin/python3 - <<'PY' || fail "the pictures are not the page"
import struct, sys, zlib

VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]

def png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, palette = 8, b"", None
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [int.from_bytes(body[i:i + 3], "big") for i in range(0, n, 3)]
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw = zlib.decompress(idat)
    channels = {3: 1, 2: 3, 6: 4}[ctype]
    assert depth == 8 or ctype == 3, depth
    stride = (w * channels * depth + 7) // 8
    bpp = max(1, channels * depth // 8)
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            p = [0, a, b, (a + b) // 2, None][f] if f < 4 else None
            if f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else b if pb <= pc else c
            line[i] = (line[i] + p) & 0xFF
        rows.append(line)
        prev = line
    def pixel(x, y):
        if ctype == 3:
            bits = rows[y][x * depth // 8] >> (8 - depth - x * depth % 8)
            return palette[bits & ((1 << depth) - 1)]
        return int.from_bytes(rows[y][x * channels:x * channels + 3], "big")
    return w, h, pixel

def cell(pixel, cx, cy, cw):
    return [[pixel(cx * cw + x, cy * 16 + y) for x in range(cw)] for y in range(16)]

for path, cw in (("p.png", 8), ("p9.png", 9)):
    w, h, pixel = png(path)
    assert (w, h) == (80 * cw, 400), (path, w, h)
    block = cell(pixel, 0, 0, cw)
    assert all(p == VGA[14] for row in block for p in row), "219 is not all yellow"
    blank = cell(pixel, 1, 0, cw)
    assert all(p == VGA[4] for row in blank for p in row), "32 is not all red"
    plain = cell(pixel, 5, 5, cw)
    assert all(p == VGA[0] for row in plain for p in row), "an empty cell is not black"
    line = cell(pixel, 2, 0, cw)
    assert set(p for row in line for p in row) == {VGA[0], VGA[10]}, "196's colours"
    lit = [y for y in range(16) if line[y][0] == VGA[10]]
    assert lit and all(line[y][cw - 1] == VGA[10] for y in lit), "196 does not reach the cell's edge"
    a = cell(pixel, 3, 0, cw)
    assert set(p for row in a for p in row) == {VGA[6], VGA[15]}, "A's colours"
    if cw == 9:
        assert all(row[8] == VGA[6] for row in a), "A's ninth column is not background"
    # Every glyph of row 1 drawn in light grey on black; 0 and 32 blank, the
    # others not.
    for g in range(80):
        c = cell(pixel, g, 1, cw)
        lit = sum(p == VGA[7] for row in c for p in row)
        assert (lit == 0) == (g in (0, 32)), "glyph %d has %d pixels" % (g, lit)
    # The box-drawing lines: across a line away from where they meet, as many
    # strokes as the glyph has lines (single 179 and 196, double 186 and 205,
    # and 182 and 181, whose other arm is single).
    def strokes(g, across):
        c = cell(pixel, g - 176, 2, cw)
        line = [c[3][x] for x in range(8)] if across == "row" else [c[y][1] for y in range(16)]
        lit = [p == VGA[7] for p in line]
        return sum(1 for i, on in enumerate(lit) if on and (i == 0 or not lit[i - 1]))
    for g, across, n in ((179, "row", 1), (196, "column", 1), (186, "row", 2), (205, "column", 2),
                         (182, "row", 2), (181, "column", 2)):
        assert strokes(g, across) == n, "glyph %d: %d strokes across its %s" % (g, strokes(g, across), across)

# The HTML: parsed, 25 lines of 80 characters, the colours of its spans.
from html.parser import HTMLParser
CP437_1 = ("\u0020\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
           "\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC")
class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.stack, self.text, self.colours, self.title, self.tags = [], "", [], "", []
        self.in_title = self.in_pre = False
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == "title": self.in_title = True
        if tag == "pre": self.in_pre = True
        if tag == "span": self.stack.append(dict(attrs)["class"])
    def handle_endtag(self, tag):
        if tag == "title": self.in_title = False
        if tag == "pre": self.in_pre = False
        if tag == "span": self.stack.pop()
    def handle_data(self, data):
        if self.in_title: self.title += data
        if self.in_pre:
            for ch in data:
                self.text += ch
                if ch != "\n":
                    self.colours.append(self.stack[-1] if self.stack else None)
html = open("p <&>.html", encoding="utf-8").read()
page = Page()
page.feed(html)
assert page.title == "p.scr", page.title
assert "script" not in page.tags and "link" not in page.tags and "img" not in page.tags, page.tags
lines = page.text.split("\n")
assert len(lines) == 26 and lines[25] == "", len(lines)
assert all(len(l) == 80 for l in lines[:25])
assert lines[0][:4] == "\u2588 \u2500A", lines[0][:4]
assert lines[1][:32] == CP437_1 and lines[1][32:80] == "".join(chr(c) for c in range(32, 80)), lines[1]
assert page.colours[0] == "f14 b1" and page.colours[1] == "f15 b4" and page.colours[3] == "f15 b6"
assert page.colours[5] == "f7 b0"
assert ".f14 { color: #FFFF55; }" in html and ".b6 { background: #AA5500; }" in html
PY
# A font of one's own (a PSF 1 font whose every glyph is a frame); one that
# is not there is named.
/usr/bin/python3 -c 'import sys; sys.stdout.buffer.write(bytes([0x36, 4, 0, 16]) + (b"\xff" + b"\x81" * 14 + b"\xff") * 256)' > own.psf
"$PAGE" convert --font own.psf p.scr own.png 2> err || fail "--font: $(cat err)"
cmp -s own.png p.png && fail "--font drew with the built-in font"
status=0
"$PAGE" convert --font nope.psf p.scr x.png 2> err || status=$?
[ "$status" = 2 ] && grep -qF "dweller-page: nope.psf: No such file or directory" err || fail "--font nope.psf: $status $(cat err)"
[ ! -e x.png ] || fail "x.png left behind"
echo ok
