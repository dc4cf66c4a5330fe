# Following a long step (a build, a test run): its output goes whole into a log, and the person
# sees how many of its steps have finished: on a terminal one line counting up in place,
# elsewhere (a pipe, CI) a line at every quarter of the steps and after two minutes without one.
# Sourced after report.sh, never run.

# _progress_begin LABEL: starts following one step.
_progress_begin() {
    progress_label=$1
    progress_quarter=0
    progress_said=$SECONDS
    progress_tty=0
    [ -t 1 ] && progress_tty=1
    return 0
}

# _progress_show DONE TOTAL UNIT [NOTE]: the count, when it is time to show it.
_progress_show() {
    local done=$1 total=$2 unit=$3 note=${4:-}
    [ "$total" -gt 0 ] || return 0
    if [ "$progress_tty" = 1 ]; then
        printf '\r\033[K%s: %s: %d/%d %s%s' "$who" "$progress_label" "$done" "$total" "$unit" "$note"
        return 0
    fi
    local quarter=$((done * 4 / total))
    if [ "$quarter" -gt "$progress_quarter" ] || [ $((SECONDS - progress_said)) -ge 120 ]; then
        progress_quarter=$quarter
        progress_said=$SECONDS
        say "$progress_label: $done/$total $unit$note"
    fi
    return 0
}

# _progress_clear: removes the counting line of a terminal before other lines are printed.
_progress_clear() {
    [ "$progress_tty" = 1 ] && printf '\r\033[K'
    return 0
}

# _progress_read: the next line of standard input into `line`; status 1 at its end, 2 when none
# came for 20 seconds (a partial line is kept for the next call).
_progress_read() {
    local piece=""
    if IFS= read -r -t 20 piece; then
        line=$progress_pending$piece
        progress_pending=""
        return 0
    elif [ $? -gt 128 ]; then
        progress_pending+=$piece
        return 2
    fi
    line=$progress_pending$piece
    progress_pending=""
    [ -n "$line" ] && return 0
    return 1
}

# _follow LABEL LOG UNIT TAKE [TOTAL]: the loop of both followers; the output is added to LOG.
# The count starts at 0 of TOTAL when it is known. After each line read (status 0) or each wait
# for one (status 2), `TAKE STATUS` looks at `line` and updates `finished`, `total` and `note`.
_follow() {
    _progress_begin "$1"
    local log=$2 unit=$3 take=$4 line finished=0 total=${5:-0} note="" outcome fd
    progress_pending=""
    exec {fd}>>"$log"
    _progress_show "$finished" "$total" "$unit"
    while :; do
        _progress_read && outcome=0 || outcome=$?
        [ "$outcome" = 1 ] && break
        [ "$outcome" = 0 ] && printf '%s\n' "$line" >&"$fd"
        "$take" "$outcome"
        _progress_show "$finished" "$total" "$unit" "$note"
    done
    exec {fd}>&-
    _progress_clear
}

# follow_build LABEL LOG [TOTAL]: ninja's output on standard input (its "[finished/total]" lines)
# of a build of TOTAL steps. The steps of CMake's check of its build files, which Ninja counts
# apart before the build, are not counted.
follow_build() { _follow "$1" "$2" steps _take_ninja_line "${3:-}"; }

_take_ninja_line() {
    if [ "$1" = 0 ] && [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\ (.*)$ ]]; then
        case ${BASH_REMATCH[3]} in
            "Re-checking globbed directories..." | "Re-running CMake...") ;;
            *)
                finished=${BASH_REMATCH[1]}
                total=${BASH_REMATCH[2]}
                ;;
        esac
    fi
    return 0
}

# follow_tests LABEL LOG: ctest's output on standard input (its "Start" and result lines). A test
# that fails is named at once; the count names the tests still running.
follow_tests() {
    local failed=0
    local -A running=()
    _follow "$1" "$2" tests _take_ctest_line
}

_take_ctest_line() {
    local name
    if [ "$1" != 0 ]; then
        :
    elif [[ $line =~ ^\ *Start\ +[0-9]+:\ (.+)$ ]]; then
        running[${BASH_REMATCH[1]}]=$SECONDS
    elif [[ $line =~ ^\ *([0-9]+)/([0-9]+)\ Test\ +#[0-9]+:\ ([^ ]+)\ .*$ ]]; then
        finished=${BASH_REMATCH[1]}
        total=${BASH_REMATCH[2]}
        name=${BASH_REMATCH[3]}
        unset "running[$name]"
        if [[ $line == *'***'* && $line != *'***Skipped'* ]]; then
            failed=$((failed + 1))
            _progress_clear
            say "failed: ${line#*: }"
        fi
    fi
    note=""
    [ "$failed" -gt 0 ] && note=", $failed failed"
    [ ${#running[@]} -gt 0 ] && note+=", running $(_longest_running)"
    return 0
}

# The test running longest, and how many more run beside it.
_longest_running() {
    local name oldest="" since=$SECONDS
    for name in "${!running[@]}"; do
        if [ "${running[$name]}" -lt "$since" ] || [ -z "$oldest" ]; then
            oldest=$name
            since=${running[$name]}
        fi
    done
    printf '%s (%s)' "$oldest" "$(duration $((SECONDS - since)))"
    [ ${#running[@]} -gt 1 ] && printf ' and %d more' $((${#running[@]} - 1))
    return 0
}
