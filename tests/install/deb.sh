# cpack -G DEB: a Debian package named dweller, section games, with the
# project's version and dependencies from the shared libraries, holding the
# installed files; extracted (never installed) into a temporary directory,
# its dweller runs from an empty directory.
#   deb.sh BUILD_DIR REPO
set -euo pipefail
BUILD=$(realpath "$1")
REPO=$(realpath "$2")
source "$(dirname "$0")/../support/scratch.sh"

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
# dweller-page draws its pictures with the console fonts of these.
[ "$(field Recommends)" = "console-setup-linux, psf-unifont" ] || fail "Recommends: $(field Recommends)"
[ -n "$(field Description)" ] || fail "no Description"

dpkg-deb --contents "$deb" | awk '{print $NF}' > "$WORK/contents"
for f in ./usr/bin/dweller ./usr/bin/dweller-replay ./usr/bin/dweller-page ./usr/share/dweller/1.scr \
    ./usr/share/man/man6/dweller.6 ./usr/share/man/man6/dweller-replay.6 ./usr/share/man/man6/dweller-page.6 \
    ./usr/share/doc/dweller/README.md; do
    grep -qxF "$f" "$WORK/contents" || fail "not in the package: $f"
done

dpkg-deb -x "$deb" "$WORK/root"
bash "$REPO/tests/install/installed_run.sh" "$WORK/root/usr/bin/dweller" "$REPO"
echo ok
