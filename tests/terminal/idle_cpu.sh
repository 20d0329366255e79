# Waiting in the menu costs no CPU: the key wait blocks (not a speed test; it
# catches a busy wait).
source "$(dirname "$0")/lib.sh"

start
wait_for "Esc - exit"
pid=$(dweller_pid)
[ -n "$pid" ] || fail "no dweller process"
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
before=$(ticks "$pid")
sleep 3
after=$(ticks "$pid")
hz=$(getconf CLK_TCK)
used=$(( (after - before) * 1000 / hz ))
[ "$used" -lt 100 ] || fail "used ${used} ms of CPU in 3 s of waiting"
t send-keys Escape
wait_exit > /dev/null
echo "ok (${used} ms)"
