# run_zoned.sh FILTER PROGRAM...: runs the tests of a GoogleTest program that FILTER chooses, and fails
# unless each of the filter's patterns chose a test that passed.
# GoogleTest ends with 0 when its filter chooses no test, or when the tests that it chooses skip: the run of
# a zone for a test that has been renamed since would pass without checking anything. So the names of the
# tests that passed are read from what the program reports.
set -uo pipefail

filter=$1
output=$("${@:2}" --gtest_color=no --gtest_filter="$filter")
status=$?
printf '%s\n' "$output"
((status == 0)) || exit "$status"

mapfile -t passed < <(tr -d '\r' <<<"$output" | sed -En 's/^\[       OK \] ([^ ]+).*/\1/p')
IFS=: read -ra patterns <<<"$filter"
for pattern in "${patterns[@]}"; do
    found=0
    for test in "${passed[@]}"; do
        [[ $test == $pattern ]] && found=1 # a glob, as GoogleTest's * and ? are
    done
    ((found)) || {
        echo "run_zoned.sh: no test that passed matches $pattern" >&2
        status=1
    }
done
exit "$status"
