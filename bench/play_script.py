#!/usr/bin/env python3
"""Writes a dweller-replay script of steady play, for measuring what a long
run costs (the size of a cast, the time of a replay):

  play_script.py MINUTES LOW_MS HIGH_MS > play.keys

Game after game: start one, take an arrow key every LOW_MS to HIGH_MS
(chosen at random, with a fixed seed, so the script is the same every time)
for 25 seconds, then wait 3 seconds. The game may end sooner; arrow keys
in the menu do nothing.
"""
import random
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    minutes, low, high = (int(a) for a in sys.argv[1:])
    rng = random.Random(1)
    arrows = [72, 80, 75, 77]
    t = 0
    lines = []
    while t < minutes * 60000:
        lines.append(f"{t} 49")
        end = t + 25000
        t += 1500
        while t < end:
            lines.append(f"{t} 224")
            lines.append(f"{t} {rng.choice(arrows)}")
            t += rng.randint(low, high)
        t += 3000
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
