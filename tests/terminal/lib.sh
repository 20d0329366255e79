# Shared by the terminal tests: runs the real dweller in a tmux pane of its own
# server and looks at what a person would see.
#   source lib.sh DWELLER REPO
set -euo pipefail

DWELLER=$(realpath "$1")
REPO=$(realpath "$2")
export LC_ALL=C.UTF-8 TERM=tmux-256color
WORK=$(mktemp -d)
SOCK="dweller-$$-$RANDOM"
cat > "$WORK/tmux.conf" <<CONF
set -g escape-time 0
set -g default-terminal tmux-256color
set -g remain-on-exit on
CONF

t() { tmux -L "$SOCK" -f "$WORK/tmux.conf" "$@"; }

finish() {
    t kill-server 2>/dev/null || true
    rm -rf "$WORK"
}
trap finish EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen ---" >&2
    t capture-pane -p >&2 || true
    if [ -s "$WORK/stderr" ]; then
        echo "--- standard error ---" >&2
        cat "$WORK/stderr" >&2
    fi
    exit 1
}

# new_server: the next tmux command starts a server of its own, on a socket
# no server has used. The last one is killed; it may take a while to end, and
# a client that reaches its socket meanwhile fails.
new_server() {
    t kill-server 2>/dev/null || true
    SOCK="dweller-$$-$RANDOM$RANDOM"
}

# start [COLS ROWS [DIR [ARG...]]]: dweller in a new pane, its working
# directory DIR (the repository by default), with the arguments ARG, after
# the command in DWELLER_PREFIX if set (such as taskset, or env TERM=linux),
# its standard error in $WORK/stderr. The pane's shell records the terminal
# modes before and after, and the exit status.
start() {
    local cols=${1:-80} rows=${2:-25} dir=${3:-$REPO}
    shift $(($# < 3 ? $# : 3))
    local args=""
    [ $# = 0 ] || args=$(printf ' %q' "$@")
    rm -f "$WORK/exit" "$WORK/stty.before" "$WORK/stty.after"
    new_server
    t new-session -d -x "$cols" -y "$rows" -c "$dir" \
        "trap '' INT; stty -g > '$WORK/stty.before'; ${DWELLER_PREFIX:-} '$DWELLER'$args 2> '$WORK/stderr'; echo \$? > '$WORK/exit'; stty -g > '$WORK/stty.after'; sleep 600"
}

# start_job: dweller as a job in the foreground of a new pane, as a user's
# shell runs it: Ctrl-Z stops it, its status then in $WORK/stopped and the
# terminal's modes in $WORK/stty.stopped; a line into the FIFO $WORK/resume
# brings it back, its status at the end in $WORK/exit (job.py). Unlike a
# shell's fg, which puts back the modes it found whenever the job stops or
# ends, nothing there sets the modes: those seen are dweller's own.
start_job() {
    rm -f "$WORK/exit" "$WORK/stopped" "$WORK/stty.before" "$WORK/stty.stopped" "$WORK/stty.after" "$WORK/resume"
    mkfifo "$WORK/resume"
    new_server
    t new-session -d -x 80 -y 25 -c "$REPO" \
        "/usr/bin/python3 '$(dirname "$(realpath "${BASH_SOURCE[0]}")")/job.py' '$WORK' '$DWELLER' 2> '$WORK/stderr'; sleep 600"
}

screen() { t capture-pane -p; }

# wait_for TEXT [SECONDS]: until the screen shows TEXT.
wait_for() {
    local text=$1 limit=${2:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        screen | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "waited for: $text"
}

# wait_gone TEXT [SECONDS]: until the screen no longer shows TEXT.
wait_gone() {
    local text=$1 limit=${2:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        screen | grep -qF -- "$text" || return 0
        sleep 0.05
    done
    fail "still showing: $text"
}

# wait_exit [SECONDS]: until dweller has ended; prints its exit status.
wait_exit() {
    local limit=${1:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        if [ -s "$WORK/exit" ] && [ -s "$WORK/stty.after" ]; then
            cat "$WORK/exit"
            return 0
        fi
        sleep 0.05
    done
    fail "dweller did not end"
}

# wait_for_text TEXT [SECONDS]: until the screen shows TEXT, read as words
# that may be broken over lines.
wait_for_text() {
    local text=$1 limit=${2:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        screen | tr '\n' ' ' | tr -s ' ' | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "waited for: $text"
}

# wait_title TEXT [SECONDS]: until the window title is TEXT.
wait_title() {
    local limit=${2:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        [ "$(t display -p '#{pane_title}')" = "$1" ] && return 0
        sleep 0.05
    done
    fail "waited for the title '$1', it is '$(t display -p '#{pane_title}')'"
}

# line N: row N of the screen.
line() { screen | sed -n "$(($1 + 1))p"; }

expect_line() {
    local got
    got=$(line "$1")
    [ "$got" = "$2" ] || fail "row $1 is '$got', expected '$2'"
}

dweller_pid() { pgrep -P "$(t display -p '#{pane_pid}')" -x dweller || true; }

# The terminal is as it was: same modes, cursor visible, main screen, keypad
# mode off.
expect_restored() {
    cmp -s "$WORK/stty.before" "$WORK/stty.after" ||
        fail "terminal modes not restored: $(cat "$WORK/stty.before") before, $(cat "$WORK/stty.after") after"
    [ "$(t display -p '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
    [ "$(t display -p '#{alternate_on}')" = 0 ] || fail "alternate screen left on"
    [ "$(t display -p '#{keypad_cursor_flag}#{keypad_flag}')" = 00 ] || fail "keypad mode left on"
}

# quit_from_menu: Escape at the menu ends dweller with status 0 and the
# terminal restored.
quit_from_menu() {
    t send-keys Escape
    local status
    status=$(wait_exit)
    [ "$status" = 0 ] || fail "exit status $status"
    expect_restored
}

expect_menu() {
    expect_line 4 "    1 - New game"
    expect_line 5 "    e - Graphic editor"
    expect_line 6 ""
    expect_line 7 "    Esc - exit"
}
