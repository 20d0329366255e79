# tools/setup.sh, against stand-ins for apt-get and dpkg-query: it installs
# just the missing packages of the groups it is given, says which, and asks
# for them as root, through sudo, or through su where there is no sudo; it
# does nothing when all is there, and installs nothing where there is no
# apt-get. docs/building.md shows tools/packages.txt as it is, and the
# README's commands and .ci/run install through tools/setup.sh.
#   setup.sh REPO
set -euo pipefail
REPO=$(realpath "$1")
source "$(dirname "$0")/../support/scratch.sh"
SETUP=$REPO/tools/setup.sh

# docs/building.md's list is the file's, line for line.
grep '^[a-z]*: ' "$REPO/tools/packages.txt" > "$WORK/groups"
while read -r line; do
    grep -qxF "$line" "$REPO/docs/building.md" || fail "docs/building.md does not list '$line'"
done < "$WORK/groups"
grep -qF 'tools/setup.sh play && cmake -S . -B build' "$REPO/README.md" || fail "the play command installs nothing"
grep -qF 'tools/setup.sh play page test && cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDWELLER_TESTS=ON' \
    "$REPO/README.md" || fail "the test command installs nothing"
grep -q '^bash tools/setup.sh "${groups\[@\]}"' "$REPO/.ci/run" || fail ".ci/run does not install through tools/setup.sh"

# A machine of stand-ins: dpkg-query knows the packages in $WORK/installed,
# apt-get, sudo and su write what they were asked to $WORK/calls; id says
# who we are ($WORK/uid). Nothing else but the few tools setup.sh uses.
mkdir "$WORK/bin"
for tool in bash dirname grep env; do
    ln -s "$(command -v "$tool")" "$WORK/bin/$tool"
done
cat > "$WORK/bin/dpkg-query" <<EOF
#!$(command -v bash)
grep -qx "\${@: -1}" "$WORK/installed" && printf 'install ok installed'
exit 0
EOF
cat > "$WORK/bin/apt-get" <<EOF
#!$(command -v bash)
echo "apt-get \$* (DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-})" >> "$WORK/calls"
EOF
cat > "$WORK/bin/sudo" <<EOF
#!$(command -v bash)
echo "sudo" >> "$WORK/calls"
exec "\$@"
EOF
cat > "$WORK/bin/su" <<EOF
#!$(command -v bash)
echo "su \$1 \$2" >> "$WORK/calls"
exec bash -c "\$3"
EOF
cat > "$WORK/bin/id" <<EOF
#!$(command -v bash)
read -r uid < "$WORK/uid"
echo "\$uid"
EOF
chmod +x "$WORK"/bin/{dpkg-query,apt-get,sudo,su,id}
bash_path=$(command -v bash)

# run UID GROUPS...: tools/setup.sh on the stand-ins, without a terminal.
run() {
    echo "$1" > "$WORK/uid"
    shift
    : > "$WORK/calls"
    status=0
    PATH="$WORK/bin" "$bash_path" "$SETUP" "$@" < /dev/null > "$WORK/out" 2> "$WORK/err" || status=$?
}

printf '%s\n' git make cmake > "$WORK/installed"
run 0 play
[ "$status" = 0 ] || fail "as root: status $status: $(cat "$WORK/err")"
[ "$(cat "$WORK/out")" = "tools/setup.sh: installing g++ libncurses-dev" ] || fail "as root it said: $(cat "$WORK/out")"
[ "$(cat "$WORK/calls")" = "apt-get update -q (DEBIAN_FRONTEND=noninteractive)
apt-get install -y -q g++ libncurses-dev (DEBIAN_FRONTEND=noninteractive)" ] || fail "as root: $(cat "$WORK/calls")"

run 1000 play page
[ "$status" = 0 ] || fail "with sudo: status $status: $(cat "$WORK/err")"
[ "$(cat "$WORK/out")" = "tools/setup.sh: installing g++ libncurses-dev libpng-dev libjpeg-dev (with sudo)" ] ||
    fail "with sudo it said: $(cat "$WORK/out")"
[ "$(grep -c '^sudo$' "$WORK/calls")" = 2 ] && grep -q "^apt-get install -y -q g++ libncurses-dev libpng-dev" "$WORK/calls" ||
    fail "with sudo: $(cat "$WORK/calls")"

rm "$WORK/bin/sudo"
run 1000 play
[ "$status" = 0 ] || fail "with su: status $status: $(cat "$WORK/err")"
[ "$(cat "$WORK/out")" = "tools/setup.sh: installing g++ libncurses-dev (with su: root's password)" ] ||
    fail "with su it said: $(cat "$WORK/out")"
[ "$(head -1 "$WORK/calls")" = "su root -c" ] && grep -q "^apt-get install -y -q g++ libncurses-dev " "$WORK/calls" ||
    fail "with su: $(cat "$WORK/calls")"

# All there: nothing said, nothing run.
grep '^play: ' "$REPO/tools/packages.txt" | cut -d' ' -f2- | tr ' ' '\n' > "$WORK/installed"
run 1000 play
[ "$status" = 0 ] && [ ! -s "$WORK/out" ] && [ ! -s "$WORK/err" ] && [ ! -s "$WORK/calls" ] ||
    fail "with all there: status $status, said $(cat "$WORK/out" "$WORK/err"), ran $(cat "$WORK/calls")"

# A failed install fails the command, so the README's && stops there.
printf '#!%s\nexit 100\n' "$bash_path" > "$WORK/bin/apt-get"
: > "$WORK/installed"
run 0 play
[ "$status" != 0 ] || fail "a failed apt-get passed for done"

# No such group; no group at all: status 2, and no install.
for groups in bogus "play ../x" ""; do
    # shellcheck disable=SC2086
    run 0 $groups
    [ "$status" = 2 ] && [ ! -s "$WORK/calls" ] || fail "groups '$groups': status $status"
    grep -q "no group\|usage" "$WORK/err" || fail "groups '$groups' said: $(cat "$WORK/err")"
done

# No apt-get: nothing installed, and said; the command goes on.
rm "$WORK/bin/apt-get" "$WORK/bin/dpkg-query"
run 1000 play
[ "$status" = 0 ] || fail "without apt-get: status $status"
grep -qF "no apt-get here, so nothing is installed; \"Other systems\" in docs/building.md" "$WORK/err" || fail "without apt-get it said: $(cat "$WORK/err")"
echo ok
