# The command line of both programs: --help (and -h) and --version on
# standard output with status 0; anything else refused on standard error with
# status 2 and a hint to --help; dweller-replay's script that cannot be read
# named with the reason. None of these touches the terminal.
#   command_line.sh DWELLER DWELLER_REPLAY REPO
set -euo pipefail
DWELLER=$(realpath "$1")
REPLAY=$(realpath "$2")
REPO=$(realpath "$3")
source "$(dirname "$0")/support/scratch.sh"
trap 'chmod -R u+rwx "$WORK"; rm -rf "$WORK"' EXIT
cd "$WORK"

version=$(sed -n 's/^project(dweller VERSION \([0-9.]*\).*/\1/p' "$REPO/CMakeLists.txt")
printf '0 27\n' > script
mkdir folder
printf '0 27\n' > locked
chmod 000 locked

# run PROGRAM ARGS...: its status, standard output and standard error, with
# no terminal at all.
run() {
    status=0
    "$@" < /dev/null > out 2> err || status=$?
}

# ok PROGRAM ARGS... : status 0, no message.
ok() {
    run "$@"
    [ "$status" = 0 ] || fail "$* ended with $status: $(cat err)"
    [ ! -s err ] || fail "$* said: $(cat err)"
}
ok "$DWELLER" --version
[ "$(cat out)" = "dweller $version" ] || fail "dweller --version: $(cat out)"
ok "$REPLAY" --version
[ "$(cat out)" = "dweller-replay $version" ] || fail "dweller-replay --version: $(cat out)"
ok "$DWELLER" --help
head -1 out | grep -qxF "usage: dweller [--record FILE] [--help] [--version]" || fail "dweller --help: $(head -1 out)"
for text in "Esc" "arrow keys" "1.scr" "page files" "Ctrl-C"; do
    grep -qF "$text" out || fail "dweller --help does not mention $text"
done
ok "$REPLAY" --help
head -1 out | grep -qxF "usage: dweller-replay SCRIPT [--until MS] [--trace] [--write-files] [--cast OUT [--title TEXT]]" || fail "dweller-replay --help: $(head -1 out)"
sed -n 2p out | grep -qxF "                      [--gif OUT [--from MS] [--to MS]] [--idle-limit S]" || fail "dweller-replay --help: $(sed -n 2p out)"
# --help wins wherever it stands, before anything runs.
ok "$REPLAY" script --help
grep -q '^usage' out || fail "dweller-replay script --help"
ok "$REPLAY" script --until=100
# -h is --help, and the help says so.
for exe in "$DWELLER" "$REPLAY"; do
    ok "$exe" --help
    mv out help
    ok "$exe" -h
    cmp -s out help || fail "$exe -h is not --help: $(head -1 out)"
    grep -qE '^  -h, --help +show this help and exit$' help || fail "$exe --help does not list -h: $(cat help)"
done
ok "$REPLAY" script -h
cmp -s out help || fail "dweller-replay script -h is not --help"
ok "$REPLAY" -- script

# Refused: PROGRAM|ARGS|the message's first line; a hint to --help follows
# every one.
while IFS='|' read -r program args message; do
    [ -n "$program" ] || continue
    exe=$DWELLER
    [ "$program" = dweller ] || exe=$REPLAY
    # shellcheck disable=SC2086
    run "$exe" $args
    [ "$status" = 2 ] || fail "$program $args: status $status"
    [ ! -s out ] || fail "$program $args: output $(cat out)"
    [ "$(head -1 err)" = "$message" ] || fail "$program $args: said '$(head -1 err)', expected '$message'"
    [ "$(sed -n 2p err)" = "Try '$program --help'." ] || fail "$program $args: no hint: $(cat err)"
    [ "$(wc -l < err)" = 2 ] || fail "$program $args: said more: $(cat err)"
