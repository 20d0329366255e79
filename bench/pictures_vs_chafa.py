#!/usr/bin/python3
"""dweller-page's pages made from pictures, side by side with chafa's and img2txt's.

Each picture (640 x 400: made here, or taken from a Debian package or
scikit-image's sample data, cropped to 16:10 about its centre) goes through
`dweller-page convert` into a page, through chafa (80 x 25 cells of code page
437 symbols in 16 colours, --work 9, with its own threads, every colour space,
dither and preprocessing it has) and through libcaca's img2txt (every dither).
For each score the best of a tool's runs is the one counted. All pages are
drawn with the same font, the one dweller-page's PNG writer uses (chafa is
given its glyphs as a BDF font), and chafa's page both with the VGA colours of
a page and with chafa's own 16 colours, its better drawing counted.

A page is scored as a person sees it both ways: near, barely blurred (a
Gaussian of 0.5 pixels: each glyph's strokes plain), and far (2 pixels:
neighbouring pixels mixed), both in linear light, where light adds up; then
SSIM of the grey levels (higher is better) and the mean CIEDE2000 colour
difference (lower is better).

    bench/pictures_vs_chafa.py BUILD/dweller-page [--out DIR] [--only NAME,...] [--images DIR --show NAME,...]

prints a Markdown table (the one in docs/pictures.md) and writes, in the
output folder, each picture, the pages drawn, and side-by-side images; with
--images, the side-by-side images of the pictures --show names go there too.
Needs Debian's chafa, caca-utils, python3-numpy, python3-pil, python3-scipy,
python3-skimage, the console fonts that dweller-page draws with, and the
packages the pictures come from (PACKAGES below); a picture whose file is not
there is left out, and said.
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


def font(size, bold=False, mono=False):
    name = "DejaVuSansMono" if mono else "DejaVuSans-Bold" if bold else "DejaVuSans"
    for path in ("/usr/share/fonts/truetype/dejavu/%s.ttf" % name,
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


def sample(name):
    return lambda rng: fit(getattr(skdata, name)())


def from_file(path, background=(255, 255, 255)):
    """A picture from a package's file, its transparency over background, cropped and scaled."""
    def make(rng):
        im = Image.open(path)
        if im.mode in ("RGBA", "LA", "P"):
            im = im.convert("RGBA")
            under = Image.new("RGBA", im.size, background + (255,))
            im = Image.alpha_composite(under, im)
        return fit(np.array(im.convert("RGB")))
    make.path = path
    return make


def shapes(rng):
    im = Image.new("RGB", (W, H), (255, 255, 255))
    d = ImageDraw.Draw(im)
    d.ellipse((40, 60, 200, 220), fill=(255, 0, 0))
    d.rectangle((250, 80, 400, 200), fill=(0, 0, 255))
    d.polygon([(440, 220), (600, 220), (520, 70)], fill=(0, 160, 0))
    d.text((220, 240), "Hi", font=font(120, bold=True), fill=(0, 0, 0))
    return im


def flat(rng):
    """Flat fills: the 16 colours and 16 the VGA lacks, in a grid."""
    im = Image.new("RGB", (W, H))
    d = ImageDraw.Draw(im)
    others = [0x008000, 0xFF0000, 0x0000FF, 0xFF8000, 0x80FF00, 0x00C0C0, 0x8000FF, 0x4080FF,
              0xFFC0CB, 0x804000, 0x808000, 0x000080, 0xE0B090, 0x404040, 0xC0C0C0, 0x60A0FF]
    for i, c in enumerate(VGA + others):
        x, y = i % 8, i // 8
        d.rectangle((x * 80, y * 100, x * 80 + 79, y * 100 + 99), fill=((c >> 16) & 255, (c >> 8) & 255, c & 255))
    return im


def terminal(rng):
    """A terminal's screenshot: grey and coloured monospace text on black."""
    im = Image.new("RGB", (W, H), (12, 12, 12))
    d = ImageDraw.Draw(im)
    f = font(15, mono=True)
    lines = [("$ ls -l /usr/share/games", (200, 200, 200)), ("total 12", (200, 200, 200)),
             ("drwxr-xr-x 4 root root 4096 Jan  5 frozen-bubble", (90, 140, 255)),
             ("drwxr-xr-x 3 root root 4096 Jan  5 freedink", (90, 140, 255)),
             ("$ make -j8", (200, 200, 200)), ("[ 42%] Building CXX object src/page.cpp.o", (80, 220, 80)),
             ("warning: unused variable 'x' [-Wunused-variable]", (230, 180, 40)),
             ("error: expected ';' before '}' token", (240, 70, 70)), ("$ _", (200, 200, 200))]
    for i, (line, colour) in enumerate(lines):
        d.text((10, 10 + 22 * i), line, font=f, fill=colour)
    return im


