# Journals that are not the user's own, with two real users: a victim whose
# files are looked at, and another user who plants journals for them. Each
# journal is ignored and said, and the file is byte for byte as it was after
# every look (dweller-page info, show, convert, even --recover; the editor's
# open and the game's opening page in a real terminal). The victim's own
# journal after a real kill puts the old page back once the victim asks for
# it. Locks are waited for a while, then said; a huge journal is not read.
#   journals.sh DWELLER_PAGE REPO DWELLER
set -euo pipefail
PAGE=$(realpath "$1")
source "$(dirname "$0")/../terminal/lib.sh" "$3" "$2"
if [ "$(id -u)" != 0 ]; then
    echo "skipped: the two users are made with useradd, which needs root"
    exit 77
fi
for tool in useradd userdel setpriv flock; do
    command -v "$tool" > /dev/null || { echo "skipped: no $tool"; exit 77; }
done
victim=dwv$$
other=dwo$$
trap 'finish; userdel "$victim" 2> /dev/null || true; userdel "$other" 2> /dev/null || true' EXIT
useradd -M -d "$WORK/home" -s /bin/sh "$victim" || { echo "skipped: useradd $victim failed"; exit 77; }
useradd -M -d "$WORK/nowhere" -s /bin/sh "$other" || { echo "skipped: useradd $other failed"; exit 77; }
chmod 755 "$WORK"
home="$WORK/home" shared="$WORK/shared" state="$WORK/state"
mkdir "$home" "$shared" "$state"
chown "$victim:" "$home"
chmod 700 "$home"
chmod 1777 "$shared" "$state"  # as /tmp
export XDG_STATE_HOME="$home/.state"

# dweller as the victim, in a terminal (lib.sh's start).
victim_prefix="setpriv --reuid=$victim --regid=$victim --init-groups env HOME=$home"
as() {  # as USER COMMAND...: the command as that user, in its own HOME
    local user=$1
    shift
    setpriv --reuid="$user" --regid="$user" --init-groups env HOME="$WORK/$user" "$@"
}
run_as_victim() {  # status, out and err of dweller-page as the victim
    status=0
    as "$victim" "$PAGE" "$@" < /dev/null > "$WORK/out" 2> "$WORK/err" || status=$?
}

# journal PATH FILE OLD NEW [INODE [CHANGED]]: the journal of a rewrite of
# FILE from the bytes of OLD to those of NEW at PATH, as the program writes
# one (for the inode and change time given, else FILE's own).
journal() {
    /usr/bin/python3 - "$@" <<'PY'
import os, sys
path, file, old, new = sys.argv[1:5]
st = os.stat(file)
inode = int(sys.argv[5]) if len(sys.argv) > 5 else st.st_ino
changed = int(sys.argv[6]) if len(sys.argv) > 6 else st.st_ctime_ns
old, new = open(old, "rb").read(), open(new, "rb").read()
h = 0xcbf29ce484222325
for b in old + new:
    h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
head = b"dweller journal 2\nfile %d %d changed %d old %d new %d sum %016x\n" % (
    st.st_dev, inode, changed, len(old), len(new), h)
open(path, "wb").write(head + old + new)
os.chmod(path, 0o600)
PY
}
# The name of FILE's journal beside it, and in the state folder STATE.
beside() { echo "$(dirname "$1")/.dweller-$(stat -c %d-%i "$1").journal"; }
in_state() { echo "$2/dweller/$(stat -c %d-%i "$1").journal"; }

# The other user's payload: a journal whose new bytes are the file with its
# first byte changed, and whose old bytes (that a recovery would put back)
# start as the file does. Every byte of the file is one of the two: it looks
# torn.
payload() {  # payload FILE JOURNAL: planted by the other user
    local file=$1
    head -c 1 "$file" > "$WORK/evil.old"
    printf '!/bin/sh\necho "%s ran this as %s"\n%s\n' "$other" "$victim" "$(head -c 400 /dev/zero | tr '\0' '#')" >> "$WORK/evil.old"
    { printf 'X'; tail -c +2 "$file"; } > "$WORK/evil.new"
    chmod 644 "$WORK/evil.old" "$WORK/evil.new"
    journal "$WORK/planted" "$file" "$WORK/evil.old" "$WORK/evil.new"
    chmod 644 "$WORK/planted"
    as "$other" cp "$WORK/planted" "$2"
}

