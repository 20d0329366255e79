# dweller-replay --cast: the asciicast of a game (from the repository root,
# with the real 1.scr) and of an editing session with the cursor shown,
# checked by an independent terminal emulator against the replay's own
# screens; and the cast's command-line errors.
#   cast.sh DWELLER_REPLAY REPO
set -euo pipefail
REPLAY=$(realpath "$1")
REPO=$(realpath "$2")
CHECK="$REPO/tests/replay/cast_check.py"
source "$(dirname "$0")/../support/scratch.sh"

# Debian's pyte belongs to the system's interpreter; the first python3 on the
# PATH may be another one.
PY=/usr/bin/python3
$PY -c 'import pyte' || fail "python3-pyte is not installed for $PY"

# check SCRIPT ARGS...: the cast and the trace of one run agree.
check() {
    local script=$1
    shift
    "$REPLAY" "$script" --trace > "$WORK/trace" || fail "trace of $script"
    "$REPLAY" "$script" --cast "$WORK/out.cast" "$@" > "$WORK/end" || fail "cast of $script"
    [ "$(head -1 "$WORK/end")" = "$(grep '^@.* end ' "$WORK/trace")" ] || fail "the cast's run ended otherwise"
    local title
    title=$(basename "$script")
    [ "${1:-}" = --title ] && title=$2
    $PY "$CHECK" "$WORK/out.cast" "$WORK/trace" --title "$title" "${@:3}" || fail "cast of $script"
}

cd "$REPO"
check tests/golden/game.keys
# Two minutes of steady play, game after game: some 2,600 frames of the field
# of view's edges moving.
/usr/bin/python3 bench/play_script.py 2 150 600 > "$WORK/play.keys"
check "$WORK/play.keys" --title play.keys

# The editor: a page typed in colour, the cursor moving, the help page, a save
# and the menu again; the run ends in a wait for a key.
cd "$WORK"
cp "$REPO/tests/replay/edit.keys" .
check edit.keys --title $'a "page",\tin colour' --idle-limit 2.5

# A cast that cannot be written (the command line's errors: command_line.sh).
status=0
"$REPLAY" edit.keys --cast "$WORK/no/such/dir.cast" > /dev/null 2> err || status=$?
[ "$status" = 2 ] || fail "unwritable cast: status $status"
grep -q "^dweller-replay: cannot write $WORK/no/such/dir.cast: No such file or directory$" err || fail "message: $(cat err)"
if [ -w /dev/full ]; then
    status=0
    "$REPLAY" edit.keys --cast /dev/full > /dev/null 2> err || status=$?
    [ "$status" = 1 ] || fail "cast on a full disk: status $status"
    grep -q "^dweller-replay: cannot write /dev/full: No space left on device$" err || fail "message: $(cat err)"
    # The screen records that cannot be written are said too, not lost.
    status=0
    "$REPLAY" edit.keys > /dev/full 2> err || status=$?
    [ "$status" = 1 ] || fail "records on a full disk: status $status"
    grep -q "^dweller-replay: standard output: No space left on device$" err || fail "message: $(cat err)"
fi

# A pipe gets the cast as it is made, the run's records after it.
"$REPLAY" edit.keys --cast "$WORK/file.cast" > /dev/null
"$REPLAY" edit.keys --cast /dev/stdout | cat > piped.out
cmp -s file.cast <(head -n "$(wc -l < file.cast)" piped.out) || fail "the cast through a pipe differs"
[ "$(sed -n "$(($(wc -l < file.cast) + 1))p" piped.out | cut -d' ' -f2)" = end ] || fail "no end record after the cast"

# A cast replaces an old file whole, and a run refused before it starts
# leaves the old file as it was.
echo old > "$WORK/old.cast"
"$REPLAY" edit.keys --cast "$WORK/old.cast" > /dev/null || fail "cast over an old file"
head -c 13 "$WORK/old.cast" | grep -qF '{"version": 2' || fail "the old file was not replaced"
echo old > "$WORK/old.cast"
"$REPLAY" edit.keys --cast "$WORK/old.cast" --until x > /dev/null 2>&1 && fail "--until x was taken"
[ "$(cat "$WORK/old.cast")" = old ] || fail "a refused run changed the old cast"
echo ok
