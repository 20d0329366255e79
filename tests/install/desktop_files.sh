# The desktop's files of an installed tree, as a menu and a software centre
# find them: the desktop entry runs an installed program in a terminal, with
# an icon of the hicolor theme at each size drawn (each a square picture of
# its size), and one AppStream metainfo file names the entry, the installed
# programs and the project's version.
#   source desktop_files.sh; desktop_files PREFIX PROGRAM_DIR VERSION
desktop_files() {
    local prefix=$1 programs=$2 version=$3
    local entry=$prefix/share/applications/dweller.desktop
    [ -f "$entry" ] || fail "no desktop entry: $entry"
    local exec icon
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -x "$programs/$exec" ] || fail "the desktop entry runs '$exec', not in $programs"
    grep -qx "Terminal=true" "$entry" || fail "the desktop entry does not ask for a terminal"
    grep -qx "Categories=Game;.*" "$entry" || fail "the desktop entry is not in the Game category"
    grep -q "^Keywords=." "$entry" || fail "the desktop entry has no keywords"

    local size picture
    for size in 16 32 48 64 128 256; do
        picture=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
        [ -f "$picture" ] || fail "no $size x $size icon: $picture"
        [[ "$(file -b "$picture")" == "PNG image data, $size x $size,"* ]] || fail "$picture: $(file -b "$picture")"
    done

    local metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
    [ ${#metainfo[@]} = 1 ] && [ -f "${metainfo[0]}" ] || fail "not one metainfo file: ${metainfo[*]}"
    grep -qF '<launchable type="desktop-id">dweller.desktop</launchable>' "${metainfo[0]}" ||
        fail "the metainfo does not name dweller.desktop"
    grep -qF "<release version=\"$version\" " "${metainfo[0]}" || fail "the metainfo has no release $version"
    grep -qF '<content_rating type="oars-1.1">' "${metainfo[0]}" || fail "the metainfo has no content rating"
    grep -q '<screenshot type="default">' "${metainfo[0]}" || fail "the metainfo has no screenshot"
    local binary
    for binary in $(sed -n 's/.*<binary>\(.*\)<\/binary>.*/\1/p' "${metainfo[0]}"); do
        [ -x "$programs/$binary" ] || fail "the metainfo names $binary, not in $programs"
    done
    for binary in "$programs"/*; do
        grep -qF "<binary>$(basename "$binary")</binary>" "${metainfo[0]}" ||
            fail "the metainfo does not name $(basename "$binary")"
    done
}
