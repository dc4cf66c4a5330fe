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
# BUILD/configure.log.
configure() {
    local source=$1 build=$2
    shift 2
    local log="$build/configure.log"
    mkdir -p "$build"
    say "configuring $(shown_path "$build") (log: $(shown_path "$log"))"
    if ! cmake -S "$source" -B "$build" -G Ninja -Wno-dev "$@" >"$log" 2>&1; then
        configure_failure "$log"
        fail "configuring $(shown_path "$build") failed; the full log is $(shown_path "$log")."
    fi
}

# build_targets BUILD LABEL [TARGET...]: builds the targets (everything when none are given),
# counting the finished steps; the output goes to BUILD/build.log. LABEL names what is built.
build_targets() {
    local build=$1 label=$2
    shift 2
    local log="$build/build.log" start=$SECONDS status
    local options=()
    [ $# -gt 0 ] && options=(--target "$@")
    say "building $label (log: $(shown_path "$log"))"
    if NINJA_STATUS='[%f/%t] ' cmake --build "$build" "${options[@]}" -- -k 0 2>&1 |
        follow_build "building $label" "$log"; then
        status=0
    else
        status=${PIPESTATUS[0]}
    fi
    if [ "$status" != 0 ]; then
        build_failure "$log"
        fail "building $label failed; the full log is $(shown_path "$log")."
    fi
    if grep -q '^ninja: no work to do' "$log"; then
        say "$label: up to date"
    else
        say "built $label in $(duration $((SECONDS - start)))"
    fi
}
