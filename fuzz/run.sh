#!/usr/bin/env bash
# Runs every fuzz target of a build for a bounded time, from its seed corpus
# (new inputs go to BUILD/fuzz-corpus/NAME, the tree stays as it is), with its
# dictionary and input size limit. A crash, a sanitizer report, a timeout or
# a failed check fails the run; the input is then shown in the log.
#   fuzz/run.sh BUILD [SECONDS_PER_TARGET] [TARGETS_AT_ONCE]
set -uo pipefail
FUZZ=$(cd "$(dirname "$0")" && pwd)
BUILD=$(realpath "$1")
SECONDS_EACH=${2:-60}
AT_ONCE=${3:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}

# The longest input worth trying, per target: a page file of the widest
# numbers is about 32 KB, a console font of 256 glyphs of 32 x 32 pixels
# 32 KB, a picture of a few chunks or markers and some pixels 32 KB; a page
# in any other format, or a key script, fits in 8 KB.
max_len() {
    case $1 in
        pagefile) echo 40000 ;;
        psf|png|jpeg) echo 40000 ;;
        *) echo 8192 ;;
    esac
}

run_one() {
    local name=$1 target=$BUILD/fuzz/$1_fuzz
    local corpus=$BUILD/fuzz-corpus/$name artifacts=$BUILD/fuzz-artifacts/$name/
    mkdir -p "$corpus" "$artifacts"
    local args=(-max_total_time="$SECONDS_EACH" -max_len="$(max_len "$name")" -timeout=10
                -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts")
    [ -f "$FUZZ/$name.dict" ] && args+=(-dict="$FUZZ/$name.dict")
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$target" "${args[@]}" "$corpus" "$FUZZ/corpus/$name" > "$BUILD/fuzz-$name.log" 2>&1
}

names=()
for target in "$BUILD"/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    names+=("${name%_fuzz}")
done
[ ${#names[@]} -gt 0 ] || { echo "no fuzz targets in $BUILD/fuzz" >&2; exit 1; }

declare -A status
pids=()
for name in "${names[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$AT_ONCE" ]; do wait -n; done
    echo "--- ${name}_fuzz: ${SECONDS_EACH} s"
    run_one "$name" &
    pids+=("$!")
done
for i in "${!names[@]}"; do
    wait "${pids[$i]}"
    status[${names[$i]}]=$?
done

failed=0
for name in "${names[@]}"; do
    log=$BUILD/fuzz-$name.log
    if [ "${status[$name]}" = 0 ]; then
        # The coverage reached and the executions made.
        done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)
        runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
        echo "${name}_fuzz: passed, ${runs:-?} executions; ${done_line:-no DONE line}"
    else
        failed=1
        echo "=== ${name}_fuzz FAILED (status ${status[$name]}); the end of its log:"
        tail -60 "$log"
        for input in "$BUILD/fuzz-artifacts/$name"/*; do
            [ -f "$input" ] || continue
            echo "--- the input, $(basename "$input") ($(stat -c %s "$input") bytes):"
            od -A d -c "$input" | head -80
        done
    fi
done
exit $failed
