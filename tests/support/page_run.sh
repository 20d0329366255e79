# dweller-page run as a command by the tests of tests/page/: run leaves its
# status in $status, its output in out and err; ok wants status 0; refused
# wants status 2 and a message on standard error. Needs $PAGE and fail.
#   source tests/support/page_run.sh
run() {
    status=0
    "$PAGE" "$@" < /dev/null > out 2> err || status=$?
}
ok() {
    run "$@"
    [ "$status" = 0 ] || fail "$* ended with $status: $(cat err)"
}
refused() {  # refused MESSAGE ARGS...: status 2, MESSAGE on standard error
    local message=$1
    shift
    run "$@"
    [ "$status" = 2 ] || fail "$*: status $status"
    grep -qF -- "$message" err || fail "$*: said '$(cat err)', not '$message'"
}
