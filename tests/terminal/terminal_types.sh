# A terminal type that cannot place the cursor (TERM=dumb, a hardcopy type)
# is refused like an unknown one: a message on standard error, status 1, the
# terminal untouched.
source "$(dirname "$0")/lib.sh"

# refused TYPE MESSAGE
refused() {
    DWELLER_PREFIX="env TERM=$1 TERMINFO=$WORK/terminfo" start
    local status
    status=$(wait_exit)
    [ "$status" = 1 ] || fail "TERM=$1: status $status"
    [ "$(cat "$WORK/stderr")" = "$2" ] || fail "TERM=$1: said '$(cat "$WORK/stderr")'"
    expect_restored
    [ -z "$(screen | tr -d ' \n')" ] || fail "TERM=$1: something was drawn"
    t kill-server
}

# A printing terminal that could even address the cursor.
mkdir "$WORK/terminfo"
printf 'printer-test|a hardcopy terminal,\n\thc, am, cols#80,\n\tcup=\\E[%%i%%p1%%d;%%p2%%dH, cr=\\r,\n' > "$WORK/printer.ti"
tic -o "$WORK/terminfo" "$WORK/printer.ti" || fail "tic refused the test entry"

refused dumb "dweller: this terminal (TERM=dumb) cannot place the cursor"
refused printer-test "dweller: this terminal (TERM=printer-test) cannot place the cursor"
refused no-such-terminal "dweller: this terminal type is unknown (see TERM)"
echo ok
