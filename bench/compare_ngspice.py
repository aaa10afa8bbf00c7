#!/usr/bin/python3
# Our crossovers against ngspice's AC analysis of the same circuits
# (bench/ngspice/crossover2.cir and crossover3.cir), measured the same way
# on this machine:
# ngspice runs each deck twice: as written, with the 1e-6 ohm resistor the
# model puts in series with every inductor, and without those resistors
# (each inductor's inner node merged), its smallest system.
#   instructions  the primary figure: valgrind --tool=callgrind, which a busy
#                 machine does not disturb; for ngspice the run with the
#                 1000-point sweep less the run with a 1-point one (start-up,
#                 parsing and the operating point cancel), for us
#                 computeComponents + solveNetwork(0) alone, collected inside
#                 trevum_bench_compute of trevum_bench_driver (one call is
#                 one 1000-point sweep; callgrind's call counts also hold the
#                 calls outside it, the check of the drawing and the warm-up
#                 run, but its costs do not);
#   wall time     each process repeating the sweep REPEAT times, its whole
#                 run divided by REPEAT (start-up and parsing included, once:
#                 an upper bound for both); ngspice and we take turns, round
#                 by round, and the minimum and median over the rounds are
#                 shown. Nothing is subtracted, so no figure can come out
#                 below zero on a busy machine.
# First both are checked to compute the same circuit: the generator's load
# impedance at every point must agree.
#
# Developer-only (needs ngspice and valgrind):
#   /usr/bin/python3 bench/compare_ngspice.py [path/to/trevum_bench_driver]
# The driver comes from the Release build: cmake ... -DTREVUM_BENCH=ON.
import os
import re
import subprocess
import sys
import tempfile
import statistics
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DRIVER = os.path.join(HERE, "..", "build-bench", "bench", "trevum_bench_driver")
SWEEP = "ac dec 333 20 20k"  # 1000 points, the project's grid
ONE_POINT = "ac lin 1 1k 1k"
POINTS = 1000
REPEAT = 200  # sweeps per timed process
ROUNDS = 7


def without_series_resistors(text):
    """The deck without the 1e-6 ohm resistors in series with the inductors:
    each one's inner node is merged into its outer one."""
    rename, kept = {}, []
    for line in text.split("\n"):
        m = re.match(r"r\S+\s+(\S+)\s+(\S+)\s+1e-6\s*$", line, re.I)
        if m:
            rename[m.group(1)] = m.group(2)
        else:
            kept.append(line)
    def node(tok):
        while tok in rename:
            tok = rename[tok]
        return tok
    out = []
    for line in kept:
        if line[:1].isalpha() and not line.startswith("."):
            toks = line.split()
            line = " ".join([toks[0]] + [node(t) for t in toks[1:]])
        out.append(line)
    return "\n".join(out)


def deck(ways, control, tmp, name="deck", bare=False):
    with open(os.path.join(HERE, "ngspice", "crossover%s.cir" % ways)) as f:
        text = f.read()
    if bare:
        text = without_series_resistors(text)
        name += "-bare"
    path = os.path.join(tmp, "%s%s.cir" % (name, ways))
    with open(path, "w") as f:
        f.write(text.replace("\n.end\n", "\n.control\n%s\n.endc\n.end\n" % control))
    return path


