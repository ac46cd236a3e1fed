#!/bin/sh
# One target's campaign of scripts/fuzz, with a stand-in fuzzer whose runs
# end as a scenario says: the leak checker's own failure lets the campaign go
# on; what the fuzzer saved then, and any empty input, stays only when it
# fails again on its own, and then ends the campaign as a failing input of
# the target does. An input that ran out of time stays only when it is slow
# again on its own, past the slow start of a process; otherwise the
# campaign goes on.
#     test_fuzz.sh <path of scripts/fuzz>
set -u
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/tree/scripts" "$work/tree/tests/fuzz/corpus/stub" "$work/build/tests/fuzz"
cp "$script" "$work/tree/scripts/fuzz"
# The stand-in: run alone on files, it fails when a file says "fails", and
# reports each run's time: 6 s for a file that says "slow", else 7 s for the
# process's first run and 10 ms after it.
# Fuzzing, its Nth run does what line N of $STUB_RUNS says:
#   fault CONTENT    the leak checker's tracer crashes after 5 inputs and the
#                    fuzzer saves CONTENT (possibly empty) as a crash;
#   crash CONTENT    an input fails after 7 inputs and is saved;
#   timeout CONTENT  the first input runs out of time and is saved;
#   done             600 inputs run, no failure.
cat >"$work/build/tests/fuzz/fuzz_stub" <<'STUB'
#!/bin/sh
last=
prefix=
for arg in "$@"; do
    case "$arg" in
    -artifact_prefix=*) prefix=${arg#-artifact_prefix=} ;;
    esac
    last=$arg
done
if [ -f "$last" ]; then
    ms=7000
    for arg in "$@"; do
        [ -f "$arg" ] || continue
        case "$(cat "$arg")" in
        fails) exit 1 ;;
        slow) ms=6000 ;;
        esac
        echo "Executed $arg in $ms ms"
        ms=10
    done
    exit 0
fi
n=$(($(cat "$STUB_COUNT" 2>/dev/null || echo 0) + 1))
echo "$n" >"$STUB_COUNT"
set -- $(sed -n "${n}p" "$STUB_RUNS")
case "${1:-done}" in
fault)
    echo "#5	pulse  cov: 10 ft: 10 corp: 1/1b exec/s: 5 rss: 30Mb"
    echo "Tracer caught signal 11: addr=0x0 pc=0x1 sp=0x2"
    echo "==1==LeakSanitizer has encountered a fatal error."
    printf '%s' "${2:-}" >"${prefix}crash-$n"
    exit 1 ;;
crash)
    echo "#7	NEW    cov: 12 ft: 12 corp: 2/2b exec/s: 7 rss: 30Mb"
    echo "==1== ERROR: AddressSanitizer: heap-use-after-free"
    printf '%s' "${2:-}" >"${prefix}crash-$n"
    exit 1 ;;
timeout)
    echo "ALARM: working on the last Unit for 5 seconds"
    echo "==1== ERROR: libFuzzer: timeout after 5 seconds"
    printf '%s' "${2:-}" >"${prefix}timeout-$n"
    exit 70 ;;
esac
echo "stat::number_of_executed_units: 600"
echo "stat::peak_rss_mb:              31"
STUB
chmod +x "$work/build/tests/fuzz/fuzz_stub"

# expect NAME STATUS LINE RUN...: the campaign over runs RUN... exits with
# STATUS and prints LINE (spaces squeezed).
expect() {
    name=$1 status=$2 line=$3
    shift 3
    rm -rf "$work/build/corpus" "$work/build/artifacts" "$work/build/logs" "$work/count"
    printf '%s\n' "$@" >"$work/runs"
    output=$(STUB_RUNS="$work/runs" STUB_COUNT="$work/count" TESSERA_FUZZ_TREE="$work/build" \
        TESSERA_FUZZ_SECONDS=60 sh "$work/tree/scripts/fuzz" --run-one stub 2>&1)
    got=$?
    output=$(printf '%s\n' "$output" | tr -s ' ')
    if [ "$got" -ne "$status" ] || [ "$output" != "$line" ]; then
        echo "FAIL $name: status $got (expected $status)"
        echo "    got      '$output'"
        echo "    expected '$line'"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

expect "no failure" 0 "stub ok runs 600 peak rss 31 MB failing inputs 0" "done"
expect "the leak checker fails twice, then the time runs out" 0 \
    "stub ok runs 610 peak rss 31 MB failing inputs 0 (leak checker failed 2 times, 2 inputs dropped)" \
    "fault" "fault passes" "done"
expect "an input saved by the leak checker's failure that fails again stays" 1 \
    "stub FAILED (exit 1) runs 5 peak rss ? MB failing inputs 1 (leak checker failed 1 times, 0 inputs dropped)" \
    "fault fails" "done"
expect "a failing input ends the campaign" 1 "stub FAILED (exit 1) runs 7 peak rss ? MB failing inputs 1" \
    "crash passes" "done"
expect "an empty input saved without failing again is dropped" 1 \
    "stub FAILED (exit 1) runs 7 peak rss ? MB failing inputs 0 (leak checker failed 0 times, 1 inputs dropped)" \
    "crash"
expect "inputs that ran out of time but are not slow again alone are dropped, and the campaign goes on" 0 \
    "stub ok runs 600 peak rss 31 MB failing inputs 0 (2 timed-out inputs not slow again alone: dropped)" \
    "timeout" "timeout seed" "done"
expect "an input that is slow again alone stays and ends the campaign" 70 \
    "stub FAILED (exit 70) runs 0 peak rss ? MB failing inputs 1" \
    "timeout slow" "done"

[ "$failures" -eq 0 ]
