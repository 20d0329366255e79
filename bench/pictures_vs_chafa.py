#!/usr/bin/python3
"""dweller-page's pages made from pictures, side by side with chafa's.

Each picture (640 x 400: made here, or a free photograph of scikit-image's
sample data) goes through `dweller-page convert` into a page, and through
chafa (80 x 25 cells of code page 437 symbols in 16 colours, --work 9, with
every colour space, dither and preprocessing it has; its best result for each
score is the one counted). Both pages are drawn with the same font, the one
dweller-page's PNG writer uses (chafa is given its glyphs as a BDF font), and
chafa's page is drawn both with the VGA colours of a page and with chafa's own
16 colours, its better drawing counted.

The scores look at the picture as a person does from a little away: picture
and drawing are blurred alike (a Gaussian of 2 pixels, in linear light, where
light adds up), then compared by SSIM of their grey levels (higher is better)
and by the mean CIEDE2000 colour difference (lower is better).

    bench/pictures_vs_chafa.py BUILD/dweller-page [--out DIR] [--only NAME,...] [--images DIR --show NAME,...]

prints a Markdown table (the one in docs/pictures.md) and writes, in the
output folder, each picture, both pages drawn, and side-by-side images; with
--images, the side-by-side images of the pictures --show names go there too
(docs/pictures/ holds the README's).
Needs Debian's chafa, python3-numpy, python3-pil, python3-scipy and
python3-skimage; and the console fonts that dweller-page draws with.
"""
import argparse
import datetime
import json
import os
import re
import subprocess
import sys
import time

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage
from skimage import data as skdata
from skimage.color import deltaE_ciede2000, rgb2lab
from skimage.metrics import structural_similarity

W, H = 640, 400
VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
# chafa's 16 colours (by terminal number: red is 1, blue 4), as chafa 1.12
# picks colours against them.
CHAFA16 = [0x000000, 0x800000, 0x007000, 0x707000, 0x000070, 0x700070, 0x007070, 0xC0C0C0,
           0x404040, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF]


def rgb_array(colours):
    return np.array([[(c >> 16) & 255, (c >> 8) & 255, c & 255] for c in colours], dtype=np.uint8)


def terminal_to_console(n):
    """A terminal colour number (bits red, green, blue) as a console colour (blue, green, red)."""
    return (n & 0xA) | ((n & 1) << 2) | ((n & 4) >> 2)


# --- the pictures ---------------------------------------------------------------

