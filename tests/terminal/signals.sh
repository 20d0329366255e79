# Ctrl-C and SIGTERM end dweller with the terminal restored.
source "$(dirname "$0")/lib.sh"

start
wait_for "Esc - exit"
t send-keys C-c
status=$(wait_exit)
[ "$status" = 130 ] || fail "Ctrl-C: exit status $status"
expect_restored

t kill-server
rm -f "$WORK/exit" "$WORK/stty.after"
start
wait_for "Esc - exit"
kill -TERM "$(dweller_pid)"
status=$(wait_exit)
[ "$status" = 143 ] || fail "SIGTERM: exit status $status"
expect_restored
echo ok