def web_page(rng):
    """A web page: a coloured header, a menu, headings, text, a picture and buttons."""
    im = Image.new("RGB", (W, H), (255, 255, 255))
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, W, 56), fill=(32, 80, 160))
    d.text((16, 12), "dweller news", font=font(28, bold=True), fill=(255, 255, 255))
    for i, item in enumerate(["Home", "Games", "Pages", "About"]):
        d.text((360 + 68 * i, 20), item, font=font(16), fill=(220, 230, 255))
    d.text((16, 76), "Pictures become pages", font=font(26, bold=True), fill=(20, 20, 20))
    for i in range(5):
        d.text((16, 118 + 22 * i), "Each cell is a glyph and two colours, chosen to look like it.", font=font(15),
               fill=(60, 60, 60))
    d.rectangle((420, 80, 620, 230), fill=(120, 180, 90))
    d.ellipse((480, 100, 560, 180), fill=(250, 210, 60))
    for i, (label, colour) in enumerate([("Download", (40, 160, 70)), ("Read more", (200, 60, 60))]):
        d.rounded_rectangle((16 + 160 * i, 250, 150 + 160 * i, 290), 8, fill=colour)
        d.text((34 + 160 * i, 260), label, font=font(17, bold=True), fill=(255, 255, 255))
    d.rectangle((0, 340, W, H), fill=(235, 235, 240))
    d.text((16, 360), "(c) 2027 - a page made for the benchmark", font=font(14), fill=(110, 110, 110))
    return im


WALL = "/usr/share/wallpapers/%s/contents/images/1920x1080.%s"
# The Debian packages the pictures come from; bench/pictures_vs_chafa.py
# installs none of them itself.
PACKAGES = "plasma-workspace-wallpapers frozen-bubble-data adwaita-icon-theme openclipart-png desktop-base python3-skimage"

# name, what it is (and its source and licence), how it is made.
PICTURES = [
    ("leaf", "photograph: an autumn leaf (plasma-workspace-wallpapers, Martin Klapetek, LGPL-3)", from_file(WALL % ("FallenLeaf", "jpg"))),
    ("lake", "dark photograph: a lake at dusk (plasma-workspace-wallpapers, Risto Saukonpää, LGPL-3)", from_file(WALL % ("DarkestHour", "jpg"))),
    ("pier", "bright grey photograph: a pier in fog (plasma-workspace-wallpapers, Risto Saukonpää, LGPL-3)", from_file(WALL % ("ColdRipple", "jpg"))),
    ("cups", "saturated photograph: plastic cups (plasma-workspace-wallpapers, Dmitri Popov, LGPL-3)",
     from_file("/usr/share/wallpapers/ColorfulCups/contents/images/2560x1600.jpg")),
    ("astronaut", "photograph, a face: Eileen Collins (scikit-image, NASA, public domain)", sample("astronaut")),
    ("chelsea", "photograph: a cat (scikit-image, CC0, Stefan van der Walt)", sample("chelsea")),
    ("coffee", "bright photograph: a cup of coffee (scikit-image, CC0, Rachel Michetti)", sample("coffee")),
    ("hubble", "dark photograph: the Hubble eXtreme Deep Field (scikit-image, NASA, public domain)", sample("hubble_deep_field")),
    ("konqui", "cartoon: Konqui flying (plasma-workspace-wallpapers, Timothée Giet, LGPL-3)", from_file(WALL % ("FlyingKonqui", "png"))),
    ("kite", "photograph: a kite in a blue sky (plasma-workspace-wallpapers, Risto Saukonpää, LGPL-3)", from_file(WALL % ("Kite", "jpg"))),
    ("hills", "flat artwork in pastel colours (plasma-workspace-wallpapers, Lionel, LGPL-3)",
     from_file("/usr/share/wallpapers/PastelHills/contents/images/1280x800.jpg")),
    ("bubble", "painted game art: Frozen Bubble's title (frozen-bubble-data, GPL-2)", from_file("/usr/share/games/frozen-bubble/gfx/back_one_player.png")),
    ("dragon", "line drawing: a dragon's head (openclipart-png, public domain)", from_file("/usr/share/openclipart/png/animals/dragon_head_nicu_buculei_01.png")),
    ("logo", "logo with text (openclipart-png, public domain)", from_file("/usr/share/openclipart/png/logos/debian_nuskool_joel_leht_01.png")),
    ("trash", "application icon: a full wastebasket (adwaita-icon-theme, CC-BY-SA-3.0 or LGPL-3)", from_file("/usr/share/icons/Adwaita/256x256/status/user-trash-full.png")),
    ("boot", "login screen: Debian 12's boot menu picture (desktop-base, Juliette Taka, GPL-2+)", from_file("/usr/share/desktop-base/emerald-theme/grub/grub-16x9.png")),
    ("terminal", "screenshot of a terminal (made here)", terminal),
    ("web", "screenshot of a web page (made here)", web_page),
    ("text", "text from 16 to 64 pixels, black and in colour (made here)", text),
    ("shapes", "a red circle, a blue rectangle, a green triangle, black text (made here)", shapes),
    ("flat", "flat fills: the 16 colours and 16 that the VGA lacks (made here)", flat),
    ("gradients", "hue, lightness and four colour ramps (made here)", gradients),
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
    fg, bg, reverse, bold, blink = 7, 0, False, False, False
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
                        fg, bg, reverse, bold, blink = 7, 0, False, False, False
                    elif p == 1:
                        bold = True  # img2txt's bright foreground
                    elif p == 5:
                        blink = True  # and bright background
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
            f, b = fg | (8 if bold else 0), bg | (8 if blink else 0)
            f, b = (b, f) if reverse else (f, b)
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
                        "--polite", "on", picture]
                start = time.perf_counter()
                out = subprocess.run(args, check=True, capture_output=True).stdout.decode("utf-8")
                yield "%s, %s, preprocess %s" % (space, dither, preprocess), out, time.perf_counter() - start


