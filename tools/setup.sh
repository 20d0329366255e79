#!/usr/bin/env bash
# Installs what the named groups of tools/packages.txt need and this machine
# lacks, through apt-get: as root, with sudo, or with su (root's password)
# when there is no sudo. Says what it installs; does nothing when all is
# there. Where there is no apt-get it installs nothing and says so, and the
# build goes on (docs/building.md's "Other systems" names the packages there).
#   tools/setup.sh GROUP...        play, page, test, ci, windows, web
set -euo pipefail
list="$(dirname "$0")/packages.txt"
me="tools/setup.sh"

if [ $# = 0 ]; then
    echo "usage: $me GROUP... (the groups of $list: play, page, test, ci, windows, web)" >&2
    exit 2
fi
packages=()
for group in "$@"; do
    [[ "$group" =~ ^[a-z]+$ ]] || { echo "$me: no group '$group' in $list" >&2; exit 2; }
    line=$(grep "^$group: " "$list") || { echo "$me: no group '$group' in $list" >&2; exit 2; }
    read -r -a names <<< "${line#*: }"
    packages+=("${names[@]}")
done

if ! command -v apt-get > /dev/null || ! command -v dpkg-query > /dev/null; then
    echo "$me: no apt-get here, so nothing is installed; \"Other systems\" in docs/building.md names the packages" >&2
    exit 0
fi
missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2> /dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0

# apt-get asks before it installs more than it was given, unless nobody is
# there to answer; debconf asks nothing (the packages' defaults do).
yes=()
[ -t 0 ] || yes=(-y)
install=(env DEBIAN_FRONTEND=noninteractive apt-get install "${yes[@]}" -q "${missing[@]}")
update=(env DEBIAN_FRONTEND=noninteractive apt-get update -q)
if [ "$(id -u)" = 0 ]; then
    echo "$me: installing ${missing[*]}"
    "${update[@]}" && "${install[@]}"
elif command -v sudo > /dev/null; then
    echo "$me: installing ${missing[*]} (with sudo)"
    sudo "${update[@]}" && sudo "${install[@]}"
else
    echo "$me: installing ${missing[*]} (with su: root's password)"
    su root -c "$(printf '%q ' "${update[@]}") && $(printf '%q ' "${install[@]}")"
fi
