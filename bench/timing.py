"""What the Python benchmarks share: the best wall and processor times of sides run in turn."""

import gc
import os
import time


def cores():
    """The cores this process may run on (its affinity, which `taskset` narrows)."""
    return len(os.sched_getaffinity(0))


def best_times(sides, rounds, prepare=lambda: None):
    """The best wall and processor times, in seconds, of each side (name: function), over
    `rounds` rounds in which the sides take turns. Each call gets what `prepare` makes for it,
    made outside the timing, and the garbage collector runs before each timing, so no side pays
    for another's garbage. The processor time is the whole process's, worker threads included:
    the steadier figure on a busy machine. Results are dropped as soon as each call returns."""
    best = {name: (float("inf"), float("inf")) for name in sides}
    for _ in range(rounds):
        for name, side in sides.items():
            argument = prepare()
            gc.collect()
            wall, cpu = time.perf_counter(), time.process_time()
            result = side(argument)
            wall, cpu = time.perf_counter() - wall, time.process_time() - cpu
            del result, argument
            best[name] = (min(best[name][0], wall), min(best[name][1], cpu))
    return best
