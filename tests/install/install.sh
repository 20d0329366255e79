# cmake --install into a temporary prefix: the programs, the opening page,
# the manual pages, the README and the copyright in the GNU directories, and
# the desktop entry, icons and metainfo; the installed dweller runs from an
# empty directory, also once the tree has been moved.
#   install.sh BUILD_DIR REPO
set -euo pipefail
BUILD=$(realpath "$1")
REPO=$(realpath "$2")
source "$(dirname "$0")/../support/scratch.sh"
source "$(dirname "$0")/desktop_files.sh"

version=$(sed -n 's/^project(dweller VERSION \([0-9.]*\).*/\1/p' "$REPO/CMakeLists.txt")
cmake --install "$BUILD" --prefix "$WORK/prefix" > "$WORK/log" || fail "install: $(cat "$WORK/log")"
cd "$WORK/prefix"
for f in bin/dweller bin/dweller-replay bin/dweller-page share/dweller/1.scr share/man/man6/dweller.6 \
    share/man/man6/dweller-replay.6 share/man/man6/dweller-page.6 share/doc/dweller/README.md \
    share/doc/dweller/docs/recorder.md share/doc/dweller/docs/page-tool.md share/doc/dweller/docs/game.gif \
    share/doc/dweller/copyright; do
    [ -f "$f" ] || fail "not installed: $f"
done
desktop_files "$WORK/prefix" "$WORK/prefix/bin" "$version"
[ -x bin/dweller ] && [ -x bin/dweller-replay ] && [ -x bin/dweller-page ] || fail "programs not executable"
bin/dweller-page show --color=never share/dweller/1.scr > "$WORK/shown"  # a file: no SIGPIPE for pipefail
grep -qF "a dweller of the deep" "$WORK/shown" || fail "installed dweller-page"
cmp -s share/dweller/1.scr "$REPO/1.scr" || fail "installed 1.scr differs"
for page in share/man/man6/*.6; do
    head -1 "$page" | grep -q "^\\.TH [A-Z-]* 6 .*\"dweller $version\"" || fail "$page: heading '$(head -1 "$page")'"
    if command -v man > /dev/null; then
        MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null | grep . && fail "$page: warnings"
    fi
done
# The pages in the checkout read as they are, with nothing left to fill in.
for page in "$REPO"/man/*.6; do
    ! grep -n '@[A-Z_]*@' "$page" || fail "$page: a placeholder"
    if command -v man > /dev/null; then
        MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null | grep . && fail "$page: warnings"
    fi
done
# Every installed program has its manual page.
for program in bin/*; do
    [ -f "share/man/man6/$(basename "$program").6" ] || fail "no manual page for $program"
done

bash "$REPO/tests/install/installed_run.sh" "$WORK/prefix/bin/dweller" "$REPO"
cd "$WORK"
mv prefix moved
bash "$REPO/tests/install/installed_run.sh" "$WORK/moved/bin/dweller" "$REPO"
# Under a folder whose name has characters without a code page 437 glyph
# (a user's home, say), and in a locale that cannot read them at all.
mkdir "$WORK/Дом"
mv moved "$WORK/Дом/games ü"
bash "$REPO/tests/install/installed_run.sh" "$WORK/Дом/games ü/bin/dweller" "$REPO"
DWELLER_PREFIX="env LC_ALL=C" bash "$REPO/tests/install/installed_run.sh" "$WORK/Дом/games ü/bin/dweller" "$REPO"
echo ok
