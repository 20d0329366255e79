#!/usr/bin/env python3
"""What dweller-replay --cast costs against a plain replay of the same script,
for long runs of steady play (scripts from play_script.py beside this file):
wall time (the median of RUNS runs, plain and cast taken in turn, the ratio
taken pair by pair), peak memory (GNU time's maximum resident size) and the
cast's size, with the number of frames in it. With --against OLD, the casts
of another dweller-replay (an older build, say) are measured beside them.
Every run is made from the repository, so the game opens with the real 1.scr.

  cast_bench.py DWELLER_REPLAY [--runs 7] [--minutes 10,60,120] [--keys 150,600] [--against OLD]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


def seconds(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True, cwd=REPO)
    return time.perf_counter() - start


def peak_mb(command, work):
    # GNU time, a small program of its own, so that nothing of this
    # interpreter counts in the child's peak.
    out = os.path.join(work, "peak")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out] + command, stdout=subprocess.DEVNULL, check=True, cwd=REPO)
    with open(out) as f:
        return int(f.read().split()[-1]) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("replay")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--minutes", default="10,60,120")
    parser.add_argument("--keys", default="150,600", help="LOW,HIGH ms between arrow keys")
    parser.add_argument("--against", help="another dweller-replay whose casts to measure too")
    args = parser.parse_args()
    args.replay = os.path.abspath(args.replay)
    if args.against:
        args.against = os.path.abspath(args.against)
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("cast_bench.py: needs GNU time (/usr/bin/time)")
    low, high = args.keys.split(",")
    print("steady play, an arrow key every %s to %s ms; %d runs each, medians" % (low, high, args.runs))
    print("%7s %7s %8s %8s %6s %9s %8s %9s" % ("minutes", "frames", "plain s", "cast s", "ratio",
                                                 "plain MB", "cast MB", "cast MB"))
    with tempfile.TemporaryDirectory() as work:
        for minutes in (int(m) for m in args.minutes.split(",")):
            keys = os.path.join(work, "play.keys")
            with open(keys, "w") as f:
                subprocess.run([sys.executable, os.path.join(HERE, "play_script.py"), str(minutes), low, high],
                               stdout=f, check=True)
            cast = os.path.join(work, "play.cast")
            plain_run = [args.replay, keys, "--until", "99999999"]
            cast_run = plain_run + ["--cast", cast]
            plain, with_cast, ratios = [], [], []
            for _ in range(args.runs):
                p = seconds(plain_run)
                c = seconds(cast_run)
                plain.append(p)
                with_cast.append(c)
                ratios.append(c / p)
            size = os.path.getsize(cast)
            with open(cast, "rb") as f:
                frames = sum(1 for _ in f) - 1
            print("%7d %7d %8.3f %8.3f %6.2f %9.1f %8.1f %9.2f" % (
                minutes, frames, statistics.median(plain), statistics.median(with_cast), statistics.median(ratios),
                peak_mb(plain_run, work), peak_mb(cast_run, work), size / 1e6))
            if args.against:
                old_cast = os.path.join(work, "old.cast")
                old_run = [args.against, keys, "--until", "99999999", "--cast", old_cast]
                old = statistics.median(seconds(old_run) for _ in range(args.runs))
                old_size = os.path.getsize(old_cast)
                print("%7s %7s %8s %8.3f %6s %9s %8.1f %9.2f  against: this cast %+.1f %% in size" % (
                    "", "", "", old, "", "", peak_mb(old_run, work), old_size / 1e6, 100 * (size / old_size - 1)))


if __name__ == "__main__":
    main()
