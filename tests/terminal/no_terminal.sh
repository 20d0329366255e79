# Without a terminal on standard input and output, dweller says so and exits
# with status 1, touching nothing.
set -uo pipefail
DWELLER=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
want="dweller: standard input and output must be a terminal"

for redirect in "< /dev/null" "> /dev/null" "< /dev/null > /dev/null"; do
    err=$(eval "\"$DWELLER\" $redirect" 2>&1 >/dev/null)
    status=$?
    [ "$status" = 1 ] || fail "status $status with $redirect"
    [ "$err" = "$want" ] || fail "said '$err' with $redirect"
done
echo ok
