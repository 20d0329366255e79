# The test command's last lines list what was skipped, with each reason: a
# small project of two tests, one skipped the way the scripts skip, run by
# ctest with the build tree's own CTestCustom.cmake (its folder changed to
# the small project's), ends with the list; with no skip it ends as ctest
# does. A reason left from an earlier run is not listed again.
#   skip_summary.sh BUILD_DIR REPO
set -euo pipefail
BUILD=$(realpath "$1")
REPO=$(realpath "$2")
source "$(dirname "$0")/support/scratch.sh"

mkdir "$WORK/p"
cat > "$WORK/p/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(p NONE)
enable_testing()
add_test(NAME runs COMMAND true)
add_test(NAME cannot COMMAND bash -c "source '$REPO/tests/support/scratch.sh'; skip 'no such thing here'")
set_tests_properties(runs cannot PROPERTIES SKIP_RETURN_CODE 77)
set_property(TEST cannot PROPERTY ENVIRONMENT DWELLER_SKIPS=$WORK/b/Testing/skipped DWELLER_TEST=cannot)
CMAKE
cmake -S "$WORK/p" -B "$WORK/b" > /dev/null
sed "s|$BUILD|$WORK/b|g" "$BUILD/CTestCustom.cmake" > "$WORK/b/CTestCustom.cmake"

ctest --test-dir "$WORK/b" > "$WORK/out" 2>&1 || fail "ctest: $(cat "$WORK/out")"
[ "$(tail -2 "$WORK/out")" = "Skipped, and why:
  cannot: no such thing here" ] || fail "the last lines: $(tail -5 "$WORK/out")"
ctest --test-dir "$WORK/b" -R runs > "$WORK/out" 2>&1 || fail "ctest -R runs: $(cat "$WORK/out")"
! grep -q "Skipped" "$WORK/out" || fail "an earlier skip listed again: $(tail -5 "$WORK/out")"
echo ok
