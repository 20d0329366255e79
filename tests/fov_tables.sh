# The shadow tables in src/game/fov_tables.cpp are what make_fov_tables
# makes: its checks pass and the file is current.
#   fov_tables.sh MAKE_FOV_TABLES REPO
set -euo pipefail
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$1" > "$WORK/fov_tables.cpp"
if ! cmp -s "$WORK/fov_tables.cpp" "$2/src/game/fov_tables.cpp"; then
    echo "FAIL: src/game/fov_tables.cpp is not what make_fov_tables makes" >&2
    exit 1
fi
echo ok