def ngspice(path, tmp):
    # ngspice -b answers 1 even after a good run.
    subprocess.run(["ngspice", "-b", path], cwd=tmp, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def callgrind(args, tmp, toggle=None):
    out = os.path.join(tmp, "callgrind.out")
    cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
    if toggle:
        cmd.append("--toggle-collect=" + toggle)
    r = subprocess.run(cmd + args, cwd=tmp, capture_output=True, text=True)
    m = re.search(r"Collected : (\d+)", r.stderr)
    if not m:
        sys.exit("callgrind failed: " + " ".join(args) + "\n" + r.stderr[-2000:])
    return int(m.group(1))


def check_same_circuit(ways, driver, tmp):
    """Largest relative difference of the load impedances over the grid."""
    table = os.path.join(tmp, "zin.txt")
    ngspice(deck(ways, "set wr_singlescale\noption numdgt=17\n%s\nwrdata %s v(in) i(vg)" % (SWEEP, table), tmp), tmp)
    spice = []
    with open(table) as f:
        for line in f:
            c = [float(x) for x in line.split()]
            spice.append((c[0], -complex(c[1], c[2]) / complex(c[3], c[4])))
    ours = []
    r = subprocess.run([driver, "zin", ways], capture_output=True, text=True, check=True)
    for line in r.stdout.split("\n"):
        if line.strip():
            c = [float(x) for x in line.split()]
            ours.append((c[0], complex(c[1], c[2])))
    if len(spice) != POINTS or len(ours) != POINTS:
        sys.exit("expected %d points, got %d from ngspice and %d from the driver" % (POINTS, len(spice), len(ours)))
    worst_f = max(abs(a[0] - b[0]) / a[0] for a, b in zip(spice, ours))
    worst_z = max(abs(a[1] - b[1]) / abs(a[1]) for a, b in zip(spice, ours))
    return worst_f, worst_z


def spice_instructions(ways, tmp, bare=False):
    full = callgrind(["ngspice", "-b", deck(ways, SWEEP, tmp, bare=bare)], tmp)
    one = callgrind(["ngspice", "-b", deck(ways, ONE_POINT, tmp, bare=bare)], tmp)
    return (full - one) * POINTS / (POINTS - 1)


def our_instructions(ways, driver, tmp, runs=3, mode="run"):
    toggle = "trevum_bench_compute_all" if mode == "all" else "trevum_bench_compute"
    return callgrind([driver, mode, ways, str(runs)], tmp, toggle=toggle) / runs


def wall(cmd, cwd):
    t0 = time.perf_counter()
    subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0


def interleaved_seconds(ways, driver, tmp):
    """Per sweep, (min, median) of ours, ngspice with and without the series
    resistors, the three taking turns in every round."""
    loop = "let k = 0\nwhile k < %d\n%s\ndestroy all\nlet k = k + 1\nend"
    decks = [deck(ways, loop % (REPEAT, SWEEP), tmp, "full", bare) for bare in (False, True)]
    runs = [[driver, "time", ways, str(REPEAT)]] + [["ngspice", "-b", d] for d in decks]
    times = [[] for _ in runs]
    for _ in range(ROUNDS):
        for k, cmd in enumerate(runs):
            times[k].append(wall(cmd, tmp) / REPEAT)
    return [(min(t), statistics.median(t)) for t in times]


def main():
    driver = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else DRIVER)
    if not os.path.exists(driver):
        sys.exit("no driver at " + driver)
    r = subprocess.run(["ngspice", "-v"], capture_output=True, text=True)
    m = re.search(r"ngspice-\S+", r.stdout)
    print("%s, %d points (%s); ours: computeComponents + solveNetwork(0)" % (m.group(0) if m else "ngspice", POINTS, SWEEP))
    with tempfile.TemporaryDirectory() as tmp:
        for ways in ["2", "3"]:
            df, dz = check_same_circuit(ways, driver, tmp)
            if df > 1e-9 or dz > 1e-6:
                sys.exit("%s-way: not the same circuit (grid %.3g, impedance %.3g)" % (ways, df, dz))
            oi, oa = our_instructions(ways, driver, tmp), our_instructions(ways, driver, tmp, mode="all")
            (omin, omed), *spice = interleaved_seconds(ways, driver, tmp)
            print("%s-way crossover (load impedances agree within %.1e):" % (ways, dz))
            print("  ours: compute and solve %.0f instructions; computeAll %.0f instructions;"
                  " wall per sweep min %.3f ms, median %.3f ms" % (oi, oa, omin * 1e3, omed * 1e3))
            # ngspice with the series resistors (as the project's model) and
            # without them (its smallest system for the same circuit).
            for bare, (smin, smed) in zip((False, True), spice):
                si = spice_instructions(ways, tmp, bare)
                print("  ngspice %-22s instructions %12.0f (%.2f x ours)   wall min %8.3f ms, median %8.3f ms"
                      % ("without 1e-6 ohm:" if bare else "with 1e-6 ohm series:", si, si / oi, smin * 1e3,
                         smed * 1e3))

if __name__ == "__main__":
    main()
