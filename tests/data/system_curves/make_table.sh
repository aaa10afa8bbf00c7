#!/bin/sh
# The curves of the benchmarks' three-way loudspeaker system (bench/systems.h)
# after one computeAll, every third grid point, to the last bit: the table
# that tests/acoustics/systemcurves_test.cpp holds the computation to while
# its speed work goes on. Made from the computation as it stood at commit
# 91119e4 (that tree with this driver's bench/driver.cpp and
# bench/systemcurves.h), with a release benchmark build:
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVUM_BENCH=ON
#   cmake --build build-bench --target trevum_bench_driver
#   sh tests/data/system_curves/make_table.sh build-bench/bench/trevum_bench_driver
# Run again only when a change of the curves is meant.
set -e
here=$(dirname "$0")
"${1:-build-bench/bench/trevum_bench_driver}" curves s 3 > "$here/threeway_system.txt"
