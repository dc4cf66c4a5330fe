# Configuring and building a CMake folder with Ninja: each step told in one line, the details in
# logs beside the build, and on a failure the part of the log that shows why. Sourced after
# report.sh and progress.sh, never run.

# The path as the person reads it: relative to the working folder when it lies below it.
shown_path() {
    case $1 in
        "$PWD"/*) printf '%s' "${1#"$PWD"/}" ;;
        *) printf '%s' "$1" ;;
    esac
}

# configure SOURCE BUILD CMAKE_OPTIONS...: configures BUILD from SOURCE; the output goes to
# BUILD/configure.log. What CMake's FindPython found of an interpreter stays in the cache, and
# it keeps the headers and library found for the one before when the interpreter changes: they
# are forgotten on every run (-U '_Python_*'), which costs a fraction of a second.
configure() {
    local source=$1 build=$2
    shift 2
    local log="$build/configure.log"
    mkdir -p "$build"
    say "configuring $(shown_path "$build") (log: $(shown_path "$log"))"
    if ! cmake -S "$source" -B "$build" -G Ninja -Wno-dev -U '_Python_*' "$@" >"$log" 2>&1; then
        configure_failure "$log"
        fail "configuring $(shown_path "$build") failed; the full log is $(shown_path "$log")."
    fi
}

# build_steps BUILD [TARGET...]: how many steps a build of the targets (everything when none are
# given) runs, counted by a dry run of Ninja; nothing when the dry run fails. The dry run reads
# the build files through a file that includes them, so that Ninja does not stop at CMake's
# check of its build files (a dry run only pretends to run it, and ends there).
build_steps() {
    local build=$1 dry
    shift
    { printf 'include build.ninja\n' >"$build/CMakeFiles/count_steps.ninja"; } 2>/dev/null || return 0
    dry=$(NINJA_STATUS='[%f/%t] ' ninja -C "$build" -f CMakeFiles/count_steps.ninja -n "$@" 2>/dev/null) ||
        return 0
    printf '%s\n' "$dry" | sed -n 's/^\[[0-9]*\/\([0-9]*\)\] .*/\1/p' | tail -n 1 | grep . || echo 0
}

# build_targets BUILD LABEL [TARGET...]: builds the targets (everything when none are given),
# counting the finished steps from the real total on; the output goes to BUILD/build.log. LABEL
# names what is built.
build_targets() {
    local build=$1 label=$2
    shift 2
    local log="$build/build.log" start=$SECONDS status total
    local options=()
    [ $# -gt 0 ] && options=(--target "$@")
    # CMake's check of its build files first: it runs CMake again when they are out of date.
    if ! cmake --build "$build" --target build.ninja >"$log" 2>&1; then
        configure_failure "$log"
        fail "configuring $(shown_path "$build") failed; the full log is $(shown_path "$log")."
    fi
    total=$(build_steps "$build" "$@")
    if [ "$total" = 0 ]; then
        say "$label: up to date"
        return 0
    fi
    say "building $label${total:+, $total steps} (log: $(shown_path "$log"))"
    if NINJA_STATUS='[%f/%t] ' cmake --build "$build" "${options[@]}" -- -k 0 2>&1 |
        follow_build "building $label" "$log" "$total"; then
        status=0
    else
        status=${PIPESTATUS[0]}
    fi
    if [ "$status" != 0 ]; then
        build_failure "$log"
        fail "building $label failed; the full log is $(shown_path "$log")."
    fi
    say "built $label in $(duration $((SECONDS - start)))"
}
