#!/usr/bin/env python3
"""Writes a dweller-replay script of mixed use, for checking that a change
keeps every output the same (bench/same_outputs.sh):

  mixed_script.py DWELLER_REPLAY SEED MINUTES > mixed.keys

Games left with Escape (only while one runs: the replay is asked, so that no
Escape reaches the menu and ends the run early), editing sessions with
saves, the help page, names too long, glyph codes and attributes typed,
and stray keys. The same seed gives the same script.
"""
import os
import random
import subprocess
import sys
import tempfile

if len(sys.argv) != 4:
    sys.exit(__doc__.strip())
REPLAY = os.path.realpath(sys.argv[1])
REPO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PARTIAL = os.path.join(tempfile.mkdtemp(), "partial.keys")


def in_game(at):
    """Does a game run at virtual time at, by the script so far?"""
    with open(PARTIAL, "w") as f:
        f.write("\n".join(out) + "\n")
    r = subprocess.run([REPLAY, PARTIAL, "--until", str(at)], capture_output=True, text=True, cwd=REPO)
    return "Gold:" in r.stdout and "Game Over" not in r.stdout


seed, minutes = int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
t = 0
out = []
ARROWS = [72, 80, 75, 77]


def key(code, dt=0):
    global t
    t += dt
    out.append(f"{t} {code}")


def text(s, gap=30):
    for ch in s:
        key(ord(ch), rng.randint(5, gap))


def game():
    global t
    key(49, rng.randint(100, 2000))
    end = t + rng.randint(2000, 20000)
    t += 1200
    while t < end:
        if rng.random() < 0.85:
            key(224, rng.randint(10, 400))
            key(rng.choice(ARROWS))
        else:
            key(rng.choice([72, 80, 75, 77, 0, 32]), rng.randint(10, 500))
    t += rng.randint(0, 3000)
    if in_game(t):
        key(27)
    t += 5000


def editing():
    key(101, rng.randint(100, 1500))
    if rng.random() < 0.2:
        key(104, 300)
        key(32, 500)
        key(32, 500)
    key(49, rng.randint(100, 800))
    name = rng.choice(["a.scr", "b.scr", "c.scr", "1.scr", "verylongname_that_is_too_long_for_it.scr", "d.scr",
                       "x y.scr"])
    text(name)
    key(13, 100)
    if len(name) > 31:
        text("e.scr")
        key(13, 100)
    for _ in range(rng.randint(1, 80)):
        c = rng.random()
        if c < 0.6:
            key(224, rng.randint(10, 300))
            key(rng.choice(ARROWS))
        elif c < 0.7:
            key(ord(rng.choice("cv")), rng.randint(10, 300))
        elif c < 0.85:
            key(ord(rng.choice("sa")), rng.randint(10, 300))
            text(str(rng.randint(0, 300)))
            key(13, 50)
        elif c < 0.9:
            key(104, 200)
            key(32, 400)
            key(32, 400)
        else:
            key(rng.randint(32, 126), rng.randint(10, 300))
    key(27, rng.randint(100, 1000))
    if rng.random() < 0.3:
        key(121, 300)


while t < minutes * 60000:
    r = rng.random()
    if r < 0.55:
        game()
    elif r < 0.95:
        editing()
    else:
        key(rng.choice([50, 113, 13, 8, 9]), rng.randint(100, 3000))
key(27, 1000)
print("\n".join(out))
