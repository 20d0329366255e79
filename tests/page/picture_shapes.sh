# dweller-page making pages of flat shapes with the console font: on white, a
# red circle, a blue rectangle, a green triangle and "Hi" in black strokes
# come back as those shapes in those colours, in every glyph set and dither
# (each cell wholly inside a shape, or in the white, of the shape's colours
# only); and by default no letter stands along the shapes' edges. Needs the
# console fonts of console-setup-linux.
#   picture_shapes.sh DWELLER_PAGE REPO
set -euo pipefail
PAGE=$(realpath "$1")
REPO=$(realpath "$2")
source "$(dirname "$0")/../support/scratch.sh"
cd "$WORK"
source "$(dirname "$0")/../support/page_run.sh"

# shapes.png, 640 x 400, and shapes.txt: each cell's shape when all of its
# pixels are of one (white, red, blue, green, black), or "edge".
/usr/bin/python3 - <<'PY'
import struct, zlib
COLOURS = {"white": (255, 255, 255), "red": (255, 0, 0), "blue": (0, 0, 255), "green": (0, 160, 0), "black": (0, 0, 0)}
def shape(x, y):
    if (x - 120) ** 2 + (y - 140) ** 2 < 80 ** 2:
        return "red"
    if 248 <= x < 400 and 80 <= y < 208:
        return "blue"
    if 64 <= y < 224 and abs(x - 520) * 160 < (y - 64) * 80:
        return "green"
    h = 224 <= x < 240 or 288 <= x < 304 or (224 <= x < 304 and 288 <= y < 304)
    i = 336 <= x < 352 and (272 <= y < 336 or 240 <= y < 256)
    if 240 <= y < 336 and (h or i):
        return "black"
    return "white"
rows = []
for y in range(400):
    rows.append(b"\0" + b"".join(bytes(COLOURS[shape(x, y)]) for x in range(640)))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
open("shapes.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 640, 400, 8, 2, 0, 0, 0)) +
                               chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))
with open("shapes.txt", "w") as f:
    for cy in range(25):
        line = []
        for cx in range(80):
            kinds = {shape(cx * 8 + x, cy * 16 + y) for y in range(16) for x in range(8)}
            line.append(kinds.pop() if len(kinds) == 1 else "edge")
        f.write(" ".join(line) + "\n")
PY

for args in "" "--dither none" "--dither ordered" "--glyphs blocks" "--glyphs shades" "--glyphs blocks --dither none" \
            "--glyphs shades --dither ordered" "--no-ice"; do
    # shellcheck disable=SC2086
    ok convert $args shapes.png shapes.scr
    /usr/bin/python3 - shapes.scr shapes.txt "$args" <<'PY' || fail "convert $args: the shapes did not come back"
import sys
# The console colours each shape may show: its own, dark or bright.
ALLOWED = {"white": {15}, "red": {4, 12}, "blue": {1, 9}, "green": {2, 10}, "black": {0}}
# Letters and digits (accented and Greek too) and the signs that read as
# such; strokes (_ ^ ' - and the like), blocks, shades, lines and blanks
# draw shapes.
LETTERS = ({c for c in range(33, 127) if chr(c).isalnum()} | set(range(128, 169)) | set(range(224, 240)) |
           {20, 21, 35, 36, 38, 64})
cells = [[int(v) for v in row.split("\t")] for row in open(sys.argv[1]).read().split("\n")[:25]]
kinds = [row.split() for row in open(sys.argv[2])]
default = sys.argv[3] == ""
wrong = []
for cy in range(25):
    for cx in range(80):
        g, a = cells[cy][2 * cx], cells[cy][2 * cx + 1]
        fg, bg = a & 15, (a >> 4) & 15
        kind = kinds[cy][cx]
        if kind == "edge":
            near_text = 26 <= cx <= 45 and 14 <= cy <= 21
            if default and not near_text and g in LETTERS:
                wrong.append("a letter, %d, at the edge in %d, %d" % (g, cx, cy))
            continue
        shown = {bg} if g in (0, 32, 255) else {fg} if g == 219 else {fg, bg}
        if not shown <= ALLOWED[kind]:
            wrong.append("%s cell %d, %d: glyph %d in %d" % (kind, cx, cy, g, a))
if wrong:
    print("\n".join(wrong[:20]), file=sys.stderr)
    sys.exit(1)
PY
done
echo ok
