#!/usr/bin/env bash
# Installs what is missing, builds the program as tools/run.sh does and every
# test build, and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash tools/deps.sh

# The cores this run may use (nproc counts those of its affinity, as under
# taskset).
jobs=$(nproc)

# The tests of a build folder that match one of the patterns given after it,
# as one filter for ctest -R; stops the run when a pattern matches no test
# there, so a suite renamed or gone fails CI instead of leaving it quietly.
# Every ctest run below also fails when it runs no test at all.
any_of() {
  local dir=$1 p n joined=""
  shift
  for p in "$@"; do
    n=$(ctest --test-dir "$dir" -N -R "$p" | sed -n 's/^Total Tests: //p')
    if [ "${n:-0}" -eq 0 ]; then
      echo "no test in $dir matches $p" >&2
      return 1
    fi
    joined+="${joined:+|}$p"
  done
  echo "$joined"
}

# The program, exactly as tools/run.sh builds it (tools/build.sh: Release, one
# object per file): a source file that compiles only inside a test build's
# batch stops here, and so does a warning (users see every one this build
# prints). Each compile and link of its default target keeps what it printed
# beside its output, so a file that warns fails also when a second run
# compiles nothing; a command whose output is not kept fails too. Then
# started on a private display with an empty data folder and closed as a user
# closes it.
bash tools/build.sh
kept=0
warned=0
while read -r made; do
  kept=$((kept + 1))
  if [ ! -f "build/$made.warn" ]; then
    echo "build/$made: what its compiler printed was not kept" >&2
    warned=1
  elif grep -q "warning:" "build/$made.warn"; then
    cat "build/$made.warn" >&2
    warned=1
  fi
done < <(ninja -C build -t commands all | sed -n 's|.*/tools/keepwarnings\.sh .* -o \([^ ]*\).*|\1|p')
if [ "$kept" -eq 0 ] || [ "$warned" -ne 0 ]; then
  echo "the program's build warns, or what it printed was not kept (tools/build.sh)" >&2
  exit 1
fi
bash tools/smoke.sh build/app/trevum

# Every test in the sanitizer build (its libraries compile in batches).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DTREVUM_SANITIZE=ON -DTREVUM_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build-asan -j "$jobs"

export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0:use_tls=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Every test in one run on a private X display: the tests labelled xvfb
# (windows shown on Xvfb, the program started as a user starts it) take the
# display one at a time and name their platform; the others run offscreen
# beside them, so the cores are busy while a screen test waits for its
# windows. The screenshots stay in build-asan/tests/*/. The include check of
# every test file alone is left out (see cmake/includecheck.cmake).
export QT_QPA_PLATFORM=offscreen
# One more test than cores: a screen test spends half its time waiting for
# its windows.
xvfb-run -a ctest --test-dir build-asan --output-on-failure -j "$((jobs + 1))" --timeout 600 --no-tests=error \
  -LE include_check_tests

# The computing core's golden suites again in the program's own build
# (Release, -O3, no sanitizers), linked from the very objects the program is:
# the golden tables against ngspice, scipy, the closed forms, the device
# grids, the box alignments and the wizard engines, and the optimizer's targets
# and error must hold for what users run, and an optimiser that changes a
# result there shows here (trevum_golden_test_files in tests/CMakeLists.txt
# names the files). These executables stay outside the program's default
# target, so the run command never builds them. Warnings in the test code
# stop the sanitizer build, not this one.
cmake --build build -j "$jobs" --target model_tests acoustics_tests filters_tests devices_tests audio_tests \
  optimizer_tests dialogs_core_tests
golden=$(any_of build '^model_tests_' '^acoustics_tests_' '^filters_tests_' '^devices_tests_' '^audio_tests_' \
  '^optimizer_tests_' '^dialogs_core_tests_')
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600 --no-tests=error -R "$golden"

# The audio engine's threads under ThreadSanitizer: only the audio test files
# that hold these suites are built (TREVUM_TSAN_SUITES in tests/CMakeLists.txt),
# and only the tests of the audio thread and its hand-over, the emulator's
# wave-layer and JACK streams (the JACK server fixture comes along) and its
# filter designs on several threads run.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DTREVUM_TSAN=ON -DTREVUM_TESTS=ON
cmake --build build-tsan -j "$jobs" --target audio_tests measure_device_tests
threads=$(any_of build-tsan 'HandOver' 'AudioThread' 'WaveLayer' 'EmulatorStream\.AlsaAndTheWaveLayer' \
  'EmulatorStream\.JackStreamRunsThrough' 'EmulatorInputTest\.TheReaderThread' 'ParallelDesign')
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 --no-tests=error -R "$threads"
