# What every script needs: where things are, and how progress and failure are shown.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vtzemshim
log=$root/build/logs/$(basename "$0").log

stage() {
    printf '==> %s\n' "$*" >&2
}

fail() {
    printf 'error: %s\n' "$*" >&2
    exit 1
}

# answer_help "$@": a first argument --help prints the comment at the top of the running script (its
# usage line, then what it does) and ends the script with success.
answer_help() {
    if [[ ${1:-} == --help ]]; then
        awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "$0"
        exit 0
    fi
}

# start_log NAME: long output goes to build/logs/NAME.log from here on.
start_log() {
    log=$root/build/logs/$1.log
    mkdir -p "$(dirname "$log")"
    : >"$log"
}

# logged WHAT COMMAND...: runs the command into the log; a failure ends the script.
logged() {
    local what=$1 status start
    shift
    mkdir -p "$(dirname "$log")"
    touch "$log"
    start=$(stat -c %s "$log")
    # Under "if" or "||" bash would ignore errexit inside a function that is run here.
    set +e
    (
        set -e
        "$@"
    ) >>"$log" 2>&1 </dev/null
    status=$?
    set -e
    if ((status != 0)); then
        tail -c "+$((start + 1))" "$log" | tail -n 60 | cut -c1-300 >&2
        fail "$what failed; the whole output is in $log"
    fi
}

# require_preset GIVEN ALLOWED...
require_preset() {
    local given=$1
    shift
    [[ " $* " == *" $given "* && -n $given ]] || fail "unknown preset '$given'; use one of: $*"
}

# cached FOLDER WHAT FUNCTION [ARGUMENTS]: makes sure that FOLDER exists in the cache.
# The function runs in a scratch folder and fills the folder "result" there, which is renamed into
# place only when it is whole: an interrupted build leaves nothing that a later run would trust.
cached() {
    local folder=$1 what=$2 lock
    shift 2
    [[ -d $folder ]] && return
    mkdir -p "$(dirname "$folder")"
    exec {lock}>"$folder.lock"
    flock "$lock"
    if [[ ! -d $folder ]]; then
        stage "$what"
        rm -rf "$folder.partial"
        mkdir -p "$folder.partial/result"
        logged "$what" run_in "$folder.partial" "$@"
        mv "$folder.partial/result" "$folder"
        rm -rf "$folder.partial"
    fi
    exec {lock}>&-
}

run_in() {
    cd "$1"
    "${@:2}"
}
