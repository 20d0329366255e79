# A long typed backlog: the game takes one code a tick, and 64 KB pasted
# ahead of it must neither hold Ctrl-C or Ctrl-Z back (each acts within a
# second, the terminal given back) nor lose or change a key: a recorded run
# with a backlog behind the game takes every code in order, the game's one a
# tick, and replays to the same end and the same saved page.
source "$(dirname "$0")/lib.sh"

REPLAY=$(dirname "$DWELLER")/dweller-replay

# paste FILE: FILE's bytes typed into the pane at once, as a paste.
paste() {
    t load-buffer "$1"
    t paste-buffer -d
}

# ms_since START: milliseconds since START (date +%s%N).
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

# within_second FILE: until FILE is there and not empty, for a second at most
# (false then); prints the milliseconds it took.
within_second() {
    local start=$(date +%s%N) i
    for ((i = 0; i < 200; i++)); do
        if [ -s "$1" ]; then
            ms_since "$start"
            return 0
        fi
        [ "$(ms_since "$start")" -le 1000 ] || break
        sleep 0.01
    done
    return 1
}

# acts_at_once KEY FILE WHAT: KEY typed, and FILE written within a second.
acts_at_once() {
    local took
    took=$(t send-keys "$1" && within_second "$2") || fail "$3 did not act within a second"
    echo "$3: $took ms"
}

# game_behind_backlog: from the menu into a game, and 64 KB pasted into it.
head -c 65536 /dev/zero | tr '\0' x > "$WORK/backlog"
game_behind_backlog() {
    wait_for "Esc - exit"
    t send-keys 1
    wait_for "gtime: "
    paste "$WORK/backlog"
}

# Ctrl-C behind the backlog, in the game.
start
game_behind_backlog
acts_at_once C-c "$WORK/exit" "Ctrl-C behind the backlog"
status=$(wait_exit)
[ "$status" = 130 ] || fail "Ctrl-C: exit status $status"
expect_restored

# Ctrl-Z behind the backlog suspends within a second, and Ctrl-C behind what
# is left of it after the resume ends the program within a second.
start_job
game_behind_backlog
acts_at_once C-z "$WORK/stopped" "Ctrl-Z behind the backlog"
[ "$(cat "$WORK/stopped")" = 148 ] || fail "Ctrl-Z: status $(cat "$WORK/stopped")"
cmp -s "$WORK/stty.before" "$WORK/stty.stopped" || fail "terminal modes not restored while suspended"
echo > "$WORK/resume"
wait_for "gtime: "
acts_at_once C-c "$WORK/exit" "Ctrl-C after the resume"
status=$(wait_exit)
[ "$status" = 130 ] || fail "Ctrl-C after the resume: exit status $status"
expect_restored

# The backlog's keys, recorded: a game that takes 40 codes one a tick, with
# Escape and then more than 64 KB behind them (the menu ignores z), and at
# its end an editing session that saves a page. Escape is typed apart from
# what follows it, as a person would; a lone Escape is one after a pause.
printf '1' > "$WORK/start.keys"
head -c 40 /dev/zero | tr '\0' x > "$WORK/game.keys"
{ head -c 65000 /dev/zero | tr '\0' z; printf 'e1back.scr\rs219\ra30\rv'; } > "$WORK/behind.keys"
run="$WORK/run"
mkdir "$run" "$run/replay"
cp "$REPO/1.scr" "$run/"
cp "$REPO/1.scr" "$run/replay/"
start 80 25 "$run" --record "$run/run.keys"
wait_for "Esc - exit"
paste "$WORK/start.keys"
wait_for "Loading..."
paste "$WORK/game.keys"
t send-keys Escape
sleep 0.2
paste "$WORK/behind.keys"
sleep 0.2
t send-keys Escape
sleep 0.2
t send-keys Escape
status=$(wait_exit 30)
[ "$status" = 0 ] || fail "the recorded run: exit status $status"
expect_restored
[ "$(head -n 1 "$run/back.scr" | cut -f 1-2)" = "$(printf '219\t30')" ] || fail "back.scr does not start with the cell typed"

# Every code taken, in the order typed: the recording's codes are the keys'.
{ cat "$WORK/start.keys" "$WORK/game.keys"; printf '\033'; cat "$WORK/behind.keys"; printf '\033\033'; } |
    od -An -v -tu1 | tr -s ' ' '\n' | grep -v '^$' > "$WORK/typed"
grep -v "^#" "$run/run.keys" | cut -d" " -f2 > "$WORK/taken"
cmp -s "$WORK/typed" "$WORK/taken" ||
    fail "the codes taken are not the keys typed: $(wc -l < "$WORK/taken") taken of $(wc -l < "$WORK/typed"), first difference: $(cmp "$WORK/typed" "$WORK/taken" 2>&1)"
# The game's: x forty times and Escape, one a tick (a tick sleeps 50 ms).
tail -n +2 "$run/run.keys" | sed -n '2,42p' | cut -d' ' -f1 |
    awk 'NR > 1 && $1 - last != 50 { bad = 1; print "code " NR ": " last " then " $1 } { last = $1 } END { exit bad }' ||
    fail "the game did not take its codes one a tick"

# The replay ends as the run did and saves the same page.
(cd "$run/replay" && "$REPLAY" ../run.keys --write-files) > "$run/replay.out" || fail "replay"
head -n 1 "$run/replay.out" | grep -q '^@[0-9]* end exit 0$' || fail "the replay ended: $(head -n 1 "$run/replay.out")"
cmp -s "$run/back.scr" "$run/replay/back.scr" || fail "the replay saved another page"
echo ok
