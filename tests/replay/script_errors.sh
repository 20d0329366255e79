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

# A line that never ends (a device of endless bytes) is refused as soon as
# it is longer than any key can be, not read to its end; a comment too, at
# its own, larger bound.
status=0
timeout 10 "$REPLAY" /dev/zero > out 2> err || status=$?
[ "$status" = 2 ] && grep -q "line 1: the line is too long to be a key" err || fail "/dev/zero: status $status, '$(cat err)'"
status=0
{ printf '#'; head -c 2000000 /dev/zero | tr '\0' x; } > script
"$REPLAY" script > out 2> err || status=$?
[ "$status" = 2 ] && grep -q "line 1: the line is too long" err || fail "an endless comment: status $status, '$(cat err)'"

# A recording with CR LF line breaks is whole when its end line is there,
# and is said to be cut short when it is not.
printf '# dweller 1.0.0, recorded 2027-01-05 00:00:00 UTC\r\n0 49\r\n1000 27\r\n1000 27\r\n# end\r\n' > script
"$REPLAY" script > out 2> err || fail "a CR LF recording refused: $(cat err)"
[ ! -s err ] || fail "a whole CR LF recording: $(cat err)"
printf '# dweller 1.0.0, recorded 2027-01-05 00:00:00 UTC\r\n0 49\r\n1000 27\r\n1000 27\r\n' > script
"$REPLAY" script > out 2> err || fail "a cut CR LF recording refused: $(cat err)"
grep -q "cut short" err || fail "a cut CR LF recording: no warning"

# What is accepted: comments, blank lines, tabs and blanks around the fields,
# CR LF line breaks, equal times, no final line break.
printf '# keys\r\n\r\n  0\t49 \r\n1000 27\r\n1000 27' > script
"$REPLAY" script > out 2> err || fail "good script refused: $(cat err)"
[ ! -s err ] || fail "message for a good script: $(cat err)"
[ "$(head -1 out)" = "@1050 end exit 0" ] || fail "good script ended '$(head -1 out)'"
echo ok
