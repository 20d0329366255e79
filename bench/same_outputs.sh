#!/usr/bin/env bash
# Checks that a change keeps every output of a replay the same: runs two
# builds of dweller-replay on the same scripts (mixed use, steady play of one
# and ten hours, and the test fixtures' recordings) and compares what they
# print (the end and its screen, --until at four times, --trace), the casts
# they write and the pages they save, byte for byte.
#   bench/same_outputs.sh OLD_DWELLER_REPLAY NEW_DWELLER_REPLAY
# (A few minutes; the scripts and outputs go to a temporary folder, removed
# at the end.) Exit status 0 when every output is the same.
set -euo pipefail
[ $# = 2 ] || { echo "usage: $0 OLD_DWELLER_REPLAY NEW_DWELLER_REPLAY" >&2; exit 2; }
OLD=$(realpath "$1")
NEW=$(realpath "$2")
REPO=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/scripts"
for seed in 1 2 3; do
    python3 "$REPO/bench/mixed_script.py" "$OLD" "$seed" 30 > "$WORK/scripts/mixed$seed.keys"
done
python3 "$REPO/bench/mixed_script.py" "$OLD" 9 120 > "$WORK/scripts/mixed2h.keys"
python3 "$REPO/bench/play_script.py" 60 40 400 > "$WORK/scripts/play1h.keys"
python3 "$REPO/bench/play_script.py" 600 40 400 > "$WORK/scripts/play10h.keys"
cp "$REPO/tests/golden/game.keys" "$REPO/tests/web/terminal.keys" "$REPO"/fuzz/corpus/replay/*.keys "$WORK/scripts/"

# outputs REPLAY DIR: every output of REPLAY on every script, into DIR.
outputs() {
    local replay=$1 out=$2 k n u
    mkdir -p "$out"
    for k in "$WORK"/scripts/*.keys; do
        n=$(basename "$k" .keys)
        rm -rf "$WORK/run"
        mkdir "$WORK/run"
        cp "$REPO/1.scr" "$WORK/run/"
        (
            cd "$WORK/run"
            "$replay" "$k" > "$out/$n.out" 2> "$out/$n.err" || echo "status $?" >> "$out/$n.err"
            [ "$n" = play10h ] || "$replay" "$k" --trace > "$out/$n.trace" 2> /dev/null || true
            SOURCE_DATE_EPOCH=0 "$replay" "$k" --cast "$out/$n.cast" --title t > /dev/null 2>&1 || true
            for u in 0 1000 12345 600000 40000000; do
                "$replay" "$k" --until "$u" > "$out/$n.until$u" 2>&1 || true
            done
            "$replay" "$k" --write-files > /dev/null 2>&1 || true
            for f in *.scr; do
                [ "$f" = 1.scr ] && cmp -s "$f" "$REPO/1.scr" && continue
                cp "$f" "$out/$n.saved.$f"
            done
        )
    done
}
outputs "$OLD" "$WORK/old"
outputs "$NEW" "$WORK/new"
if diff -rq "$WORK/old" "$WORK/new"; then
    echo "the same: $(ls "$WORK/new" | wc -l) outputs of $(ls "$WORK/scripts" | wc -l) scripts"
else
    echo "outputs differ" >&2
    exit 1
fi
