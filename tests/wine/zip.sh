#!/usr/bin/env bash
# The Windows zip (cpack -G ZIP in the cross build): dweller.exe,
# dweller-replay.exe, 1.scr, README.md and its docs in one folder; unpacked into a
# folder whose name has characters outside code page 437 (Cyrillic and CJK,
# as Windows user folders often have), its dweller.exe finds the opening page
# beside itself.
#   bash tests/wine/zip.sh BUILD_WIN REPO
set -euo pipefail
BUILD=$(realpath "$1")
REPO=$(realpath "$2")
source "$(dirname "$0")/../support/scratch.sh"

cpack -G ZIP --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" > "$WORK/log" 2>&1 || fail "cpack: $(cat "$WORK/log")"
zips=("$WORK"/out/*.zip)
[ ${#zips[@]} = 1 ] && [ -f "${zips[0]}" ] || fail "no single zip: $(ls "$WORK/out")"
unpacked="$WORK/Пользователь 用户"
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "${zips[0]}")
dirs=("$unpacked"/*)
[ ${#dirs[@]} = 1 ] && [ -d "${dirs[0]}" ] || fail "not one folder in the zip"
[ "$(cd "${dirs[0]}" && ls | sort | tr '\n' ' ')" = "1.scr README.md docs dweller-replay.exe dweller.exe " ] ||
    fail "the zip holds: $(cd "${dirs[0]}" && ls)"
# The README's picture and the guide of the tools that are there, where its links name them.
[ "$(cd "${dirs[0]}/docs" && ls | sort | tr '\n' ' ')" = "game.gif recorder.md " ] ||
    fail "the zip's docs: $(cd "${dirs[0]}/docs" && ls)"
cmp -s "${dirs[0]}/1.scr" "$REPO/1.scr" || fail "the zip's 1.scr differs"
bash "$REPO/tests/wine/smoke.sh" "${dirs[0]}/dweller.exe" "$REPO" --installed
