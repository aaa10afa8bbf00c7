#!/usr/bin/python3
# The computation's figures of two builds side by side, in one run: usually
# this branch's driver and one built from main in a folder of its own.
#   instructions  valgrind --tool=callgrind, collected inside the driver's
#                 measured function only, divided by its count of calls: the
#                 primary figure, which a busy machine does not disturb;
#   wall time     the driver's own mean of REPEAT calls in one process (its
#                 time modes), the two builds taking turns round by round;
#                 minimum and median over the rounds. The base driver needs
#                 those modes: build it with this branch's bench/driver.cpp.
# Developer-only (needs valgrind):
#   /usr/bin/python3 bench/side_by_side.py NEW_DRIVER BASE_DRIVER
import os
import re
import statistics
import subprocess
import sys
import tempfile

# (what, driver mode, crossover, measured function)
CASES = [
    ("three-way system computeAll", "all", "s", "trevum_bench_compute_all"),
    ("probe of the 3-way crossover, stride 5", "probe", "3", "trevum_bench_compute_all"),
    ("3-way crossover computeAll", "all", "3", "trevum_bench_compute_all"),
    ("2-way crossover computeAll", "all", "2", "trevum_bench_compute_all"),
    ("3-way compute and solve", "run", "3", "trevum_bench_compute"),
]
CALLS = 5
REPEAT = 200
ROUNDS = 7


def instructions(driver, mode, ways, toggle, tmp):
    out = os.path.join(tmp, "callgrind.out")
    cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "--toggle-collect=" + toggle,
           driver, mode, ways, str(CALLS)]
    r = subprocess.run(cmd, cwd=tmp, capture_output=True, text=True)
    m = re.search(r"Collected : (\d+)", r.stderr)
    if not m:
        sys.exit("callgrind failed: " + " ".join(cmd) + "\n" + r.stderr[-2000:])
    return int(m.group(1)) / CALLS


def seconds(driver, mode, ways):
    r = subprocess.run([driver, "time" if mode == "run" else "time-" + mode, ways, str(REPEAT)],
                       capture_output=True, text=True)
    try:
        return float(r.stdout.split()[0])
    except (IndexError, ValueError):
        sys.exit("%s gave no time for %s %s" % (driver, mode, ways))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: side_by_side.py NEW_DRIVER BASE_DRIVER")
    new, base = (os.path.abspath(p) for p in sys.argv[1:])
    print("%d cores; instructions per call (callgrind), wall per call min / median of %d interleaved rounds"
          % (os.cpu_count(), ROUNDS))
    with tempfile.TemporaryDirectory() as tmp:
        for what, mode, ways, toggle in CASES:
            i_new, i_base = (instructions(d, mode, ways, toggle, tmp) for d in (new, base))
            t = {new: [], base: []}
            for _ in range(ROUNDS):
                for d in (new, base):
                    t[d].append(seconds(d, mode, ways))
            print("%s:" % what)
            print("  instructions %12.0f (base %12.0f, %.2f x)" % (i_new, i_base, i_new / i_base))
            print("  wall ms      %.3f / %.3f (base %.3f / %.3f)" % (
                min(t[new]) * 1e3, statistics.median(t[new]) * 1e3, min(t[base]) * 1e3,
                statistics.median(t[base]) * 1e3))


if __name__ == "__main__":
    main()
