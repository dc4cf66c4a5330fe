# The Python interpreters of the build: the one that builds the module and those that run the
# Python tests. Sourced after report.sh, never run.
#
# TOVRA_PYTHON, when set, names the one interpreter (a path, or a command on PATH) that builds
# the module and runs the Python tests; no other is looked for, and one that cannot build the
# module ends the setup with a sentence saying why. Otherwise every CPython >= 3.12 (not
# free-threaded) with its headers is kept, one per minor version: pyenv's, then `python3.1x` on
# PATH, then the system's; the oldest builds the module (the stable-ABI floor) and all of them
# run the Python tests.

# What an interpreter says of itself: "ok MINOR VERSION PATH" when it can build the module,
# otherwise "no" and why, in words that follow "which". Any Python runs it, 2.7 included, so that
# an old one can say what it is.
read -r -d '' python_check <<'PY' || true
import os, platform, sys, sysconfig
name, version = platform.python_implementation(), platform.python_version()
include = sysconfig.get_paths()["include"]
if name != "CPython":
    answer = "no is %s %s, not CPython" % (name, version)
elif sys.version_info < (3, 12):
    answer = "no is Python %s; the module needs CPython 3.12 or later" % version
elif sysconfig.get_config_var("Py_GIL_DISABLED"):
    answer = ("no is Python %s built free-threaded; the module needs a build with the global "
              "interpreter lock" % version)
elif not os.path.isfile(os.path.join(include, "Python.h")):
    answer = ("no is Python %s without its development headers (no Python.h in %s); install "
              "them or choose another interpreter" % (version, include))
else:
    answer = "ok %d %s %s" % (sys.version_info[1], version, os.path.realpath(sys.executable))
sys.stdout.write(answer + "\n")
PY

# python_answer INTERPRETER: its answer to the check, or nothing when it gives none. It runs
# without the person's PYTHONPATH and user site folder (-E -s): they must not change its answer.
python_answer() {
    "$1" -E -s -c "$python_check" 2>/dev/null | tail -n 1 || true
}

# find_pythons: sets `interpreters` ("MINOR PATH", the one that builds the module first) and
# `versions` (their versions, in the same order), or ends the script with one sentence.
find_pythons() {
    interpreters=()
    versions=()
    if [ -n "${TOVRA_PYTHON:-}" ]; then
        _chosen_python "$TOVRA_PYTHON"
        return 0
    fi
    local candidates=() pyenv_root folder minor found candidate answer version path
    pyenv_root=$(pyenv root 2>/dev/null || echo "${PYENV_ROOT:-$HOME/.pyenv}")
    while read -r folder; do
        [ -n "$folder" ] && candidates+=("$folder/bin/python3")
    done < <(ls -d "$pyenv_root"/versions/3.1[2-9].* 2>/dev/null | sort -rV)
    for minor in 12 13 14 15 16 17 18 19; do
        found=$(command -v "python3.$minor" 2>/dev/null || true)
        [ -n "$found" ] && candidates+=("$found")
    done
    candidates+=(/usr/bin/python3 /usr/local/bin/python3)
    # The first answer of each minor version wins; then the oldest version comes first.
    while read -r minor version path; do
        interpreters+=("$minor $path")
        versions+=("$version")
    done < <(for candidate in "${candidates[@]}"; do
                 [ -x "$candidate" ] || continue
                 answer=$(python_answer "$candidate")
                 [ "${answer%% *}" = ok ] && printf '%s\n' "${answer#ok }"
             done | awk '!done[$1]++' | sort -n -k1,1)
    [ ${#interpreters[@]} -gt 0 ] || fail "no CPython 3.12 or later with its development headers was found; install one (for example with pyenv) or set TOVRA_PYTHON to its python3."
}

# _chosen_python VALUE: the interpreter TOVRA_PYTHON names, alone, or the sentence saying why it
# cannot build the module.
_chosen_python() {
    local value=$1 path answer minor version
    local unset_it="point it at a CPython 3.12 or later, or unset it to let the setup choose"
    if [[ $value == */* ]]; then
        [ -e "$value" ] || fail "TOVRA_PYTHON is $value, which does not exist; $unset_it."
        path=$value
    else
        path=$(command -v "$value" 2>/dev/null || true)
        [ -n "$path" ] || fail "TOVRA_PYTHON is $value, which is neither a file nor a command on PATH; $unset_it."
    fi
    { [ -f "$path" ] && [ -x "$path" ]; } || fail "TOVRA_PYTHON is $value, which is not an executable file; $unset_it."
    answer=$(python_answer "$path")
    case $answer in
        "ok "*)
            read -r minor version path <<<"${answer#ok }"
            interpreters=("$minor $path")
            versions=("$version")
            ;;
        "no "*) fail "TOVRA_PYTHON is $value, which ${answer#no }." ;;
        *) fail "TOVRA_PYTHON is $value, which does not run as a Python interpreter; $unset_it." ;;
    esac
}
