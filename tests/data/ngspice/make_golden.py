#!/usr/bin/python3
# Golden tables for tests/model/ngspice_test.cpp: runs every deck *.cir of
# this folder through ngspice's AC analysis (ngspice -b, ac dec 100 10 100k:
# the 401 points of a logarithmic project grid from 10 Hz to 100 kHz) and
# writes <deck>.txt beside it: the frequency, the real and imaginary part of
# the voltage of every node the deck's "* nodes:" line names and, unless the
# deck says "* zin: none", the input impedance -V(in)/I(vg) that the
# generator sees.
#
# A deck with ".param gain=..." holds an ideal op-amp as a VCVS of that gain;
# it is run at the gain and at twice the gain and the tables hold
# 2 x(2A) - x(A), which removes the 1/A error of the finite gain.
#
# Developer-only: run with /usr/bin/python3 make_golden.py after changing a
# deck; the tests read the tables and never run ngspice.
import glob
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SWEEP = "ac dec 100 10 100k"


def directive(text, key):
    m = re.search(r"^\*\s*%s:\s*(.*)$" % key, text, re.M)
    return m.group(1).split() if m else None


def run(text, nodes, tmp):
    """One ngspice run: frequency, node voltages and the generator's current."""
    out = os.path.join(tmp, "out.txt")
    vectors = " ".join("v(%s)" % n for n in nodes) + " i(vg)"
    control = (".control\nset wr_singlescale\noption numdgt=17\n%s\nwrdata %s %s\n.endc\n"
               % (SWEEP, out, vectors))
    deck = text.replace("\n.end\n", "\n" + control + ".end\n")
    path = os.path.join(tmp, "deck.cir")
    with open(path, "w") as f:
        f.write(deck)
    if os.path.exists(out):
        os.remove(out)
    # ngspice -b answers 1 even after a good run: the table is the proof.
    subprocess.run(["ngspice", "-b", path], cwd=tmp, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.exists(out):
        sys.exit("ngspice wrote no table for " + path)
    d = np.loadtxt(out)
    if d.shape[0] != 401:
        sys.exit("unexpected number of points")
    f = d[:, 0]
    cols = [d[:, 1 + 2 * k] + 1j * d[:, 2 + 2 * k] for k in range(len(nodes) + 1)]
    return f, cols[:-1], cols[-1]


def version():
    r = subprocess.run(["ngspice", "-v"], capture_output=True, text=True)
    m = re.search(r"ngspice-\S+", r.stdout)
    return m.group(0) if m else "ngspice"


def main():
    ver = version()
    for deck in sorted(glob.glob(os.path.join(HERE, "*.cir"))):
        name = os.path.splitext(os.path.basename(deck))[0]
        with open(deck) as fh:
            text = fh.read()
        nodes = directive(text, "nodes")
        with_zin = directive(text, "zin") != ["none"]
        gain = re.search(r"^\.param gain=(\S+)$", text, re.M)
        with tempfile.TemporaryDirectory() as tmp:
            f, v, i = run(text, nodes, tmp)
            if gain:
                a = float(gain.group(1))
                text2 = text.replace(gain.group(0), ".param gain=%.17g" % (2 * a))
                f2, v2, i2 = run(text2, nodes, tmp)
                if not np.array_equal(f, f2):
                    sys.exit("grids differ")
                v = [2 * b - x for x, b in zip(v, v2)]
                i = 2 * i2 - i
        cols = []
        names = []
        for n, x in zip(nodes, v):
            names += [n + ".re", n + ".im"]
            cols += [x.real, x.imag]
        if with_zin:
            z = -v[nodes.index("in")] / i
            names += ["zin.re", "zin.im"]
            cols += [z.real, z.imag]
        with open(os.path.join(HERE, name + ".txt"), "w") as out:
            out.write("# %s.cir by make_golden.py with %s, %s%s\n"
                      % (name, ver, SWEEP, ", extrapolated to infinite gain" if gain else ""))
            out.write("# columns: f %s\n" % " ".join(names))
            for k in range(len(f)):
                out.write(" ".join("%.17g" % c for c in [f[k]] + [col[k] for col in cols]) + "\n")
        print(name, "written")


if __name__ == "__main__":
    main()
