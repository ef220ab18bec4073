#!/usr/bin/env python3
"""The benchmark gate: this build's benchmark programs against the last landed build's, on one machine in one run.

Each program runs once on each side untimed (its first run makes its data folders and reads them from disk), then
as many times on both sides, interleaved base head head base base head ..., so that load from elsewhere falls on
both sides of a pair alike. Every timed path of a program (a run's median, or a side of a paired
comparison) gives one ratio head / base per pair; the gate takes the median of a path's ratios and fails when it is
above the limit (1.5 unless TAMEIO_BENCH_LIMIT says otherwise). A machine's speed cancels out: both sides ran on it.
A path whose own runs in the base differ more than the limit from one to the next (a path of well under a
millisecond) is judged against that spread instead, up to SPREAD_CAP, which a path twice as slow still exceeds: a
noisy base is a reason to time more pairs, never to pass a doubled path. A path is judged on the smaller of the
median of its pairs' ratios and its medians' ratio (head over base, every run of each side), so that process-to-process
swings that happen to line up in a pair are outvoted by the runs themselves, and the same build on both sides passes
at any load.
The goals (the absolute ones a user feels, and the year-against-a-week kind measured inside one run) are judged
head against base in the same pairs: the head's missing a goal where the base met it, in most of the pairs and in
more of them than the base missed it where the head met it, fails the gate (a goal the base lacks is judged on the
head alone); a goal that looks missed is timed again with more pairs, as a path is, until no pair still allowed
could make either pass.
A path the base times and the head does not fails, unless bench/gone.txt of this tree names it removed or
renamed (then the new name is compared with the old one).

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

# The widest a noisy base's spread may set a path's limit: below 2, so that a path doubled fails whatever the base's
# spread, and above the swing of the medians of a few runs of a sub-millisecond path on a busy machine.
SPREAD_CAP = 1.75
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
            # only measured the machine. Two sides of the product (a week and a year, a settled catalogue
            # and one arriving) also give their growth, the median of the pairs' B / A: a path that grows
            # with the history more than the base's did fails, though each side alone stays under the limit.
            out[name + " [B]"] = b["B_ms"]
            if "AgainstReference" not in name:
                out[name + " [A]"] = b["A_ms"]
                if b.get("ratio"):
                    out[name + " [B/A]"] = b["ratio"]
            continue
        out[name] = b["real_time"] * factor
    return out


def path_ratios(head_runs, base_runs, renamed=None):
    """Each path timed on both sides: its ratios head / base, pair by pair (a renamed path against its old name)."""
    old_name = {new: old for old, new in (renamed or {}).items()}
    out = {}
    for h, b in zip(head_runs, base_runs):
        for path, hv in h["paths"].items():
            bv = b["paths"].get(old_name.get(path, path))
            if bv:
                out.setdefault(path, []).append(hv / bv)
    return out


def base_spread(base_runs, path):
    """How far apart the base's own runs of a path lie: the median over every two runs of the larger over the
    smaller, what an A/A pair of them would read; 1 with fewer than two runs."""
    values = [r["paths"][path] for r in base_runs if r["paths"].get(path)]
    ratios = [max(a, b) / min(a, b) for i, a in enumerate(values) for b in values[i + 1:]]
    return statistics.median(ratios) if ratios else 1.0


def path_limit(limit, base_runs, path):
    """The limit of a path: the gate's, or the base's own spread where that is wider (a noisy short path), but never
    past SPREAD_CAP (or the gate's limit, where that is set wider): a doubled path fails however noisy the base."""
    return max(limit, min(base_spread(base_runs, path), SPREAD_CAP))


def judged_ratio(ratios, head_values, base_values):
    """The ratio a path is judged on: the median of its pairs' ratios, or, where smaller, the median of the head's
    runs over the median of the base's. A path's runs swing from one process to the next; paired, a swing up on the
    head and down on the base in the same pair reads as a slowdown that the sides' own medians do not show. A real
    slowdown moves both alike."""
    paired = statistics.median(ratios)
    if not head_values or not base_values or statistics.median(base_values) <= 0:
        return paired
    return min(paired, statistics.median(head_values) / statistics.median(base_values))


def path_verdicts(head_runs, base_runs, applied, limit):
    """Every path timed on both sides: {path: (base's name, ratios, head's median, base's median, judged, its
    limit)}."""
    out = {}
    old_name = {new: old for old, new in applied.items()}
    for path, ratios in path_ratios(head_runs, base_runs, applied).items():
        base_name = old_name.get(path, path)
        hv = [r["paths"][path] for r in head_runs if r["paths"].get(path)]
        bv = [r["paths"][base_name] for r in base_runs if r["paths"].get(base_name)]
        out[path] = (base_name, ratios, statistics.median(hv), statistics.median(bv), judged_ratio(ratios, hv, bv),
                     path_limit(limit, base_runs, base_name))
    return out


def lowest_median(values, more):
    """The lowest median `values` can reach with `more` values yet to come, every one of them as low as can be
    (None: any)."""
    v = sorted(values)
    n = len(v) + more
    if not v or more * 2 >= n:
        return None
    # The `more` values come first in the whole sorted list: the median's places, less them, index what is known.
    lo, hi = (n - 1) // 2 - more, n // 2 - more
    return (v[lo] + v[hi]) / 2


def path_settled(head_runs, base_runs, base_name, path, limit, more):
    """Whether a path over its limit stays over it whatever `more` pairs say: its pairs' median and its medians'
    ratio both, with every further pair's ratio as low as can be, the head's runs as quick and the base's as slow,
    against the widest limit the base's spread may yet give it."""
    ratios = path_ratios(head_runs, base_runs, {base_name: path} if base_name != path else None).get(path, [])
    hv = [r["paths"][path] for r in head_runs if r["paths"].get(path)]
    bv = [-r["paths"][base_name] for r in base_runs if r["paths"].get(base_name)]
    paired, head, base = lowest_median(ratios, more), lowest_median(hv, more), lowest_median(bv, more)
    widest = max(limit, SPREAD_CAP)
    return (paired is not None and paired > widest and head is not None and base is not None
            and head / -base > widest)


def goal_settled(head_runs, base_runs, goal, more):
    """Whether a goal the head misses stays missed whatever `more` pairs say, each of them one the head meets
    and the base misses."""
    missed, counted, base_has, base_only = goal_verdict(head_runs, base_runs, goal)
    if not base_has:
        return missed * 2 > counted + more
    pairs = sum(1 for i, h in enumerate(head_runs)
                if goal in h["goals"] and i < len(base_runs) and goal in base_runs[i]["goals"])
    return missed * 2 > pairs + more and missed > base_only + more


def wants_more_pairs(head_runs, base_runs, renamed, limit, more):
    """Whether a further pair may change a verdict: a path over the gate's limit, or a goal that looks missed,
    whose failure is not yet settled by the pairs timed (a settled one only costs minutes)."""
    applied = applied_renames(renamed, base_runs)[0]
    for path, v in path_verdicts(head_runs, base_runs, applied, limit).items():
        if v[4] > limit and not (v[4] > v[5] and path_settled(head_runs, base_runs, v[0], path, limit, more)):
            return True
    return any(goal_missed(head_runs, base_runs, g) and not goal_settled(head_runs, base_runs, g, more)
               for g in set().union(*(r["goals"] for r in head_runs)))


def read_gone(path):
    """bench/gone.txt: which timed paths this build no longer has, and why. Each line
    `<program>: <path> -> removed` or `<program>: <old path> -> <new path>`; `*` as the path is the whole
    program. Answers {program: {path: new path or None}}."""
    gone = {}
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError:
        return gone
    for line in lines:
        line = line.strip()
        if not line or line.startswith("#") or ":" not in line or " -> " not in line:
            continue
        prog, rest = line.split(":", 1)
        old, new = (x.strip() for x in rest.rsplit(" -> ", 1))
        prog = prog.strip()
        prog = prog if prog.startswith("bench_") else "bench_" + prog
        gone.setdefault(prog, {})[old] = None if new == "removed" else new
    return gone


def applied_renames(renamed, base_runs):
    """The rename lines that apply to these runs of the base: those whose old path the base times and whose new
    one it does not. A line the base has caught up with (it times the new name itself, or no longer the old one)
    is stale: applied, it would hold the head's path against a path the base no longer times and drop it.
    Answers ({old: new} applied, [(old, new)] stale)."""
    timed = set().union(*(r["paths"] for r in base_runs)) if base_runs else set()
    applied, stale = {}, []
    for old, new in renamed.items():
        if old in timed and new not in timed:
            applied[old] = new
        else:
            stale.append((old, new))
    return applied, stale


def goal_verdict(head_runs, base_runs, goal):
    """A goal head against base, pair by pair: (missed, counted, judged, base_only). A pair counts when the base
    met the goal in it (or the base does not have the goal); missed counts the head's misses among those, and
    base_only the pairs in which the base missed it and the head met it."""
    base_has = any(goal in b["goals"] for b in base_runs)
    missed = counted = base_only = 0
    for i, h in enumerate(head_runs):
        if goal not in h["goals"]:
            continue
        if base_has:
            b = base_runs[i] if i < len(base_runs) else None
            if not b or not b["goals"].get(goal, (False, ""))[0]:
                if b and goal in b["goals"] and h["goals"][goal][0]:
                    base_only += 1
                continue  # the base missed it too in this pair: the machine's load, not the head
        counted += 1
        if not h["goals"][goal][0]:
            missed += 1
    return missed, counted, base_has, base_only


def goal_missed(head_runs, base_runs, goal):
    """Whether the head misses a goal the base meets. Of a goal the base has: the head missed it in most of the
    pairs it was timed in where the base met it there, and in more pairs than the base missed it where the head
    met it. On a machine loaded enough to miss the goal now and then, the same build misses it on either side
    alike; counting the head's misses among the base's hits alone would fail it whenever the load makes a miss
    likelier than not. A goal new in this build: missed in most of the head's runs."""
    missed, counted, base_has, base_only = goal_verdict(head_runs, base_runs, goal)
    if not base_has:
        return missed * 2 > counted
    pairs = sum(1 for i, h in enumerate(head_runs)
                if goal in h["goals"] and i < len(base_runs) and goal in base_runs[i]["goals"])
    return missed * 2 > pairs and missed > base_only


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


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--head", required=True, help="this build's folder")
    parser.add_argument("--base", required=True, help="the last landed build's folder")
    parser.add_argument("--pairs", type=int, default=int(os.environ.get("TAMEIO_BENCH_PAIRS", "3")),
                        help="pairs per program at least")
    parser.add_argument("--seconds", type=float, default=float(os.environ.get("TAMEIO_BENCH_SECONDS", "90")),
                        help="a program whose pairs took less goes on with more pairs, up to three times --pairs")
    parser.add_argument("--minutes", type=float, default=float(os.environ.get("TAMEIO_BENCH_MINUTES", "60")),
                        help="a program's run that takes longer is ended and fails")
    parser.add_argument("--warm", type=int, default=int(os.environ.get("TAMEIO_BENCH_WARM", "1")),
                        help="untimed runs of each side before the pairs")
    parser.add_argument("--log", default=os.path.join(tempfile.gettempdir(), "tameio-bench-gate.log"))
    parser.add_argument("--gone", default=os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                                       "bench", "gone.txt"),
                        help="the timed paths this build no longer has, removed or renamed")
    parser.add_argument("select", nargs="*", help="programs to run (e.g. transaction_bench); every one if none;"
                        " words starting with -- go to every program")
    opts, bench_args = parser.parse_known_args(argv)
    unknown = [a for a in bench_args if not a.startswith("--")]
    if unknown:
        parser.error(f"not an option for the programs: {' '.join(unknown)}")
    opts.pairs = max(1, opts.pairs)
    limit = float(os.environ.get("TAMEIO_BENCH_LIMIT", "1.5"))
    chosen = [a if a.startswith("bench_") else "bench_" + a for a in opts.select]

    head_programs = programs(opts.head)
    base_programs = set(programs(opts.base))
    gone_paths = read_gone(opts.gone)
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
          f" {opts.warm} untimed run(s) a side, then {opts.pairs} pairs per program or more within {opts.seconds:.0f} s,"
          f" limit {limit:.2f}; every program's output in {opts.log}", flush=True)

    failures = []
    if not chosen:
        for prog in sorted(base_programs - set(head_programs)):
            if gone_paths.get(prog, {}).get("*", "") is None:
                print(f"== {prog}: removed ({opts.gone})")
            else:
                print(f"== {prog}: in the base only: MISSED (not named removed in {opts.gone})")
                failures.append(f"{prog} is gone without a word in {opts.gone}")
    for prog in head_programs:
        renamed = {old: new for old, new in gone_paths.get(prog, {}).items() if new and old != "*"}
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
            # A program's first run makes its data folders and reads them from disk: timed, it would widen the
            # base's own spread (and with it the limit a slower head is held to) and favour the other side.
            for _ in range(max(0, opts.warm)):
                for is_head in (False, True):
                    r = run_once(head_path if is_head else base_path, side_env(is_head), bench_args, opts.log,
                                 opts.minutes * 60)
                    for e in r["errors"]:
                        failures.append(f"{prog} {e}")
            started = time.monotonic()
            p = 0
            while p < opts.pairs or (p < 3 * opts.pairs
                                     and ((time.monotonic() - started) * (p + 1) / p <= opts.seconds
                                          # Over the gate's own limit, whatever a noisy base allows it: more
                                          # pairs settle whether it is the base's noise or the head.
                                          or wants_more_pairs(head_runs, base_runs, renamed, limit,
                                                              3 * opts.pairs - p))):
                order = (False, True) if p % 2 == 0 else (True, False)
                for is_head in order:
                    r = run_once(head_path if is_head else base_path, side_env(is_head), bench_args, opts.log,
                                 opts.minutes * 60)
                    (head_runs if is_head else base_runs).append(r)
                p += 1

        # Paths timed on both sides: the median of the pairs' ratios.
        applied, stale = applied_renames(renamed, base_runs)
        if base_runs:
            for old, new in stale:
                print(f"   {opts.gone}: {prog}: {old} -> {new} no longer applies (the base"
                      f" {'times ' + new if any(new in r['paths'] for r in base_runs) else 'does not time ' + old}):"
                      f" ignored, the line may go")
            timed = set().union(*(r["paths"] for r in base_runs))
            for old in sorted(o for o, n in gone_paths.get(prog, {}).items() if n is None and o != "*" and o not in timed):
                print(f"   {opts.gone}: {prog}: {old} -> removed no longer applies (the base does not time it):"
                      f" ignored, the line may go")
        for path, (base_path_name, ratios, hm, bm, judged, its_limit) in sorted(
                path_verdicts(head_runs, base_runs, applied, limit).items()):
            ratio = statistics.median(ratios)
            met = judged <= its_limit
            named = f"{path} (was {base_path_name})" if base_path_name != path else path
            spread = f", limit {its_limit:.2f} from the base's own spread" if its_limit > limit else ""
            medians = f", medians' ratio {judged:.2f}" if judged < ratio else ""
            unit = "" if path.endswith("[B/A]") else " ms"  # a growth is a ratio
            print(f"   {named}: head {hm:.4g}{unit}, base {bm:.4g}{unit}, head/base {ratio:.2f}"
                  f" ({' '.join(f'{x:.2f}' for x in ratios)}){medians}{spread}{'' if met else ': MISSED'}")
            if not met:
                failures.append(f"{prog} {path} head/base {judged:.2f}")
        # A path that vanished fails, unless this tree says it was removed or renamed: a slower path under a
        # new name is otherwise never compared.
        gone = sorted(set().union(*(r["paths"] for r in base_runs)) - set().union(*(r["paths"] for r in head_runs))) \
            if base_runs and head_runs else []
        for path in gone:
            # A stale rename names no path: the base's old one is then gone without a word.
            said = {old: new for old, new in gone_paths.get(prog, {}).items() if (old, new) not in stale}
            if path in said and said[path] is None:
                print(f"   {path}: removed ({opts.gone})")
            elif path in said:
                if any(said[path] in r["paths"] for r in head_runs):
                    print(f"   {path}: renamed {said[path]} ({opts.gone})")
                else:
                    print(f"   {path}: renamed {said[path]}, which this build does not time: MISSED")
                    failures.append(f"{prog} {path} renamed to {said[path]}, not timed")
            else:
                print(f"   {path}: timed in the base only: MISSED (not named removed or renamed in {opts.gone})")
                failures.append(f"{prog} {path} is gone without a word in {opts.gone}")

        # The goals, head against base pair by pair: missed where the base met it, in most pairs, fails.
        goal_names = sorted(set().union(*(r["goals"] for r in head_runs))) if head_runs else []
        for goal in goal_names:
            seen = [r["goals"][goal] for r in head_runs if goal in r["goals"]]
            last = seen[-1][1]
            missed, counted, base_has, base_only = goal_verdict(head_runs, base_runs, goal)
            if counted == 0:
                print(f"   {last} (missed by the base too in every pair: not judged)")
                continue
            verdict = "MISSED" if goal_missed(head_runs, base_runs, goal) else "ok"
            where = (f"of the {counted} pairs the base met it in; the base alone missed it in {base_only}"
                     if base_has else f"of {counted} runs")
            print(f"   {last} (missed in {missed} {where}): {verdict}")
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
