#!/usr/bin/env python3
"""How much of src/game/fov.cpp real games run: builds dweller-replay with
gcov's counters in a build directory of its own, replays a dozen varied
games from the repository root, and prints gcov's line figure for fov.cpp
and the lines that no game ran:

  bench/fov_coverage.py [BUILD_DIR]    (default: build-coverage)

The games: steady play at three paces as play_script.py writes it, and nine
of other styles and seeds written here (long walks one way, pushing into
corners, standing about, bursts of keys, the letter keys, leaving games
early). Needs cmake, GCC and gcov.
"""
import os
import pathlib
import random
import re
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parent.parent
ARROWS = [72, 80, 75, 77]


def styled_script(seed, style, minutes):
    """A script of games in one style: each game starts with 1 and lasts 10
    to 90 seconds of keys unless it ends sooner; arrow keys in the menu do
    nothing."""
    rng = random.Random(seed)
    t = 0
    lines = []

    def arrow(code):
        if style != "letters":
            lines.append(f"{t} 224")
        lines.append(f"{t} {code}")

    while t < minutes * 60000:
        lines.append(f"{t} 49")
        start = t
        end = t + rng.randint(10000, 90000)
        quit_at = rng.randint(3000, 8000)
        t += rng.randint(1100, 2500)
        way = rng.choice(ARROWS)
        corner = rng.sample(ARROWS, 2)
        while t < end:
            if style == "drift":
                if rng.random() < 0.1:
                    way = rng.choice(ARROWS)
                arrow(way)
                t += rng.randint(80, 300)
            elif style == "corner":
                if rng.random() < 0.02:
                    corner = rng.sample(ARROWS, 2)
                arrow(rng.choice(corner) if rng.random() < 0.85 else rng.choice(ARROWS))
                t += rng.randint(100, 400)
            elif style == "still":
                if rng.random() < 0.2:
                    arrow(rng.choice(ARROWS))
                t += rng.randint(500, 3000)
            elif style == "burst":
                for _ in range(rng.randint(3, 20)):
                    arrow(rng.choice(ARROWS))
                    t += rng.randint(20, 80)
                t += rng.randint(1000, 6000)
            else:  # random, letters, quit
                arrow(rng.choice(ARROWS))
                t += rng.randint(60, 500)
                if style == "quit" and t - start > quit_at:
                    lines.append(f"{t} 27")
                    t += 500
                    break
        t += rng.randint(2000, 5000)
    return "\n".join(lines) + "\n"


def write_scripts(into):
    play = REPO / "bench" / "play_script.py"
    for minutes, low, high in [(60, 100, 400), (20, 50, 150), (30, 300, 900)]:
        text = subprocess.run([sys.executable, str(play), str(minutes), str(low), str(high)],
                              check=True, capture_output=True, text=True).stdout
        (into / f"play_{minutes}_{low}_{high}.keys").write_text(text)
    styles = [(2, "random", 30), (3, "drift", 30), (4, "corner", 40), (5, "still", 60), (6, "burst", 30),
              (7, "letters", 20), (8, "quit", 30), (9, "drift", 90), (10, "random", 15)]
    for seed, style, minutes in styles:
        (into / f"{style}_{seed}.keys").write_text(styled_script(seed, style, minutes))
    return sorted(into.glob("*.keys"))


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else REPO / "build-coverage").resolve()
    subprocess.run(["cmake", "-S", str(REPO), "-B", str(build), "-DCMAKE_BUILD_TYPE=Debug",
                    "-DCMAKE_CXX_FLAGS=--coverage", "-DCMAKE_EXE_LINKER_FLAGS=--coverage", "-DDWELLER_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build), "-j8", "--target", "dweller-replay"], check=True,
                   stdout=subprocess.DEVNULL)
    for counts in build.rglob("*.gcda"):
        counts.unlink()
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        scripts = write_scripts(work)
        for script in scripts:
            # From the repository root, so that the game opens with the real 1.scr.
            subprocess.run([str(build / "dweller-replay"), str(script)], cwd=REPO, check=True,
                           stdout=subprocess.DEVNULL)
        notes = next(build.rglob("fov.cpp.gcno"))
        report = subprocess.run(["gcov", "-o", str(notes.parent), str(notes.with_suffix(".gcda"))], cwd=work,
                                check=True, capture_output=True, text=True).stdout
        figure = re.search(r"File '[^']*src/game/fov\.cpp'\nLines executed:([0-9.]+)% of (\d+)", report)
        print(f"{len(scripts)} games replayed; src/game/fov.cpp: {figure.group(1)} % of {figure.group(2)} lines run")
        # The lines of the file as a whole; the copies of a template's lines
        # for each of its instances follow it, numbered from its start again.
        last = 0
        for line in (work / "fov.cpp.gcov").read_text().splitlines():
            m = re.match(r"\s*([^:]+):\s*(\d+):(.*)", line)
            if not m or int(m.group(2)) <= last:
                continue
            last = int(m.group(2))
            if m.group(1).strip() == "#####":
                print(f"  not run: {last}: {m.group(3).strip()}")


if __name__ == "__main__":
    main()
