# Scripts read as the run needs them: a pipe that never ends, cut off by
# --until, in memory that does not grow with the length of the run; a bad
# line in a pipe, found during the run; and recordings cut short, which are
# said to be.
#   stream.sh DWELLER_REPLAY REPO
set -euo pipefail
REPLAY=$(realpath "$1")
REPO=$(realpath "$2")
source "$(dirname "$0")/../support/scratch.sh"
cd "$WORK"
cp "$REPO/1.scr" .

# peak_kb UNTIL_MS: dweller-replay's peak memory on a script that never ends
# (a 1 every 10 s, an arrow every 100 ms: games on and on), read from a pipe.
# Under AddressSanitizer nothing freed is kept in quarantine, so that the
# peak is the program's.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"
peak_kb() {
    /usr/bin/python3 - "$REPLAY" "$1" <<'EOF'
import os, subprocess, sys
feed = subprocess.Popen(["awk", "BEGIN { for (t = 0; ; t += 100) { print t, (t % 10000 ? 77 : 49) } }"],
                        stdout=subprocess.PIPE)
replay = subprocess.Popen([sys.argv[1], "/dev/stdin", "--until", sys.argv[2]], stdin=feed.stdout,
                          stdout=subprocess.PIPE)
feed.stdout.close()
out = replay.stdout.read()
_, status, usage = os.wait4(replay.pid, 0)
feed.kill()
feed.wait()
first = out.split(b"\n", 1)[0].decode()
if status != 0 or not first.endswith(" end until"):
    sys.exit("the run ended with status %d: %s" % (status, first))
print(usage.ru_maxrss)
EOF
}

short=$(peak_kb 60000) || fail "a pipe that never ends, a minute"
long=$(peak_kb 36000000) || fail "a pipe that never ends, ten hours"
echo "peak memory: $short KB for a minute of a script that never ends, $long KB for ten hours"
[ $((long - short)) -lt 2048 ] || fail "ten hours took $((long - short)) KB more than a minute"

# A bad line in a pipe is found when the run comes to it: the status is 2 and
# the line is named, after what was printed until then.
status=0
printf '0 49\n100 77\nbad\n' | "$REPLAY" /dev/stdin --trace > out 2> err || status=$?
[ "$status" = 2 ] || fail "a bad line in a pipe: status $status"
grep -q "line 3: expected" err || fail "a bad line in a pipe: '$(cat err)'"

# A recording that ends without its end line, or inside a line, is said to be
# cut short; its cut line is not taken as a key. A whole one is not.
recording() { printf '# dweller 1.0.0, recorded 2026-01-01 00:00:00 UTC\n0 49\n3000 27\n'; }
recording > whole.keys
printf '# end\n' >> whole.keys
recording > cut.keys
{ recording; printf '3663 1'; } > inside.keys
for f in whole cut inside; do
    "$REPLAY" "$f.keys" > "$f.out" 2> "$f.err" || fail "$f: status $?"
    cat "$f.keys" | "$REPLAY" /dev/stdin > "$f.pipe.out" 2> "$f.pipe.err" || fail "$f from a pipe: status $?"
done
[ ! -s whole.err ] && [ ! -s whole.pipe.err ] || fail "a whole recording is said to be cut: $(cat whole.err)"
for f in cut inside; do
    grep -q "cut short" "$f.err" || fail "$f: no warning: '$(cat "$f.err")'"
    grep -q "cut short" "$f.pipe.err" || fail "$f from a pipe: no warning"
done
cmp -s inside.out cut.out || fail "the line cut inside was taken as a key"
echo ok
