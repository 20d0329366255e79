"""Each screen file given (dweller-replay's screen form, 50 lines) must be one
of the screens of the trace: frames_in_trace.py TRACE SCREEN..."""
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    lines = f.read().split("\n")
shown = set()
for i in range(0, len(lines) - 50, 51):
    shown.add("\n".join(lines[i + 1:i + 51]))
for path in sys.argv[2:]:
    with open(path, encoding="utf-8") as f:
        screen = f.read().rstrip("\n")
    if screen not in shown:
        sys.exit("%s: not among the %d screens of the replay" % (path, len(shown)))
print("ok: %d screens found" % len(sys.argv[2:]))
