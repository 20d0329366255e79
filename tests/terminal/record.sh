# dweller --record in a real terminal: a short game (steps, a pickup, Escape)
# and an editing session (a page typed, saved and opened again), recorded and
# replayed. The
# replay must show every screen the terminal showed (text and colours) and
# end as the run did; the file must hold every key as soon as it is taken (a
# replay of it mid-run shows the screen of that moment, and so does one after
# Ctrl-C). Once more with a busy loop on the same core as dweller, so that
# its sleeps and key waits take other real times.
source "$(dirname "$0")/lib.sh"

REPLAY=$(dirname "$DWELLER")/dweller-replay
PY=/usr/bin/python3  # Debian's pyte belongs to the system's interpreter
HERE=$(dirname "$(realpath "$0")")
$PY -c 'import pyte' || fail "python3-pyte is not installed for $PY"

# shot FILE: the pane's screen in the replay's form, once two captures in a
# row agree (so no frame is caught half drawn).
shot() {
    local a b i
    for ((i = 0; i < 50; i++)); do
        a=$(t capture-pane -p -e -N)
        b=$(t capture-pane -p -e -N)
        if [ "$a" = "$b" ]; then
            printf '%s\n' "$a" | $PY "$HERE/tmux_screen.py" > "$1" || fail "capture"
            return 0
        fi
    done
    fail "the screen never stood still ($1)"
}

# replay_now SCRIPT DIR: the replay of SCRIPT so far, in DIR, as it ends.
replay_now() {
    cp "$1" "$2/so-far.keys"
    (cd "$2" && "$REPLAY" so-far.keys) > "$2/replay.out" || fail "replay of $1"
}

# same_screen SHOT REPLAY_OUT: the replay's end record shows the shot's screen.
same_screen() {
    tail -n 50 "$2" | cmp -s - "$1" || {
        diff "$1" <(tail -n 50 "$2") | head -20 >&2
        fail "the replay's screen differs from the terminal's ($1)"
    }
}

# wait_row N PATTERN: until row N matches the shell pattern.
wait_row() {
    local i
    for ((i = 0; i < 200; i++)); do
        # shellcheck disable=SC2053
        [[ "$(line "$1")" == $2 ]] && return 0
        sleep 0.05
    done
    fail "row $1 never matched $2: '$(line "$1")'"
}

# wait_due: until the player may move (its ctime below gtime on the panel),
# so that the next arrow is not refused.
wait_due() {
    local i c g
    for ((i = 0; i < 200; i++)); do
        c=$(line 2 | sed -n 's/.*ctime: \([0-9]*\).*/\1/p')
        g=$(line 3 | sed -n 's/.*gtime: \([0-9]*\).*/\1/p')
        [ -n "$c" ] && [ -n "$g" ] && [ "$c" -lt "$g" ] && return 0
        sleep 0.05
    done
    fail "the player never became due"
}

# open_page NAME: from the main menu into the editor with the page NAME.
open_page() {
    t send-keys e
    wait_for "1 - Open File"
    t send-keys 1
    wait_for "Input File Name"
    t send-keys "$1" Enter
    wait_gone "Input File Name"
}

