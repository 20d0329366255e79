# A terminal smaller than 80 x 25 gets a notice; growing it brings the menu.
source "$(dirname "$0")/lib.sh"

start 80 24
wait_for "dweller needs a terminal of at least 80 x 25; this one is 80 x 24"
t resize-window -x 80 -y 25
wait_for "Esc - exit"
expect_menu
t resize-window -x 70 -y 25
wait_for "this one is 70 x 25"
t resize-window -x 100 -y 30
wait_for "Esc - exit"
expect_menu
quit_from_menu
echo ok
