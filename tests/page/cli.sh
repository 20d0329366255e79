# dweller-page from the command line: page files converted out and back are
# byte for byte the editor's; warnings for what a format cannot keep; errors
# that name the file and the reason with status 2, leaving nothing behind;
# show's colours and its safety; info.
#   cli.sh DWELLER_PAGE REPO
set -euo pipefail
PAGE=$(realpath "$1")
REPO=$(realpath "$2")
source "$(dirname "$0")/../support/scratch.sh"
cd "$WORK"
export LC_ALL=C.UTF-8
unset NO_COLOR

source "$(dirname "$0")/../support/page_run.sh"

# A page with every glyph and attribute but those ANSI art cannot hold, and
# no glyph 0 (which text brings back as 32).
/usr/bin/python3 - <<'PY'
rows = []
for y in range(25):
    cells = []
    for x in range(80):
        g = (y * 80 + x) % 256
        if g in (0, 7, 8, 9, 10, 13, 26, 27):
            g = 250
        cells.append("%d\t%d" % (g, (x * 3 + y * 7) % 256))
    rows.append("\t".join(cells))
open("all.scr", "w").write("\n".join(rows))
PY
cp "$REPO/1.scr" opening.scr

# Out and back again: the editor's own bytes.
# (The opening page's blanks are glyph 0, which text brings back as 32.)
for page in opening.scr all.scr; do
    formats="ans xb bin"
    [ "$page" = opening.scr ] || formats="$formats txt"
    for format in $formats; do
        ok convert "$page" "out.$format"
        [ ! -s err ] || fail "$page to $format said: $(cat err)"
        ok convert "out.$format" back.scr
        cmp -s "$page" back.scr || fail "$page through $format is not the same page"
    done
    ok convert --compress "$page" packed.xb
    ok convert packed.xb back.scr
    cmp -s "$page" back.scr || fail "$page through compressed xb is not the same page"
    if [ "$page" = opening.scr ]; then
        [ "$(stat -c %s packed.xb)" -lt 2000 ] || fail "the opening page compressed is $(stat -c %s packed.xb) bytes"
    fi
done
# --from and --to over the names.
ok convert --to ans all.scr art.data
ok convert --from ans --to scr art.data back.page
cmp -s all.scr back.page || fail "--from / --to"

# What a format cannot keep is said, and the conversion still succeeds.
printf '7\t7\t0\t-5' > odd.scr
ok convert odd.scr odd.ans
grep -qF "odd.ans: 1 glyph that ANSI art cannot hold (7, 8, 9, 10, 13, 26, 27) written as blanks; .xb and .bin keep them" err ||
    fail "no warning of blanked glyphs: $(cat err)"
grep -qF "odd.ans: 1 attribute outside 0..255 written as the low 8 bits" err || fail "no warning of attributes: $(cat err)"
for format in xb bin txt html png; do
    ok convert odd.scr "odd.$format"
    grep -qF "odd.$format: 1 attribute outside 0..255 written as the low 8 bits" err ||
        fail "no warning of attributes in .$format: $(cat err)"
