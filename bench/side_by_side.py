#!/usr/bin/python3
# The computation's figures of two builds side by side, in one run: usually
# this branch's driver and one built from main in a folder of its own.
#   instructions  valgrind --tool=callgrind, collected inside the driver's
#                 measured function only, divided by its count of calls: the
#                 primary figure, which a busy machine does not disturb;
#   wall time     the driver's own mean of a number of calls in one process (its
#                 time modes), the two builds taking turns round by round;
#                 minimum and median over the rounds. The base driver needs
#                 those modes: build it with this branch's bench/driver.cpp.
# The optimizer's trial and the tolerance analysis come with their baselines
# and the ratio of each to its baseline in either build; the ladders (mode
# "ladders", not run otherwise) with the ratio of undamped to damped.
# Developer-only (needs valgrind):
#   /usr/bin/python3 bench/side_by_side.py NEW_DRIVER BASE_DRIVER [MODE ...]
import os
import re
import statistics
import subprocess
import sys
import tempfile

# (what, driver mode, crossover, measured function, calls under callgrind,
# calls per timed round)
CASES = [
    ("three-way system computeAll", "all", "s", "trevum_bench_compute_all", 5, 200),
    ("probe of the 3-way crossover, stride 5", "probe", "3", "trevum_bench_compute_all", 5, 200),
    ("3-way crossover computeAll", "all", "3", "trevum_bench_compute_all", 5, 200),
    ("2-way crossover computeAll", "all", "2", "trevum_bench_compute_all", 5, 200),
    ("3-way compute and solve", "run", "3", "trevum_bench_compute", 5, 200),
    ("optimizer trial, 3-way, transfer function, stride 5", "trial", "3", "trevum_bench_optimizer", 64, 2000),
    ("  its baseline: value set, computeComponents, simulate, error", "trial-base", "3",
     "trevum_bench_optimizer", 64, 2000),
    ("tolerance analysis, 512 runs of the 3-way", "tol", "3", "trevum_bench_optimizer", 1, 2),
    ("  its baseline: sides set, computeAll", "tol-base", "3", "trevum_bench_optimizer", 1, 2),
]
# The ladders of circuits.h, undamped (u) and damped (d), by their number of
# parts: computeAll, picked together by the mode "ladders".
LADDER_PARTS = [10, 50, 100, 160, 200]
CASES += [("%s ladder of %d parts computeAll" % ("undamped" if kind == "u" else "damped", parts), "all",
           "%s%d" % (kind, parts), "trevum_bench_compute_all", 3, max(20, 2000 // parts))
          for parts in LADDER_PARTS for kind in "ud"]
ROUNDS = 7
# Each case against its baseline in the same build: (case, baseline, wanted).
RATIOS = [("trial", "trial-base", "baseline / trial >= 1.3"), ("tol", "tol-base", "tol / baseline <= 0.9")]


def instructions(driver, mode, ways, toggle, calls, tmp):
    out = os.path.join(tmp, "callgrind.out")
    cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "--toggle-collect=" + toggle,
           driver, mode, ways, str(calls)]
    r = subprocess.run(cmd, cwd=tmp, capture_output=True, text=True)
    m = re.search(r"Collected : (\d+)", r.stderr)
    if not m:
        sys.exit("callgrind failed: " + " ".join(cmd) + "\n" + r.stderr[-2000:])
    return int(m.group(1)) / calls


def seconds(driver, mode, ways, repeat):
    r = subprocess.run([driver, "time" if mode == "run" else "time-" + mode, ways, str(repeat)],
                       capture_output=True, text=True)
    try:
        return float(r.stdout.split()[0])
    except (IndexError, ValueError):
        sys.exit("%s gave no time for %s %s" % (driver, mode, ways))


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: side_by_side.py NEW_DRIVER BASE_DRIVER [MODE ...]")
    new, base = (os.path.abspath(p) for p in sys.argv[1:3])
    modes = sys.argv[3:]
    print("%d cores; instructions per call (callgrind), wall per call min / median of %d interleaved rounds"
          % (len(os.sched_getaffinity(0)), ROUNDS))
    seen = {}
    with tempfile.TemporaryDirectory() as tmp:
        for what, mode, ways, toggle, calls, repeat in CASES:
            ladder = ways[0] in "ud"
            if modes and not ("ladders" in modes if ladder else mode in modes):
                continue
            if not modes and ladder:
                continue
            i_new, i_base = (instructions(d, mode, ways, toggle, calls, tmp) for d in (new, base))
            t = {new: [], base: []}
            for _ in range(ROUNDS):
                for d in (new, base):
                    t[d].append(seconds(d, mode, ways, repeat))
            seen[ways if ladder else mode] = {new: (i_new, t[new]), base: (i_base, t[base])}
            print("%s:" % what)
            print("  instructions %12.0f (base %12.0f, %.2f x)" % (i_new, i_base, i_new / i_base))
            print("  wall ms      %.3f / %.3f (base %.3f / %.3f)" % (
                min(t[new]) * 1e3, statistics.median(t[new]) * 1e3, min(t[base]) * 1e3,
                statistics.median(t[base]) * 1e3))
        ladders = {ways: seen_ladder for ways, seen_ladder in seen.items() if ways[0] in "ud"}
        for parts in LADDER_PARTS:
            u, d = ladders.get("u%d" % parts), ladders.get("d%d" % parts)
            if not u or not d:
                continue
            print("undamped against damped, %d parts (wanted <= 3):" % parts)
            for name, drv in (("this", new), ("base", base)):
                (i_u, t_u), (i_d, t_d) = u[drv], d[drv]
                print("  %s build: instructions %.2f, wall min %.2f, median %.2f" % (
                    name, i_u / i_d, min(t_u) / min(t_d), statistics.median(t_u) / statistics.median(t_d)))
        for case, baseline, wanted in RATIOS:
            if case not in seen or baseline not in seen:
                continue
            print("%s against %s (%s):" % (case, baseline, wanted))
            for name, d in (("this", new), ("base", base)):
                (i_c, t_c), (i_b, t_b) = seen[case][d], seen[baseline][d]
                print("  %s build: instructions %.3f, wall min %.3f, median %.3f (case / baseline)" % (
                    name, i_c / i_b, min(t_c) / min(t_b), statistics.median(t_c) / statistics.median(t_b)))


if __name__ == "__main__":
    main()
