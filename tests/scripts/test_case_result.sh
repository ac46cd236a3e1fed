#!/bin/sh
# Reports the result of one test case that ran in a batch (see
# cmake/TesseraTestBatches.cmake): FILE, as the batch's process wrote it.
# Exit status 0 passed, 1 failed, 77 skipped.
file=$1
if [ ! -f "$file" ]; then
    echo "no result: the batch's process ended before this case did (see the batch's test)"
    exit 1
fi
cat "$file"
case "$(head -n 1 "$file")" in
    PASSED) exit 0 ;;
    SKIPPED) exit 77 ;;
    *) exit 1 ;;
esac
