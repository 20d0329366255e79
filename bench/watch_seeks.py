#!/usr/bin/env python3
"""Times the watcher's steps in a pseudo-terminal of 80 x 26, as a person
meets them: `dweller --watch FILE` started to its first frame, End from the
start, one PgUp from the end, Home, one PgUp from 30:00. Each time runs from
the key written to the moment the terminal's title names the time landed on.

  watch_seeks.py DWELLER FILE [ROUNDS]

Prints one line per step: the median and the largest time of the rounds, in ms.
"""
import os
import pty
import re
import select
import statistics
import sys
import time

END, PGUP, HOME = b"\x1b[F", b"\x1b[5~", b"\x1b[H"
TITLE = re.compile(rb"\x1b\]2;dweller --watch ([0-9:]+) / ([0-9:]+)[^\x07]*\x07")


def seconds(text):
    s = 0
    for part in text.split(b":"):
        s = s * 60 + int(part)
    return s


class Watch:
    def __init__(self, dweller, path):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ["TERM"] = "xterm-256color"
            os.execv(dweller, [dweller, "--watch", path])
        import fcntl, struct, termios
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 26, 80, 0, 0))
        self.buf = b""

    def until(self, want, limit=60):
        """Reads until a title with shown time `want(shown, total)`; its (shown, total)."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            for m in TITLE.finditer(self.buf):
                shown, total = seconds(m.group(1)), seconds(m.group(2))
                if want(shown, total):
                    self.buf = self.buf[m.end():]
                    return shown, total
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                try:
                    self.buf += os.read(self.fd, 1 << 16)
                except OSError:
                    break
        raise SystemExit("no such title came")

    def key(self, keys):
        self.buf = b""
        os.write(self.fd, keys)

    def close(self):
        os.write(self.fd, b"q")
        os.waitpid(self.pid, 0)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip())
    dweller, path = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    steps = {"start to the first frame": [], "End from the start": [], "one PgUp from the end": [],
             "Home from the end": [], "one PgUp from 30:00": []}
    for _ in range(rounds):
        t = time.monotonic()
        w = Watch(dweller, path)
        w.until(lambda s, tot: True)
        steps["start to the first frame"].append(time.monotonic() - t)
        time.sleep(float(os.environ.get("FIRST_LOOK", "0.3")))  # a person's first look
        t = time.monotonic()
        w.key(END)
        _, total = w.until(lambda s, tot: s == tot and s > 0)
        steps["End from the start"].append(time.monotonic() - t)
        t = time.monotonic()
        w.key(PGUP)
        w.until(lambda s, tot: s == total - 60)
        steps["one PgUp from the end"].append(time.monotonic() - t)
        t = time.monotonic()
        w.key(HOME)
        w.until(lambda s, tot: s == 0)
        steps["Home from the end"].append(time.monotonic() - t)
        # 30:00: from the start, 30 PgDn, then one PgUp timed.
        w.key(b"\x1b[6~" * 30)
        w.until(lambda s, tot: s == 1800)
        t = time.monotonic()
        w.key(PGUP)
        w.until(lambda s, tot: s == 1740)
        steps["one PgUp from 30:00"].append(time.monotonic() - t)
        w.close()
    for name, times in steps.items():
        ms = [x * 1000 for x in times]
        print(f"{name:28} median {statistics.median(ms):7.1f} ms   largest {max(ms):7.1f} ms")


if __name__ == "__main__":
    main()
