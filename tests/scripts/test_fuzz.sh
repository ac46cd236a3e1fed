#!/bin/sh
# One target's campaign of scripts/fuzz, with a stand-in fuzzer whose runs
# end as a scenario says: the leak checker's own failure lets the campaign go
# on; what the fuzzer saved then, and any empty input, stays only when it
# fails again on its own, and then ends the campaign as a failing input of
# the target does.
#     test_fuzz.sh <path of scripts/fuzz>
set -u
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/tree/scripts" "$work/tree/tests/fuzz/corpus/stub" "$work/build/tests/fuzz"
cp "$script" "$work/tree/scripts/fuzz"
# The stand-in: run alone on a file, it fails when the file says "fails";
# fuzzing, its Nth run does what line N of $STUB_RUNS says:
#   fault CONTENT  the leak checker's tracer crashes after 5 inputs and the
#                  fuzzer saves CONTENT (possibly empty) as a crash;
#   crash CONTENT  an input fails after 7 inputs and is saved;
#   done           600 inputs run, no failure.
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
    [ "$(cat "$last")" != fails ]
    exit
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

[ "$failures" -eq 0 ]
