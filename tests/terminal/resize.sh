# The smallest terminal is 80 x 24; smaller ones get a notice until they are
# made larger, and the menu comes back. Resizing between 80 x 24 and 80 x 25
# works both ways.
source "$(dirname "$0")/lib.sh"

start 80 23
wait_for_text "dweller needs a terminal of at least 80 x 24; this one is 80 x 23. Ctrl-C quits."
t resize-window -x 80 -y 24
wait_for "Esc - exit"
expect_menu
t resize-window -x 79 -y 24
wait_for_text "dweller needs a terminal of at least 80 x 24; this one is 79 x 24. Ctrl-C quits."
t resize-window -x 30 -y 10
wait_for_text "dweller needs a terminal of at least 80 x 24; this one is 30 x 10. Ctrl-C quits."
expect_line 0 "dweller needs a terminal of at"
t resize-window -x 80 -y 25
wait_for "Esc - exit"
expect_menu
t resize-window -x 80 -y 24
sleep 0.3
expect_menu
t resize-window -x 100 -y 30
wait_for "Esc - exit"
expect_menu
quit_from_menu
echo ok
