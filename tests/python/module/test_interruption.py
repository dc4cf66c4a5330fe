"""Ctrl-C during every kind of long call: each runs in a child (interrupted_call.py) on an input
that keeps it busy for many seconds, gets SIGINT on its main thread, and must end with
KeyboardInterrupt within BOUND seconds, leave the module working, and publish nothing half-done
(a cache or memory index that was there stays as it was, and none appears where there was none).

The bound is generous for a loaded machine of two cores: on eight cores under a load of 30 to 60,
the calls that parse end within 0.2 to 0.8 seconds of the signal, the others within 0.1. Run
whole, the calls whose only outcome is their answer take far longer than the bound (parsing or
planning 128 MB, walking /usr 40 times, hashing 64 GiB, a cache plan or replay that hashes a
changed file of 64 GiB, a query without end, an evaluation that hands 3.2 million findings over);
those that publish are judged by what they leave."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

import interrupted_call

HERE = os.path.dirname(os.path.abspath(__file__))
BOUND = 3.0


class InterruptionTest(unittest.TestCase):
    def test_every_long_call_ends_promptly_on_ctrl_c(self):
        for kind in interrupted_call.KINDS:
            with self.subTest(kind=kind), tempfile.TemporaryDirectory() as folder:
                child = subprocess.run(
                    [sys.executable, os.path.join(HERE, "interrupted_call.py"), kind, folder],
                    capture_output=True, text=True, timeout=300)
                self.assertEqual(child.returncode, 0, child.stderr)
                outcome = json.loads(child.stdout)
                self.assertTrue(outcome["interrupted"], outcome)
                self.assertLess(outcome["seconds"], BOUND, outcome)
                self.assertTrue(outcome["works"], outcome)
                self.assertTrue(outcome["whole"], outcome)


if __name__ == "__main__":
    unittest.main()
