"""Batches planned and evaluated from several Python threads, with the interpreter lock released."""

import threading
import time
import unittest

import tovra._native as native
from batch_requests import generated_sources, request

plan = native.plan_native_execution_batch
evaluate = native.evaluate_native_execution_batch


def large_sources(count):
    body = "".join(f"def f{j}(a, b):  # function {j}\n    return a + b  # sum\n"
                   for j in range(60))
    return [f"# module {i}\n" + body for i in range(count)]


def run_threads(targets):
    errors = []

    def guarded(target):
        try:
            target()
        except BaseException as error:  # noqa: BLE001 - reported below
            errors.append(error)

    threads = [threading.Thread(target=guarded, args=(t,)) for t in targets]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return errors


class ThreadTest(unittest.TestCase):
    def test_one_batch_evaluated_by_two_threads_at_once(self):
        sources = generated_sources(400)
        batch, _, _ = plan([request(s, ["TFH002", "TFA001", "TFH002"]) for s in sources], [], [],
                           3, 13)
        expected = evaluate(batch, [{} for _ in sources])
        for _ in range(3):
            start = threading.Barrier(2)
            results = []

            def evaluate_batch():
                start.wait()
                results.append(evaluate(batch, [{} for _ in sources]))

            self.assertEqual(run_threads([evaluate_batch, evaluate_batch]), [])
            self.assertEqual(results, [expected, expected])

    def test_threads_plan_and_evaluate_at_once(self):
        sources = generated_sources(200)
        requests = [request(s, ["TFH002"]) for s in sources]
        expected = evaluate(plan(requests, [], [], 3, 13)[0], [{} for _ in sources])
        start = threading.Barrier(4)
        results = []

        def plan_and_evaluate():
            start.wait()
            for _ in range(3):
                batch, _, _ = plan(requests, [], [], 3, 13)
                results.append(evaluate(batch, [{} for _ in sources]))

        self.assertEqual(run_threads([plan_and_evaluate] * 4), [])
        self.assertEqual(results, [expected] * 12)

    def test_another_thread_runs_while_a_large_batch_is_planned_and_evaluated(self):
        # Much to parse and walk, nothing to report: the work that runs without the lock
        # outweighs converting the requests and the (empty) findings, even on an idle machine.
        body = "".join(f"def f{j}(a, b):\n    return a + b * (a - b)\n" for j in range(400))
        sources = [f"x = {i}\n" + body for i in range(300)]
        requests = [request(s, ["TFH004"]) for s in sources]

        def calls_with_progress():
            ticks = []
            stop = threading.Event()

            def tick():
                while not stop.is_set():
                    ticks.append(time.perf_counter())
                    time.sleep(0.001)

            ticker = threading.Thread(target=tick)
            ticker.start()
            try:
                time.sleep(0.01)
                windows = []
                begin = time.perf_counter()
                batch, _, _ = plan(requests, [], [], 3, 13)
                windows.append((begin, time.perf_counter()))
                begin = time.perf_counter()
                findings = evaluate(batch, [{} for _ in sources])
                windows.append((begin, time.perf_counter()))
            finally:
                stop.set()
                ticker.join()
            self.assertEqual(len(findings), len(sources))
            # The ticker made progress inside each call, not only at its edges (where converting
            # the arguments and building the results hold the lock).
            lengths = []
            for begin, end in windows:
                margin = min((end - begin) / 4, 0.05)
                if not any(begin + margin < t < end - margin for t in ticks):
                    lengths.append(f"{end - begin:.3f} s")
            return lengths

        # A call that keeps the lock shows no progress on any attempt; on a busy machine the
        # ticker may wait long for a processor, so one attempt in which both calls show progress
        # is the proof.
        for _ in range(5):
            stalled = calls_with_progress()
            if not stalled:
                return
        self.fail(f"no progress during calls of {', '.join(stalled)}")

if __name__ == "__main__":
    unittest.main()
