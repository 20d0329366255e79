# A game in a real terminal: the opening page, the map with its walls, river
# and bridges, the player and the status panel; a step right; Escape back to
# the menu, and Escape out.
source "$(dirname "$0")/lib.sh"

# cell X Y: the character at column X of row Y.
cell() { local l; l=$(line "$2"); echo "${l:$1:1}"; }
expect_cell() {
    local got
    got=$(cell "$1" "$2")
    [[ "$got" == $3 ]] || fail "($1, $2) is '$got', expected $3"
}

start
wait_for "Esc - exit"
t send-keys 1
wait_for "Loading..."
screen | grep -qF "arrows or H P K M - move" || fail "no keys on the opening page"
screen | grep -qF "Esc - back to the menu" || fail "no Escape on the opening page"
[[ "$(line 24)" == "  Loading..."* ]] || fail "Loading... not at column 2 of row 24"

wait_for "gtime: "
wait_gone "Loading..."
# The bottom right corner lies in the first creature's shadow.
wall=$(printf '█%.0s' $(seq 60))
expect_line 0 "$wall"
[[ "$(line 24)" == "${wall:0:50}"* ]] || fail "bottom wall: '$(line 24)'"
[[ "$(line 1)" == "█@∙∙∙∙∙∙∙∙∙∙∙"[░▒▓]* ]] || fail "row 1 is '$(line 1)'"
for y in 2 3 4 5 6 8 9 10; do
    expect_cell 0 "$y" "█"
    expect_cell 13 "$y" "[░▒▓]"
    expect_cell 59 "$y" "█"
done
expect_cell 13 7 "="
expect_cell 25 11 "║"
expect_cell 38 20 "="
for x in 14 20 30 37; do expect_cell "$x" 11 "[░▒▓]"; done
for y in 12 16 23; do expect_cell 38 "$y" "[░▒▓]"; done
expect_cell 3 3 '$'
[[ "$(line 1)" == *"  Gold: 0" ]] || fail "gold line: '$(line 1)'"
[[ "$(line 2)" == *"  ctime: 0" ]] || fail "ctime line: '$(line 2)'"
[[ "$(line 3)" =~ "  gtime: "[0-9]+$ ]] || fail "gtime line: '$(line 3)'"
[ "$(t display -p '#{cursor_flag}')" = 0 ] || fail "cursor shown in the game"

t send-keys Right
for ((i = 0; i < 100; i++)); do
    [[ "$(line 1)" == "█∙@"* ]] && break
    sleep 0.05
done
[[ "$(line 1)" == "█∙@"* ]] || fail "no step right: '$(line 1)'"
[[ "$(line 2)" =~ "  ctime: "[1-9][0-9]*$ ]] || fail "ctime after the step: '$(line 2)'"

t send-keys Escape
wait_for "Esc - exit"
expect_menu
quit_from_menu
echo ok
