# The whole program at exactly 80 x 24: the view shows screen rows 0..23, and
# rows 1..24 while the cursor stands on row 24. A game (its opening page with
# "Loading...", the map and the panel, a move, Escape) and the editor with its
# cursor on the last row and a number typed there; resizing to 80 x 25 and
# back in the middle.
source "$(dirname "$0")/lib.sh"

dir="$WORK/files"
mkdir "$dir"
cp "$REPO/1.scr" "$dir/"
start 80 24 "$dir"
wait_for "Esc - exit"
expect_menu

# The opening page, with "Loading..." from row 24 on the last row.
t send-keys 1
wait_for "Loading..."
[[ "$(line 23)" == "  Loading..."* ]] || fail "Loading... not on the last row: '$(line 23)'"
screen | grep -qF "a dweller of the deep, in search of gold" || fail "not the opening page"

# The game: rows 0..23 of the map with the panel; the bottom wall is left out.
wait_for "gtime: "
wait_gone "Loading..."
wall=$(printf '█%.0s' $(seq 60))
expect_line 0 "$wall"
[[ "$(line 1)" == "█@"* ]] || fail "row 1 is '$(line 1)'"
[[ "$(line 1)" == *"Gold: 0"* ]] || fail "no gold line: '$(line 1)'"
[[ "$(line 23)" != "$wall"* ]] || fail "the bottom wall is shown: '$(line 23)'"
t send-keys Right
wait_for "█∙@"
t resize-window -x 80 -y 25
wait_for "$wall" 5
[[ "$(line 24)" == "${wall:0:50}"* ]] || fail "80 x 25 shows no bottom wall: '$(line 24)'"
t resize-window -x 80 -y 24
sleep 0.3
expect_line 0 "$wall"
[[ "$(line 1)" == "█∙@"* ]] || fail "row 1 is '$(line 1)' after resizing"
t send-keys Escape
wait_for "Esc - exit"
expect_menu

# The editor: the cursor cell down to row 24, a glyph code typed there.
t send-keys e
wait_for "1 - Open File"
t send-keys 1
wait_for "Input File Name (e - return to menu)"
t send-keys pic.scr Enter
wait_gone "Input File Name"
expect_line 0 "*"
for _ in $(seq 23); do t send-keys Down; done
wait_title "X:0 Y:23 attr:52 s:* "
expect_line 23 "*"
t send-keys Down
wait_title "X:0 Y:24 attr:52 s:* "
expect_line 23 "*"   # row 24 on the terminal's last row
expect_line 22 ""    # row 23, left behind
t send-keys s 6 5
wait_for "*65"
expect_line 23 "*65"
t send-keys Enter
wait_title "X:0 Y:24 attr:52 s:A "
expect_line 23 "A"
t resize-window -x 80 -y 25
wait_for "A" 5
sleep 0.3
expect_line 24 "A"
t send-keys Up
sleep 0.3
t resize-window -x 80 -y 24
sleep 0.3
expect_line 23 "A"   # back on row 23, shown as the last of rows 0..23
t send-keys Escape
wait_for "Esc - exit"
[ -f "$dir/pic.scr" ] || fail "no file written"
quit_from_menu
echo ok
