#!/usr/bin/env bash
# The built program as a user starts it, on the X display this runs under:
# a fresh home, audio on. It must get to the end of its start-up log and show
# its main window; it is then ended.
set -u
trevum="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/cwd"
cd "$home/cwd"
env -u TREVUM6_NO_AUDIO -u QT_QPA_PLATFORM -u XDG_DATA_HOME -u TREVUM6TEMP HOME="$home" \
  JACK_NO_START_SERVER=1 "$trevum" >"$home/out.txt" 2>&1 &
pid=$!
title="Trevum 6.67 (2025-04-24) (Main)"
ok=0
for _ in $(seq 1 600); do
  if grep -qx "559 update" trevum6_runlog.log 2>/dev/null && xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""; then
    ok=1
    break
  fi
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if [ "$ok" != 1 ]; then
  echo "The main window did not come up. Log:"
  cat trevum6_runlog.log 2>/dev/null
  tail -20 "$home/out.txt"
  exit 1
fi
echo "Started: 559 update written and the window \"$title\" shown."
