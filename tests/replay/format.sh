# The output of dweller-replay, record by record: the head line, 25 rows of
# 80 glyphs, 25 rows of 80 four-digit hex attributes. Run from the repository,
# so the game opens with the real 1.scr.
#   format.sh DWELLER_REPLAY REPO
set -euo pipefail
REPLAY=$(realpath "$1")
REPO=$(realpath "$2")
export LC_ALL=C.UTF-8
source "$(dirname "$0")/../support/scratch.sh"

cd "$REPO"
printf '0 49\n1050 77\n1100 27\n' > "$WORK/script"
"$REPLAY" "$WORK/script" --trace > "$WORK/out"
cd "$WORK"

[ "$(wc -l < out)" = $((51 * 5)) ] || fail "$(wc -l < out) lines"
[ "$(grep '^@' out | tr '\n' ,)" = "@0 sleep 1000,@1000 sleep 50,@1050 sleep 50,@1100 sleep 50,@1150 end keys," ] ||
    fail "records: $(grep '^@' out | tr '\n' ' ')"
n=0
while IFS= read -r line; do
    k=$((n % 51))
    if [ "$k" -ge 1 ] && [ "$k" -le 25 ]; then
        [ "${#line}" = 80 ] || fail "line $((n + 1)): ${#line} glyphs"
    elif [ "$k" -ge 26 ]; then
        [[ "$line" =~ ^[0-9a-f]{320}$ ]] || fail "line $((n + 1)): not 80 attributes"
    fi
    n=$((n + 1))
done < out

# record N LINE: line LINE (1..51) of record N (0..).
record() { sed -n "$(($1 * 51 + $2))p" out; }
# The opening page with "Loading..." at column 2 of row 24, in attribute 7.
[[ "$(record 0 26)" == "  Loading..."* ]] || fail "row 24 of the opening: '$(record 0 26)'"
[[ "$(record 0 51)" == ????????000700070007000700070007000700070007* ]] || fail "attributes of Loading..."
# The first frame: walls, the player at (1, 1) in light cyan, the panel.
[[ "$(record 1 2)" == "████████████████████████████████████████████████████████████"* ]] || fail "top wall"
[[ "$(record 1 3)" == "█@"* ]] || fail "player: '$(record 1 3)'"
[[ "$(record 1 28)" == 0006000b* ]] || fail "player's attribute"
[[ "$(record 1 3)" == *"  Gold: 0"* ]] || fail "gold line"
[[ "$(record 1 5)" == *"  gtime: 200"* ]] || fail "gtime line"
# The move of tick 2 shows in the clock line at once, the end is the menu.
[[ "$(record 2 4)" == *"  ctime: 700"* ]] || fail "ctime line: '$(record 2 4)'"
[ "$(record 4 6)" = "    1 - New game                                                                " ] || fail "menu"
# Glyph 0 shows as a blank; the menu's attributes are 7.
[ "$(record 4 27)" = "$(printf '0007%.0s' $(seq 80))" ] || fail "menu attributes"

# Without --trace, only the end record.
cd "$REPO"
"$REPLAY" "$WORK/script" > "$WORK/plain"
cd "$WORK"
[ "$(wc -l < plain)" = 51 ] || fail "$(wc -l < plain) lines without --trace"
[ "$(head -1 plain)" = "@1150 end keys" ] || fail "end without --trace"
cmp -s plain <(tail -51 out) || fail "end record differs with --trace"
echo ok
