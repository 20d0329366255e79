# A short game replayed from the repository root, so with the real 1.scr,
# compared record by record with the trace kept in tests/golden. Made with
#   dweller-replay tests/golden/game.keys --trace > tests/golden/game.trace
# and looked at by eye; a change to the game shows here as a changed screen.
#   golden.sh DWELLER_REPLAY REPO
set -euo pipefail
REPLAY=$(realpath "$1")
REPO=$(realpath "$2")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cd "$REPO"
"$REPLAY" tests/golden/game.keys --trace > "$WORK/trace"
if ! cmp -s "$WORK/trace" tests/golden/game.trace; then
    echo "FAIL: the trace differs from tests/golden/game.trace" >&2
    diff tests/golden/game.trace "$WORK/trace" | head -40 >&2
    exit 1
fi
echo ok