def img2txt_runs(picture, work):
    """libcaca's img2txt, 80 x 25 cells, with each of its dithers."""
    for dither in ("none", "ordered4", "fstein"):
        args = ["img2txt", "-W", "80", "-H", "25", "-f", "utf8", "-d", dither, picture]
        start = time.perf_counter()
        out = subprocess.run(args, check=True, capture_output=True).stdout.decode("utf-8", "replace")
        yield dither, out, time.perf_counter() - start


# --- scores -----------------------------------------------------------------------

def to_linear(rgb8):
    c = rgb8 / 255.0
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def to_srgb(lin):
    lin = np.clip(lin, 0, 1)
    return np.where(lin <= 0.0031308, 12.92 * lin, 1.055 * lin ** (1 / 2.4) - 0.055)


NEAR, FAR = 0.5, 2.0  # the blurs of a look up close and from a little away, in pixels


def seen(rgb8, sigma):
    """The picture as seen: blurred in linear light, as sRGB 0..1."""
    lin = to_linear(rgb8.astype(np.float64))
    return to_srgb(np.stack([ndimage.gaussian_filter(lin[..., k], sigma, mode="reflect") for k in range(3)], -1))


def scores(original_seen, drawn):
    """SSIM and CIEDE2000, near and far: (near SSIM, near dE, far SSIM, far dE)."""
    out = []
    for sigma in (NEAR, FAR):
        d = seen(drawn, sigma)
        grey = lambda im: im @ np.array([0.2126, 0.7152, 0.0722])
        ssim = structural_similarity(grey(original_seen[sigma]), grey(d), data_range=1.0, gaussian_weights=True,
                                     sigma=1.5, use_sample_covariance=False)
        out += [ssim, deltaE_ciede2000(rgb2lab(original_seen[sigma]), rgb2lab(d)).mean()]
    return out


def best_of(runs, original_seen, palettes_of):
    """Each score's best over a tool's runs and palettes, the page best near in SSIM, and a run's median time."""
    best = [-1, 1e9, -1, 1e9]
    image, how, times = None, "", []
    for label, cells, seconds in runs:
        times.append(seconds)
        for palette_name, palette in palettes_of:
            drawn = draw(cells, GLYPHS[0], palette)
            s = scores(original_seen, drawn)
            if s[0] > best[0]:
                image, how = drawn, label + ", " + palette_name + " colours"
            best = [max(best[0], s[0]), min(best[1], s[1]), max(best[2], s[2]), min(best[3], s[3])]
    return best, image, how, float(np.median(times))


