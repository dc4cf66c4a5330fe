"""Every pool-using function of the module from several Python threads at once (pool_mix.py), in
a child process under a watchdog: a thread that waits for the worker pool while it holds the
interpreter lock, beside a pool worker that waits for something needing the lock, hangs every
thread for good; the child then prints the stacks and fails."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SECONDS = 3
# A child still running this long after its threads should have ended is hung.
WATCHDOG = SECONDS + 60


class PoolThreadsTest(unittest.TestCase):
    def test_pool_users_from_several_threads_never_hang(self):
        with tempfile.TemporaryDirectory() as folder:
            try:
                child = subprocess.run(
                    [sys.executable, os.path.join(HERE, "pool_mix.py"), folder, str(SECONDS),
                     str(WATCHDOG)],
                    capture_output=True, text=True, timeout=WATCHDOG + 30)
            except subprocess.TimeoutExpired as expired:
                self.fail(f"the child hung and did not end itself:\n{expired.stderr}")
        self.assertEqual(child.returncode, 0, child.stderr)


if __name__ == "__main__":
    unittest.main()
