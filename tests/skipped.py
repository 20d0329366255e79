#!/usr/bin/python3
"""The test command's last lines: the tests that were skipped, each with its
reason, which each left as a file of its own in BUILD_DIR/Testing/skipped
(the folder DWELLER_SKIPS: a script's skip in tests/support/scratch.sh, a
GoogleTest case's in tests/support/skips.cpp). Nothing is said when nothing
was skipped. ctest runs it before the tests, to empty the folder (start),
and after them (CTestCustom.cmake).
    skipped.py start|list BUILD_DIR"""
import os
import shutil
import sys


def main():
    what, build = sys.argv[1], sys.argv[2]
    folder = os.path.join(build, "Testing", "skipped")
    if what == "start":
        shutil.rmtree(folder, ignore_errors=True)
        return 0
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if names:
        print("Skipped, and why:")
        for name in names:
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                reason = " ".join(f.read().split()) or "(no reason given)"
            print("  %s: %s" % (name, reason))
    return 0


if __name__ == "__main__":
    sys.exit(main())
