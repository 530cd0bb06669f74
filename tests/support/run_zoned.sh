# run_zoned.sh FILTER PROGRAM...: runs the tests of a GoogleTest program that FILTER chooses, and fails
# unless each of the filter's patterns chose a test and every test that it chose passed.
# GoogleTest ends with 0 when its filter chooses no test, or when the tests that it chooses skip: the run of
# a zone for a test that has been renamed since would pass without checking anything, and so would a zone in
# which one of the tests that a pattern names skips. So what became of each test is read from the program's
# XML report. What it prints depends on settings that a developer may keep in the environment, such as
# GTEST_BRIEF, which leaves out the lines of the tests that passed; the report's path is given on the
# command line, which outweighs GTEST_OUTPUT.
set -uo pipefail

filter=$1
# The filter names the tests to run; a share of them that sharding settings in the environment chose would
# leave some of them out.
unset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX GTEST_SHARD_STATUS_FILE
report=$(mktemp -d zoned.XXXXXX) || exit
trap 'rm -rf "$report"' EXIT
# A relative path, so that it means the same folder to a Windows program as to this script.
"${@:2}" --gtest_filter="$filter" --gtest_output="xml:$report/tests.xml"
status=$?
((status == 0)) || exit "$status"
[[ -s $report/tests.xml ]] || {
    echo "run_zoned.sh: the program wrote no report of its tests" >&2
    exit 1
}

# A test passed when it ran, was not skipped and has no failure. GoogleTest writes each <testcase> on a line of
# its own, closed on that line when it holds nothing, and each failure as a <failure> element inside it. Each
# test of the report is given as its name, a tab, and "passed" or "not passed".
mapfile -t reported < <(tr -d '\r' <"$report/tests.xml" | awk '
    function attribute(line, key) {
        return match(line, " " key "=\"[^\"]*\"") ? substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4) : ""
    }
    function close_case() {
        if (current != "") print current "\t" (ran && !failed ? "passed" : "not passed")
        current = ""
    }
    /<testcase / {
        close_case()
        current = attribute($0, "classname") "." attribute($0, "name")
        ran = attribute($0, "status") == "run" && attribute($0, "result") == "completed"
        failed = 0
        if ($0 ~ /\/>[[:space:]]*$/) close_case()
        next
    }
    /<failure/ { failed = 1 }
    /<\/testcase>/ { close_case() }
')
# Each pattern must choose a test, and every test of the report that it chooses must have passed.
IFS=: read -ra patterns <<<"$filter"
for pattern in "${patterns[@]}"; do
    chosen=0
    for entry in "${reported[@]}"; do
        test=${entry%%$'\t'*}
        [[ $test == $pattern ]] || continue # a glob, as GoogleTest's * and ? are
        chosen=1
        [[ ${entry#*$'\t'} == passed ]] || {
            echo "run_zoned.sh: $test, which $pattern chooses, did not pass" >&2
            status=1
        }
    done
    ((chosen)) || {
        echo "run_zoned.sh: no test in the report matches $pattern" >&2
        status=1
    }
done
exit "$status"
