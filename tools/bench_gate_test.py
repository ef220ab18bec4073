#!/usr/bin/env python3
"""The benchmark gate on two builds of a stand-in benchmark program whose times and goals the test sets."""

import json
import os
import stat
import subprocess
import sys
import tempfile
import textwrap
import unittest

GATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench_gate.py")

# A benchmark program as Google Benchmark's JSON shows one: a plain run, a run repeated (its median), a paired
# comparison of two product paths, one against the reference workload; its times are the side's BENCH_SCALE
# times the figures below (the head's scale can be doubled by the switch it alone receives), and a goal line
# whose verdict follows the run's number in BENCH_MISSED_RUNS.
PROGRAM = textwrap.dedent("""\
    #!/usr/bin/env python3
    import json, os, sys
    side = os.environ["SIDE"]
    if os.environ.get(side + "_HANGS"):
        import time
        time.sleep(600)
    scale = float(os.environ.get(side + "_SCALE", "1"))
    if os.environ.get("TAMEIO_BENCH_TWICE") == "scan":
        scale *= 2
    counter = os.path.join(os.environ["RUNS_DIR"], side)
    run = len(open(counter).read()) if os.path.exists(counter) else 0
    open(counter, "a").write("x")
    if str(run) in os.environ.get(side + "_SLOW_RUNS", "").split(","):
        scale *= 1.6  # a burst of load from elsewhere
    out = [a.split("=", 1)[1] for a in sys.argv if a.startswith("--benchmark_out=")][0]
    benchmarks = [
        {"name": "BM_Scan", "run_name": "BM_Scan", "run_type": "iteration", "repetitions": 1,
         "real_time": 40000 * scale, "time_unit": "us"},
        {"name": "BM_Day_median", "run_name": "BM_Day", "run_type": "aggregate", "aggregate_name": "median",
         "repetitions": 5, "real_time": 12 * scale, "time_unit": "ms"},
        {"name": "BM_Day", "run_name": "BM_Day", "run_type": "iteration", "repetitions": 5,
         "real_time": 999, "time_unit": "ms"},
        {"name": "BM_YearPaired", "run_name": "BM_YearPaired", "run_type": "iteration", "repetitions": 1,
         "real_time": 5000, "time_unit": "ms", "A_ms": 10.0, "B_ms": 11.0 * scale},
        {"name": "BM_DayAgainstReference", "run_name": "BM_DayAgainstReference", "run_type": "iteration",
         "repetitions": 1, "real_time": 5000, "time_unit": "ms", "A_ms": 20.0 * (1 + run), "B_ms": 3.0},
    ]
    json.dump({"benchmarks": benchmarks}, open(out, "w"))
    missed = str(run) in os.environ.get(side + "_MISSED_RUNS", "").split(",")
    # Google Benchmark's console resets its colour at the start of the line after its table.
    print("\\x1b[mgoal BM_Scan (ms): 40 <= 100: " + ("MISSED" if missed else "ok"))
    sys.exit(1 if missed else 0)
""")


class BenchGate(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.builds = {}
        for side in ("head", "base"):
            folder = os.path.join(self.dir.name, side, "bench")
            os.makedirs(folder)
            path = os.path.join(folder, "bench_fake")
            # Each side says which it is: the program is the same file on both.
            with open(path, "w") as f:
                f.write(PROGRAM.replace('os.environ["SIDE"]', repr(side.upper())))
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
            self.builds[side] = os.path.dirname(folder)
        self.runs = os.path.join(self.dir.name, "runs")
        os.makedirs(self.runs)

    def gate(self, *options, **env):
        e = dict(os.environ, RUNS_DIR=self.runs, **env)
        e.pop("TAMEIO_BENCH_TWICE", None)
        e.update(env)
        proc = subprocess.run([sys.executable, GATE, "--head", self.builds["head"], "--base", self.builds["base"],
                               "--pairs", "3", "--seconds", "0", "--log", os.path.join(self.dir.name, "log"),
                               *options],
                              env=e, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return proc.returncode, proc.stdout

    def test_each_path_is_judged_by_its_own_ratio_and_a_machine_alike_on_both_sides_cancels_out(self):
        cases = [
            # (head scale, base scale, passes): a machine three times slower slows both sides alike.
            ({"HEAD_SCALE": "1", "BASE_SCALE": "1"}, True),
            ({"HEAD_SCALE": "3", "BASE_SCALE": "3"}, True),
            ({"HEAD_SCALE": "1.4", "BASE_SCALE": "1"}, True),
            ({"HEAD_SCALE": "1.6", "BASE_SCALE": "1"}, False),
            ({"HEAD_SCALE": "0.5", "BASE_SCALE": "1"}, True),
        ]
        for env, passes in cases:
            with self.subTest(env=env):
                rc, out = self.gate(**env)
                self.assertEqual(rc == 0, passes, out)
        # The reference workload's side measured only the machine: it is never compared, though it moved.
        self.assertNotIn("BM_DayAgainstReference [A]", out)
        self.assertIn("BM_DayAgainstReference [B]", out)
        self.assertIn("BM_YearPaired [A]", out)

    def test_the_switch_reaches_the_head_only_and_fails_the_gate(self):
        rc, out = self.gate(TAMEIO_BENCH_TWICE="scan")
        self.assertEqual(rc, 1, out)
        self.assertIn("bench_fake BM_Scan head/base 2.00", out)
        # The repeated run is judged by its median, not by its repetitions.
        self.assertIn("BM_Day: head 24 ms, base 12 ms", out)

    def test_a_goal_of_the_head_fails_only_when_missed_in_most_of_its_runs(self):
        rc, out = self.gate(HEAD_MISSED_RUNS="1")
        self.assertEqual(rc, 0, out)
        self.assertIn("missed in 1 of 3 runs", out)
        rc, out = self.gate(HEAD_MISSED_RUNS="3,4")  # the counter goes on from the last gate's runs
        self.assertEqual(rc, 1, out)
        self.assertIn("missed in 2 of 3 runs", out)
        # The base's own goals are not the head's business.
        rc, out = self.gate(BASE_MISSED_RUNS="6,7,8")
        self.assertEqual(rc, 0, out)

    def test_a_program_that_hangs_fails_the_gate_instead_of_holding_it(self):
        for side in ("HEAD", "BASE"):
            with self.subTest(side=side):
                rc, out = self.gate("--minutes", "0.02", "--pairs", "1", **{side + "_HANGS": "1"})
                self.assertEqual(rc, 1, out)
                self.assertIn("did not end within", out)

    def test_a_path_over_the_limit_is_timed_again_before_the_verdict(self):
        # Load fell on the head in two of the first three pairs: one more pair outvotes it.
        rc, out = self.gate(HEAD_SLOW_RUNS="0,1")
        self.assertEqual(rc, 0, out)
        self.assertIn("BM_Scan: head 52 ms, base 40 ms, head/base 1.30 (1.60 1.60 1.00 1.00)", out)
        # A slowdown that stays is timed up to three times the pairs and still fails.
        rc, out = self.gate(HEAD_SCALE="1.6")
        self.assertEqual(rc, 1, out)
        self.assertIn("head/base 1.60 (" + " ".join(["1.60"] * 9) + ")", out)


if __name__ == "__main__":
    unittest.main()
