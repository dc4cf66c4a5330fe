"""Checks that every Python/C API symbol the module imports belongs to the stable ABI.

Run it under the oldest supported interpreter: its list is the ABI floor the module promises.
"""

import subprocess
import sys

from test.test_stable_abi_ctypes import SYMBOL_NAMES


def imported_symbols(path):
    output = subprocess.run(["nm", "-D", "--undefined-only", path], check=True,
                            capture_output=True, text=True).stdout
    return {line.split()[-1].split("@")[0] for line in output.splitlines() if line.split()}


def exported_symbols(path):
    output = subprocess.run(["nm", "-D", "--defined-only", path], check=True,
                            capture_output=True, text=True).stdout
    return {line.split()[-1] for line in output.splitlines() if line.split()}


def main():
    path = sys.argv[1]
    outside = sorted(name for name in imported_symbols(path)
                     if name.startswith(("Py", "_Py")) and name not in SYMBOL_NAMES)
    exported = sorted(exported_symbols(path))
    print(f"{path}: {len(exported)} exported symbol(s): {', '.join(exported)}")
    print("Python symbols outside the stable ABI:", ", ".join(outside) or "none")
    ok = not outside and exported == ["PyInit__native"]
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
