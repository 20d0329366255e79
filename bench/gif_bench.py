#!/usr/bin/env python3
"""The size of dweller-replay's GIFs beside what other tools make of the same
frames: gifsicle -O3 of the GIF itself, and the generic route, every frame as
a PNG through ImageMagick's convert -layers Optimize; with each GIF's peak
memory. The runs are steady play (play_script.py beside this file), made from
the repository so that the game opens with the real 1.scr, and the README's
game (docs/game.keys). Times are farm-bench's (docs/performance.md says how).

  gif_bench.py DWELLER_REPLAY [--minutes 1,2] [--magick-limit 1500]

Needs gifsicle and imagemagick (Debian's), and PIL (python3-pil) to write the
frames as PNGs: for measuring only, none of them is used by the build. The
generic route holds every frame in memory at once (16 bytes a pixel): runs
of more than --magick-limit frames skip it.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


def peak_mb(command):
    with tempfile.NamedTemporaryFile() as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + command, stdout=subprocess.DEVNULL,
                       check=True, cwd=REPO)
        return int(open(out.name).read().split()[-1]) / 1024


def frames_as_pngs(gif, folder):
    """Every frame of the GIF as its whole picture, a PNG each, and the
    arguments that give convert each with its delay."""
    image = Image.open(gif)
    arguments = []
    for n in range(image.n_frames):
        image.seek(n)
        path = os.path.join(folder, "%06d.png" % n)
        image.convert("RGB").save(path, optimize=False)
        arguments += ["-delay", str(max(image.info.get("duration", 0) // 10, 0)), path]
    return arguments, image.n_frames


def measure(replay, name, keys, limit, work):
    gif = os.path.join(work, "out.gif")
    peak = peak_mb([replay, keys, "--until", "99999999", "--gif", gif])
    size = os.path.getsize(gif)
    gifsicle = os.path.join(work, "gifsicle.gif")
    subprocess.run(["gifsicle", "-O3", gif, "-o", gifsicle], check=True)
    magick = "-"
    pngs = os.path.join(work, "pngs")
    os.makedirs(pngs, exist_ok=True)
    frames = Image.open(gif).n_frames
    if frames <= limit:
        arguments, frames = frames_as_pngs(gif, pngs)
        out = os.path.join(work, "magick.gif")
        # Debian's policy holds convert to 256 MiB of memory and 1 GiB of
        # disk; a policy of one's own, found first, lifts that.
        with open(os.path.join(work, "policy.xml"), "w") as f:
            f.write('<policymap><policy domain="resource" name="memory" value="16GiB"/>'
                    '<policy domain="resource" name="map" value="32GiB"/>'
                    '<policy domain="resource" name="disk" value="64GiB"/>'
                    '<policy domain="resource" name="area" value="16GP"/></policymap>\n')
        done = subprocess.run(["convert", "-loop", "0"] + arguments + ["-layers", "Optimize", out],
                              stderr=subprocess.PIPE, text=True, env=dict(os.environ, MAGICK_CONFIGURE_PATH=work))
        if done.returncode:
            sys.exit("gif_bench.py: convert failed: " + done.stderr[-500:])
        magick = "%.3f" % (os.path.getsize(out) / 1e6)
        magick_ratio = "%.2f" % (size / os.path.getsize(out))
        for f in os.listdir(pngs):
            os.remove(os.path.join(pngs, f))
    else:
        magick_ratio = "-"
    g = os.path.getsize(gifsicle)
    print("%-22s %7d %9.3f %11.3f %7.3f %10s %7s %8.1f" % (
        name, frames, size / 1e6, g / 1e6, size / g, magick, magick_ratio, peak))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("replay")
    parser.add_argument("--minutes", default="1,2")
    parser.add_argument("--magick-limit", type=int, default=1500)
    args = parser.parse_args()
    replay = os.path.abspath(args.replay)
    for tool in ("gifsicle", "convert"):
        if subprocess.run(["sh", "-c", "command -v " + tool], stdout=subprocess.DEVNULL).returncode:
            sys.exit("gif_bench.py: needs %s (Debian's gifsicle and imagemagick)" % tool)
    print("%-22s %7s %9s %11s %7s %10s %7s %8s" % ("run", "frames", "ours MB", "gifsicle MB", "ratio",
                                                   "magick MB", "ratio", "peak MB"))
    with tempfile.TemporaryDirectory() as work:
        measure(replay, "README's game", os.path.join(REPO, "docs", "game.keys"), args.magick_limit, work)
        for minutes in args.minutes.split(","):
            keys = os.path.join(work, "play.keys")
            with open(keys, "w") as f:
                subprocess.run([sys.executable, os.path.join(HERE, "play_script.py"), minutes, "150", "600"],
                               stdout=f, check=True)
            measure(replay, "steady play, %s min" % minutes, keys, args.magick_limit, work)


if __name__ == "__main__":
    main()
