# A terminal type that cannot place the cursor (TERM=dumb, a hardcopy type)
# is refused like an unknown one: a message on standard error, status 1, the
# terminal untouched. An unknown type is named (shown safely) with where the
# descriptions of more terminals are; no TERM at all is said as such.
source "$(dirname "$0")/lib.sh"

# refused ENVIRONMENT MESSAGE: dweller started with env ENVIRONMENT.
refused() {
    DWELLER_PREFIX="env $1 TERMINFO=$WORK/terminfo" start
    local status
    status=$(wait_exit)
    [ "$status" = 1 ] || fail "$1: status $status"
    [ "$(cat "$WORK/stderr")" = "$2" ] || fail "$1: said '$(cat "$WORK/stderr")'"
    expect_restored
    [ -z "$(screen | tr -d ' \n')" ] || fail "$1: something was drawn"
    t kill-server
}

# A printing terminal that could even address the cursor.
mkdir "$WORK/terminfo"
printf 'printer-test|a hardcopy terminal,\n\thc, am, cols#80,\n\tcup=\\E[%%i%%p1%%d;%%p2%%dH, cr=\\r,\n' > "$WORK/printer.ti"
tic -o "$WORK/terminfo" "$WORK/printer.ti" || fail "tic refused the test entry"

refused TERM=dumb "dweller: this terminal (TERM=dumb) cannot place the cursor"
refused TERM=printer-test "dweller: this terminal (TERM=printer-test) cannot place the cursor"
more="the descriptions of more terminals (kitty, alacritty, foot, ...) are in the package ncurses-term"
refused TERM=no-such-terminal "dweller: this terminal type is unknown (TERM=no-such-terminal); $more"
# A name that would retitle the window reaches the terminal as text.
refused "TERM=\"\$(printf 'x\\033]0;owned\\007')\"" "dweller: this terminal type is unknown (TERM=\$'x\\x1b]0;owned\\x07'); $more"
refused "-u TERM" "dweller: this terminal type is unknown (TERM is not set): set TERM to the terminal's type, such as xterm-256color"
refused "TERM=" "dweller: this terminal type is unknown (TERM is empty): set TERM to the terminal's type, such as xterm-256color"
echo ok
