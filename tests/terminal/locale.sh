# In a locale that is not UTF-8 the game shows close ASCII characters (or
# the terminal's own line-drawing ones), the full block and the light shade
# apart, so that the opening title's letters stand out from their shadow;
# on leaving it says, once, that a UTF-8 locale shows the real glyphs. In a
# UTF-8 locale it says nothing.
source "$(dirname "$0")/lib.sh"
note="dweller: the locale is not UTF-8, so the glyphs were shown as close ASCII characters; a UTF-8 locale shows the real ones (LANG=C.UTF-8 works with nothing installed)"

# opening_then_quit: the opening page into $WORK/opening, then back to the
# menu and out.
opening_then_quit() {
    wait_for "Esc - exit"
    t send-keys 1
    wait_for "Loading..."
    screen > "$WORK/opening"
    wait_for "gtime: "
    t send-keys Escape
    wait_for "Esc - exit"
    quit_from_menu
}

DWELLER_PREFIX="env LC_ALL=C LANG= LANGUAGE=" start
opening_then_quit
[ "$(cat "$WORK/stderr")" = "$note" ] || fail "in the C locale it said: $(cat "$WORK/stderr")"
# Each of the glyphs that the title is drawn with shows as one character of
# its own wherever it stands.
/usr/bin/python3 - "$REPO/1.scr" "$WORK/opening" <<'PY' || fail "glyphs run together in ASCII"
import sys
numbers = [[int(n) for n in line.split("\t")] for line in open(sys.argv[1]).read().split("\n")]
shown = open(sys.argv[2], encoding="utf-8", errors="replace").read().split("\n")
seen = {}
for y in range(24):
    for x in range(80):
        glyph = numbers[y][2 * x]
        if glyph in (176, 219, 220, 223):
            seen.setdefault(glyph, set()).add(shown[y][x] if x < len(shown[y]) else " ")
shows = {glyph: chars for glyph, chars in seen.items()}
alone = all(len(chars) == 1 for chars in shows.values())
apart = len(set().union(*shows.values())) == len(shows)
if len(shows) != 4 or not alone or not apart or " " in set().union(*shows.values()):
    sys.exit("each glyph as it shows: %s" % shows)
PY

# A UTF-8 locale: the real glyphs, and no word of the locale.
start
opening_then_quit
[ ! -s "$WORK/stderr" ] || fail "in a UTF-8 locale it said: $(cat "$WORK/stderr")"
grep -q '█' "$WORK/opening" && grep -q '░' "$WORK/opening" || fail "no blocks and shades in UTF-8: $(cat "$WORK/opening")"
echo ok