GLYPHS = []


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
    ap.add_argument("--show", default="astronaut,konqui,shapes,terminal", help="the pictures whose side-by-side images --images keeps")
    ap.add_argument("--args", default="", help="options for dweller-page convert, to try its settings")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    page = os.path.realpath(a.page)
    glyphs = glyph_bitmaps(page, a.out)
    GLYPHS.append(glyphs)
    unicode = cp437_unicode(page, a.out)
    bdf = os.path.join(a.out, "font.bdf")
    bdf_font(glyphs, unicode, bdf)
    # The code page 437 symbol set: every glyph's character but the blanks
    # and those that a page written as ANSI art cannot hold.
    skip = {0, 7, 8, 9, 10, 13, 26, 27, 255}
    symbols = "none+" + "+".join("0x%x" % ord(unicode[g]) for g in sorted(set(range(256)) - skip))
    only = a.only.split(",") if a.only else None
    rng = np.random.default_rng(26)
    chafa_palette = [CHAFA16[terminal_to_console(i)] for i in range(16)]
    rows = []
    for name, what, make in PICTURES:
        if only and name not in only:
            continue
        if hasattr(make, "path") and not os.path.exists(make.path):
            print("%s: %s is not there (install %s); left out" % (name, make.path, PACKAGES), file=sys.stderr)
            continue
        picture = make(rng)
        src = os.path.join(a.out, name + ".png")
        picture.save(src)
        original = np.array(picture.convert("RGB"))
        original_seen = {sigma: seen(original, sigma) for sigma in (NEAR, FAR)}

        scr = os.path.join(a.out, name + ".scr")
        start = time.perf_counter()
        subprocess.run([page, "convert"] + a.args.split() + [src, scr], check=True, capture_output=True)
        ours_time = time.perf_counter() - start
        ours = draw(read_scr(scr), glyphs, VGA)
        Image.fromarray(ours).save(os.path.join(a.out, name + ".dweller.png"))
        ours_scores = scores(original_seen, ours)

        runs = [(how, read_ansi(out, unicode), t) for how, out, t in chafa_runs(src, bdf, symbols, a.out)]
        chafa = best_of(runs, original_seen, [("VGA", VGA), ("chafa's", chafa_palette)])
        chafa_vga = best_of(runs, original_seen, [("VGA", VGA)])
        caca = best_of(((how, read_ansi(out, unicode), t) for how, out, t in img2txt_runs(src, a.out)),
                       original_seen, [("VGA", VGA)])
        Image.fromarray(chafa[1]).save(os.path.join(a.out, name + ".chafa.png"))
        Image.fromarray(caca[1]).save(os.path.join(a.out, name + ".img2txt.png"))
        side = os.path.join(a.out, name + ".side.png")
        side_by_side([original, ours, chafa[1]], ["picture", "dweller-page", "chafa (" + chafa[2] + ")"], side)
        if a.images and name in a.show.split(","):
            os.makedirs(a.images, exist_ok=True)
            Image.open(side).save(os.path.join(a.images, name + ".png"), optimize=True)
        rows.append((name, what, ours_scores, chafa_vga[0], chafa[0], caca[0], ours_time, chafa[3]))
        print("%-10s" % name, "  ".join("%s %s" % (label, " / ".join(("%.3f" if k % 2 == 0 else "%.2f") % r[k]
                                                                   for r in (ours_scores, chafa_vga[0], chafa[0], caca[0])))
                                        for k, label in enumerate(("near SSIM", "dE", "far SSIM", "dE"))),
              "  %.3f s / %.3f s" % (ours_time, chafa[3]), file=sys.stderr)

    print("Measured %s with `bench/pictures_vs_chafa.py` (chafa %s). Each cell: dweller-page / chafa's best drawn in "
          "the VGA colours, as a page shows it / chafa's best in the VGA colours or its own / img2txt's best.\n" % (
              datetime.date.today().isoformat(),
              subprocess.run(["chafa", "--version"], capture_output=True, text=True).stdout.split("\n")[0].split()[-1]))
    print("| picture | what | near SSIM | near CIEDE2000 | far SSIM | far CIEDE2000 | time dweller-page / chafa |")
    print("| --- | --- | --- | --- | --- | --- | --- |")
    def cell(values):
        return " / ".join(values)
    def scores_of(r, k):
        return cell([("%.3f" if k % 2 == 0 else "%.2f") % r[i][k] for i in (2, 3, 4, 5)])
    for r in rows:
        print("| %s | %s | %s | %s | %s | %s | %.3f / %.3f s |" % (
            (r[0], r[1]) + tuple(scores_of(r, k) for k in range(4)) + (r[6], r[7])))
    if rows:
        mean = lambda k, i: np.mean([r[i][k] for r in rows])
        print("| mean | | %s | %s | %s | %s | %.3f / %.3f s |" % tuple(
            [cell([("%.3f" if k % 2 == 0 else "%.2f") % mean(k, i) for i in (2, 3, 4, 5)]) for k in range(4)] +
            [np.mean([r[6] for r in rows]), np.mean([r[7] for r in rows])]))
        for i, whose in ((3, "chafa's best in the VGA colours"), (4, "chafa's best in either colours")):
            wins = [sum(r[2][k] > r[i][k] if k % 2 == 0 else r[2][k] < r[i][k] for r in rows) for k in range(4)]
            print("\nAgainst %s, dweller-page is closer on %d (near SSIM), %d (near CIEDE2000), %d (far SSIM) and "
                  "%d (far CIEDE2000) of the %d pictures." % tuple([whose] + wins + [len(rows)]))

if __name__ == "__main__":
    main()
