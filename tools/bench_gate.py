#!/usr/bin/env python3
"""The benchmark gate: this build's benchmark programs against the last landed build's, on one machine in one run.

Each program runs as many times on both sides, interleaved base head head base base head ..., so that load from
elsewhere falls on both sides of a pair alike. Every timed path of a program (a run's median, or a side of a paired
comparison) gives one ratio head / base per pair; the gate takes the median of a path's ratios and fails when it is
above the limit (1.5 unless TAMEIO_BENCH_LIMIT says otherwise). A machine's speed cancels out: both sides ran on it.
The head's own goals (the absolute ones a user feels, and the year-against-a-week kind measured inside one run)
count too: a goal the head misses in most of its runs fails the gate.

The developers' switches that stand for a change in this build (TAMEIO_BENCH_TWICE, TAMEIO_BENCH_WITHOUT_INDEX,
TAMEIO_BENCH_PER_ROW_QUERY, and TAMEIO_BENCH_HEAD_PRELOAD, given to the head as LD_PRELOAD) reach the head only.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HEAD_ONLY = ("TAMEIO_BENCH_TWICE", "TAMEIO_BENCH_WITHOUT_INDEX", "TAMEIO_BENCH_PER_ROW_QUERY")
MS_PER_UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
GOAL_LINE = re.compile(r"^goal (.*): (ok|MISSED)$")
COLOUR = re.compile(r"\x1b\[[0-9;]*m")


def programs(build):
    folder = os.path.join(build, "bench")
    if not os.path.isdir(folder):
        return []
    # CMake's bench_*_autogen folders match the name too and are no programs.
    return sorted(n for n in os.listdir(folder)
                  if n.startswith("bench_") and os.path.isfile(os.path.join(folder, n))
                  and os.access(os.path.join(folder, n), os.X_OK))


def side_env(head):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env.pop("LD_PRELOAD", None)
    preload = env.pop("TAMEIO_BENCH_HEAD_PRELOAD", "")
    if head:
        if preload:
            env["LD_PRELOAD"] = preload
    else:
        for name in HEAD_ONLY:
            env.pop(name, None)
    return env


def timed_paths(report):
    """Every timed path of one run of a program, in milliseconds."""
    out = {}
    for b in report.get("benchmarks", []):
        name = b.get("run_name", b.get("name", ""))
        if b.get("error_occurred"):
            continue
        factor = MS_PER_UNIT.get(b.get("time_unit", "ns"), 1.0)
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                out[name] = b["real_time"] * factor
            continue
        if b.get("repetitions", 1) > 1:
            continue  # its median above stands for it
        if "B_ms" in b:
            # A paired comparison: both sides are paths of the product, except a reference workload, which
            # only measured the machine.
            out[name + " [B]"] = b["B_ms"]
            if "AgainstReference" not in name:
                out[name + " [A]"] = b["A_ms"]
            continue
        out[name] = b["real_time"] * factor
    return out


def path_ratios(head_runs, base_runs):
    """Each path timed on both sides: its ratios head / base, pair by pair."""
    out = {}
    for h, b in zip(head_runs, base_runs):
        for path, hv in h["paths"].items():
            bv = b["paths"].get(path)
            if bv:
                out.setdefault(path, []).append(hv / bv)
    return out


def run_once(path, env, args, log_path, timeout_s):
    fd, out_json = tempfile.mkstemp(suffix=".json", prefix="tameio-gate-")
    os.close(fd)
    with open(log_path, "a") as log:
        log.write(f"\n===== {path} {' '.join(args)}\n")
        log.flush()
        # A program that hangs (a modal alert no one answers, a folder another run holds) fails; the gate goes on.
        try:
            proc = subprocess.run([path, "--benchmark_format=console", "--benchmark_color=false",
                                   f"--benchmark_out={out_json}", "--benchmark_out_format=json", *args],
                                  env=env, stdout=subprocess.PIPE, stderr=log, text=True, timeout=timeout_s)
            rc, stdout = proc.returncode, proc.stdout
        except subprocess.TimeoutExpired as e:
            out = e.stdout or ""
            rc, stdout = None, out.decode(errors="replace") if isinstance(out, bytes) else out
        log.write(stdout)
    goals = {}
    errors = [] if rc is not None else [f"error: did not end within {timeout_s / 60:.0f} minutes"]
    for line in stdout.splitlines():
        line = COLOUR.sub("", line)
        m = GOAL_LINE.match(line.strip())
        if m:
            what, status = m.group(1), m.group(2)
            goals[what.split(": ")[0]] = (status == "ok", line.strip())
        elif line.startswith("error in "):
            errors.append(line.strip())
    try:
        with open(out_json) as f:
            report = json.load(f)
    except (OSError, ValueError):
        report = {}
    finally:
        os.unlink(out_json)
    return {"rc": rc, "paths": timed_paths(report), "goals": goals, "errors": errors}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--head", required=True, help="this build's folder")
    parser.add_argument("--base", required=True, help="the last landed build's folder")
    parser.add_argument("--pairs", type=int, default=int(os.environ.get("TAMEIO_BENCH_PAIRS", "3")),
                        help="pairs per program at least")
    parser.add_argument("--seconds", type=float, default=float(os.environ.get("TAMEIO_BENCH_SECONDS", "90")),
                        help="a program whose pairs took less goes on with more pairs, up to three times --pairs")
    parser.add_argument("--minutes", type=float, default=float(os.environ.get("TAMEIO_BENCH_MINUTES", "60")),
                        help="a program's run that takes longer is ended and fails")
    parser.add_argument("--log", default=os.path.join(tempfile.gettempdir(), "tameio-bench-gate.log"))
    parser.add_argument("select", nargs="*", help="programs to run (e.g. transaction_bench); every one if none;"
                        " words starting with -- go to every program")
    opts, bench_args = parser.parse_known_args()
    unknown = [a for a in bench_args if not a.startswith("--")]
    if unknown:
        parser.error(f"not an option for the programs: {' '.join(unknown)}")
    opts.pairs = max(1, opts.pairs)
    limit = float(os.environ.get("TAMEIO_BENCH_LIMIT", "1.5"))
    chosen = [a if a.startswith("bench_") else "bench_" + a for a in opts.select]

    head_programs = programs(opts.head)
    base_programs = set(programs(opts.base))
    if chosen:
        unknown = [c for c in chosen if c not in head_programs]
        if unknown:
            print(f"bench gate: no such benchmark program: {' '.join(unknown)}", file=sys.stderr)
            return 2
        head_programs = chosen
    if not head_programs:
        print(f"bench gate: no benchmark programs in {opts.head}/bench", file=sys.stderr)
        return 1
    same_build = os.path.realpath(opts.head) == os.path.realpath(opts.base)
    open(opts.log, "w").close()
    print(f"bench gate: head {opts.head} against base {opts.base}{' (the same build)' if same_build else ''},"
          f" {opts.pairs} pairs per program or more within {opts.seconds:.0f} s, limit {limit:.2f}; every program's output in {opts.log}", flush=True)

    failures = []
    for prog in head_programs:
        head_path = os.path.join(opts.head, "bench", prog)
        base_path = os.path.join(opts.base, "bench", prog)
        print(f"== {prog}", flush=True)
        head_runs, base_runs = [], []
        if prog not in base_programs:
            print("   new in this build: its own goals only")
            for _ in range(opts.pairs):
                head_runs.append(run_once(head_path, side_env(True), bench_args, opts.log, opts.minutes * 60))
        else:
            # A short program's ratios move most from one process to the next: it gets more pairs, which cost
            # little, so that its median holds on a busy machine.
            # A path over the limit is timed again with more pairs before the verdict: a burst of load that fell
            # on one side of a pair or two is outvoted, a real slowdown stays.
            started = time.monotonic()
            p = 0
            while p < opts.pairs or (p < 3 * opts.pairs
                                     and ((time.monotonic() - started) * (p + 1) / p <= opts.seconds
                                          or any(statistics.median(r) > limit
                                                 for r in path_ratios(head_runs, base_runs).values()))):
                order = (False, True) if p % 2 == 0 else (True, False)
                for is_head in order:
                    r = run_once(head_path if is_head else base_path, side_env(is_head), bench_args, opts.log,
                                 opts.minutes * 60)
                    (head_runs if is_head else base_runs).append(r)
                p += 1

        # Paths timed on both sides: the median of the pairs' ratios.
        for path, ratios in sorted(path_ratios(head_runs, base_runs).items()):
            ratio = statistics.median(ratios)
            hm = statistics.median(r["paths"][path] for r in head_runs if path in r["paths"])
            bm = statistics.median(r["paths"][path] for r in base_runs if path in r["paths"])
            met = ratio <= limit
            print(f"   {path}: head {hm:.4g} ms, base {bm:.4g} ms, head/base {ratio:.2f}"
                  f" ({' '.join(f'{x:.2f}' for x in ratios)}){'' if met else ': MISSED'}")
            if not met:
                failures.append(f"{prog} {path} head/base {ratio:.2f}")
        gone = sorted(set().union(*(r["paths"] for r in base_runs)) - set().union(*(r["paths"] for r in head_runs))) \
            if base_runs and head_runs else []
        for path in gone:
            print(f"   {path}: timed in the base only")

        # The head's own goals: missed in most of its runs fails.
        goal_names = sorted(set().union(*(r["goals"] for r in head_runs))) if head_runs else []
        for goal in goal_names:
            seen = [r["goals"][goal] for r in head_runs if goal in r["goals"]]
            missed = sum(1 for ok, _ in seen if not ok)
            last = seen[-1][1]
            verdict = "MISSED" if missed * 2 > len(head_runs) else "ok"
            print(f"   {last} (missed in {missed} of {len(head_runs)} runs): {verdict}")
            if verdict == "MISSED":
                failures.append(f"{prog} {goal}")
        for r in head_runs:
            for e in r["errors"]:
                failures.append(f"{prog} {e}")
            if r["rc"] != 0 and not r["goals"] and not r["errors"]:
                failures.append(f"{prog} ended with {r['rc']}")
        for r in base_runs:
            if not r["paths"]:
                failures.append(f"{prog}: the base's run gave no times ({' '.join(r['errors']) or r['rc']})")
        sys.stdout.flush()

    if failures:
        print("bench gate: FAILED")
        for f in sorted(set(failures)):
            print(f"   {f}")
        return 1
    print("bench gate: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
