# Every way out leaves the terminal as it was: Ctrl-C, SIGTERM, SIGHUP and a
# crash (restore, then die of the same signal). Ctrl-Z suspends and resuming
# draws the screen again.
source "$(dirname "$0")/lib.sh"

restart() {
    t kill-server 2>/dev/null || true
    rm -f "$WORK/exit" "$WORK/stty.after"
    start
    wait_for "Esc - exit"
}

restart
t send-keys C-c
status=$(wait_exit)
[ "$status" = 130 ] || fail "Ctrl-C: exit status $status"
expect_restored

for sig in TERM:143 HUP:129 SEGV:139 ABRT:134; do
    restart
    kill -"${sig%%:*}" "$(dweller_pid)"
    status=$(wait_exit)
    [ "$status" = "${sig##*:}" ] || fail "SIG${sig%%:*}: exit status $status"
    expect_restored
done

# Suspending needs a shell with job control, as a user's has: it stops the
# job, then brings it back to the foreground.
start_job
wait_for "Esc - exit"
t send-keys C-z
for ((i = 0; i < 100; i++)); do
    [ -s "$WORK/stopped" ] && break
    sleep 0.05
done
[ "$(cat "$WORK/stopped" 2>/dev/null)" = 148 ] || fail "Ctrl-Z did not suspend"
[ "$(t display -p '#{alternate_on}')" = 0 ] || fail "suspended on the alternate screen"
stty -g -F "$(t display -p "#{pane_tty}")" > "$WORK/stty.suspended"; cmp -s "$WORK/stty.before" "$WORK/stty.suspended" || { cat "$WORK"/stty.*; fail "modes not restored while suspended"; }
echo > "$WORK/resume"
wait_for "Esc - exit"
expect_menu
[ "$(t display -p '#{alternate_on}')" = 1 ] || fail "not back on the alternate screen"
quit_from_menu
echo ok
