# The editor's names in a real terminal: a name beyond ASCII is the file's
# name as typed; /dev/zero and a FIFO neither hang the open nor get saved
# over; Ctrl-C during the long load of a huge file ends the program at once
# with the terminal restored.
source "$(dirname "$0")/lib.sh"

dir="$WORK/files"
mkdir "$dir"

# open NAME: from the main menu to the editor's page for NAME.
open() {
    t send-keys e
    wait_for "1 - Open File"
    t send-keys 1
    wait_for "Input File Name (e - return to menu)"
    t send-keys -l "$1"
    wait_for "Input File Name (e - return to menu)$1"
    t send-keys Enter
}

start 80 25 "$dir"
wait_for "Esc - exit"

# A name with a letter beyond ASCII, shown as typed and saved under it.
open "página.scr"
wait_gone "Input File Name"
t send-keys Escape
wait_for "1 - New game"
[ "$(ls "$dir")" = "página.scr" ] || fail "files: $(ls "$dir" | od -c | head -3)"

# Names that are not files: shown as a blank page at once, not saved.
mkfifo "$dir/fifo"
for name in /dev/zero fifo; do
    open "$name"
    wait_gone "Input File Name" 3
    t send-keys Escape
    wait_for "Cannot save $name: not a regular file."
    t send-keys Escape
    wait_for "1 - New game"
done
[ -p "$dir/fifo" ] || fail "the FIFO was replaced"
quit_from_menu

# Ctrl-C while a huge file loads: the program ends at once, as on any Ctrl-C.
# (A page file, for the editor stops reading one that is not, such as a
# sparse file, after 64 MiB: one number of 640 million digits.)
head -c 640M /dev/zero | tr '\0' 0 > "$dir/huge"
rm -f "$WORK/exit" "$WORK/stty.after"
start 80 25 "$dir"
wait_for "Esc - exit"
open huge
sleep 0.5
screen | grep -qF "Input File Name (e - return to menu)huge" || fail "the load ended before Ctrl-C"
t send-keys C-c
status=$(wait_exit 3)
[ "$status" = 130 ] || fail "Ctrl-C during the load: exit status $status"
expect_restored
echo ok
