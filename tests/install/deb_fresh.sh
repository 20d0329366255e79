# The Debian package installed as a user installs it, on a fresh minimal
# system of the same release (debootstrap's minbase, in a chroot): apt
# installs it and what it depends on without asking a question (debconf's
# teletype front end, with nobody to answer, shows any question it asks, and
# no package pulled in has questions to ask), its programs run there (and
# dweller-page draws the same picture as here, with no font installed), and
# a purge and an autoremove leave the system's packages as they were, and
# none of the package's files. Skipped where no system can be made (not
# root, or no mirror to make it from), and for a sanitizer build, whose
# programs need the sanitizers' libraries and a /proc, as no user's do.
#   deb_fresh.sh BUILD_DIR REPO plain|sanitized
set -euo pipefail
BUILD=$(realpath "$1")
REPO=$(realpath "$2")
source "$(dirname "$0")/../support/scratch.sh"
[ "${3:-}" = plain ] || [ "${3:-}" = sanitized ] || fail "usage: deb_fresh.sh BUILD_DIR REPO plain|sanitized"
[ "$3" = plain ] || skip "a sanitizer build's package is not the one users install (its programs need libasan and /proc)"

[ "$(id -u)" = 0 ] || skip "a fresh system is made with debootstrap and entered with chroot, as root only"
command -v debootstrap > /dev/null || fail "no debootstrap here: tools/setup.sh test installs it"
# shellcheck disable=SC1091
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || skip "no VERSION_CODENAME in /etc/os-release: which release to make is unknown"
# The mirror this system installs from, as apt is told of it.
mirror=${DWELLER_MIRROR:-$(cat /etc/apt/sources.list.d/*.sources 2> /dev/null | sed -n 's/^URIs: *\([^ ]*\).*/\1/p' | head -1)}
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb  *\(\[[^]]*\] *\)\{0,1\}\([^ ]*\).*/\2/p' /etc/apt/sources.list 2> /dev/null | head -1)
[ -n "$mirror" ] || skip "no Debian mirror in apt's sources to make a fresh system from (DWELLER_MIRROR names one)"

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" > "$WORK/log" 2>&1 || fail "cpack: $(cat "$WORK/log")"
debs=("$WORK"/out/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no single package: $(ls "$WORK/out")"
deb=${debs[0]}

root=$WORK/root
if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" > "$WORK/debootstrap" 2>&1; then
    skip "no fresh $suite system from $mirror: debootstrap says $(grep '^E:' "$WORK/debootstrap" | tail -1 || tail -1 "$WORK/debootstrap")"
fi
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
packages() { in_root dpkg-query -W -f '${Package}:${Architecture} ${Version} ${Status}\n' | sort; }
in_root apt-get update -q > "$WORK/update" 2>&1 || skip "no package lists for the fresh system: $(tail -1 "$WORK/update")"
packages > "$WORK/before"
cp "$deb" "$root/tmp/"
status=0
in_root env DEBIAN_FRONTEND=teletype apt-get install -y -q "/tmp/$(basename "$deb")" < /dev/null > "$WORK/install" 2>&1 || status=$?
questions=$(grep -A3 '^Configuring ' "$WORK/install" || true)
[ -z "$questions" ] || fail "the install asked: $questions"
[ "$status" = 0 ] || fail "apt-get install: status $status: $(tail -20 "$WORK/install")"
packages > "$WORK/installed"
pulled=$(comm -13 <(cut -d' ' -f1 "$WORK/before") <(cut -d' ' -f1 "$WORK/installed") | tr '\n' ' ')
echo "the install pulled: $pulled"
for package in $pulled; do
    name=${package%%:*}
    for templates in "$root/var/lib/dpkg/info/$name.templates" "$root/var/lib/dpkg/info/$package.templates"; do
        [ ! -e "$templates" ] || fail "$package, pulled in by the install, has debconf questions to ask: $templates"
    done
done

# Its programs, there: dweller-page draws with no font installed, the same
# picture as here.
version=$(sed -n 's/^project(dweller VERSION \([0-9.]*\).*/\1/p' "$REPO/CMakeLists.txt")
[ "$(in_root /usr/games/dweller --version)" = "dweller $version" ] || fail "dweller --version: $(in_root /usr/games/dweller --version 2>&1)"
in_root /usr/games/dweller-page convert /usr/share/dweller/1.scr /tmp/1.png 2> "$WORK/err" || fail "dweller-page there: $(cat "$WORK/err")"
[ ! -s "$WORK/err" ] || fail "dweller-page there said: $(cat "$WORK/err")"
"$BUILD/dweller-page" convert "$REPO/1.scr" "$WORK/here.png"
cmp -s "$root/tmp/1.png" "$WORK/here.png" || fail "dweller-page drew another picture on the fresh system"

in_root env DEBIAN_FRONTEND=teletype apt-get purge -y -q dweller < /dev/null > "$WORK/purge" 2>&1 || fail "purge: $(tail "$WORK/purge")"
in_root env DEBIAN_FRONTEND=teletype apt-get autoremove --purge -y -q < /dev/null > "$WORK/autoremove" 2>&1 ||
    fail "autoremove: $(tail "$WORK/autoremove")"
packages > "$WORK/after"
diff "$WORK/before" "$WORK/after" > "$WORK/left" || fail "purge and autoremove left the packages changed: $(cat "$WORK/left")"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\.||' > "$WORK/files"
while read -r file; do
    [ ! -e "$root$file" ] || fail "left after the purge: $file"
done < "$WORK/files"
for dir in /usr/share/doc/dweller /usr/share/dweller; do
    [ ! -e "$root$dir" ] || fail "left after the purge: $dir"
done
echo ok
