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
