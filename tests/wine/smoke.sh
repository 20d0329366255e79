#!/usr/bin/env bash
# Smoke test of the Windows build under Wine: the real dweller.exe in a tmux
# pane of its own server, driven one key at a time, checking what a person
# would see and the page file the editor writes, that a page file reads as
# bytes (a byte 26 ends nothing) and that a name beyond ASCII is kept; then
# the journal's rules through journal_check.exe.
#   bash tests/wine/smoke.sh DWELLER_EXE REPO [--installed]
# The working directory starts with the repository's 1.scr; with --installed
# it starts empty, so the opening page must be the one beside the program.
set -euo pipefail

# The terminal tests' helpers: the pane of our own tmux server (t), screen,
# line, expect_line, expect_menu, wait_title, fail, and the clean-up at exit.
source "$(dirname "$0")/../terminal/lib.sh" "$1" "$2"
EXE=$DWELLER
RUN="$WORK/run"  # the program's working directory
mkdir "$RUN"
# Our own prefix; no .NET or browser engine to install, no log.
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY  # the console is the pane's terminal, no window
trap 'wineserver -k 2>/dev/null || true; finish' EXIT

# at X Y TEXT: does row Y show TEXT from column X?
at() {
    local row
    row=$(line "$2")
    [ "${row:$1:${#3}}" = "$3" ]
}