# looks FILE JOURNAL WHY: every look of the victim's at FILE says that the
# journal JOURNAL is ignored, and why, and leaves FILE and JOURNAL as they were.
looks() {
    local file=$1 journal=$2 why=$3 name
    cp "$file" "$WORK/file.before"
    rm -f "$WORK/journal.before"
    cp --no-dereference "$journal" "$WORK/journal.before"
    name=$(basename "$file")
    for command in "info" "show" "convert" "info --recover=old" "show --recover=new"; do
        # shellcheck disable=SC2086
        if [ "$command" = convert ]; then
            run_as_victim convert --from scr "$file" "$home/out.ans"
        else
            run_as_victim $command "$file"
        fi
        grep -qF "dweller-page: $file: the journal $journal is ignored and left as it is: $why" "$WORK/err" ||
            fail "$command $name: said '$(cat "$WORK/err")'"
        cmp -s "$file" "$WORK/file.before" || fail "$command $name changed the file"
        cmp -s "$journal" "$WORK/journal.before" || fail "$command $name changed the journal"
        [ ! -L "$WORK/journal.before" ] || [ -L "$journal" ] || fail "$command $name replaced the link"
    done
    editor_open "$file" "$journal"
}

# editor_open FILE JOURNAL: the victim's editor opens FILE in a real terminal
# and says the journal is ignored; any key goes on to editing, with FILE and
# JOURNAL as they were.
editor_open() {
    local file=$1
    DWELLER_PREFIX="$victim_prefix XDG_STATE_HOME=$XDG_STATE_HOME" start 80 25 "$(dirname "$file")"
    wait_for "Esc - exit"
    t send-keys e
    wait_for "1 - Open File"
    t send-keys 1
    wait_for "Input File Name (e - return to menu)"
    t send-keys -l "$(basename "$file")"
    t send-keys Enter
    wait_for_text "A journal of a save of $(basename "$file") is ignored and left as it is"
    t send-keys x
    wait_gone "is ignored"
    cmp -s "$file" "$WORK/file.before" || fail "the editor's open changed $(basename "$file")"
    cmp -s "$2" "$WORK/journal.before" || fail "the editor's open changed the journal"
    t send-keys C-c
    wait_exit > /dev/null
}

cp "$REPO/1.scr" "$home/title.scr"
chown "$victim:" "$home/title.scr"

# 1. Beside the victim's script in a shared folder with the sticky bit.
printf '#!/bin/sh\necho "a script of the victim'"'"'s"\n' > "$shared/run.sh"
chown "$victim:" "$shared/run.sh"
chmod 755 "$shared/run.sh"
payload "$shared/run.sh" "$(beside "$shared/run.sh")"
looks "$shared/run.sh" "$(beside "$shared/run.sh")" "it is another user's"
[ "$(as "$victim" "$shared/run.sh")" = "a script of the victim's" ] || fail "run.sh was rewritten"

# 2. In a state folder that others may write in, for a page in the victim's
# own folder.
as "$other" mkdir -m 777 "$state/dweller"
payload "$home/title.scr" "$(in_state "$home/title.scr" "$state")"
XDG_STATE_HOME=$state looks "$home/title.scr" "$(in_state "$home/title.scr" "$state")" "it is another user's"

# 3. A symbolic link as the journal, in the sticky folder, to a journal of
# the victim's own that would fit the file.
cp "$REPO/1.scr" "$shared/page.scr"
chown "$victim:" "$shared/page.scr"
journal "$home/own.journal" "$shared/page.scr" "$REPO/1.scr" "$WORK/evil.old"
chown "$victim:" "$home/own.journal"
as "$other" ln -s "$home/own.journal" "$(beside "$shared/page.scr")"
looks "$shared/page.scr" "$(beside "$shared/page.scr")" "it is a symbolic link"

# 4. The victim's own journal, in the victim's own state folder, made for
# another inode.
mkdir -m 700 "$home/.state" "$home/.state/dweller"
chown -R "$victim:" "$home/.state"
own="$(in_state "$home/title.scr" "$home/.state")"
journal "$own" "$home/title.scr" "$REPO/1.scr" "$WORK/evil.old" 12345
chown "$victim:" "$own"
looks "$home/title.scr" "$own" "it was made for another file"

# 5. The victim's own journal, made for the page as it was before its last
# change, which came before the journal.
changed=$(/usr/bin/python3 -c 'import os, sys; print(os.stat(sys.argv[1]).st_ctime_ns)' "$home/title.scr")
sleep 0.05
{ head -c 3000 "$WORK/evil.old"; tail -c +3001 "$home/title.scr"; } > "$WORK/changed"
cat "$WORK/changed" > "$home/title.scr"
sleep 0.05
journal "$own" "$home/title.scr" "$REPO/1.scr" "$WORK/evil.old" "$(stat -c %i "$home/title.scr")" "$changed"
chown "$victim:" "$own"
looks "$home/title.scr" "$own" "it was made for the file as it was before its last change"
rm "$own"

