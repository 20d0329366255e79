# dweller --watch in tmux: at 2x the screens are those of dweller-replay's
# trace with the same gtime; space stops the clock and starts it again; a
# seek forward and back lands on the trace record at its time; q leaves with
# status 0 and the terminal restored; a watched recording that saves a page
# writes no file; a file that is not a script is refused as dweller-replay
# refuses it, before the terminal is touched, and so is a FIFO.
source "$(dirname "$0")/lib.sh"
REPLAY=$(dirname "$DWELLER")/dweller-replay
CHECK="/usr/bin/python3 $(dirname "$0")/watch_check.py"
DIR="$WORK/dir"
mkdir "$DIR"
cp "$REPO/1.scr" "$DIR/"

# One long game, a move every 300 ms (so gtime names one moment), then Escape
# twice; and an editing session that saves w.scr.
{
    echo "# dweller 1.0.0, recorded 2026-01-01 00:00:00 UTC"
    echo "500 49"
    for ((t = 2000, i = 0; t < 40000; t += 300, i++)); do
        echo "$t 224"
        echo "$t $((i % 8 < 4 ? 77 : 75))"
    done
    echo "40000 27"
    echo "41000 27"
    echo "# end"
} > "$DIR/game.keys"
(cd "$DIR" && "$REPLAY" game.keys --trace > "$WORK/game.trace") || fail "dweller-replay on the recording"

title() { t display -p '#{pane_title}'; }
capture() { screen > "$WORK/shot"; }

# check_now: the screen shown is the trace record with its gtime; prints the
# record's clock. A frame caught half drawn is looked at again.
check_now() {
    local i clock
    for ((i = 0; i < 5; i++)); do
        capture
        if clock=$($CHECK "$WORK/game.trace" "$WORK/shot" 2> "$WORK/why"); then
            echo "$clock"
            return 0
        fi
        sleep 0.03
    done
    fail "a watched screen not in the trace: $(cat "$WORK/why")"
}

ms_now() { echo $(($(date +%s%N) / 1000000)); }

# lands KEY TARGET: KEY typed, and the screen becomes the trace record at
# TARGET (the last at or before it).
lands() {
    local i
    t send-keys "$1"
    for ((i = 0; i < 40; i++)); do
        capture
        $CHECK "$WORK/game.trace" "$WORK/shot" --at "$2" > /dev/null 2>&1 && return 0
        sleep 0.05
    done
    $CHECK "$WORK/game.trace" "$WORK/shot" --at "$2" > /dev/null || fail "$1 did not land on $2"
}

start 80 26 "$DIR" --watch game.keys --speed 2
wait_for "gtime:" 10
start_first=$(ms_now)
first=$(check_now)
end_first=$(ms_now)
sleep 1
for ((i = 0; i < 6; i++)); do
    check_now > /dev/null
    sleep 0.3
done
start_second=$(ms_now)
second=$(check_now)
end_second=$(ms_now)
# The recording's clock went on at twice the real one between the two
# screens, each caught at some moment of its check; at least 1.5 times, for
# a watcher held up by the machine goes on from where it is instead of
# racing to catch up.
passed=$((second - first))
least=$((start_second - end_first)) most=$((end_second - start_first))
[ "$passed" -ge $((least * 3 / 2)) ] && [ "$passed" -le $((most * 2 + 500)) ] ||
    fail "at 2x, $passed ms of the recording in $least to $most ms"

# Space stops the clock, and starts it again.
t send-keys Space
for ((i = 0; i < 40; i++)); do
    title | grep -q paused && break
    sleep 0.05
done
title | grep -q paused || fail "no pause in the title '$(title)'"
paused=$(check_now)
sleep 1
[ "$(check_now)" = "$paused" ] || fail "the clock went on while paused"

# A seek forward lands on the frame at its target, paused still; a seek back
# lands on the one it came from. From the start, so that the targets are
# those of the recording whatever the real time the checks above took, and
# in its game (the player is caught at 22 s).
t send-keys Home
for ((i = 0; i < 40; i++)); do
    title | grep -q "watch 0:00 / .* paused" && break
    sleep 0.05
done
title | grep -q "watch 0:00 / .* paused" || fail "Home: the title is '$(title)'"
lands Right 10000
lands Right 20000
lands Left 10000
t send-keys Space
sleep 0.6
after=$(check_now)
[ "$after" -gt 10000 ] || fail "the clock did not start again"

