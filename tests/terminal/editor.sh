# The editor in a real terminal: open a new page by name, paste the cursor
# cell one step right, step on, leave with Escape, and check the file.
source "$(dirname "$0")/lib.sh"

dir="$WORK/files"
mkdir "$dir"
start 80 25 "$dir"
wait_for "Esc - exit"
t send-keys e
wait_for "1 - Open File"
t send-keys 1
wait_for "Input File Name (e - return to menu)"
t send-keys pic.scr
wait_for "Input File Name (e - return to menu)pic.scr"
t send-keys Enter
wait_gone "Input File Name"
expect_line 0 "*"
t send-keys Right
wait_for " *"
expect_line 0 " *"
t send-keys v Right
wait_for " **"
expect_line 0 " **"  # the pasted cell, and the cursor beside it
title=$(t display -p '#{pane_title}')
[ "$title" = "X:2 Y:0 attr:52 s:* " ] || fail "title is '$title'"
t send-keys Escape
wait_for "1 - New game"
[ -f "$dir/pic.scr" ] || fail "no file written"

# Row 0: a blank cell, then the pasted asterisk 42 in attribute 52; all
# else 0 0; no line break after the last row.
zeros_row=0$(printf '\t0%.0s' $(seq 159))
{
    printf '0\t0\t42\t52'
    printf '\t0%.0s' $(seq 156)
    for _ in $(seq 24); do printf '\n%s' "$zeros_row"; done
} > "$WORK/expected"
cmp "$dir/pic.scr" "$WORK/expected" || fail "file differs from the expected page"
[ "$(ls -A "$dir")" = pic.scr ] || fail "other files left: $(ls -A "$dir")"

quit_from_menu
echo ok
