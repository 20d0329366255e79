# The main menu in a real terminal: its rows, other keys, Escape and the
# terminal left as it was found.
source "$(dirname "$0")/lib.sh"

start
wait_for "Esc - exit"
expect_menu
[ "$(t display -p '#{alternate_on}')" = 1 ] || fail "not on the alternate screen"
t send-keys x
sleep 0.2
expect_menu
t send-keys Up
sleep 0.2
expect_menu
quit_from_menu
echo ok