# session NAME: one recorded run in a folder of its own.
session() {
    local dir="$WORK/$1" keys="$WORK/$1/run.keys" n=0
    mkdir "$dir" "$dir/replay"
    cp "$REPO/1.scr" "$dir/"
    cp "$REPO/1.scr" "$dir/replay/"
    start 80 25 "$dir" --record "$keys"
    wait_for "Esc - exit"
    t send-keys 1
    wait_for "gtime: "
    wait_gone "Loading..."
    shot "$dir/game.$((n++))"
    # Two steps right and two down, each once the last has shown, onto the
    # gold at (3, 3).
    wait_due
    t send-keys Right
    wait_row 1 "█∙@*"
    shot "$dir/game.$((n++))"
    wait_due
    t send-keys Right
    wait_row 1 "█∙∙@*"
    wait_due
    t send-keys Down
    wait_row 2 "█∙∙@*"
    shot "$dir/game.$((n++))"
    wait_due
    t send-keys Down
    wait_row 1 "*Gold: [1-9]*"
    shot "$dir/game.$((n++))"
    t send-keys Escape
    wait_for "Esc - exit"

    # The editor: a page with a yellow-on-blue block, pasted one cell on.
    open_page saved.scr
    t send-keys s 219 Enter
    t send-keys a 30 Enter
    t send-keys Right v Down
    wait_row 0 " █*"
    wait_row 1 " █*"
    shot "$dir/editor"
    # Every key so far is in the file already: its replay ends waiting for a
    # key, on this screen.
    replay_now "$keys" "$dir/replay"
    grep -q '^@[0-9]* end keys$' "$dir/replay/replay.out" || fail "mid-run replay: $(head -1 "$dir/replay/replay.out")"
    same_screen "$dir/editor" "$dir/replay/replay.out"

    t send-keys Escape
    wait_for "Esc - exit"
    [ -f "$dir/saved.scr" ] || fail "the editor saved nothing"
    # Opened again: a replay, which keeps its saves in memory, loads the page
    # it saved and shows the same.
    open_page saved.scr
    wait_row 0 "*█*"
    shot "$dir/reopened"
    replay_now "$keys" "$dir/replay"
    same_screen "$dir/reopened" "$dir/replay/replay.out"
    t send-keys Escape
    wait_for "Esc - exit"
    shot "$dir/menu"
    quit_from_menu

    # The whole run: the same end, every screen shown on the way.
    (cd "$dir/replay" && "$REPLAY" ../run.keys --trace) > "$dir/trace" || fail "replay"
    grep -q '^@[0-9]* end exit 0$' "$dir/trace" || fail "the replay did not end with exit 0"
    same_screen "$dir/menu" "$dir/trace"
    $PY "$HERE/frames_in_trace.py" "$dir/trace" "$dir"/game.* || fail "a game screen is not in the replay"
    # The replays changed no file; with --write-files the save is the page
    # the run saved, byte for byte.
    [ "$(ls "$dir/replay")" = "$(printf '1.scr\nreplay.out\nso-far.keys')" ] ||
        fail "a replay left files: $(ls "$dir/replay")"
    mkdir "$dir/written"
    cp "$REPO/1.scr" "$dir/written/"
    (cd "$dir/written" && "$REPLAY" ../run.keys --write-files) > /dev/null || fail "replay --write-files"
    cmp -s "$dir/saved.scr" "$dir/written/saved.scr" || fail "the replay saved another page"
}

echo "calm"
session calm

# The same under load: a busy loop on dweller's core.
# The first core this test may run on.
cpu=$(taskset -pc $$ 2> /dev/null | sed 's/.*: *//; s/[,-].*//')
[ -n "$cpu" ] || fail "taskset is needed"
taskset -c "$cpu" sh -c 'while :; do :; done' &
busy=$!
trap 'kill $busy 2> /dev/null || true; finish' EXIT
DWELLER_PREFIX="taskset -c $cpu"
t kill-server 2> /dev/null || true
echo "loaded"
session loaded
kill $busy

# Ctrl-C in the editor: the file has every key taken before it.
t kill-server 2> /dev/null || true
DWELLER_PREFIX=""
mkdir "$WORK/cut"
cp "$REPO/1.scr" "$WORK/cut/"
start 80 25 "$WORK/cut" --record "$WORK/cut.keys"
wait_for "Esc - exit"
open_page cut.scr
t send-keys Right Right Down c
shot "$WORK/cut.screen"
t send-keys C-c
status=$(wait_exit)
[ "$status" = 130 ] || fail "Ctrl-C: status $status"
replay_now "$WORK/cut.keys" "$WORK/cut"
same_screen "$WORK/cut.screen" "$WORK/cut/replay.out"

# A recording that cannot be written on (here: a file size limit of 1 KB) is
# reported once the terminal is given back, with status 1.
t kill-server 2> /dev/null || true
DWELLER_PREFIX="trap '' XFSZ; ulimit -f 1;"
start 80 25 "$WORK/cut" --record "$WORK/big.keys"
wait_for "Esc - exit"
for ((i = 0; i < 20; i++)); do t send-keys xxxxxxxxxx; done
sleep 0.5
t send-keys Escape
status=$(wait_exit)
[ "$status" = 1 ] || fail "a recording too large: status $status"
[ "$(cat "$WORK/stderr")" = "dweller: the recording $WORK/big.keys is incomplete: File too large" ] ||
    fail "message: $(cat "$WORK/stderr")"
echo ok
