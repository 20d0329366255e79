# Shared by the tests that run the programs as commands: a scratch folder,
# $WORK, removed on the way out, and fail, which says why and stops the test.
#   source tests/support/scratch.sh
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