# wait_at X Y TEXT [SECONDS]: until row Y shows TEXT from column X.
wait_at() {
    local limit=${4:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        at "$1" "$2" "$3" && return 0
        sleep 0.05
    done
    fail "waited for '$3' at column $1, row $2"
}

# wait_menu: until the main menu is drawn (Wine is slow to start), then all
# of it.
wait_menu() {
    wait_at 4 7 "Esc - exit"
    expect_menu
}

key() { t send-keys "$@"; }

# The prefix is made before the clock of any check starts.
wineboot -i > /dev/null 2>&1 || fail "wineboot could not make a prefix"
if [ "${3:-}" != --installed ]; then cp "$REPO/1.scr" "$RUN/"; fi

# The whole session is recorded, to be replayed at the end.
t new-session -d -x 80 -y 25 -c "$RUN" \
    "wine '$EXE' --record run.keys; echo \$? > '$WORK/exit'"

# The main menu.
wait_menu

# A game: the opening page, then the map with the player and the panel.
key 1
wait_at 2 24 "Loading..."
screen | grep -qF "a dweller of the deep, in search of gold" || fail "not the opening page"
wait_at 62 1 "Gold: "
at 1 1 "@" || fail "the player is not at (1, 1)"
walls=$(line 0)
[ "${walls:0:60}" = "$(printf '█%.0s' {1..60})" ] || fail "row 0 is not 60 walls: '${walls:0:60}'"
key Escape
wait_menu

# The editor: a new page, one cell pasted one step to the right, saved.
key e
wait_at 4 4 "1 - Open File"
key 1
wait_at 4 4 "Input File Name (e - return to menu)"
name=smoke.scr
prompt="    Input File Name (e - return to menu)"
# What a save of it killed before its rename would have left, which this save
# removes, and a file of the user's that only looks like it.
echo left > "$RUN/$name.4242.0.tmp"
echo mine > "$RUN/$name.old.tmp"
for ((i = 0; i < ${#name}; i++)); do
    key -l "${name:i:1}"
    wait_at ${#prompt} 4 "${name:0:i+1}"
done
key Enter
wait_title "X:0 Y:0 attr:52 s:* "
key Right
wait_title "X:1 Y:0 attr:52 s:* "
key v
sleep 0.3
key Escape
wait_menu

# The page file, byte for byte: 25 lines of 160 numbers, CR LF between them,
# nothing after the last.
page="$RUN/$name"
[ ! -e "$RUN/$name.4242.0.tmp" ] || fail "the killed save's file is still there"
[ -f "$RUN/$name.old.tmp" ] || fail "the user's $name.old.tmp was removed"
[ -f "$page" ] || fail "no page file $name in the working directory"
[ "$(tr -cd '\n' < "$page" | wc -c)" = 24 ] || fail "the page file has not 24 line breaks"
[ "$(tr -cd '\r' < "$page" | wc -c)" = 24 ] || fail "the page file has not 24 CRs"
[ "$(grep -c $'\r$' "$page")" = 24 ] || fail "a line break of the page file is not CR LF"
[ "$(tail -c 1 "$page")" = 0 ] || fail "the page file does not end with the last number"
tr -d '\r' < "$page" | awk -F'\t' 'NF != 160 { bad = 1 } END { exit bad }' ||
    fail "a line of the page file has not 160 numbers"
first=$(head -n 1 "$page" | cut -f 1-6)
[ "$first" = "$(printf '0\t0\t42\t52\t0\t0')" ] || fail "row 0 of the page file starts '$first'"

# A page file with a byte 26 (Ctrl-Z) in it reads as bytes, as on Linux: what
# follows the byte is read too. It is not a page file, so Esc asks first, and
# Esc again leaves it as it was.
printf '65\t7\t66\t7\032\t67\t7\n68\t7' > "$RUN/z.scr"
cp "$RUN/z.scr" "$WORK/z.before"
key e
wait_at 4 4 "1 - Open File"
key 1
wait_at 4 4 "Input File Name (e - return to menu)"
key -l z.scr
wait_at ${#prompt} 4 "z.scr"
key Enter
wait_title "X:0 Y:0 attr:52 s:* "
at 0 0 "*BC1" || fail "row 0 is not read past the byte 26: '$(line 0)'"
at 0 1 "D11" || fail "row 1 is not read after the byte 26: '$(line 1)'"
key Escape
wait_at 0 23 "z.scr is not a page file; saving replaces what it holds."
key Escape
wait_menu
cmp -s "$RUN/z.scr" "$WORK/z.before" || fail "z.scr was changed"

# A name beyond ASCII goes to the file system through the wide calls.
key e
wait_at 4 4 "1 - Open File"
key 1
wait_at 4 4 "Input File Name (e - return to menu)"
key -l "página.scr"
wait_at ${#prompt} 4 "página.scr"
key Enter
wait_title "X:0 Y:0 attr:52 s:* "
key Escape
wait_menu
[ -f "$RUN/página.scr" ] || fail "no file página.scr: $(ls "$RUN")"

# A page file with a second hard link is saved in place, so both names see
# the new page.
cp "$page" "$RUN/linked.scr"
ln "$RUN/linked.scr" "$RUN/other.scr"
key e
wait_at 4 4 "1 - Open File"
key 1
wait_at 4 4 "Input File Name (e - return to menu)"
key -l linked.scr
wait_at ${#prompt} 4 "linked.scr"
key Enter
wait_title "X:0 Y:0 attr:52 s:* "
key v
sleep 0.3
key Escape
wait_menu
[ "$(stat -c %i "$RUN/linked.scr")" = "$(stat -c %i "$RUN/other.scr")" ] || fail "the hard link was broken"
[ "$(head -c 5 "$RUN/other.scr")" = "$(printf '42\t52')" ] || fail "the other name does not see the save"

# Escape ends the program.
key Escape
for ((i = 0; i < 200; i++)); do
    [ -s "$WORK/exit" ] && break
    sleep 0.05
done
[ -s "$WORK/exit" ] || fail "dweller.exe did not end"
status=$(cat "$WORK/exit")
[ "$status" = 0 ] || fail "exit status $status"

# The recording: the format of every platform (a header comment, then
# "MS CODE" lines ending in LF alone, then the end line), and the Windows replay of it ends as
# the run did, on the menu. The page it saves again is the same.
head -n 1 "$RUN/run.keys" | grep -qx '# dweller [0-9.]*, recorded [0-9-]* [0-9:]* UTC' ||
    fail "recording header: $(head -n 1 "$RUN/run.keys")"
! grep -q $'\r' "$RUN/run.keys" || fail "the recording has CR line breaks"
[ "$(tail -n 1 "$RUN/run.keys")" = "# end" ] || fail "the recording does not end with its end line"
sed '1d;$d' "$RUN/run.keys" | grep -vqx '[0-9]* [0-9]*' && fail "a recording line is not MS CODE"
[ "$(tail -n 1 "$RUN/run.keys")" != "" ] || fail "empty recording"
cp "$page" "$WORK/saved.scr"
(cd "$RUN" && wine "$(dirname "$EXE")/dweller-replay.exe" run.keys) > "$WORK/replay.out" 2>&1 ||
    fail "dweller-replay.exe: $(head -3 "$WORK/replay.out")"
head -n 1 "$WORK/replay.out" | grep -q '^@[0-9]* end exit 0' || fail "the replay ended '$(head -n 1 "$WORK/replay.out")'"
grep -q '^    Esc - exit' "$WORK/replay.out" || fail "the replay does not end on the menu"
cmp -s "$page" "$WORK/saved.scr" || fail "the replay saved another page"

# The journal's rules on Windows (owners, access lists, locks), where the
# build has its check program (a zip has not).
check="$(dirname "$EXE")/journal_check.exe"
if [ -f "$check" ]; then
    mkdir "$WORK/journal"
    (cd "$WORK/journal" && wine "$check") > "$WORK/journal.out" 2>&1 || fail "journal_check.exe: $(cat "$WORK/journal.out")"
fi
echo ok
