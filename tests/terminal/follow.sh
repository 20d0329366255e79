# dweller --watch --follow in tmux, on a recording that a writer of the
# test's own appends to as a player would: each move shows soon after its
# line is written, the end of the recording is said when it comes, and a
# recording cut short or replaced under the watcher is said plainly.
source "$(dirname "$0")/lib.sh"
DIR="$WORK/dir"
mkdir "$DIR"
cp "$REPO/1.scr" "$DIR/"

title() { t display -p '#{pane_title}'; }
ms() { echo $(($(date +%s%N) / 1000000)); }
# Where the dweller stands on the watcher's screen, as "x y".
dweller_at() { screen | awk '{ i = index($0, "@"); if (i) { print i - 1, NR - 1; exit } }'; }

# A recording started now: its header, and a new game at 300 ms.
START=$(ms)
stamp() { echo $(($(ms) - START)); }
{
    echo "# dweller 1.0.0, recorded 2027-01-05 00:00:00 UTC"
    echo "300 49"
} > "$DIR/live.keys"
start 80 26 "$DIR" --watch live.keys --follow
wait_for "gtime:" 10
sleep 1.5
title | grep -q following || fail "no following in the title '$(title)'"

# Moves right and down, one every 600 ms: each shows within a second of its
# line (it is meant to within half a second; the rest is slack for a loaded
# machine), and the longest wait is printed.
longest=0
for key in 77 77 80 77 80 80; do
    before=$(dweller_at)
    now=$(stamp)
    printf '%s 224\n%s %s\n' "$now" "$now" "$key" >> "$DIR/live.keys"
    written=$(ms)
    for ((i = 0; i < 200; i++)); do
        [ "$(dweller_at)" != "$before" ] && break
        sleep 0.005
    done
    took=$(($(ms) - written))
    [ "$(dweller_at)" != "$before" ] || fail "a move written was not shown"
    [ "$took" -lt 1000 ] || fail "a move showed $took ms after it was written"
    [ "$took" -gt "$longest" ] && longest=$took
    sleep 0.6
done
echo "following: the longest wait for a move was $longest ms"

# The player leaves the game and the program: the recording ends, and the
# watcher says so.
now=$(stamp)
printf '%s 27\n%s 27\n# end\n' "$now" "$((now + 400))" >> "$DIR/live.keys"
for ((i = 0; i < 100; i++)); do
    title | grep -q "the recording is over" && break
    sleep 0.05
done
title | grep -q "the recording is over" || fail "the end was not said: '$(title)'"
t send-keys q
status=$(wait_exit)
[ "$status" = 0 ] || fail "q: exit status $status"
expect_restored

# Cut short while followed, and replaced by another file: said.
for change in cut replaced; do
    START=$(ms)
    {
        echo "# dweller 1.0.0, recorded 2027-01-05 00:00:00 UTC"
        echo "300 49"
        for ((t = 1000; t < 3000; t += 200)); do echo "$t 224"; echo "$t 77"; done
    } > "$DIR/live.keys"
    start 80 26 "$DIR" --watch live.keys --follow
    wait_for "gtime:" 10
    sleep 1
    if [ "$change" = cut ]; then
        truncate -s 60 "$DIR/live.keys"
        said="cut short"
    else
        cp "$DIR/live.keys" "$DIR/other.keys"
        mv "$DIR/other.keys" "$DIR/live.keys"
        said="replaced"
    fi
    for ((i = 0; i < 100; i++)); do
        title | grep -q "$said" && break
        sleep 0.05
    done
    title | grep -q "$said" || fail "the recording $change was not said: '$(title)'"
    t send-keys q
    status=$(wait_exit)
    [ "$status" = 0 ] || fail "q after the recording was $change: exit status $status"
done
echo ok
