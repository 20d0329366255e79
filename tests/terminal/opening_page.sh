# The opening page as a game finds it, started from a folder that has none:
# the build tree's dweller shows the checkout's 1.scr, as an installed one
# shows its own, and says nothing of it; a dweller with no 1.scr anywhere
# shows the page that a missing file leaves (1s) and goes on, and says so,
# once, on leaving.
source "$(dirname "$0")/lib.sh"
empty="$WORK/empty"
mkdir "$empty"

# games N: N games from the menu, the last one's opening page into
# $WORK/opening, then out.
games() {
    local game
    wait_for "Esc - exit"
    for ((game = 0; game < $1; game++)); do
        t send-keys 1
        wait_for "Loading..."
        screen > "$WORK/opening"
        wait_for "gtime: "
        t send-keys Escape
        wait_for "Esc - exit"
    done
    quit_from_menu
}

start 80 25 "$empty"
games 1
grep -qF "a dweller of the deep, in search of gold" "$WORK/opening" || fail "not the checkout's opening page: $(cat "$WORK/opening")"
[ ! -s "$WORK/stderr" ] || fail "it said: $(cat "$WORK/stderr")"
[ -z "$(ls -A "$empty")" ] || fail "files left in the working directory: $(ls -A "$empty")"

# The same program alone in a folder of its own, with no 1.scr beside it or
# installed: two games on a page of 1s, said once.
mkdir "$WORK/alone"
cp "$DWELLER" "$WORK/alone/dweller"
DWELLER="$WORK/alone/dweller"
start 80 25 "$empty"
games 2
[ "$(head -1 "$WORK/opening")" = "$(printf '1%.0s' {1..80})" ] || fail "not a page of 1s: $(cat "$WORK/opening")"
[ "$(cat "$WORK/stderr")" = "dweller: no opening page: 1.scr is neither in the working directory nor installed with dweller, so the games opened on a page of 1s" ] ||
    fail "it said: $(cat "$WORK/stderr")"
echo ok
