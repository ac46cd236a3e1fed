#!/bin/sh
# The fuzz replay's per-input limits: an input that keeps the processor busy
# past the CPU limit, or takes memory past the memory limit, fails the replay
# with a line naming it; inputs within them replay.
#     test_replay_limits.sh <replay program of replay_limits_probe.cpp>
set -u
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for name in quick spin hog; do
    mkdir -p "$work/$name"
    printf '%s' "$name" >"$work/$name/input-$name"
done

# expect NAME STATUS PATTERN [VARIABLE=VALUE...]: the replay of folder NAME
# exits with STATUS (any failure for 1) and its output matches PATTERN.
expect() {
    name=$1 status=$2 pattern=$3
    shift 3
    output=$(env "$@" "$probe" "$work/$name" 2>&1)
    got=$?
    [ "$got" -eq 0 ] || got=1
    if [ "$got" -ne "$status" ] || ! printf '%s\n' "$output" | grep -q -- "$pattern"; then
        echo "FAIL $name: status $got (expected $status), output:"
        printf '%s\n' "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

expect quick 0 "replayed 1 inputs" TESSERA_REPLAY_CPU_SECONDS=0.5 TESSERA_REPLAY_RSS_MB=128
expect spin 1 "fuzz replay: $work/spin/input-spin: CPU time past its limit of 0.5 s per input" \
    TESSERA_REPLAY_CPU_SECONDS=0.5
expect hog 1 "fuzz replay: $work/hog/input-hog: .*resident memory past its limit of 128 MiB per input" \
    TESSERA_REPLAY_RSS_MB=128
[ "$failures" -eq 0 ]
