# dweller-page show in a real terminal looks as the game's first second does:
# the opening page, glyphs and colours, cell for cell (but for the game's
# "Loading..." on the last row).
#   show.sh DWELLER_PAGE REPO DWELLER
PAGE=$(realpath "$1")
source "$(dirname "$0")/../terminal/lib.sh" "$3" "$2"

# The game's first second.
start
wait_for "Esc - exit"
t send-keys 1
wait_for "Loading..."
t capture-pane -p -e > "$WORK/game"
t send-keys Escape
wait_for "Esc - exit"
quit_from_menu

# The page shown, in a pane one row taller for the line break after its last line.
t new-session -d -s page -x 80 -y 26 -c "$REPO" "'$PAGE' show 1.scr; echo \$? > '$WORK/page.exit'; sleep 600"
for ((i = 0; i < 100; i++)); do
    [ -s "$WORK/page.exit" ] && break
    sleep 0.05
done
[ "$(cat "$WORK/page.exit")" = 0 ] || fail "show ended with $(cat "$WORK/page.exit")"
t capture-pane -p -e -t page > "$WORK/page"

head -24 "$WORK/game" > "$WORK/game.rows"
head -24 "$WORK/page" > "$WORK/page.rows"
grep -q '█' "$WORK/page.rows" || fail "no glyphs shown: $(cat "$WORK/page")"
grep -q $'\033\\[' "$WORK/page.rows" || fail "no colours shown"
diff "$WORK/game.rows" "$WORK/page.rows" > "$WORK/diff" || fail "show differs from the game: $(cat -v "$WORK/diff" | head -20)"
echo ok
