#!/usr/bin/env python3
"""Outside text never reaches a terminal raw: hostile file names and
arguments through the error and listing paths of all three programs.

  hostile_text.py DWELLER DWELLER_REPLAY DWELLER_PAGE

Every message the programs write, on standard output and standard error,
must be well-formed UTF-8 with no control code in it (C0 other than the
line ends of the messages themselves, DEL, C1 as U+0080..U+009F), however
the names and words they repeat were made; and in the C locale, where the
terminal may be an 8-bit one, no byte 0x80..0x9F at all (which such a
terminal takes for a C1 control code, inside a letter's UTF-8 too).
"""
import os
import subprocess
import sys
import tempfile

HOSTILE = {
    "OSC title": b"\x1b]0;pwned\x07\x1b[31mred",
    "BEL": b"bell\x07",
    "CSI": b"\x1b[2Jclear",
    "C1 CSI as a byte": b"\x9b31mred",
    "C1 as UTF-8": b"\xc2\x9b31m\xc2\x9d0;t\xc2\x9c",
    "a letter holding a C1 byte": b"\xc3\x9b31m\xe2\x80\x9d",
    "invalid UTF-8": b"\xff\xfe\xe2\x82",
    "newline": b"two\nlines",
    "DEL": b"rub\x7fout",
}


def bad_bytes(out, eight_bit):
    """What in out could act on a terminal (an 8-bit one too), or None."""
    if eight_bit:
        for i, b in enumerate(out):
            if 0x80 <= b <= 0x9F:
                return "byte 0x%02X at %d" % (b, i)
    try:
        text = out.decode("utf-8")
    except UnicodeDecodeError as e:
        return "not UTF-8 at byte %d" % e.start
    for i, ch in enumerate(text):
        c = ord(ch)
        if (c < 0x20 and ch != "\n") or 0x7F <= c <= 0x9F:
            return "U+%04X at character %d" % (c, i)
    return None


def main():
    dweller, replay, page = (os.fsencode(os.path.realpath(p)) for p in sys.argv[1:4])
    work = tempfile.mkdtemp()
    os.chdir(work)
    with open("page.scr", "wb") as f:
        f.write(b"\n".join(b"\t".join([b"65\t7"] * 80) for _ in range(25)))
    os.mkdir(b"folder")
    failures = runs = 0
    for what, h in HOSTILE.items():
        name = h + b".scr"
        # Real files by the hostile name: a page, a broken XBin, a text that
        # is no page file, a script that is not one, a recording in the way.
        with open(name, "wb") as f:
            f.write(open("page.scr", "rb").read())
        with open(h + b".xb", "wb") as f:
            f.write(b"XBIN\x1a\x50\x00")
        with open(h + b".txt.scr", "wb") as f:
            f.write(b"not a page\n")
        with open(h + b".keys", "wb") as f:
            f.write(b"0 49\nnot a key\n")
        with open(h + b".taken", "wb") as f:
            f.write(b"")
        missing = b"missing-" + h
        runs_of = [
            [page, b"info", missing], [page, b"show", missing], [page, b"convert", missing, b"out.scr"],
            [page, b"info", name], [page, b"info", h + b".txt.scr"], [page, b"info", h + b".xb"],
            [page, b"convert", b"page.scr", b"no-folder-" + h + b"/x.ans"],
            [page, b"convert", b"page.scr", b"out." + h], [page, b"convert", b"--from", h, b"page.scr", b"x.ans"],
            [page, b"convert", b"page.scr", b"folder/" + h + b".ans"], [page, h], [page, b"--" + h],
            [page, b"--color=" + h, b"show", b"page.scr"], [page, b"convert", b"page.scr", b"folder"],
            [replay, missing], [replay, h + b".keys"], [replay, b"--until", h, name], [replay, b"--idle-limit", h,
                                                                                      b"--cast", b"c.cast", name],
            [replay, name, h], [replay, b"--" + h], [replay, b"page.scr", b"--cast", b"no-folder-" + h + b"/c.cast"],
            [dweller, b"--record", h + b".taken"], [dweller, b"--record", b"no-folder-" + h + b"/r.keys"],
            [dweller, b"--" + h], [dweller, h],
        ]
        for args, locale in [(a, l) for a in runs_of for l in ("C.UTF-8", "C")]:
            runs += 1
            env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
            env["LANG"] = locale
            r = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=30, env=env)
            for stream, out in (("standard output", r.stdout), ("standard error", r.stderr)):
                why = bad_bytes(out, locale == "C")
                if why:
                    failures += 1
                    print("FAIL %s (LANG=%s): %s: %s in %r" % (what, locale, b" ".join(a.rsplit(b"/", 1)[-1] for a in args),
                                                              stream, why), file=sys.stderr)
                    print("     %r" % out[:200], file=sys.stderr)
    print("%d runs of the three programs with %d hostile texts: %s" % (runs, len(HOSTILE),
                                                                     "%d leaks" % failures if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
