# The three ways a replay ends, each named in the end record.
#   end_reasons.sh DWELLER_REPLAY REPO
set -euo pipefail
REPLAY=$(realpath "$1")
source "$(dirname "$0")/../support/scratch.sh"
cd "$WORK"

# ends HEAD SCRIPT_TEXT [ARGS...]: the end record's first line is HEAD.
ends() {
    local head=$1 text=$2
    shift 2
    printf '%b' "$text" > script
    "$REPLAY" script "$@" > out || fail "status $? for: $text"
    [ "$(head -1 out)" = "$head" ] || fail "ended '$(head -1 out)', expected '$head' for: $text $*"
    [ "$(wc -l < out)" = 51 ] || fail "$(wc -l < out) lines for: $text"
}

# exit: Escape in the menu; the screen is the menu's.
ends "@0 end exit 0" "0 27\n"
grep -q "^    Esc - exit *$" out || fail "no menu at exit"
ends "@2500 end exit 0" "2500 27\n"
# A game, Escape in its first tick, Escape in the menu.
ends "@1050 end exit 0" "0 49\n0 27\n0 27\n"

# keys: a wait for a key with nothing left.
ends "@0 end keys" ""
ends "@0 end keys" "# only a comment\n"
ends "@700 end keys" "700 120\n"
# The game does not wait for keys: it runs until Escape, then the menu waits.
ends "@1250 end keys" "0 49\n1200 27\n"

# until: a sleep or a key wait that starts at or past it and finds no code
# waiting.
ends "@5000 end until" "0 49\n" --until 5000
ends "@5000 end until" "0 49\n" --until 4999
ends "@1000 end until" "0 49\n" --until 1
ends "@0 end until" "" --until 0
ends "@300 end until" "300 120\n" --until 300
# By default at 3600000: the menu's wait jumps to the key's time there.
ends "@3600000 end until" "3600000 120\n"
ends "@4000000 end until" "4000000 120\n"
# A game lost while nobody presses a key, and the menu waiting after it.
ends "@21700 end keys" "0 49\n"
# Taking a code that is already waiting is no wait: the game's first tick
# takes the arrow's prefix at 1000 and is drawn before its sleep ends the run.
ends "@1000 end until" "0 49\n1000 0\n" --until 1000
grep -q "Gold: 0" out || fail "the first tick is not drawn"
# A key wait that finds its code at once does not end the run at until
# either: the menu takes 1, and the opening page's sleep ends it.
ends "@0 end until" "0 49\n" --until 0
grep -q "Loading\.\.\." out || fail "the game did not start"

# keys in the editor's wait for a typed name, or for a number: the screen as
# it is there.
ends "@0 end keys" "0 101\n0 49\n"
grep -q "^    Input File Name (e - return to menu) *$" out || fail "no prompt at the end"
ends "@0 end keys" "0 101\n0 49\n0 110\n0 13\n0 115\n0 50\n"
sed -n 2p out | grep -q "^\*2 *$" || fail "no number being typed at the end: $(sed -n 2p out)"
[ ! -e n ] || fail "a page was saved"

# The sleep at the limit prints no record of its own.
printf '0 49\n' > script
"$REPLAY" script --until 5000 --trace > out
[ "$(grep -c '^@' out)" = 82 ] || fail "$(grep -c '^@' out) records up to 5000"
[ "$(grep '^@' out | tail -2 | head -1)" = "@4950 sleep 50" ] || fail "last sleep record"
echo ok
