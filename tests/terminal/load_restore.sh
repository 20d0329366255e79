# Ctrl-C during a long load gives the terminal back every time, also under
# load: dweller shares one core with busy loops while the editor reads a big
# file, and a storm of resize signals comes in with the Ctrl-C, so that
# signals land in the middle of the way out. Each run compares the
# terminal's modes (stty -g) before and after, and the rest of what a
# person would see (cursor, alternate screen, keypad mode).
source "$(dirname "$0")/lib.sh"

# A file that may be a page file to its end (its first number is all
# leading zeros), so the editor reads every byte of it.
head -c 256M /dev/zero | tr '\0' 0 > "$WORK/big"

# The first core this test may run on. The busy loops start in the pane,
# before dweller, so that the scheduler counts them in dweller's group.
cpu=$(taskset -pc $$ 2> /dev/null | sed 's/.*: *//; s/[,-].*//')
[ -n "$cpu" ] || fail "taskset is needed"
DWELLER_PREFIX="for i in 1 2 3; do taskset -c $cpu sh -c 'while :; do :; done' & echo \$! >> '$WORK/busy'; done; taskset -c $cpu"
storm=""
stop_load() {
    [ ! -s "$WORK/busy" ] || kill $(cat "$WORK/busy") 2> /dev/null || true
    rm -f "$WORK/busy"
    [ -z "$storm" ] || kill "$storm" 2> /dev/null || true
    storm=""
}
trap 'stop_load; finish' EXIT

for run in 1 2 3 4 5 6 7 8; do
    start 80 25 "$WORK"
    wait_for "Esc - exit" 20
    t send-keys e
    wait_for "1 - Open File" 20
    t send-keys 1
    wait_for "Input File Name (e - return to menu)" 20
    t send-keys -l big
    wait_for "Input File Name (e - return to menu)big" 20
    t send-keys Enter
    # Ctrl-C at another moment of the load each time.
    sleep "0.$run"
    pid=$(dweller_pid)
    [ -n "$pid" ] || fail "run $run: dweller is not running"
    screen | grep -qF "Input File Name (e - return to menu)big" || fail "run $run: the load ended before Ctrl-C"
    (while kill -WINCH "$pid" 2> /dev/null; do :; done) &
    storm=$!
    t send-keys C-c
    status=$(wait_exit 20)
    stop_load
    [ "$status" = 130 ] || fail "run $run: exit status $status"
    expect_restored
done
echo ok
