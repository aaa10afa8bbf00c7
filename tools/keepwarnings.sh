#!/usr/bin/env bash
# Compiler and linker launcher of the program's build (tools/build.sh): runs
# the command and keeps what it printed beside its output (<output>.warn), so
# tools/test.sh finds a warning also in a build folder with nothing left to
# compile.
out=""
prev=""
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
[ -n "$out" ] || exec "$@"
"$@" 2>"$out.warn"
status=$?
cat "$out.warn" >&2
exit $status
