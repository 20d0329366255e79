# The shadow tables in src/game/fov_tables.cpp and their header
# src/game/fov_tables.h are what make_fov_tables makes: its checks pass and
# both files are current.
#   fov_tables.sh MAKE_FOV_TABLES REPO
set -euo pipefail
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$1" > "$WORK/fov_tables.cpp"
"$1" --header > "$WORK/fov_tables.h"
for f in fov_tables.cpp fov_tables.h; do
    if ! cmp -s "$WORK/$f" "$2/src/game/$f"; then
        echo "FAIL: src/game/$f is not what make_fov_tables makes" >&2
        exit 1
    fi
done
echo ok
