# Terminals of 8 colours (TERM=screen and TERM=linux inside the pane) show
# all 64 combinations of foreground and background: a page of all 256
# attributes and the game's walls, water, player and gold in the colours of
# their attributes (bright foregrounds in bold), as dweller-replay gives the
# same screens. A terminal without colours (vt100) shows a background that
# is not black in reverse video. The terminals without an alternate screen
# are cleared on the way out.
source "$(dirname "$0")/lib.sh"

REPLAY="$(dirname "$DWELLER")/dweller-replay"
CHECK="/usr/bin/python3 $(dirname "$0")/sgr_check.py"

# A page of all 256 attributes: row r, column c has attribute 16 r + c.
page="$WORK/all_attributes.scr"
for y in $(seq 0 24); do
    [ "$y" = 0 ] || printf '\n'
    for x in $(seq 0 79); do
        [ "$x" = 0 ] || printf '\t'
        if [ "$y" -lt 16 ] && [ "$x" -lt 16 ]; then printf '88\t%d' $((y * 16 + x)); else printf '0\t0'; fi
    done
done > "$page"

# check_colors TYPE [--mono]: the opening page and the first frames of a game.
check_colors() {
    local type=$1 mode=${2:-} dir="$WORK/$1"
    mkdir "$dir"
    cp "$page" "$dir/1.scr"
    (cd "$dir" && printf '0 49\n' > keys &&
        "$REPLAY" keys --until 1 --trace | head -51 > page.expected &&
        "$REPLAY" keys --until 1200 > game.expected)
    DWELLER_PREFIX="env TERM=$type" start 80 25 "$dir"
    wait_for "Esc - exit"
    t send-keys 1
    wait_for "Loading..."
    t capture-pane -e -p > "$dir/page.shown"
    $CHECK $mode "$dir/page.shown" "$dir/page.expected" > "$dir/log" || fail "TERM=$type, the page: $(cat "$dir/log")"
    wait_for "gtime: "
    wait_gone "Loading..."
    t capture-pane -e -p > "$dir/game.shown"
    $CHECK $mode "$dir/game.shown" "$dir/game.expected" "█@\$░▒▓=║" > "$dir/log" ||
        fail "TERM=$type, the game: $(cat "$dir/log")"
    t send-keys Escape
    wait_for "Esc - exit"
    quit_from_menu
    t kill-server
}

for type in screen linux; do
    check_colors "$type"
done
check_colors vt100 --mono

# Without an alternate screen, nothing of the menu is left behind, and the
# delays of vt100's terminfo strings ("$<50>") are not written as text.
for type in linux vt100; do
    DWELLER_PREFIX="env TERM=$type" start 80 25
    wait_for "Esc - exit"
    quit_from_menu
    screen | grep -q "Esc - exit" && fail "TERM=$type: the menu is left on the screen"
    screen | grep -qF '$<' && fail "TERM=$type: a terminfo delay is shown: $(screen | grep -F '$<')"
    t kill-server
done
echo ok
