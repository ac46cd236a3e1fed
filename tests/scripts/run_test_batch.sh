#!/bin/sh
# Runs one batch of a test program's cases in one process (see
# cmake/TesseraTestBatches.cmake): RESULTS NAME COMMAND...
#
# Each case's result is left in RESULTS for the case's own test to report.
# The batch passes when the program ends as a test program should: all its
# cases passed, or some failed (status 1) and it still wrote how many at
# its end. Any other end (a crash, a sanitizer's report, a leak found at
# exit, a case that never ended) fails the batch, with its whole output.
results=$1
name=$2
shift 2
mkdir -p "$results" || exit 1
rm -f "$results/$name.end"
# No result of an earlier run stands in for a case that does not end now.
for argument in "$@"; do
    case "$argument" in
        --gtest_filter=*)
            echo "${argument#--gtest_filter=}" | tr ':' '\n' | tr '/' '@' | while read -r case; do
                rm -f "$results/$case"
            done
            ;;
    esac
done
TESSERA_TEST_RESULTS=$results TESSERA_TEST_BATCH=$name "$@"
status=$?
[ "$status" -eq 0 ] && exit 0
if [ "$status" -eq 1 ] && [ -s "$results/$name.end" ] && [ "$(cat "$results/$name.end")" != 0 ]; then
    echo "run_test_batch: $(cat "$results/$name.end") case(s) failed; each is reported by its own test"
    exit 0
fi
echo "run_test_batch: the batch's process ended with status $status" >&2
exit 1