# The end: the last screen stays and the state says so; q leaves.
t send-keys End
for ((i = 0; i < 60; i++)); do
    title | grep -q end && break
    sleep 0.05
done
title | grep -q end || fail "no end in the title '$(title)'"
line 25 | grep -q "end (q leaves)" || fail "no end on the row below the screen: '$(line 25)'"
t send-keys q
status=$(wait_exit)
[ "$status" = 0 ] || fail "q: exit status $status"
expect_restored

# A recording that saves a page: watched to its end, it leaves no file.
{
    echo "# dweller 1.0.0, recorded 2026-01-01 00:00:00 UTC"
    t=100
    for key in 101 49 119 46 115 99 114 13 118 27 27; do
        echo "$t $key"
        t=$((t + 300))
    done
    echo "# end"
} > "$DIR/save.keys"
start 80 25 "$DIR" --watch save.keys --speed 4
t send-keys End
for ((i = 0; i < 100; i++)); do
    title | grep -q end && break
    sleep 0.05
done
title | grep -q end || fail "the saving recording did not reach its end"
t send-keys q
status=$(wait_exit)
[ "$status" = 0 ] || fail "q after the saving recording: exit status $status"
[ ! -e "$DIR/w.scr" ] || fail "watching wrote the page the recording saves"
(cd "$DIR" && "$REPLAY" save.keys | grep -q "end exit 0") || fail "the saving recording does not run as expected"

# Seek keys held down on a long recording (End and Left, each hundreds of
# times, as a key repeat sends them), then q: the seeks typed ahead are one,
# and q leaves at once, whatever is queued (it took minutes when each seek
# ran in turn; here a few seconds are slack for a loaded machine).
{
    echo "# dweller 1.0.0, recorded 2026-01-01 00:00:00 UTC"
    for ((game = 0; game < 40; game++)); do
        t=$((game * 90000))
        echo "$((t + 500)) 49"
        for ((m = 2000; m < 80000; m += 400)); do echo "$((t + m)) 224"; echo "$((t + m)) $((m % 1200 ? 77 : 75))"; done
        echo "$((t + 85000)) 27"
    done
    echo "$((40 * 90000)) 27"
    echo "# end"
} > "$DIR/long.keys"
start 80 26 "$DIR" --watch long.keys
wait_for "gtime:" 10
held=()
for ((i = 0; i < 300; i++)); do held+=(End Left); done
t send-keys "${held[@]}"
t send-keys q
begin=$(date +%s%N)
status=$(wait_exit 30)
took=$((($(date +%s%N) - begin) / 1000000))
[ "$status" = 0 ] || fail "q after held seek keys: exit status $status"
[ "$took" -lt 5000 ] || fail "q after 600 held seek keys took $took ms"
echo "held seek keys: q left after $took ms"

# Not a script: the message and status of dweller-replay, and no terminal.
printf 'not a key\n' > "$DIR/bad.keys"
status=0
(cd "$DIR" && "$DWELLER" --watch bad.keys > "$WORK/out" 2> "$WORK/err") || status=$?
replay_status=0
(cd "$DIR" && "$REPLAY" bad.keys > /dev/null 2> "$WORK/replay_err") || replay_status=$?
[ "$status" = "$replay_status" ] && [ "$status" = 2 ] || fail "a bad script: status $status, dweller-replay's $replay_status"
[ "$(sed 's/^dweller: //' "$WORK/err")" = "$(sed 's/^dweller-replay: //' "$WORK/replay_err")" ] ||
    fail "a bad script: '$(cat "$WORK/err")' against '$(cat "$WORK/replay_err")'"
[ ! -s "$WORK/out" ] || fail "a bad script: something on standard output"

# A FIFO, with nobody writing to it: refused at once (a seek reads the file
# again), not waited on.
mkfifo "$DIR/live.keys"
status=0
(cd "$DIR" && timeout 10 "$DWELLER" --watch live.keys > "$WORK/out" 2> "$WORK/err") || status=$?
[ "$status" = 2 ] || fail "a FIFO: status $status"
grep -q "^dweller: live.keys: a recording to watch must be a file" "$WORK/err" || fail "a FIFO: '$(cat "$WORK/err")'"
echo ok
