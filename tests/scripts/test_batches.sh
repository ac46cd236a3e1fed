#!/bin/sh
# A batch of test cases and the tests that report its cases, with a stand-in
# test program whose end a scenario chooses: failing cases fail only their
# own tests; a batch that ends any other way fails, and its cases that did
# not end report no result, whatever an earlier run left.
#     test_batches.sh <tests/scripts folder>
set -u
scripts=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-in: writes the result of each case named by $PASS, $FAIL and
# $SKIP as the real programs do, then ends with $STATUS, writing the count
# of failed cases first unless $END is "no".
cat >"$work/program" <<'STUB'
#!/bin/sh
for case in $PASS; do printf 'PASSED\n' >"$TESSERA_TEST_RESULTS/$case"; done
for case in $FAIL; do printf 'FAILED\nwhere.cpp:3: Failure\nthe reason\n' >"$TESSERA_TEST_RESULTS/$case"; done
for case in $SKIP; do printf 'SKIPPED\nwhere.cpp:4: Skipped\nno display\n' >"$TESSERA_TEST_RESULTS/$case"; done
[ "$END" = no ] || echo "$(echo $FAIL | wc -w)" >"$TESSERA_TEST_RESULTS/$TESSERA_TEST_BATCH.end"
exit "$STATUS"
STUB

# expect NAME WANTED-STATUS COMMAND...
expect() {
    name=$1
    wanted=$2
    shift 2
    "$@" >"$work/out" 2>&1
    status=$?
    if [ "$status" -ne "$wanted" ]; then
        echo "FAILED: $name: status $status, wanted $wanted"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}

batch() {
    sh "$scripts/run_test_batch.sh" "$work/results" b1 env PASS="$PASS" FAIL="$FAIL" SKIP="$SKIP" END="$END" \
        STATUS="$STATUS" sh "$work/program" --gtest_filter=A.one:A.two:P/A.three/0
}
result() { sh "$scripts/test_case_result.sh" "$work/results/$1"; }

# Every case passed.
PASS="A.one A.two P@A.three@0" FAIL="" SKIP="" END=yes STATUS=0
expect "all passed: batch" 0 batch
expect "all passed: a case" 0 result A.one
expect "all passed: a parameterised case" 0 result P@A.three@0

# One case failed, one was skipped: the batch passes, the cases report theirs.
PASS="A.one" FAIL="A.two" SKIP="P@A.three@0" END=yes STATUS=1
expect "a failure: batch" 0 batch
expect "a failure: the passing case" 0 result A.one
expect "a failure: the failing case" 1 result A.two
grep -q "the reason" "$work/out" || { echo "FAILED: the failing case does not show its failure"; failures=$((failures + 1)); }
expect "a failure: the skipped case" 77 result P@A.three@0

# The process died in the second case: the batch fails, and neither that
# case nor the next passes on what the earlier runs left.
PASS="A.one" FAIL="" SKIP="" END=no STATUS=134
expect "a crash: batch" 1 batch
expect "a crash: the case before" 0 result A.one
expect "a crash: the case it died in" 1 result A.two
expect "a crash: the case after" 1 result P@A.three@0

# Every case passed, but the leak checker found a leak at the end.
PASS="A.one A.two P@A.three@0" FAIL="" SKIP="" END=yes STATUS=23
expect "a leak: batch" 1 batch

# Status 1 with no case failed (a sanitizer's report after the cases).
PASS="A.one A.two P@A.three@0" FAIL="" SKIP="" END=yes STATUS=1
expect "a report after the cases: batch" 1 batch

[ "$failures" -eq 0 ] && echo "test_batches: ok"
[ "$failures" -eq 0 ]
