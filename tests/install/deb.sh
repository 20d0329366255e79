# cpack -G DEB: a Debian package named dweller, section games, with the
# project's version and dependencies from the shared libraries, holding the
# installed files as Debian's policy places them (the programs in /usr/games,
# compressed manual pages, the copyright and changelog); lintian finds no
# error, no warning and (from a hardened build) no want of hardening in it,
# and the desktop entry and AppStream metainfo pass their validators.
# Extracted (never installed) into a temporary directory, its dweller runs
# from an empty directory.
#   deb.sh BUILD_DIR REPO hardened|unhardened
set -euo pipefail
BUILD=$(realpath "$1")
REPO=$(realpath "$2")
HARDENED=$3
source "$(dirname "$0")/../support/scratch.sh"
source "$(dirname "$0")/desktop_files.sh"
[ "$HARDENED" = hardened ] || [ "$HARDENED" = unhardened ] || fail "usage: deb.sh BUILD_DIR REPO hardened|unhardened"

for tool in lintian desktop-file-validate appstreamcli readelf; do
    command -v "$tool" > /dev/null || fail "no $tool here: tools/setup.sh test installs it"
done
version=$(sed -n 's/^project(dweller VERSION \([0-9.]*\).*/\1/p' "$REPO/CMakeLists.txt")
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" > "$WORK/log" 2>&1 || fail "cpack: $(cat "$WORK/log")"
debs=("$WORK"/out/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no single package: $(ls "$WORK/out")"
deb=${debs[0]}
# Without -B, as the README runs it from the repository: the package goes into
# the build tree, nothing into the folder cpack was started from.
mkdir "$WORK/here"
(cd "$WORK/here" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" > "$WORK/log" 2>&1) || fail "cpack: $(cat "$WORK/log")"
[ -z "$(ls -A "$WORK/here")" ] || fail "cpack left in the folder it ran from: $(ls -A "$WORK/here")"
[ -f "$BUILD/$(basename "$deb")" ] || fail "no $(basename "$deb") in the build tree: $(cat "$WORK/log")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = dweller ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for lib in libc6 libncursesw6 libstdc++6; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ "$depends" == *libpng16* ]] || fail "Depends lacks libpng (dweller-page): $depends"
[[ "$depends" == *libjpeg* ]] || fail "Depends lacks libjpeg (dweller-page): $depends"
# Nothing more is pulled in: dweller-page draws with a font of its own.
[ -z "$(field Recommends)" ] && [ -z "$(field Suggests)" ] || fail "Recommends: $(field Recommends); Suggests: $(field Suggests)"
[ -n "$(field Description)" ] || fail "no Description"
# The project, not a person.
[[ "$(field Maintainer)" == "The dweller developers <"*">" ]] || fail "Maintainer: $(field Maintainer)"

dpkg-deb --contents "$deb" | awk '{print $NF}' > "$WORK/contents"
for f in ./usr/games/dweller ./usr/games/dweller-replay ./usr/games/dweller-page ./usr/share/dweller/1.scr \
    ./usr/share/man/man6/dweller.6.gz ./usr/share/man/man6/dweller-replay.6.gz ./usr/share/man/man6/dweller-page.6.gz \
    ./usr/share/doc/dweller/README.md ./usr/share/doc/dweller/docs/recorder.md ./usr/share/doc/dweller/docs/page-tool.md \
    ./usr/share/doc/dweller/docs/game.gif ./usr/share/doc/dweller/copyright ./usr/share/doc/dweller/changelog.gz; do
    grep -qxF "$f" "$WORK/contents" || fail "not in the package: $f"
done
! grep -n '^\./usr/bin/\|\.6$' "$WORK/contents" || fail "programs outside /usr/games, or a manual page not compressed"

# lintian, pedantic and with the informational tags: no error, no warning,
# and nothing of the hardening or the sections a program should not carry.
# Other informational tags are shown, not failed: lintian grows new ones.
status=0
lintian --pedantic -I "$deb" > "$WORK/lintian" 2> "$WORK/lintian.err" || status=$?
[ "$status" -le 1 ] || fail "lintian could not check the package: $(cat "$WORK/lintian.err")"
unwanted='^[EW]: \|binary-has-unneeded-section'
[ "$HARDENED" = unhardened ] || unwanted="$unwanted\\|hardening"
grep -q "$unwanted" "$WORK/lintian" && fail "lintian: $(cat "$WORK/lintian")"
[ ! -s "$WORK/lintian" ] || echo "lintian says: $(cat "$WORK/lintian")"

dpkg-deb -x "$deb" "$WORK/root"
usr=$WORK/root/usr
# (Into files: grep -q leaving early would make readelf's SIGPIPE a failure.)
for program in "$usr"/games/*; do
    readelf -hdlSW --dyn-syms "$program" > "$WORK/elf"
    grep -q ' \.comment ' "$WORK/elf" && fail "$program keeps its .comment section"
    [ "$HARDENED" = unhardened ] && continue
    grep -q 'Type: *DYN' "$WORK/elf" || fail "$program is no position-independent executable"
    grep -q 'BIND_NOW' "$WORK/elf" || fail "$program binds lazily"
    grep -q 'GNU_RELRO' "$WORK/elf" || fail "$program has no RELRO"
    grep -q '__stack_chk_fail' "$WORK/elf" || fail "$program has no stack protector"
    grep -q '__[a-z]*printf_chk' "$WORK/elf" || fail "$program has no checked functions"
done
for page in "$usr"/share/man/man6/*.6.gz; do
    heading=$(gzip -dc "$page" | sed -n 1p)
    [[ "$heading" =~ ^\.TH\ [A-Z-]+\ 6\ .*\"dweller\ $version\" ]] || fail "$page: heading '$heading'"
done
# The changelog's newest entry is this version's: CHANGELOG.md has it.
newest=$(gzip -dc "$usr/share/doc/dweller/changelog.gz" | sed -n 1p)
[ "$newest" = "dweller ($version) unstable; urgency=medium" ] ||
    fail "changelog.gz begins '$newest', not with version $version: CHANGELOG.md needs its entry"
grep -qx "License: Expat" "$usr/share/doc/dweller/copyright" || fail "the copyright names no licence"
grep -qF " Permission is hereby granted, free of charge," "$usr/share/doc/dweller/copyright" ||
    fail "the copyright lacks the licence's text"
grep -qx "License: X11-Bolkhovityanov" "$usr/share/doc/dweller/copyright" ||
    fail "the copyright lacks the licence of dweller-page's font"

desktop_files "$usr" "$usr/games" "$version"
desktop-file-validate "$usr/share/applications/dweller.desktop" > "$WORK/validate" 2>&1 ||
    fail "desktop-file-validate: $(cat "$WORK/validate")"
grep -qi 'error\|warning' "$WORK/validate" && fail "desktop-file-validate: $(cat "$WORK/validate")"
# appstreamcli fails on errors and warnings; the tree's check reads the
# metainfo beside the desktop entry it names.
for check in "validate --no-net $usr/share/metainfo/"*.metainfo.xml "validate-tree --no-net $WORK/root"; do
    # shellcheck disable=SC2086
    appstreamcli $check > "$WORK/validate" 2>&1 || fail "appstreamcli $check: $(cat "$WORK/validate")"
    grep -q '^ *[EW]: ' "$WORK/validate" && fail "appstreamcli $check: $(cat "$WORK/validate")"
done

# With the network, as a user runs it: only the placeholders' two addresses
# fail, as cmake/desktop.cmake says (names under .invalid never resolve).
if grep -qF "https://dweller.invalid/" "$usr/share/metainfo/"*.metainfo.xml; then
    timeout 120 appstreamcli validate "$usr/share/metainfo/"*.metainfo.xml > "$WORK/validate" 2>&1 || true
    grep '^ *[EW]: ' "$WORK/validate" | sed 's/^ *\([EW]: \)[^:]*:[0-9]*: /\1/' | sort > "$WORK/complaints"
    [ "$(cat "$WORK/complaints")" = "W: screenshot-image-not-found
W: url-not-reachable" ] || fail "appstreamcli validate, with the network: $(cat "$WORK/validate")"
fi

bash "$REPO/tests/install/installed_run.sh" "$usr/games/dweller" "$REPO"
echo ok
