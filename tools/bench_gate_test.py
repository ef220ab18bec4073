#!/usr/bin/env python3
"""The benchmark gate on two builds of a stand-in benchmark program whose times and goals the test sets.

The stand-in is a shell script handing over to awk, which starts in milliseconds on a loaded machine where an
interpreter of its own would take seconds a run; the gate runs in this process. The test's time is then the
gate's own work: the runs it makes and nothing else."""

import contextlib
import io
import os
import stat
import sys
import tempfile
import textwrap
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_gate  # noqa: E402

# A benchmark program as Google Benchmark's JSON shows one: a plain run, a run repeated (its median), a paired
# comparison of two product paths, one against the reference workload; its times are the side's <SIDE>_SCALE
# times the figures below (the head's scale can be doubled by the switch it alone receives), and a goal line
# whose verdict follows the run's number in <SIDE>_MISSED_RUNS. With NOISY, a path of well under a millisecond
# whose runs swing as such paths do (the side's factors in turn, <SIDE>_SWING, times <SIDE>_TINY_SCALE). <SIDE>_DROPS leaves
# paths out; <SIDE>_RENAMES (old=new,...) times paths under other names, <SIDE>_RENAMED_SCALE times slower.
# The paired comparison is a week (A, times <SIDE>_WEEK_SCALE) against a year (B, times <SIDE>_GROWTH too).
PROGRAM = textwrap.dedent("""\
    #!/bin/sh
    exec awk -v side=SIDE -f "$0.awk" -- "$@"
""")
AWK = textwrap.dedent(r"""
    function listed(list, n,    parts, count, i) {
        count = split(list, parts, ",")
        for (i = 1; i <= count; i++) if (parts[i] != "" && parts[i] + 0 == n) return 1
        return 0
    }
    function env(name, fallback) { return (name in ENVIRON) && ENVIRON[name] != "" ? ENVIRON[name] : fallback }
    function bench(name, run_name, body) {
        if (listed_name(env(side "_DROPS", ""), run_name)) return
        if (renamed[run_name] != "") {
            run_name = renamed[run_name]
            name = run_name
            body = body " renamed"
        }
        entries = entries (entries == "" ? "" : ",\n") "{\"name\": \"" name "\", \"run_name\": \"" run_name "\", " body_of(body) "}"
    }
    function listed_name(list, name,    parts, count, i) {
        count = split(list, parts, ",")
        for (i = 1; i <= count; i++) if (parts[i] == name) return 1
        return 0
    }
    # A body's times are written `figure * factor`: worked out here.
    function body_of(body,    out, rest, at, expr, parts, count, i, value, slower) {
        out = ""
        slower = 1
        if (sub(/ renamed$/, "", body)) slower = env(side "_RENAMED_SCALE", 1)
        rest = body
        while ((at = index(rest, "<")) > 0) {
            out = out substr(rest, 1, at - 1)
            rest = substr(rest, at + 1)
            expr = substr(rest, 1, index(rest, ">") - 1)
            rest = substr(rest, index(rest, ">") + 1)
            count = split(expr, parts, " \\* ")
            value = slower
            for (i = 1; i <= count; i++) value *= parts[i]
            out = out sprintf("%.10g", value)
        }
        return out rest
    }
    BEGIN {
        if (env(side "_HANGS", "") != "") { getline hang < ENVIRON["HANG_FIFO"] }
        scale = env(side "_SCALE", 1)
        if (env("TAMEIO_BENCH_TWICE", "") == "scan") scale *= 2
        counter = ENVIRON["RUNS_DIR"] "/" side
        run = 0
        while ((getline seen < counter) > 0) run++
        close(counter)
        print "x" >> counter
        close(counter)
        if (listed(env(side "_SLOW_RUNS", ""), run)) scale *= 1.6  # a burst of load from elsewhere
        if (run == 0) scale *= env(side "_FIRST_RUN_SCALE", 1)  # the first run makes its data, cold
        count = split(env(side "_RENAMES", ""), pairs, ",")
        for (i = 1; i <= count; i++) { split(pairs[i], two, "="); renamed[two[1]] = two[2] }
        out = ""
        for (i = 1; i < ARGC; i++) if (index(ARGV[i], "--benchmark_out=") == 1) out = substr(ARGV[i], 17)
        entries = ""
        bench("BM_Scan", "BM_Scan", "\"run_type\": \"iteration\", \"repetitions\": 1, \"real_time\": <40000 * " scale ">, \"time_unit\": \"us\"")
        bench("BM_Day_median", "BM_Day", "\"run_type\": \"aggregate\", \"aggregate_name\": \"median\", \"repetitions\": 5, \"real_time\": <12 * " scale ">, \"time_unit\": \"ms\"")
        bench("BM_Day", "BM_Day", "\"run_type\": \"iteration\", \"repetitions\": 5, \"real_time\": 999, \"time_unit\": \"ms\"")
        growth = env(side "_GROWTH", 1)
        week = env(side "_WEEK_SCALE", 1)
        bench("BM_YearPaired", "BM_YearPaired", "\"run_type\": \"iteration\", \"repetitions\": 1, \"real_time\": 5000, \"time_unit\": \"ms\", \"A_ms\": <10.0 * " week ">, \"B_ms\": <11.0 * " scale " * " growth ">, \"ratio\": <1.1 * " scale " * " growth " * " (1 / week) ">")
        bench("BM_DayAgainstReference", "BM_DayAgainstReference", "\"run_type\": \"iteration\", \"repetitions\": 1, \"real_time\": 5000, \"time_unit\": \"ms\", \"A_ms\": <20.0 * " (1 + run) ">, \"B_ms\": 3.0")
        if (env("NOISY", "") != "") {
            split(env(side "_SWING", side == "BASE" ? "1 2 0.5" : "1.8 1 1"), swing, " ")
            bench("BM_Tiny", "BM_Tiny", "\"run_type\": \"iteration\", \"repetitions\": 1, \"real_time\": <50 * " swing[run % 3 + 1] " * " env(side "_TINY_SCALE", 1) ">, \"time_unit\": \"ns\"")
        }
        printf "{\"benchmarks\": [%s]}\n", entries > out
        close(out)
        missed = listed(env(side "_MISSED_RUNS", ""), run)
        # Google Benchmark's console resets its colour at the start of the line after its table.
        printf "\033[mgoal BM_Scan (ms): 40 <= 100: %s\n", missed ? "MISSED" : "ok"
        exit missed ? 1 : 0
    }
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
            # Each side says which it is: the program is the same text on both.
            with open(path, "w") as f:
                f.write(PROGRAM.replace("side=SIDE", "side=" + side.upper()))
            with open(path + ".awk", "w") as f:
                f.write(AWK)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
            self.builds[side] = os.path.dirname(folder)
        self.runs = os.path.join(self.dir.name, "runs")
        os.makedirs(self.runs)
        self.gone = os.path.join(self.dir.name, "gone.txt")
        # A program that hangs waits on a pipe nobody writes to: it holds no process of its own and ends with
        # the gate's kill.
        self.fifo = os.path.join(self.dir.name, "hang")
        os.mkfifo(self.fifo)

    def gate(self, *options, **env):
        e = {k: v for k, v in os.environ.items() if k != "TAMEIO_BENCH_TWICE"}
        e.update(RUNS_DIR=self.runs, HANG_FIFO=self.fifo, **env)
        out = io.StringIO()
        with mock.patch.dict(os.environ, e, clear=True), contextlib.redirect_stdout(out):
            rc = bench_gate.main(["--head", self.builds["head"], "--base", self.builds["base"], "--pairs", "3",
                                  "--seconds", "0", "--warm", "0", "--log", os.path.join(self.dir.name, "log"),
                                  "--gone", self.gone, *options])
        return rc, out.getvalue()

    def say_gone(self, text):
        with open(self.gone, "w") as f:
            f.write(text)

    def test_each_path_is_judged_by_its_own_ratio_and_a_machine_alike_on_both_sides_cancels_out(self):
        cases = [
            # (head scale, base scale, passes): a machine three times slower slows both sides alike.
            ({"HEAD_SCALE": "1", "BASE_SCALE": "1"}, True),
            ({"HEAD_SCALE": "3", "BASE_SCALE": "3"}, True),
            # Bursts of load from elsewhere on either side of the same build.
            ({"HEAD_SLOW_RUNS": "0,2", "BASE_SLOW_RUNS": "1"}, True),
            # A noisy base (bursts in two of its runs, a limit of 1.6 from its spread over three pairs): the same
            # build passes, a doubled path fails whatever limit the spread gives.
            ({"BASE_SLOW_RUNS": "1,4", "HEAD_SLOW_RUNS": "0"}, True),
            ({"HEAD_SCALE": "2", "BASE_SLOW_RUNS": "1,4"}, False),
            ({"HEAD_SCALE": "1.4", "BASE_SCALE": "1"}, True),
            ({"HEAD_SCALE": "1.6", "BASE_SCALE": "1"}, False),
            ({"HEAD_SCALE": "0.5", "BASE_SCALE": "1"}, True),
        ]
        for env, passes in cases:
            with self.subTest(env=env):
                for side in os.listdir(self.runs):
                    os.unlink(os.path.join(self.runs, side))
                rc, out = self.gate(**env)
                self.assertEqual(rc == 0, passes, out)
                if not passes:
                    self.assertIn("bench_fake BM_Scan head/base", out)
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

    def test_a_path_that_grows_with_the_history_fails_though_each_side_passes(self):
        cases = [
            # (env, passes, what the gate says): the year's side over the week's, head against base.
            ({}, True, "BM_YearPaired [B/A]: head 1.1, base 1.1, head/base 1.00"),
            # A read growing with the history: the week a little faster, the year 1.4x slower (each under the
            # limit), the year 1.75x the week's growth.
            ({"HEAD_WEEK_SCALE": "0.8", "HEAD_GROWTH": "1.4"}, False, "BM_YearPaired [B/A]: head 1.925, base 1.1, head/base 1.75"),
            # Both sides alike slower on a loaded machine: no growth.
            ({"HEAD_WEEK_SCALE": "1.4", "HEAD_SCALE": "1.4"}, True, "BM_YearPaired [B/A]: head 1.1, base 1.1, head/base 1.00"),
        ]
        for env, passes, says in cases:
            with self.subTest(env=env):
                rc, out = self.gate(**env)
                self.assertEqual(rc == 0, passes, out)
                self.assertIn(says, out)
                self.assertNotIn("BM_DayAgainstReference [B/A]", out)

    def test_a_goal_fails_where_the_head_misses_what_the_base_meets_and_never_on_the_machines_load(self):
        every = ",".join(str(n) for n in range(9))
        cases = [
            # (head's misses, base's misses by run of the gate, passes, what the gate says)
            ("1", "", True, "missed in 1 of the 3 pairs the base met it in; the base alone missed it in 0): ok"),
            # A steady miss is timed again until no further pair could make it pass (5 of the 9 at most); the
            # base's own miss elsewhere is not the head's excuse.
            (every, "", False, "missed in 5 of the 5 pairs the base met it in; the base alone missed it in 0): MISSED"),
            (every, "2", False, "missed in 5 of the 5 pairs the base met it in; the base alone missed it in 0): MISSED"),
            # A burst of load on the head in two pairs is outvoted by the pairs it is timed again with.
            ("0,1", "", True, "missed in 2 of the 4 pairs the base met it in; the base alone missed it in 0): ok"),
            # Load that made both sides miss in the same pairs is not the head's.
            ("0,1", "0,1", True, "missed in 0 of the 1 pairs the base met it in; the base alone missed it in 0): ok"),
            ("0,1,2", "0,1,2", True, "missed by the base too in every pair: not judged"),
            ("", "0,1,2", True, "not judged"),
            # The same build on a machine loaded enough to miss the goal as often as not: each side misses it
            # where the other met it, as often.
            ("0", "1,2", True, "missed in 1 of the 1 pairs the base met it in; the base alone missed it in 2): ok"),
            ("0,2", "1,3", True, "missed in 2 of the 2 pairs the base met it in; the base alone missed it in 2): ok"),
        ]
        for head, base, passes, says in cases:
            with self.subTest(head=head, base=base):
                for side in os.listdir(self.runs):
                    os.unlink(os.path.join(self.runs, side))
                rc, out = self.gate(HEAD_MISSED_RUNS=head, BASE_MISSED_RUNS=base)
                self.assertEqual(rc == 0, passes, out)
                self.assertIn(says, out)

    def test_a_programs_cold_first_run_neither_widens_the_limit_nor_hides_a_slowdown(self):
        # The first run of the gate makes the data, six times slower; the head is twice as slow as the base.
        rc, out = self.gate("--warm", "1", HEAD_SCALE="2", BASE_FIRST_RUN_SCALE="6", HEAD_FIRST_RUN_SCALE="6")
        self.assertEqual(rc, 1, out)
        self.assertIn("BM_Scan: head 80 ms, base 40 ms, head/base 2.00 (2.00 2.00 2.00", out)
        self.assertNotIn("from the base's own spread", out)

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
        # A slowdown that stays is timed up to three times the pairs and still fails: 1.6 might yet pass under a
        # limit a noisy base's further runs could widen, 2 stops once no further pair could make it pass (its
        # median of 9 and its medians' ratio stay over any limit whatever the last 4 say), saving those runs.
        cases = [("1.6", 9), ("2", 5)]
        for scale, pairs in cases:
            with self.subTest(scale=scale):
                for side in os.listdir(self.runs):
                    os.unlink(os.path.join(self.runs, side))
                rc, out = self.gate(HEAD_SCALE=scale)
                self.assertEqual(rc, 1, out)
                ratio = f"{float(scale):.2f}"
                self.assertIn(f"BM_Scan: head {40 * float(scale):g} ms, base 40 ms, head/base {ratio} ("
                              + " ".join([ratio] * pairs) + ")", out)

    def test_a_path_that_vanishes_fails_unless_the_tree_names_it_removed_or_renamed(self):
        cases = [
            # (what the head does, bench/gone.txt, passes, what the gate says)
            ({"HEAD_DROPS": "BM_Scan"}, "", False, "BM_Scan: timed in the base only: MISSED"),
            ({"HEAD_DROPS": "BM_Scan"}, "fake: BM_Scan -> removed\n", True, "BM_Scan: removed"),
            ({"HEAD_DROPS": "BM_Scan"}, "fake: BM_Scan -> BM_ScanAgain\n", False, "which this build does not time"),
            # The same path five times slower under a new name: compared with its old name, and failed.
            ({"HEAD_RENAMES": "BM_Scan=BM_ScanAgain", "HEAD_RENAMED_SCALE": "5"}, "", False,
             "BM_Scan: timed in the base only: MISSED"),
            ({"HEAD_RENAMES": "BM_Scan=BM_ScanAgain", "HEAD_RENAMED_SCALE": "5"},
             "# renamed for its screen\nfake: BM_Scan -> BM_ScanAgain\n", False,
             "BM_ScanAgain (was BM_Scan): head 200 ms, base 40 ms, head/base 5.00"),
            ({"HEAD_RENAMES": "BM_Scan=BM_ScanAgain"}, "bench_fake: BM_Scan -> BM_ScanAgain\n", True,
             "BM_ScanAgain (was BM_Scan): head 40 ms, base 40 ms, head/base 1.00"),
            # A rename the base has caught up with: the head's path is compared with the base's of its own name,
            # never with the old one the base no longer times (which would drop it), and the line is named stale.
            ({"HEAD_RENAMES": "BM_Scan=BM_ScanAgain", "BASE_RENAMES": "BM_Scan=BM_ScanAgain",
              "HEAD_RENAMED_SCALE": "5"}, "fake: BM_Scan -> BM_ScanAgain\n", False,
             "BM_ScanAgain: head 200 ms, base 40 ms, head/base 5.00"),
            ({"HEAD_RENAMES": "BM_Scan=BM_ScanAgain", "BASE_RENAMES": "BM_Scan=BM_ScanAgain"},
             "fake: BM_Scan -> BM_ScanAgain\n", True,
             "fake: BM_Scan -> BM_ScanAgain no longer applies (the base times BM_ScanAgain): ignored"),
            # A line removing a path the base no longer times is stale too: said, and harmless.
            ({}, "fake: BM_Gone -> removed\n", True, "BM_Gone -> removed no longer applies"),
        ]
        for env, gone, passes, says in cases:
            with self.subTest(env=env, gone=gone):
                self.say_gone(gone)
                rc, out = self.gate("--pairs", "1", **env)
                self.assertEqual(rc == 0, passes, out)
                self.assertIn(says, out)

    def test_a_path_that_swings_is_judged_against_the_bases_own_spread_but_a_doubled_path_fails_at_any_spread(self):
        # Runs eight times apart either way: lined up against each other in a pair, or alike in each pair.
        crossed = {"BASE_SWING": "1 8 0.125", "HEAD_SWING": "8 0.125 1"}
        alike = {"BASE_SWING": "1 8 0.125", "HEAD_SWING": "1 8 0.125"}
        cases = [
            # (head's factor, swings, passes, what the gate says): the same build on both sides passes at any swing,
            # its swings lined up against each other in a pair outvoted by the sides' own medians; a real slowdown
            # fails, and a base's spread never lifts the limit past what a doubled path exceeds.
            ("1", {}, True, "medians' ratio 1.00, limit 1.75 from the base's own spread"),
            ("1", crossed, True, "medians' ratio 1.00, limit 1.75 from the base's own spread"),
            ("2", {}, False, "medians' ratio 2.00, limit 1.75 from the base's own spread: MISSED"),
            ("2", crossed, False, "medians' ratio 2.00, limit 1.75 from the base's own spread: MISSED"),
            ("2", alike, False, "head/base 2.00 (2.00 2.00 2.00 2.00 2.00 2.00 2.00), limit 1.75 from the"
             " base's own spread: MISSED"),
            ("5", {}, False, "limit 1.75 from the base's own spread: MISSED"),
        ]
        for tiny, swings, passes, says in cases:
            with self.subTest(tiny=tiny, swings=swings):
                for side in os.listdir(self.runs):
                    os.unlink(os.path.join(self.runs, side))
                rc, out = self.gate(NOISY="1", HEAD_TINY_SCALE=tiny, **swings)
                self.assertEqual(rc == 0, passes, out)
                self.assertIn(says, out)


if __name__ == "__main__":
    unittest.main()
