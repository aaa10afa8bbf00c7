#!/usr/bin/env bash
# Builds the program in build/ as users build it (Release, one object per
# file); tools/run.sh and tools/test.sh both build through here. Each object
# and program keeps what its compiler said (tools/keepwarnings.sh).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$top/tools/keepwarnings.sh" -DCMAKE_CXX_LINKER_LAUNCHER="$top/tools/keepwarnings.sh"
cmake --build build -j "$(nproc)"
