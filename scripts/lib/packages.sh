# Debian packages through apt-get, waiting a bounded time while another package manager (an
# unattended upgrade, a second setup) holds the package lock. Sourced after report.sh, never run.

# How long to wait for another package manager, in seconds.
package_lock_wait=${TOVRA_PACKAGE_LOCK_WAIT:-600}

# apt_get LOG ARGUMENTS...: runs apt-get (through `sudo` when that variable says so) with its
# output appended to LOG and returns its status. While another process holds the lock, says so
# once and tries again every two seconds; when the lock is still held after `package_lock_wait`
# seconds, ends the script with one sentence naming the holder.
apt_get() {
    local log=$1
    shift
    local deadline=$((SECONDS + package_lock_wait)) attempt status lock holder waited=0
    local holder_pattern='held by (process [0-9]+( \([^)]*\))?)'
    attempt=$(mktemp)
    while :; do
        # shellcheck disable=SC2086  # an empty `sudo` runs apt-get itself
        DEBIAN_FRONTEND=noninteractive ${sudo:-} apt-get "$@" >"$attempt" 2>&1 && status=0 || status=$?
        cat "$attempt" >>"$log"
        lock=$(grep -m 1 -E '^E: (Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock)' "$attempt" || true)
        if [ "$status" = 0 ] || [ -z "$lock" ]; then
            rm -f "$attempt"
            return "$status"
        fi
        holder="another process"
        [[ $lock =~ $holder_pattern ]] && holder=${BASH_REMATCH[1]}
        if [ "$waited" = 0 ]; then
            say "waiting for another package manager to finish (its lock is held by $holder); giving up after $(duration "$package_lock_wait")"
            waited=1
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            rm -f "$attempt"
            fail "the Debian package manager was still busy after $(duration "$package_lock_wait") (its lock is held by $holder); run scripts/setup again once it has finished."
        fi
        sleep 2
    done
}

# apt_failure LOG: apt-get's own errors and warnings from the log.
apt_failure() {
    local log=$1
    grep -E '^(E|W): ' "$log" | excerpt 20 "$log" >&2 || true
}
