# dweller-replay --cast writes the cast as it is made: its peak memory does
# not grow with the length of the run. Two minutes of steady play and twenty
# (a cast of about 5 MB), each with and without --cast: the cast may cost a
# fixed few hundred KB, the same for both lengths.
#   cast_memory.sh DWELLER_REPLAY REPO
set -euo pipefail
REPLAY=$(realpath "$1")
REPO=$(realpath "$2")
source "$(dirname "$0")/../support/scratch.sh"
# GNU time gives a child's peak resident size; a shell's own time does not.
[ -x /usr/bin/time ] || fail "/usr/bin/time (Debian's time) is not installed"

# peak ARGS...: the peak resident size of dweller-replay ARGS, in KB.
peak() {
    /usr/bin/time -f %M -o "$WORK/peak" "$REPLAY" "$@" > /dev/null || fail "dweller-replay $*"
    tail -1 "$WORK/peak"
}

cd "$REPO"
declare -A extra
for minutes in 2 20; do
    /usr/bin/python3 bench/play_script.py "$minutes" 150 600 > "$WORK/play.keys"
    plain=$(peak "$WORK/play.keys" --until 99999999)
    cast=$(peak "$WORK/play.keys" --until 99999999 --cast "$WORK/play.cast")
    size=$(stat -c %s "$WORK/play.cast")
    echo "$minutes minutes: a cast of $((size / 1024)) KB; peak $plain KB without it, $cast KB with it"
    extra[$minutes]=$((cast - plain))
done
[ "$size" -gt $((4 << 20)) ] || fail "the long cast is only $size bytes"
[ $((extra[20] - extra[2])) -lt 1024 ] || fail "the cast's memory grows with the run: ${extra[2]} KB, then ${extra[20]} KB"
[ "${extra[20]}" -lt 3072 ] || fail "the cast costs ${extra[20]} KB"
echo ok
