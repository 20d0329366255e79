# dweller-replay refuses a bad script before running anything: a message
# naming the line on standard error, exit status 2, nothing on standard output.
#   script_errors.sh DWELLER_REPLAY REPO
set -euo pipefail
REPLAY=$(realpath "$1")
source "$(dirname "$0")/../support/scratch.sh"
cd "$WORK"

# refused LINE_NUMBER SCRIPT_TEXT [ARGS...]
refused() {
    local number=$1 text=$2 status=0
    shift 2
    printf '%b' "$text" > script
    "$REPLAY" script "$@" > out 2> err || status=$?
    [ "$status" = 2 ] || fail "status $status for: $text"
    [ ! -s out ] || fail "output for: $text"
    grep -q "line $number" err || fail "no 'line $number' in '$(cat err)' for: $text"
}

# The bad line is line 4, after a comment, a blank line and a good line.
for bad in "x" "10" "10 " "ten 27" "10 x" "10 256" "10 -1" "-10 27" "10 27 1" "1.5 27" "10 0x1b" "+10 27"; do
    refused 4 "# a comment\n\n0 49\n$bad\n2000 27\n"
done
refused 2 "100 49\n50 27\n"
refused 3 "0 49\n5000 77\n4999 27\n"
refused 1 "abc\n" --trace

# Nothing at all: a missing script, a bad command line.
status=0
"$REPLAY" "$WORK/none" > out 2> err || status=$?
[ "$status" = 2 ] && [ ! -s out ] && [ -s err ] || fail "missing script: status $status"
for args in "" "--until" "script --until x" "script --bogus" "script other"; do
    printf '0 27\n' > script
    status=0
    # shellcheck disable=SC2086
    "$REPLAY" $args > out 2> err || status=$?
    [ "$status" = 2 ] && [ ! -s out ] && grep -qF "Try 'dweller-replay --help'." err || fail "args '$args': status $status"
done

# What is accepted: comments, blank lines, tabs and blanks around the fields,
# CR LF line breaks, equal times, no final line break.
printf '# keys\r\n\r\n  0\t49 \r\n1000 27\r\n1000 27' > script
"$REPLAY" script > out 2> err || fail "good script refused: $(cat err)"
[ ! -s err ] || fail "message for a good script: $(cat err)"
[ "$(head -1 out)" = "@1050 end exit 0" ] || fail "good script ended '$(head -1 out)'"
echo ok
