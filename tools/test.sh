#!/usr/bin/env bash
# Installs what is missing, builds the program as tools/run.sh does and every
# test build, and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash tools/deps.sh

jobs=$(nproc)

# The program, exactly as tools/run.sh builds it (Release, one object per
# file), with its warnings shown: a source file that compiles only inside a
# test build's batch stops here. Then started on a private display with an
# empty data folder and closed as a user closes it.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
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
xvfb-run -a ctest --test-dir build-asan --output-on-failure -j "$((jobs + 1))" --timeout 600 -LE include_check_tests

# The computing core's golden suites again in the program's own build
# (Release, -O3, no sanitizers), linked from the very objects the program is:
# the golden tables against ngspice, scipy, the closed forms, the device
# grids, the box alignments and the wizard engines, and the optimizer's targets
# and error must hold for what users run, and an optimiser that changes a
# result there shows here (trevum_golden_test_files in tests/CMakeLists.txt
# names the files). These executables stay outside the program's default
# target, so the run command never builds them. Warnings stop the sanitizer
# build, not this one: at -O3 GCC 12 warns falsely inside the standard
# library's string code.
cmake --build build -j "$jobs" --target model_tests acoustics_tests filters_tests devices_tests audio_tests \
  optimizer_tests dialogs_core_tests
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600 \
  -R '^(model|acoustics|filters|devices|audio|optimizer|dialogs_core)_tests_'

# The audio engine's threads under ThreadSanitizer: only the audio test files
# that hold these suites are built (TREVUM_TSAN_SUITES in tests/CMakeLists.txt),
# and only the tests of the audio thread and its hand-over, the emulator's
# wave-layer and JACK streams (the JACK server fixture comes along) and its
# filter designs on several threads run.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DTREVUM_TSAN=ON -DTREVUM_TESTS=ON
cmake --build build-tsan -j "$jobs" --target audio_tests measure_device_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 \
  -R 'HandOver|AudioThread|WaveLayer|EmulatorStream\.(AlsaAndTheWaveLayer|JackStreamRunsThrough)|EmulatorInputTest\.TheReaderThread|ParallelDesign'
