# dweller-page reading pictures: a PNG of flat cells becomes those cells (blank
# or full block in their colour), a page's own PNG its picture again, shown,
# described and converted like any page; the picture options and their errors; damaged and oversized pictures
# refused with the file and the reason, quickly, nothing left behind.
#   picture_input.sh DWELLER_PAGE REPO
set -euo pipefail
PAGE=$(realpath "$1")
REPO=$(realpath "$2")
source "$(dirname "$0")/../support/scratch.sh"
cd "$WORK"
export LC_ALL=C.UTF-8

source "$(dirname "$0")/../support/page_run.sh"

# flat.png: 640 x 400, cell (x, y) all of console colour (x + y) % 16;
# alpha.png: 2 x 2 of white at no opacity; big.png: a header of 9000 x 9000
# pixels and no more; cut.png: flat.png cut in half.
/usr/bin/python3 - <<'PY'
import struct, zlib
VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
def png(w, h, ctype, rows, depth=8):
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
rows = []
for y in range(400):
    row = b""
    for x in range(640):
        c = VGA[(x // 8 + y // 16) % 16]
        row += bytes([c >> 16, (c >> 8) & 255, c & 255])
    rows.append(row)
flat = png(640, 400, 2, rows)
open("flat.png", "wb").write(flat)
open("cut.png", "wb").write(flat[:len(flat) // 2])
open("alpha.png", "wb").write(png(2, 2, 6, [b"\xff\xff\xff\x00" * 2] * 2))
open("big.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 9000, 9000, 8, 2, 0, 0, 0)) +
                            chunk(b"IDAT", zlib.compress(b"\0" * 100)) + chunk(b"IEND", b""))
PY

# The cells come back: each a blank in its colour or a full block in it.
ok convert flat.png flat.scr
[ ! -s err ] || fail "flat.png said: $(cat err)"
/usr/bin/python3 - flat.scr <<'PY' || fail "flat.png did not come back as its cells"
import sys
rows = open(sys.argv[1]).read().split("\n")
assert len(rows) == 25, len(rows)
for y, row in enumerate(rows):
    v = [int(t) for t in row.split("\t")]
    for x in range(80):
        g, a, want = v[2 * x], v[2 * x + 1], (x + y) % 16
        assert (g == 32 and a >> 4 == want) or (g == 219 and a & 15 == want), (x, y, g, a, want)
PY
# A page drawn as PNG and read back draws the same picture: the opening page's
# PNG, read and written again, is the same PNG.
ok convert "$REPO/1.scr" opening.png
ok convert opening.png opening.scr
ok convert opening.scr again.png
cmp -s opening.png again.png || fail "the opening page's picture did not come back as itself"
# Without iCE: backgrounds of the first 8 colours only; the blocks only.
ok convert --no-ice --glyphs blocks flat.png plain.scr
/usr/bin/python3 - plain.scr <<'PY' || fail "--no-ice --glyphs blocks"
import sys
for row in open(sys.argv[1]).read().split("\n"):
    v = [int(t) for t in row.split("\t")]
    for g, a in zip(v[0::2], v[1::2]):
        assert a < 128 and g in (32, 219, 220, 221, 222, 223), (g, a)
PY
# Into every format, as a page would go; shown and described.
for format in ans xb bin txt html png; do
    ok convert flat.png "page.$format"
    [ -s "page.$format" ] || fail "page.$format is empty"
done
# The input is never the output, by any name: its own, another path to it,
# a hard link, a symbolic link, standard output sent to it. Nothing is
# written.
cp flat.png kept.png
ln flat.png hard.png
ln -s flat.png soft.png
for name in flat.png ./flat.png "$WORK/flat.png" hard.png soft.png; do
    refused "dweller-page: $name: is the same file as the input flat.png; nothing is written" convert flat.png "$name"
    cmp -s flat.png kept.png || fail "convert flat.png $name changed the picture"
done
refused "is the same file as the input soft.png" convert soft.png flat.png
status=0
"$PAGE" convert --to scr flat.png /dev/stdout < /dev/null >> flat.png 2> err || status=$?
[ "$status" = 2 ] && grep -qF "is the same file as the input flat.png" err || fail "standard output onto the input: status $status, $(cat err)"
cmp -s flat.png kept.png || fail "standard output onto the input changed it"
rm -f hard.png soft.png kept.png
ok show --color=always flat.png
[ "$(wc -l < out)" = 25 ] || fail "show printed $(wc -l < out) lines"
grep -q $'\033\\[' out || fail "no colours shown"
ok info flat.png
[ "$(cat out)" = "flat.png: PNG picture, 640 x 400 pixels" ] || fail "info: $(cat out)"
cp flat.png picture
ok info picture
grep -qF "picture: PNG picture, 640 x 400 pixels" out || fail "an unnamed PNG: $(cat out)"
ok convert --fit --background '#ff0000' --dither none alpha.png red.scr
ok convert --background 4 --dither ordered alpha.png red4.scr
grep -q . red.scr || fail "alpha.png made nothing"

# Errors: the file and the reason, status 2, nothing left behind; the
# oversized picture refused from its header, at once.
start=$(date +%s%N)
refused "dweller-page: big.png: 9000 x 9000 pixels: more than 64 Mpixel" convert big.png big.scr
[ $(( ($(date +%s%N) - start) / 1000000 )) -lt 2000 ] || fail "refusing a 9000 x 9000 header took more than 2 s"
refused "dweller-page: cut.png: the file ends inside the picture" convert cut.png cut.scr
printf 'not a picture at all' > fake.png
refused "dweller-page: fake.png: not a PNG picture" show fake.png
printf 'not a picture at all' > fake.jpg
refused "dweller-page: fake.jpg:" convert fake.jpg fake.scr
refused "--fit, --background, --dither, --glyphs and --ice are for picture input" convert --fit flat.scr x.ans
refused "--background takes #RRGGBB or a console colour 0..15, not 'blue'" convert --background blue flat.png x.scr
refused "--dither takes none, ordered or diffusion, not 'floyd'" convert --dither floyd flat.png x.scr
refused "--glyphs takes blocks, shades or all, not 'some'" convert --glyphs some flat.png x.scr
refused "--cell-width is for .png output" convert --cell-width 9 flat.png x.scr
for f in big.scr cut.scr fake.scr x.ans x.scr; do [ ! -e "$f" ] || fail "$f left behind"; done
echo ok