done
ok convert --plain odd.scr plain.txt
# (odd.scr is 2 cells of a page, which is said too.)
[ "$(grep -vxF "dweller-page: odd.scr holds 2 of the page's 2,000 cells; the rest are glyph 49, attribute 7" err)" = "" ] ||
    fail "--plain text, which has no attributes, said: $(cat err)"
for i in $(seq 30); do printf 'row %d\r\n' "$i"; done > tall.ans
ok convert tall.ans tall.scr
grep -qF "tall.ans: 5 rows below the page's 25 were cut" err || fail "no word of the cut: $(cat err)"

# The SAUCE record: texts, the date from SOURCE_DATE_EPOCH, reproducible.
SOURCE_DATE_EPOCH=1700000000 "$PAGE" convert --title "Opening" --author "Ana Ñ" --group "Dwellers" opening.scr a.ans
SOURCE_DATE_EPOCH=1700000000 "$PAGE" convert --title "Opening" --author "Ana Ñ" --group "Dwellers" opening.scr b.ans
cmp -s a.ans b.ans || fail "two conversions differ"
ok info a.ans
for text in "a.ans: ANSI art, 80 x 25" "title:   Opening" "author:  Ana Ñ" "group:   Dwellers" "date:    20231114" \
    "width:   80" "font:    IBM VGA"; do
    grep -qF -- "$text" out || fail "info does not say '$text': $(cat out)"
done
ok info opening.scr
[ "$(cat out)" = "opening.scr: page file, 80 x 25" ] || fail "info of a page file: $(cat out)"
# A page file that gives fewer than the page's cells: how many it gives is
# said, by info and by convert; a whole page says nothing.
: > empty.scr
printf '1\t2\t3\n\n4' > short.scr
while IFS='|' read -r name held; do
    message="dweller-page: $name holds $held of the page's 2,000 cells; the rest are glyph 49, attribute 7"
    ok info "$name"
    [ "$(cat out)" = "$name: page file, 80 x 25" ] || fail "info of $name: $(cat out)"
    [ "$(cat err)" = "$message" ] || fail "info of $name said '$(cat err)'"
    ok convert "$name" "$name.ans"
    [ "$(cat err)" = "$message" ] || fail "convert of $name said '$(cat err)'"
done <<'TABLE'
empty.scr|0
short.scr|4
TABLE
ok info opening.scr
[ ! -s err ] || fail "info of a whole page said: $(cat err)"
# A file that is not wholly a page file is read as far as it goes, and said.
printf 'abc\n' > words.scr
ok info words.scr
grep -qF "words.scr: not a page file as dweller saves one" err || fail "no word of a broken page file: $(cat err)"
# A page file from a pipe, as from a file.
"$PAGE" show --color=never --from scr <(cat opening.scr) > piped 2> err || fail "a page from a pipe: $(cat err)"
"$PAGE" show --color=never opening.scr > direct
cmp -s piped direct || fail "a page from a pipe is not the page: $(head -3 piped)"
[ ! -s err ] || fail "a page from a pipe said: $(cat err)"
# A name is shown as it was typed.
cp opening.scr página.scr
ok info página.scr
[ "$(cat out)" = "página.scr: page file, 80 x 25" ] || fail "info of a UTF-8 name: $(cat out)"
ok info tall.ans
grep -qF "tall.ans: ANSI art, 80 x 30" out || fail "info of tall art: $(cat out)"
# Formats told from the contents when the name does not tell them.
cp packed.xb drawing
ok info drawing
grep -qF "drawing: XBin, 80 x 25" out || fail "info of an unnamed XBin: $(cat out)"

# show: 25 lines of 80 cells; colour only when asked for or on a terminal.
ok show --color=always opening.scr
[ "$(wc -l < out)" = 25 ] || fail "show printed $(wc -l < out) lines"
grep -q $'\033\\[' out || fail "no colours with --color=always"
ok show opening.scr all.scr
[ "$(wc -l < out)" = 50 ] || fail "two pages are not 50 lines"
grep -q $'\033' out && fail "colours into a pipe"
# Into a file, not a pipe: grep -q would leave before the writer is done,
# and pipefail would count the writer's SIGPIPE as a failure.
NO_COLOR=1 "$PAGE" show --color=always opening.scr > out
grep -q $'\033\\[' out || fail "--color=always loses to NO_COLOR"
ok show --color=never opening.scr
sed -n 3p out | grep -qF "██████▄  ██   ██" || fail "the opening page's glyphs: $(sed -n 3p out)"
# Outside UTF-8: ASCII only. Never a control byte from the page.
printf '\001\002\033[2J\007\b\t\r\n\032\033]0;title\007\233' > bytes.bin
LC_ALL=C "$PAGE" show bytes.bin > out 2> /dev/null
LC_ALL=C grep -q '[^ -~]' out && fail "show outside UTF-8 printed non-ASCII: $(od -c out | head)"
for locale in C C.UTF-8; do
    LC_ALL=$locale "$PAGE" show --color=always bytes.bin all.scr > out 2> /dev/null
    /usr/bin/python3 - out <<'PY' || fail "a control byte reached the terminal ($locale)"
import re, sys
data = open(sys.argv[1], "rb").read()
data = re.sub(rb"\x1b\[[0-9;]*m", b"", data).replace(b"\n", b"")
sys.exit(1 if re.search(rb"[\x00-\x1f\x7f]", data) or b"\xc2\x9b" in data or len(data.splitlines()) != 1 else 0)
PY
done

# Errors: the file and the reason, status 2, nothing left behind.
refused "dweller-page: nope.scr: No such file or directory" convert nope.scr x.ans
refused "dweller-page: nope.ans: No such file or directory" show opening.scr nope.ans
grep -c . out > /dev/null || fail "show stopped at a missing file"
refused "dweller-page: missing/out.ans: cannot write: No such file or directory" convert opening.scr missing/out.ans
mkdir folder
refused "dweller-page: folder: cannot write:" convert --to ans opening.scr folder
refused "dweller-page: folder: Is a directory" show folder
refused "cannot tell the format to write from the name x.out" convert opening.scr x.out
refused "HTML files cannot be read" convert x.html y.scr
printf 'plain words' > words
refused "words: cannot tell its format from its name; give it with --from" show words
printf 'XBIN\032\120\000\031\000\020\020' > wide.xb
refused "wide.xb: 512-character XBin files are not supported" convert wide.xb x.scr
refused "unknown option '--bogus'" show --bogus opening.scr
refused "unknown format 'gif'" convert --to gif opening.scr x
refused "--color takes auto, always or never" show --color=sometimes opening.scr
refused "--compress is for .xb output" convert --compress opening.scr x.bin
refused "unknown command 'draw'" draw opening.scr
refused "no command given" --color=never
refused "convert needs an input and an output file" convert opening.scr
for f in x.ans x.scr x x.bin y.scr; do [ ! -e "$f" ] || fail "$f left behind"; done
[ -z "$(ls -A folder)" ] || fail "something left in folder"
[ -z "$(ls -A | grep '^\.')" ] || fail "a temporary file left behind: $(ls -A | grep '^\.')"

# Output to a pipe (also as /dev/stdout), a FIFO or a device: the bytes as
# they are. A loop of links is refused as reading it would be, links kept.
ok convert opening.scr direct.ans
"$PAGE" convert opening.scr --to ans /dev/stdout 2> err | cat > piped.ans
cmp -s piped.ans direct.ans || fail "convert to /dev/stdout, a pipe: $(cat err)"
mkfifo fifo
cat fifo > fifo.ans &
ok convert opening.scr --to ans fifo
wait
cmp -s fifo.ans direct.ans || fail "convert to a FIFO"
[ -p fifo ] || fail "the FIFO was replaced"
ok convert opening.scr --to ans /dev/null
if [ -w /dev/full ]; then
    refused "dweller-page: /dev/full: cannot write: No space left on device" convert opening.scr --to ans /dev/full
fi
ln -s l1 l2
ln -s l2 l1
refused "dweller-page: l2: cannot write: Too many levels of symbolic links" convert opening.scr --to ans l2
[ -L l1 ] && [ -L l2 ] || fail "a save through a loop of links replaced one"
rm fifo fifo.ans piped.ans direct.ans l1 l2

# Saves of one file at once all succeed (a clean-up of killed saves never
# takes another's new file).
for round in $(seq 40); do
    for i in 1 2 3 4; do "$PAGE" convert opening.scr same.ans 2>> same.err & done
    wait
done
[ ! -s same.err ] || fail "saves at once failed: $(sort same.err | uniq -c)"
rm same.ans same.err

# A save in place (a file with another hard link) that was cut off midway:
# a look at the file, through either name, says so and changes nothing; with
# --recover it puts the old contents back and says so. The journal is in the
# state folder, named for the file.
export XDG_STATE_HOME="$WORK/state"
cp opening.scr torn.scr
ln torn.scr twin.scr
/usr/bin/python3 - torn.scr all.scr "$XDG_STATE_HOME" <<'PY'
import os, sys
path, new_path, state = sys.argv[1:]
old, new = open(path, "rb").read(), open(new_path, "rb").read()
st = os.stat(path)
h = 0xcbf29ce484222325
for b in old + new:
    h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
head = b"dweller journal 2\nfile %d %d changed %d old %d new %d sum %016x\n" % (
    st.st_dev, st.st_ino, st.st_ctime_ns, len(old), len(new), h)
os.makedirs(state + "/dweller", mode=0o700, exist_ok=True)
journal = "%s/dweller/%d-%d.journal" % (state, st.st_dev, st.st_ino)
open(journal, "wb").write(head + old + new)
os.chmod(journal, 0o600)
with open(path, "r+b") as f:
    f.write(new[:5000])
PY
cmp -s torn.scr opening.scr && fail "the file was not torn"
cp torn.scr before.scr
rm -f out.ans
for command in "info twin.scr" "show torn.scr" "convert twin.scr out.ans"; do
    name=${command#* }
    # shellcheck disable=SC2086
    refused "dweller-page: ${name%% *}: an earlier save of it was cut off midway, leaving part of its old contents and part of the new; --recover=old puts the old back, --recover=new the new" $command
    cmp -s torn.scr before.scr || fail "$command changed the torn file"
done
[ ! -e out.ans ] || fail "a torn file was converted"
ok info --recover=old twin.scr
grep -qF "dweller-page: twin.scr: an earlier save of it was cut off midway; its old contents are put back" err ||
    fail "info --recover=old of a torn file said: $(cat err)"
cmp -s torn.scr opening.scr || fail "the old page is not back"
[ -z "$(ls -A "$XDG_STATE_HOME/dweller")" ] || fail "a journal left: $(ls -A "$XDG_STATE_HOME/dweller")"
refused "--recover takes old or new, not 'all'" info --recover=all twin.scr
# The reproduction of the fault: a save in place killed at every write. A
# look says what it found, and --recover=old puts back the old page.
if command -v strace > /dev/null; then
    torn=0
    for when in $(seq 30); do
        cp opening.scr torn.scr
        status=0
        strace -f -o /dev/null -e inject=pwrite64:signal=KILL:when=$when "$PAGE" convert all.scr torn.scr 2> /dev/null ||
            status=$?
        [ "$status" = 0 ] && break
        cmp -s torn.scr opening.scr || cmp -s torn.scr all.scr || torn=$((torn + 1))
        cp torn.scr before.scr
        run info twin.scr
        cmp -s torn.scr before.scr || fail "a look changed the file (write $when)"
        ok info --recover=old twin.scr
        if cmp -s torn.scr opening.scr; then
            cmp -s before.scr opening.scr || grep -qF "its old contents are put back" err ||
                fail "a torn file put back unsaid (write $when): $(cat err)"
        else
            cmp -s torn.scr all.scr || fail "killed at write $when: neither the old page nor the new one"
        fi
        [ -z "$(ls -A "$XDG_STATE_HOME/dweller")" ] || fail "a journal left after write $when"
    done
    [ "$torn" -gt 0 ] || fail "no kill tore the file"
    rm before.scr
fi
rm torn.scr twin.scr
unset XDG_STATE_HOME

# Output that cannot be written is an error, never a success.
if [ -w /dev/full ]; then
    for args in "info opening.scr" "show opening.scr" "--version"; do
        status=0
        # shellcheck disable=SC2086
        "$PAGE" $args < /dev/null > /dev/full 2> err || status=$?
        [ "$status" != 0 ] || fail "$args into a full disk: status 0"
        grep -qF "dweller-page: standard output: No space left on device" err || fail "$args into a full disk said '$(cat err)'"
    done
fi

ok --version
grep -qx "dweller-page [0-9.]*" out || fail "--version: $(cat out)"
ok --help
head -1 out | grep -qF "usage: dweller-page show" || fail "--help: $(head -1 out)"
mv out help
ok -h
cmp -s out help || fail "-h is not --help: $(head -1 out)"
echo ok
