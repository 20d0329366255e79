# dweller-replay --gif: the GIFs of a game (from the repository root, with
# the real 1.scr), of two minutes of play with its pauses cut and of a part
# of it, of an editing session and of one typed faster than a GIF can show,
# each decoded by giflib and held against the run's screens drawn as
# dweller-page draws pages (gif_check); the last frame against
# dweller-page's own PNG of the last screen; memory that does not grow with
# the run; and the GIF's errors.
#   gif.sh DWELLER_REPLAY REPO GIF_CHECK DWELLER_PAGE
set -euo pipefail
REPLAY=$(realpath "$1")
REPO=$(realpath "$2")
CHECK=$(realpath "$3")
PAGE=$(realpath "$4")
source "$(dirname "$0")/../support/scratch.sh"
PY=/usr/bin/python3

# records SCRIPT: the run's screens wherever its picture may change, into
# $WORK/records: every sleep (--trace), and every wait for a key that
# starts at a key's time or where a sleep ends and no other begins
# (--until), in the order of their clocks (at one clock the wait first,
# the run's end last).
records() {
    local script=$1
    "$REPLAY" "$script" --trace > "$WORK/trace" || fail "trace of $script"
    $PY - "$script" "$WORK/trace" > "$WORK/times" <<'EOF'
import sys
script, trace = sys.argv[1], sys.argv[2]
times = set()
for line in open(script):
    words = line.split()
    if len(words) == 2 and not line.startswith("#"):
        times.add(int(words[0]))
lines = open(trace, encoding="utf-8").read().split("\n")
heads = [lines[i].split() for i in range(0, len(lines) - 1, 51)]
clocks = {int(h[0][1:]) for h in heads}
for h in heads:
    if h[1] == "sleep" and int(h[0][1:]) + int(h[2]) not in clocks:
        times.add(int(h[0][1:]) + int(h[2]))
print("\n".join(str(t) for t in sorted(times)))
EOF
    : > "$WORK/waits"
    while read -r t; do
        "$REPLAY" "$script" --until "$t" >> "$WORK/waits" || fail "$script --until $t"
    done < "$WORK/times"
    $PY - "$WORK/waits" "$WORK/trace" > "$WORK/records" <<'EOF'
import sys
records = []
for order, path in enumerate(sys.argv[1:]):
    lines = open(path, encoding="utf-8").read().split("\n")
    for i in range(0, len(lines) - 1, 51):
        records.append((int(lines[i].split()[0][1:]), order, i, lines[i:i + 51]))
records.sort()
sys.stdout.write("".join("\n".join(r[3]) + "\n" for r in records))
EOF
}

