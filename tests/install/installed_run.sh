# An installed dweller, started in tmux from an empty directory: it shows the
# installed opening page (not a page of 1s) and the menu, and quits cleanly.
#   installed_run.sh DWELLER REPO
source "$(dirname "$0")/../terminal/lib.sh"

[ "$("$DWELLER" --version)" = "dweller $(sed -n 's/^project(dweller VERSION \([0-9.]*\).*/\1/p' "$REPO/CMakeLists.txt")" ] ||
    fail "--version says '$("$DWELLER" --version)'"
empty="$WORK/empty"
mkdir "$empty"
start 80 25 "$empty"
wait_for "Esc - exit"
expect_menu
t send-keys 1
wait_for "Loading..."
screen | grep -qF "a dweller of the deep, in search of gold" || fail "not the opening page"
screen | grep -qF "Esc - back to the menu" || fail "not the opening page"
wait_for "gtime: "
t send-keys Escape
wait_for "Esc - exit"
expect_menu
quit_from_menu
[ -z "$(ls -A "$empty")" ] || fail "files left in the working directory: $(ls -A "$empty")"