done <<'TABLE'
dweller|foo|dweller: unknown option 'foo'
dweller|--foo|dweller: unknown option '--foo'
dweller|-x|dweller: unknown option '-x'
dweller|-h=x|dweller: unknown option '-h=x'
dweller|--help=x|dweller: option '--help' takes no value
dweller|-- foo|dweller: unknown option 'foo'
dweller|--record|dweller: option '--record' needs a value (FILE)
dweller-replay||dweller-replay: no script given
dweller-replay|--trace|dweller-replay: no script given
dweller-replay|--until|dweller-replay: option '--until' needs a value (MS)
dweller-replay|script --until x|dweller-replay: --until needs a whole number of milliseconds, not 'x'
dweller-replay|script --until=-5|dweller-replay: --until needs a whole number of milliseconds, not '-5'
dweller-replay|script --bogus|dweller-replay: unknown option '--bogus'
dweller-replay|script other|dweller-replay: one script only: 'other' is one too many
dweller-replay|script --title x|dweller-replay: --title is for --cast
dweller-replay|script --gif g --title x|dweller-replay: --title is for --cast
dweller-replay|script --idle-limit 2|dweller-replay: --idle-limit is for --cast and --gif
dweller-replay|script --from 5|dweller-replay: --from and --to are for --gif
dweller-replay|script --cast c --to 5|dweller-replay: --from and --to are for --gif
dweller-replay|script --gif g --from x|dweller-replay: --from needs a whole number of milliseconds, not 'x'
dweller-replay|script --gif g --to=-1|dweller-replay: --to needs a whole number of milliseconds, not '-1'
dweller-replay|script --gif g --from 500 --to 500|dweller-replay: --to needs a time after --from's 500 ms, not 500
dweller-replay|script --gif g --to 0|dweller-replay: --to needs a time after --from's 0 ms, not 0
dweller-replay|script --gif g --idle-limit 0.0004|dweller-replay: --idle-limit needs at least a millisecond (0.001) for --gif, not '0.0004'
dweller-replay|script --gif|dweller-replay: option '--gif' needs a value (OUT)
dweller-replay|script --cast c --idle-limit 0|dweller-replay: --idle-limit needs a number of seconds above 0, not '0'
dweller-replay|script --cast c --idle-limit 1e3|dweller-replay: --idle-limit needs a number of seconds above 0, not '1e3'
dweller-replay|script --cast c --idle-limit=-1|dweller-replay: --idle-limit needs a number of seconds above 0, not '-1'
dweller-replay|script --cast c --idle-limit .5|dweller-replay: --idle-limit needs a number of seconds above 0, not '.5'
TABLE

# --help and --version that cannot reach standard output (a full disk) say
# so, with status 1, and never pass for done.
if [ -w /dev/full ]; then
    for exe in "$DWELLER" "$REPLAY"; do
        for option in --help --version; do
            status=0
            "$exe" "$option" < /dev/null > /dev/full 2> err || status=$?
            [ "$status" = 1 ] || fail "$exe $option into a full disk: status $status"
            [ "$(cat err)" = "$(basename "$exe"): standard output: No space left on device" ] ||
                fail "$exe $option into a full disk said '$(cat err)'"
        done
    done
fi

# A script that cannot be read: named, with the reason, status 2.
while IFS='|' read -r name reason; do
    [ -n "$name" ] || continue
    run "$REPLAY" "$name"
    [ "$status" = 2 ] && [ ! -s out ] || fail "$name: status $status"
    [ "$(cat err)" = "dweller-replay: cannot read $name: $reason" ] || fail "$name: said '$(cat err)'"
done <<TABLE
none|No such file or directory
folder|Is a directory
$( [ "$(id -u)" = 0 ] || echo "locked|Permission denied" )
TABLE
# --record: a file that is there already (even a link to nowhere) is never
# touched, and one that cannot be created is named with the reason; both
# before the terminal is looked at (there is none here), status 2.
printf 'mine\n' > taken
ln -s nowhere dangling
while IFS='|' read -r name message; do
    [ -n "$name" ] || continue
    run "$DWELLER" --record "$name"
    [ "$status" = 2 ] && [ ! -s out ] || fail "--record $name: status $status"
    [ "$(cat err)" = "$message" ] || fail "--record $name: said '$(cat err)'"
done <<TABLE
taken|dweller: taken exists; choose another name
dangling|dweller: dangling exists; choose another name
folder|dweller: folder exists; choose another name
no/such/file|dweller: cannot create no/such/file: No such file or directory
TABLE
[ "$(cat taken)" = mine ] || fail "--record changed an existing file"
[ ! -e nowhere ] || fail "--record followed a link"
# Created: the program then finds no terminal; the recording holds its header.
run "$DWELLER" --record new.keys
[ "$status" = 1 ] || fail "--record new.keys without a terminal: status $status"
grep -qx "# dweller $version, recorded [0-9-]* [0-9:]* UTC" new.keys || fail "header: $(cat new.keys)"
echo ok