# check SCRIPT [REPLAY OPTIONS] -- [CHECK OPTIONS]: the GIF of the run
# against its records.
check() {
    local script=$1
    shift
    local options=()
    while [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    shift
    records "$script"
    "$REPLAY" "$script" --gif "$WORK/out.gif" "${options[@]}" > "$WORK/end" || fail "GIF of $script"
    [ "$(head -1 "$WORK/end")" = "$(grep '^@.* end ' "$WORK/trace")" ] || fail "the GIF's run ended otherwise"
    "$CHECK" "$WORK/out.gif" "$WORK/records" "$@" || fail "GIF of $script ${options[*]}"
}

cd "$REPO"
# The README's GIF is the one its command makes now.
"$REPLAY" docs/game.keys --gif "$WORK/readme.gif" > /dev/null || fail "the README's GIF"
cmp -s docs/game.gif "$WORK/readme.gif" || fail "docs/game.gif is not what dweller-replay docs/game.keys --gif makes: make it again"
check tests/golden/game.keys --
# The last frame is the picture dweller-page makes of the last screen.
"$CHECK" --bin "$WORK/records" "$WORK/end.bin"
"$PAGE" convert "$WORK/end.bin" "$WORK/end.png" 2> /dev/null || fail "dweller-page could not draw the last screen"
"$CHECK" "$WORK/out.gif" "$WORK/records" --end-png "$WORK/end.png" > /dev/null || fail "the last frame is not dweller-page's"

# Two minutes of steady play, game after game: the field of view's edges,
# the water and the clocks; each game's opening and its end cut to half a
# second, then 45 seconds of it.
$PY bench/play_script.py 2 150 600 > "$WORK/play.keys"
check "$WORK/play.keys" --idle-limit 0.5 -- --idle-limit 500
check "$WORK/play.keys" --from 30000 --to 75000 --idle-limit 0.5 -- --from 30000 --to 75000 --idle-limit 500
check "$WORK/play.keys" --from 30001 -- --from 30001

# The editor: a page typed in colour, the cursor moving, the help page, a
# save and the menu again; the run ends in a wait for a key.
cd "$WORK"
cp "$REPO/tests/replay/edit.keys" .
check edit.keys --idle-limit 0.3 -- --idle-limit 300
# A name typed a key every 6 ms: screens too short for a GIF, each drawn
# with the one after it.
cat > fast.keys <<'KEYS'
0 101
1000 97
1006 98
1012 99
1018 100
1024 46
1030 115
1036 13
2000 27
KEYS
check fast.keys --
frames=$($PY -c 'import sys; d = open(sys.argv[1], "rb").read(); print(d.count(b"\x21\xf9\x04"))' "$WORK/out.gif")
[ "$frames" -lt 8 ] || fail "the fast name took $frames frames"

# The GIF is written as it is made: its peak memory does not grow with the
# run (GNU time gives a child's peak resident size).
if [ -x /usr/bin/time ]; then
    cd "$REPO"
    declare -A extra
    for minutes in 2 10; do
        $PY bench/play_script.py "$minutes" 150 600 > "$WORK/long.keys"
        /usr/bin/time -f %M -o "$WORK/peak" "$REPLAY" "$WORK/long.keys" --until 99999999 > /dev/null
        plain=$(tail -1 "$WORK/peak")
        /usr/bin/time -f %M -o "$WORK/peak" "$REPLAY" "$WORK/long.keys" --until 99999999 --gif "$WORK/long.gif" > /dev/null
        extra[$minutes]=$(($(tail -1 "$WORK/peak") - plain))
    done
    [ "$(stat -c %s "$WORK/long.gif")" -gt $((4 << 20)) ] || fail "the long GIF is only $(stat -c %s "$WORK/long.gif") bytes"
    [ $((extra[10] - extra[2])) -lt 1024 ] || fail "the GIF's memory grows with the run: ${extra[2]} KB, then ${extra[10]} KB"
    cd "$WORK"
fi

# Errors: a file that cannot be written, a part after the run's end, a full
# disk; a run refused leaves an old file as it was.
status=0
"$REPLAY" edit.keys --gif "$WORK/no/such/dir.gif" > /dev/null 2> err || status=$?
[ "$status" = 2 ] || fail "unwritable GIF: status $status"
grep -qx "dweller-replay: cannot write $WORK/no/such/dir.gif: No such file or directory" err || fail "message: $(cat err)"
echo old > old.gif
status=0
"$REPLAY" edit.keys --gif old.gif --from 90000 > out 2> err || status=$?
[ "$status" = 2 ] && [ ! -s out ] || fail "a part after the run's end: status $status"
grep -qx "dweller-replay: --from 90000 is not before the run's end at 4000 ms: no GIF written" err || fail "message: $(cat err)"
[ "$(cat old.gif)" = old ] || fail "a GIF of nothing replaced the old file"
if [ -w /dev/full ]; then
    status=0
    "$REPLAY" edit.keys --gif /dev/full > /dev/null 2> err || status=$?
    [ "$status" = 1 ] || fail "GIF on a full disk: status $status"
    grep -qx "dweller-replay: cannot write /dev/full: No space left on device" err || fail "message: $(cat err)"
fi
"$REPLAY" edit.keys --gif old.gif > /dev/null || fail "GIF over an old file"
head -c 6 old.gif | grep -qx GIF89a || fail "the old file was not replaced"
echo ok