def fit(img):
    """A sample picture cropped to 16:10 about its centre and scaled to 640 x 400."""
    im = Image.fromarray(img).convert("RGB")
    w, h = im.size
    if w * H > h * W:
        nw = h * W // H
        im = im.crop(((w - nw) // 2, 0, (w - nw) // 2 + nw, h))
    else:
        nh = w * H // W
        im = im.crop((0, (h - nh) // 2, w, (h - nh) // 2 + nh))
    return im.resize((W, H), Image.LANCZOS)


def gradients(rng):
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    out = np.zeros((H, W, 3))
    top = y < 200
    hue = x / W * 6
    sat = np.clip(1 - (y - 100) / 100, 0, 1)
    val = np.clip(y / 100, 0, 1)
    c = np.stack([np.clip(np.abs(((hue + k) % 6) - 3) - 1, 0, 1) for k in (0, 4, 2)], -1)
    out[top] = (val[..., None] * (1 - sat[..., None] + sat[..., None] * c))[top]
    band = ((y - 200) // 50).astype(int)
    ramp = x / (W - 1)
    for i, col in enumerate([(1, 1, 1), (1, 0.2, 0.1), (0.2, 0.8, 0.3), (0.2, 0.4, 1)]):
        m = band == i
        for k in range(3):
            out[..., k][m] = (ramp * col[k])[m]
    return Image.fromarray((out * 255 + 0.5).astype(np.uint8))


def star_field(rng):
    img = np.zeros((H, W, 3))
    # A faint nebula: smooth noise in blue and violet.
    neb = ndimage.gaussian_filter(rng.random((H, W)), 30)
    neb = np.clip((neb - neb.mean()) / neb.std(), 0, None) * 0.06
    img[..., 0] += neb * 0.6
    img[..., 2] += neb
    y, x = np.mgrid[0:H, 0:W]
    for _ in range(700):
        cx, cy = rng.random() * W, rng.random() * H
        b = min(1.0, rng.exponential(0.25))
        s = 0.5 + rng.random() * (1.2 if b > 0.6 else 0.5)
        tint = np.array([1, 0.9 + 0.1 * rng.random(), 0.8 + 0.2 * rng.random()])[rng.permutation(3)]
        x0, x1, y0, y1 = int(max(cx - 5, 0)), int(min(cx + 6, W)), int(max(cy - 5, 0)), int(min(cy + 6, H))
        g = np.exp(-((x[y0:y1, x0:x1] - cx) ** 2 + (y[y0:y1, x0:x1] - cy) ** 2) / (2 * s * s))
        img[y0:y1, x0:x1] += b * g[..., None] * tint
    return Image.fromarray((np.clip(img, 0, 1) ** (1 / 2.2) * 255 + 0.5).astype(np.uint8))


def grey_texture(rng):
    # Fractal noise as a height field, lit from the upper left: like a
    # photograph of stone.
    f = np.fft.fftfreq(W)[None, :] ** 2 + np.fft.fftfreq(H)[:, None] ** 2
    f[0, 0] = 1
    spectrum = (rng.normal(size=(H, W)) + 1j * rng.normal(size=(H, W))) / f ** 0.9
    height = np.real(np.fft.ifft2(spectrum))
    height = (height - height.min()) / (height.max() - height.min())
    gy, gx = np.gradient(height * 60)
    light = np.clip(0.55 + 0.5 * (-gx - gy) / np.sqrt(1 + gx ** 2 + gy ** 2), 0, 1)
    grey = 0.25 + 0.55 * (0.6 * light + 0.4 * height)
    return Image.fromarray((np.clip(grey, 0, 1) * 255 + 0.5).astype(np.uint8)).convert("RGB")


def font(size):
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                 "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"):
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def text(rng):
    im = Image.new("RGB", (W, H), (250, 248, 240))
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, W, 70), fill=(30, 60, 140))
    d.text((20, 12), "Pictures become pages", font=font(40), fill=(255, 255, 255))
    lines = ["A page is where text art starts, and much of it",
             "starts from a picture: a logo, a photo to trace",
             "over. Each cell is a glyph and two colours."]
    for i, line in enumerate(lines):
        d.text((20, 90 + 34 * i), line, font=font(24), fill=(20, 20, 20))
    d.text((20, 200), "Small print, 16 pixels: the quick brown fox jumps over the lazy dog.", font=font(16),
           fill=(60, 60, 60))
    d.text((20, 240), "RED", font=font(64), fill=(200, 30, 30))
    d.text((200, 240), "GREEN", font=font(64), fill=(30, 150, 60))
    d.text((20, 330), "0123456789 +-*/=", font=font(48), fill=(0, 0, 0))
    return im


def face(rng):
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    bg = np.stack([0.35 + 0.3 * y / H, 0.5 + 0.2 * y / H, 0.75 - 0.1 * y / H], -1)
    im = Image.fromarray((bg * 255).astype(np.uint8))
    d = ImageDraw.Draw(im)
    d.ellipse((200, 20, 440, 300), fill=(70, 40, 20))                      # hair
    d.rectangle((280, 280, 360, 360), fill=(220, 170, 135))               # neck
    d.pieslice((150, 300, 490, 520), 180, 360, fill=(40, 90, 160))        # shoulders
    # The face, shaded: lighter at the upper left.
    shade = np.clip(1.05 - 0.35 * np.hypot((x - 290) / 120, (y - 150) / 150), 0.6, 1.05)
    skin = np.stack([235 * shade, 185 * shade, 150 * shade], -1).clip(0, 255).astype(np.uint8)
    mask = Image.new("L", (W, H))
    ImageDraw.Draw(mask).ellipse((225, 60, 415, 300), fill=255)
    im.paste(Image.fromarray(skin), (0, 0), mask)
    for ex in (280, 360):
        d.ellipse((ex - 22, 150, ex + 22, 172), fill=(250, 250, 250))
        d.ellipse((ex - 9, 152, ex + 9, 170), fill=(60, 110, 60))
        d.ellipse((ex - 4, 157, ex + 4, 165), fill=(10, 10, 10))
        d.line((ex - 25, 135, ex + 22, 130), fill=(60, 35, 20), width=5)   # brows
    d.line((320, 170, 310, 220, 325, 225), fill=(170, 110, 90), width=3)   # nose
    d.arc((280, 220, 360, 265), 20, 160, fill=(160, 40, 50), width=5)      # mouth
    return im


def sample(name):
    return lambda rng: fit(getattr(skdata, name)())


# name, what it is, how it is made (the photographs' licences: scikit-image's
# data module, which Debian's python3-skimage installs).
PICTURES = [
    ("gradients", "hue, lightness and four colour ramps", gradients),
    ("stars", "a dark star field with a faint nebula", star_field),
    ("stone", "grey fractal relief, lit: a grey photograph's texture", grey_texture),
    ("text", "text from 16 to 64 pixels, black and in colour", text),
    ("face", "a drawn face, shaded", face),
    ("astronaut", "photograph: Eileen Collins (NASA, public domain)", sample("astronaut")),
    ("camera", "grey photograph: a man with a camera (CC0, Lav Varshney)", sample("camera")),
    ("hubble", "the Hubble eXtreme Deep Field (NASA, public domain)", sample("hubble_deep_field")),
    ("coffee", "photograph: a cup of coffee (CC0, Rachel Michetti)", sample("coffee")),
    ("chelsea", "photograph: a cat (CC0, Stefan van der Walt)", sample("chelsea")),
]


# --- pages: read, drawn -----------------------------------------------------------

def read_scr(path):
    rows = open(path).read().split("\n")
    cells = np.zeros((25, 80, 2), dtype=np.int64)
    for y, row in enumerate(rows[:25]):
        v = [int(t) for t in row.split("\t")]
        cells[y, :, 0] = v[0::2][:80]
        cells[y, :, 1] = v[1::2][:80]
    return cells


def every_glyph(work, attr):
    """A page file of every glyph in turn, in attribute attr."""
    scr = os.path.join(work, "glyphs-%d.scr" % attr)
    with open(scr, "w") as f:
        f.write("\n".join("\t".join("%d\t%d" % ((y * 80 + x) % 256, attr) for x in range(80)) for y in range(25)))
    return scr


def glyph_bitmaps(page, work):
    """The 256 glyphs (16 x 8 booleans each) as dweller-page's PNG writer draws them."""
    scr = every_glyph(work, 15)
    png = os.path.join(work, "glyphs.png")
    subprocess.run([page, "convert", scr, png], check=True, capture_output=True)
    im = np.array(Image.open(png).convert("L")) > 128
    return np.array([im[(g // 80) * 16:(g // 80) * 16 + 16, (g % 80) * 8:(g % 80) * 8 + 8] for g in range(256)])


def draw(cells, glyphs, palette):
    pal = rgb_array(palette)
    out = np.zeros((H, W, 3), dtype=np.uint8)
    for y in range(25):
        for x in range(80):
            g, a = cells[y, x]
            m = glyphs[g & 255]
            out[y * 16:y * 16 + 16, x * 8:x * 8 + 8] = np.where(m[..., None], pal[a & 15], pal[(a >> 4) & 15])
    return out


# --- chafa ------------------------------------------------------------------------

def cp437_unicode(page, work):
    """The Unicode character of each glyph, as dweller-page writes text."""
    scr = every_glyph(work, 7)
    txt = os.path.join(work, "all.txt")
    subprocess.run([page, "convert", "--plain", scr, txt], check=True, capture_output=True)
    chars = "".join(open(txt, encoding="utf-8").read().split("\n"))
    return [chars[g] for g in range(256)]


def bdf_font(glyphs, unicode, path):
    """The glyphs as a BDF font, each under its Unicode character, for chafa's --glyph-file."""
    out = ["STARTFONT 2.1", "FONT -dweller-page-medium-r-normal--16-160-72-72-c-80-iso10646-1",
           "SIZE 16 72 72", "FONTBOUNDINGBOX 8 16 0 -4", "STARTPROPERTIES 8", "PIXEL_SIZE 16",
           "POINT_SIZE 160", "RESOLUTION_X 72", "RESOLUTION_Y 72", "AVERAGE_WIDTH 80", "SPACING \"C\"",
           "FONT_ASCENT 12", "FONT_DESCENT 4", "ENDPROPERTIES"]
    chars = []
    for g in range(256):
        u = ord(unicode[g])
        if u in [ord(c) for _, c in chars] or (u == 32 and g != 32):
            continue
        chars.append((g, unicode[g]))
    out.append("CHARS %d" % len(chars))
    for g, c in chars:
        out += ["STARTCHAR u%04X" % ord(c), "ENCODING %d" % ord(c), "SWIDTH 500 0", "DWIDTH 8 0",
                "BBX 8 16 0 -4", "BITMAP"]
        out += ["%02X" % int("".join("1" if b else "0" for b in row), 2) for row in glyphs[g]]
        out.append("ENDCHAR")
    out.append("ENDFONT")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


SGR = re.compile(r"\x1b\[([0-9;]*)([A-Za-z])")


def read_ansi(text, unicode):
    """chafa's output as cells: (glyph, console foreground, console background)."""
    glyph_of = {}
    for g in range(255, -1, -1):
        glyph_of[unicode[g]] = g
    cells = np.zeros((25, 80, 2), dtype=np.int64)
    fg, bg, reverse = 7, 0, False
    for y, line in enumerate(text.split("\n")[:25]):
        x, at = 0, 0
        while at < len(line) and x < 80:
            m = SGR.match(line, at)
            if m:
                at = m.end()
                if m.group(2) != "m":
                    continue
                for p in [int(v) if v else 0 for v in m.group(1).split(";")]:
                    if p == 0:
                        fg, bg, reverse = 7, 0, False
                    elif p == 7:
                        reverse = True
                    elif p == 27:
                        reverse = False
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif 90 <= p <= 97:
                        fg = p - 90 + 8
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif 100 <= p <= 107:
                        bg = p - 100 + 8
                    elif p == 39:
                        fg = 7
                    elif p == 49:
                        bg = 0
                continue
            ch = line[at]
            at += 1
            f, b = (bg, fg) if reverse else (fg, bg)
            cells[y, x] = (glyph_of.get(ch, 32), terminal_to_console(f) | terminal_to_console(b) << 4)
            x += 1
    return cells


def chafa_runs(picture, bdf, symbols, work):
    for space in ("rgb", "din99d"):
        for dither in ("none", "ordered", "diffusion"):
            for preprocess in ("on", "off"):
                args = ["chafa", "--format", "symbols", "--colors", "16", "--work", "9", "--size", "80x25",
                        "--stretch", "--font-ratio", "1/2", "--symbols", symbols, "--glyph-file", bdf,
                        "--color-space", space, "--dither", dither, "--preprocess", preprocess,
                        "--polite", "on", "--threads", "1", picture]
                start = time.perf_counter()
                out = subprocess.run(args, check=True, capture_output=True).stdout.decode("utf-8")
                yield "%s, %s, preprocess %s" % (space, dither, preprocess), out, time.perf_counter() - start


# --- scores -----------------------------------------------------------------------

def to_linear(rgb8):
    c = rgb8 / 255.0
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def to_srgb(lin):
    lin = np.clip(lin, 0, 1)
    return np.where(lin <= 0.0031308, 12.92 * lin, 1.055 * lin ** (1 / 2.4) - 0.055)


def seen(rgb8):
    """The picture as seen from a little away: blurred in linear light, as sRGB 0..1."""
    lin = to_linear(rgb8.astype(np.float64))
    return to_srgb(np.stack([ndimage.gaussian_filter(lin[..., k], 2.0, mode="reflect") for k in range(3)], -1))


def scores(original_seen, drawn):
    d = seen(drawn)
    grey = lambda im: im @ np.array([0.2126, 0.7152, 0.0722])
    ssim = structural_similarity(grey(original_seen), grey(d), data_range=1.0, gaussian_weights=True,
                                 sigma=1.5, use_sample_covariance=False)
    de = deltaE_ciede2000(rgb2lab(original_seen), rgb2lab(d)).mean()
    return ssim, de


# --- the run ----------------------------------------------------------------------

def side_by_side(images, labels, path):
    pad = 24
    out = Image.new("RGB", (W * len(images) + 8 * (len(images) - 1), H + pad), (255, 255, 255))
    d = ImageDraw.Draw(out)
    for i, (im, label) in enumerate(zip(images, labels)):
        out.paste(Image.fromarray(im), (i * (W + 8), pad))
        d.text((i * (W + 8) + 4, 4), label, font=font(15), fill=(0, 0, 0))
    out.save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("page", help="the dweller-page program")
    ap.add_argument("--out", default="pictures-vs-chafa", help="where the pictures and drawings go")
    ap.add_argument("--only", help="these pictures only (names, comma-separated)")
    ap.add_argument("--images", help="a folder for the side-by-side images of the pictures --show names")
    ap.add_argument("--show", default="astronaut,camera,hubble", help="the pictures whose side-by-side images --images keeps")
    ap.add_argument("--args", default="", help="options for dweller-page convert, to try its settings")
    ap.add_argument("--chafa-colours", choices=("best", "vga"), default="best",
                    help="draw chafa's pages with the VGA colours and chafa's own and count the better (best), "
                         "or with the VGA colours only, as a page shows them (vga)")
    ap.add_argument("--reuse-chafa", action="store_true",
                    help="take chafa's results from an earlier run in the same folder (to try dweller-page's settings)")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    page = os.path.realpath(a.page)
    glyphs = glyph_bitmaps(page, a.out)
    unicode = cp437_unicode(page, a.out)
    bdf = os.path.join(a.out, "font.bdf")
    bdf_font(glyphs, unicode, bdf)
    # The code page 437 symbol set: every glyph's character but the blanks
    # and those that a page written as ANSI art cannot hold.
    skip = {0, 7, 8, 9, 10, 13, 26, 27, 255}
    symbols = "none+" + "+".join("0x%x" % ord(unicode[g]) for g in sorted(set(range(256)) - skip))
    only = a.only.split(",") if a.only else None
    rng = np.random.default_rng(26)
    rows = []
    for name, what, make in PICTURES:
        picture = make(rng)
        if only and name not in only:
            continue
        src = os.path.join(a.out, name + ".png")
        picture.save(src)
        original = np.array(picture.convert("RGB"))
        original_seen = seen(original)

        scr = os.path.join(a.out, name + ".scr")
        start = time.perf_counter()
        subprocess.run([page, "convert"] + a.args.split() + [src, scr], check=True, capture_output=True)
        ours_time = time.perf_counter() - start
        ours = draw(read_scr(scr), glyphs, VGA)
        Image.fromarray(ours).save(os.path.join(a.out, name + ".dweller.png"))
        ours_ssim, ours_de = scores(original_seen, ours)

        best_ssim, best_de, best_image, best_how, chafa_time = -1, 1e9, None, "", 0
        kept = os.path.join(a.out, name + ".chafa-" + a.chafa_colours + ".json")
        runs = chafa_runs(src, bdf, symbols, a.out)
        if a.reuse_chafa and os.path.exists(kept):
            k = json.load(open(kept))
            best_ssim, best_de, best_how, chafa_time = k["ssim"], k["de"], k["how"], k["time"]
            best_image = np.array(Image.open(os.path.join(a.out, name + ".chafa.png")))
            runs = []
        for how, text_out, seconds in runs:
            chafa_time = max(chafa_time, seconds)
            cells = read_ansi(text_out, unicode)
            palettes = [("VGA", VGA)]
            if a.chafa_colours == "best":
                palettes.append(("chafa's", [CHAFA16[terminal_to_console(i)] for i in range(16)]))
            for palette_name, palette in palettes:
                drawn = draw(cells, glyphs, palette)
                s, d = scores(original_seen, drawn)
                if s > best_ssim:
                    best_ssim, best_image, best_how = s, drawn, how + ", " + palette_name + " colours"
                best_de = min(best_de, d)
        Image.fromarray(best_image).save(os.path.join(a.out, name + ".chafa.png"))
        json.dump({"ssim": best_ssim, "de": best_de, "how": best_how, "time": chafa_time}, open(kept, "w"))
        side = os.path.join(a.out, name + ".side.png")
        side_by_side([original, ours, best_image], ["picture", "dweller-page", "chafa (" + best_how + ")"], side)
        if a.images and name in a.show.split(","):
            os.makedirs(a.images, exist_ok=True)
            Image.open(side).save(os.path.join(a.images, name + ".png"), optimize=True)
        rows.append((name, what, ours_ssim, best_ssim, ours_de, best_de, ours_time, chafa_time, best_how))
        print("%-10s SSIM %.3f vs %.3f (%+.3f)  dE00 %.2f vs %.2f (%.3f)  %.2f s vs %.2f s  [%s]" % (
            name, ours_ssim, best_ssim, ours_ssim - best_ssim, ours_de, best_de, ours_de / best_de, ours_time,
            chafa_time, best_how), file=sys.stderr)

    print("Measured %s with `bench/pictures_vs_chafa.py` (chafa %s).\n" % (
        datetime.date.today().isoformat(),
        subprocess.run(["chafa", "--version"], capture_output=True, text=True).stdout.split("\n")[0].split()[-1]))
    print("| picture | what | SSIM dweller-page | SSIM chafa | gain | CIEDE2000 dweller-page | CIEDE2000 chafa | ratio | "
          "time dweller-page | chafa's best SSIM with |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |")
    for name, what, s1, s2, d1, d2, t1, t2, how in rows:
        print("| %s | %s | %.3f | %.3f | %+.3f | %.2f | %.2f | %.3f | %.2f s | %s |" % (
            name, what, s1, s2, s1 - s2, d1, d2, d1 / d2, t1, how))
    if rows:
        gain = np.mean([r[2] - r[3] for r in rows])
        ratio = np.mean([r[4] / r[5] for r in rows])
        print("| mean | | %.3f | %.3f | %+.3f | %.2f | %.2f | %.3f | %.2f s | |" % (
            np.mean([r[2] for r in rows]), np.mean([r[3] for r in rows]), gain,
            np.mean([r[4] for r in rows]), np.mean([r[5] for r in rows]), ratio, np.mean([r[6] for r in rows])))


if __name__ == "__main__":
    main()
