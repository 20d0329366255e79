# Shared by the tests that run the programs as commands: a scratch folder,
# $WORK, removed on the way out; fail, which says why and stops the test;
# and skip, which says why the test cannot run here and ends it as skipped
# (status 77), leaving the reason for the test command's last lines
# (tests/skipped.py) where ctest says (DWELLER_SKIPS, DWELLER_TEST).
#   source tests/support/scratch.sh
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() {
    echo "skipped: $*"
    if [ -n "${DWELLER_SKIPS:-}" ] && [ -n "${DWELLER_TEST:-}" ]; then
        mkdir -p "$DWELLER_SKIPS" && echo "$*" > "$DWELLER_SKIPS/$DWELLER_TEST"
    fi
    exit 77
}
