"""The resident memory of this process, as the system counts it."""


def resident_mb():
    """This process's resident memory in megabytes (VmRSS)."""
    with open("/proc/self/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise SystemExit("no VmRSS in /proc/self/status")
