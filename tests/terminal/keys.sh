# Input that is not a key never acts in a real terminal: bytes sent through
# tmux at the menu, where a stray Escape would quit, 1 start a game and e
# open the editor. Flow control is off: Ctrl-S freezes nothing.
source "$(dirname "$0")/lib.sh"

start
wait_for "Esc - exit"
params=$(printf '31 3b %.0s' $(seq 75))
for bytes in "1b e9" "1b 86" "1b c3 78" "e2 86 90" "1b 5d 30 3b 65 07" "1b 5d 30 3b 31 1b 5c" \
    "8e 1b 5b $params 31 78" "1b 5b 31 3b 35 41" "1b 1b 5b 41"; do
    # shellcheck disable=SC2086
    t send-keys -H $bytes
    sleep 0.2
    [ ! -s "$WORK/exit" ] || fail "bytes $bytes ended the program"
    expect_menu
done

# A cut-off character does not take the key after it.
t send-keys -H c3 65
wait_for "1 - Open File"
t send-keys Escape
wait_for "Esc - exit"

# Ctrl-S is a key like any other: the game still starts and runs.
t send-keys C-s
t send-keys 1
wait_for "Loading..."
wait_for "gtime: "
t send-keys Escape
wait_for "Esc - exit"
quit_from_menu

# A Ctrl-S typed before the program starts (the terminal's output stopped
# while flow control was still on) freezes nothing either: the menu shows.
DWELLER_PREFIX="sleep 1;" start
t send-keys C-s
wait_for "Esc - exit" 10
quit_from_menu
echo ok
