# What the scripts tell the person who runs them: one line per step, prefixed with the script's
# name (`who`, set by the script that sources this file), and on a failure the part of a log that
# shows why. Sourced, never run.

say() { printf '%s: %s\n' "$who" "$*"; }

fail() {
    printf '%s: %s\n' "$who" "$*" >&2
    exit 1
}

# Seconds as the person reads them: "48 s", "3 min 5 s".
duration() {
    local seconds=$1
    if [ "$seconds" -lt 60 ]; then
        printf '%d s' "$seconds"
    else
        printf '%d min %d s' $((seconds / 60)) $((seconds % 60))
    fi
}

# The first LIMIT lines of standard input, indented, and a note when there were more.
excerpt() {
    local limit=$1 log=$2
    awk -v limit="$limit" -v file="$log" '
        NR <= limit { print "    " $0 }
        END { if (NR > limit) printf "    ... (%d more lines in %s)\n", NR - limit, file }'
}

# Why configuring failed: CMake's errors, or the end of the log when it names none.
configure_failure() {
    local log=$1
    if grep -q '^CMake Error' "$log"; then
        sed -n '/^CMake Error/,$p' "$log" | excerpt 60 "$log" >&2
    else
        tail -n 40 "$log" | excerpt 40 "$log" >&2
    fi
}

# Why the build failed: each failed step with what the compiler or linker said, without the long
# command line that follows the FAILED line.
build_failure() {
    local log=$1
    awk '
        /^FAILED: /               { inside = 1; print; getline; next }
        /^\[[0-9]+\/[0-9]+\] /     { inside = 0 }
        /^ninja: /                { inside = 0 }
        inside                    { print }' "$log" | excerpt 80 "$log" >&2
}

# Why the tests failed: the output ctest printed for each failed test.
test_failure() {
    local log=$1
    awk '
        / Test +#[0-9]+: / { inside = /\*\*\*/ && !/\*\*\*Skipped/; if (inside) print; next }
        /^ *Start +[0-9]+: / || /tests passed, / { inside = 0 }
        inside { print }' "$log" | excerpt 120 "$log" >&2
}

# ctest's summary at the end of LOG (from its count of passed tests on), each skipped test with
# its reason: the last line it printed (a leading "skipped: " dropped), read from ctest's own log
# of every test's output, TESTS_LOG (Testing/Temporary/LastTest.log).
test_summary() {
    local log=$1 tests_log=$2
    if ! grep -q 'tests passed, ' "$log"; then
        tail -n 5 "$log"
        return 0
    fi
    [ -f "$tests_log" ] || tests_log=/dev/null
    awk '
        FILENAME == ARGV[1] {
            if (/^[0-9]+\/[0-9]+ Test: /) { name = $0; sub(/^[^:]*: /, "", name) }
            else if (/^Output:$/) { getline; inside = 1; last = "" }
            else if (/^<end of output>$/) { inside = 0; said[name] = last }
            else if (inside && NF) { last = $0 }
            next
        }
        /tests passed, / { shown = 1 }
        !shown { next }
        /^\t *[0-9]+ - .+ \(Skipped\)$/ {
            name = $0
            sub(/^\t *[0-9]+ - /, "", name)
            sub(/ \(Skipped\)$/, "", name)
            reason = said[name]
            sub(/^[ \t]*[Ss]kipped: */, "", reason)
            if (reason != "") { $0 = substr($0, 1, length($0) - 1) ": " reason ")" }
        }
        { print }' "$tests_log" "$log"
}