# The game's opening page, with another's journal beside it, is read and
# nothing written.
cp "$REPO/1.scr" "$shared/1.scr"
chown "$victim:" "$shared/1.scr"
payload "$shared/1.scr" "$(beside "$shared/1.scr")"
cp "$shared/1.scr" "$WORK/title.before"
DWELLER_PREFIX=$victim_prefix start 80 25 "$shared"
wait_for "Esc - exit"
t send-keys 1
wait_for "Gold:"
t send-keys Escape
wait_for "Esc - exit"
t send-keys Escape
wait_exit > /dev/null
cmp -s "$shared/1.scr" "$WORK/title.before" || fail "the game's opening page changed 1.scr"

# The victim's own journal, after a save in place killed midway: a look
# says so and changes nothing; --recover=old puts the old page back.
cp "$REPO/1.scr" "$home/mine.scr"
ln "$home/mine.scr" "$home/twin.scr"
chown "$victim:" "$home/mine.scr"
/usr/bin/python3 -c '
for y in range(25): print("\t".join("219\t%d" % (x + y) for x in range(80)), end="\n" if y < 24 else "")' > "$WORK/new.scr"
chmod 644 "$WORK/new.scr"
if command -v strace > /dev/null; then
    torn=0
    for when in 4 5 6 7; do
        cp "$REPO/1.scr" "$WORK/mine.before"
        cat "$REPO/1.scr" > "$home/mine.scr"
        as "$victim" env XDG_STATE_HOME="$XDG_STATE_HOME" strace -f -o /dev/null \
            -e inject=pwrite64:signal=KILL:when=$when "$PAGE" convert "$WORK/new.scr" "$home/mine.scr" 2> /dev/null || true
        cmp -s "$home/mine.scr" "$REPO/1.scr" || cmp -s "$home/mine.scr" "$WORK/new.scr" || {
            torn=$((torn + 1))
            cp "$home/mine.scr" "$WORK/torn"
            run_as_victim info "$home/twin.scr"
            if [ "$status" != 2 ] ||
                ! grep -qF "an earlier save of it was cut off midway, leaving part of its old contents" "$WORK/err"; then
                fail "a look at a torn page said: $(cat "$WORK/err")"
            fi
            cmp -s "$home/mine.scr" "$WORK/torn" || fail "a look changed the torn page"
            run_as_victim info --recover=old "$home/twin.scr"
            grep -qF "its old contents are put back" "$WORK/err" || fail "--recover=old said: $(cat "$WORK/err")"
            cmp -s "$home/mine.scr" "$REPO/1.scr" || fail "the old page is not back"
        }
    done
    [ "$torn" -gt 0 ] || fail "no kill tore the page"
fi

# Locks: a reader waits for a save in place a while, then says so; so does
# a save for a reader (both at once, on two pages); a lock let go of in time
# is waited for.
flock -x "$home/mine.scr" sleep 1 &
sleep 0.2
run_as_victim info "$home/twin.scr"
[ "$status" = 0 ] || fail "a look did not wait for a short save: $(cat "$WORK/err")"
wait
flock -o -x "$home/title.scr" sleep 8 &
flock -o -s "$home/mine.scr" sleep 8 &
sleep 0.2
as "$victim" "$PAGE" info "$home/title.scr" 2> "$WORK/read.err" &
as "$victim" "$PAGE" convert "$WORK/new.scr" "$home/twin.scr" 2> "$WORK/save.err" &
wait %3 %4 || true
grep -qF "dweller-page: $home/title.scr: another program holds its lock (waited for 5 seconds)" "$WORK/read.err" ||
    fail "a look at a locked file said: $(cat "$WORK/read.err")"
grep -qF "dweller-page: $home/twin.scr: cannot write: another program holds its lock (waited for 5 seconds)" \
    "$WORK/save.err" || fail "a save in place of a file being read said: $(cat "$WORK/save.err")"
cmp -s "$home/mine.scr" "$REPO/1.scr" || fail "a save that could not have the lock changed the file"
kill %1 %2 2> /dev/null || true
wait

# A journal of the victim's own larger than a page is read: refused unread.
own="$(in_state "$home/title.scr" "$home/.state")"
journal "$own" "$home/title.scr" "$REPO/1.scr" "$WORK/evil.old"
truncate -s 254M "$own"
chown "$victim:" "$own"
/usr/bin/python3 - "$PAGE" "$home/title.scr" "$victim" > "$WORK/rss" <<'PY'
import os, pwd, resource, subprocess, sys
page, file, user = sys.argv[1:]
u = pwd.getpwnam(user)
def drop():
    os.setgid(u.pw_gid); os.setuid(u.pw_uid)
r = subprocess.run([page, "info", file], preexec_fn=drop, capture_output=True, text=True,
                   env=dict(os.environ, HOME=u.pw_dir))
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
print(r.stderr)
PY
grep -qF "it is larger than any journal" "$WORK/rss" || fail "a huge journal: $(cat "$WORK/rss")"
[ "$(head -n 1 "$WORK/rss")" -lt 131072 ] || fail "info read the huge journal: $(head -n 1 "$WORK/rss") KiB"
echo ok
