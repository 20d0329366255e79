#!/usr/bin/env python3
"""An HTML page written by dweller-page, in headless Chromium at device pixel
ratios 1 and 2: every glyph's pixels lie inside its own row's box, and no
row's background covers any of them.

  html_rows.py DWELLER_PAGE

Rows of glyphs that reach down and up (g j p q y, accents, brackets, blocks)
alternate with blank rows, in white on black, drawn first with the blank
rows hidden (they paint nothing), then with them on a blue background: if a
row's box were shorter than its glyphs, white pixels would lie outside the
glyph rows, or the blue would cover some of them. Exit status 77 (skipped) without Chromium and Selenium.
"""
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    webdriver = None

GLYPHS = "gjpqy|[]{}()_$@" + "".join(chr(c) for c in (0x80, 0x90, 0x8E, 0xA5, 0xDB, 0xDC, 0xDF, 0xB3, 0xC5, 0xB0))
WHITE_ON_BLACK = 0x0F
BLUE = 0x10


def page_bin(blue_gaps):
    """A BIN page (glyph and attribute bytes): glyph rows 0, 2, ..., 24."""
    cells = bytearray()
    for y in range(25):
        for x in range(80):
            if y % 2 == 0:
                cells += bytes([ord(GLYPHS[x % len(GLYPHS)]), WHITE_ON_BLACK])
            else:
                cells += bytes([32, BLUE if blue_gaps else WHITE_ON_BLACK])
    return bytes(cells)


def png_pixels(data):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width, height, kind = 8, b"", 0, 0, 0
    while at < len(data):
        n, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and kind in (2, 6) and interlace == 0
        elif tag == b"IDAT":
            idat += body
        at += 12 + n
    raw = zlib.decompress(idat)
    bpp = 3 if kind == 2 else 4
    stride = width * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        f, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
        prev = line
    return width, height, rows


# The box of each row (its spans, grouped by their top); with hide, the blank
# rows' spans are made invisible first, so that they paint no background.
ROW_BOXES = """
const spans = [...document.querySelectorAll('pre span')];
const rows = new Map();
for (const s of spans) {
    const r = s.getBoundingClientRect();
    const key = Math.round(r.top * 100);
    const row = rows.get(key) || {box: [r.left, r.top, r.right, r.bottom], spans: []};
    row.box = [Math.min(row.box[0], r.left), Math.min(row.box[1], r.top), Math.max(row.box[2], r.right),
               Math.max(row.box[3], r.bottom)];
    row.spans.push(s);
    rows.set(key, row);
}
const sorted = [...rows.values()].sort((a, b) => a.box[1] - b.box[1]);
if (arguments[0])
    sorted.forEach((row, y) => { if (y % 2) row.spans.forEach(s => { s.style.visibility = 'hidden'; }); });
return sorted.map(row => row.box);
"""


def look(driver, html, hide):
    driver.get("file://" + html)
    boxes = driver.execute_script(ROW_BOXES, hide)
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True})
    return boxes, png_pixels(base64.b64decode(shot["data"]))


def white(p):
    return p[0] > 128 and p[1] > 128 and p[2] > 128


def main():
    if webdriver is None or not (shutil.which("chromium") or shutil.which("chromium-browser")) \
            or not shutil.which("chromedriver"):
        missing = [name for name, there in (("Chromium", shutil.which("chromium") or shutil.which("chromium-browser")),
                                            ("ChromeDriver", shutil.which("chromedriver")),
                                            ("Selenium", webdriver is not None)) if not there]
        reason = ("no %s, which a browser's look at the HTML needs (tools/setup.sh web installs them: "
                  "chromium chromium-driver python3-selenium)" % " or ".join(missing))
        print("skipped: " + reason)
        if os.environ.get("DWELLER_SKIPS") and os.environ.get("DWELLER_TEST"):
            os.makedirs(os.environ["DWELLER_SKIPS"], exist_ok=True)
            with open(os.path.join(os.environ["DWELLER_SKIPS"], os.environ["DWELLER_TEST"]), "w") as f:
                f.write(reason + "\n")
        return 77
    page_tool = sys.argv[1]
    work = tempfile.mkdtemp()
    failures = 0
    try:
        html = {}
        for blue in (False, True):
            name = os.path.join(work, "gaps_blue.bin" if blue else "gaps.bin")
            with open(name, "wb") as f:
                f.write(page_bin(blue))
            html[blue] = name[:-4] + ".html"
            subprocess.run([page_tool, "convert", name, html[blue]], check=True, stderr=subprocess.DEVNULL)
        for ratio in (1, 2):
            options = webdriver.ChromeOptions()
            options.binary_location = shutil.which("chromium") or shutil.which("chromium-browser")
            for arg in ["--headless", "--disable-gpu", "--disable-background-networking", "--no-first-run",
                        "--disable-component-update", "--disable-sync", "--window-size=1000,700",
                        "--force-device-scale-factor=%d" % ratio, "--user-data-dir=" + os.path.join(work, "p%d" % ratio)]:
                options.add_argument(arg)
            if os.geteuid() == 0:
                options.add_argument("--no-sandbox")
            driver = webdriver.Chrome(service=Service(executable_path=shutil.which("chromedriver")), options=options)
            try:
                boxes, (w, h, px) = look(driver, html[False], True)
                _, (_, _, px_blue) = look(driver, html[True], False)
            finally:
                driver.quit()
            ok = len(boxes) == 25
            ok = ok and all(boxes[i][3] <= boxes[i + 1][1] + 0.01 for i in range(24))
            glyph_rows = [[round(v * ratio) for v in boxes[y]] for y in range(0, 25, 2)] if ok else []
            outside = inside = covered = 0
            for y in range(h):
                for x in range(w):
                    if not white(px[y][x]):
                        continue
                    if any(b[0] <= x < b[2] and b[1] <= y < b[3] for b in glyph_rows):
                        inside += 1
                    else:
                        outside += 1
                    covered += not white(px_blue[y][x])
            height = (boxes[0][3] - boxes[0][1]) if boxes else 0
            if not ok or outside or covered or not inside:
                failures += 1
                print("FAIL ratio %d: %d row boxes, row height %.2f px, %d glyph pixels inside their rows, "
                      "%d outside, %d covered by a neighbour's background" % (ratio, len(boxes), height, inside, outside,
                                                                             covered))
            else:
                print("ok   ratio %d: rows of %.2f px that do not overlap; all %d glyph pixels inside their own row, "
                      "none covered" % (ratio, height, inside))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
