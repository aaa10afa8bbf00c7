#!/usr/bin/env bash
# Starts the built program as a user does, on a private X display with a
# window manager and an empty data folder, waits for its main window and
# closes it from the window manager, as its close button does. A start or an
# exit that crashes or hangs fails.
#   tools/smoke.sh [PROGRAM]       (default build/app/trevum)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:-$top/build/app/trevum}")"

if [ -z "${TREVUM_SMOKE_DISPLAY:-}" ]; then
  # Again inside a display of its own.
  exec env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY TREVUM_SMOKE_DISPLAY=1 \
    xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$program"
fi

work="$(mktemp -d)"
wm=""
pid=""
finish() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

# An empty data and temporary folder, started from a folder of its own (the
# start-up log is written where the program starts).
mkdir -p "$work/data" "$work/temp" "$work/run"
cd "$work/run"
XDG_DATA_HOME="$work/data" TREVUM6TEMP="$work/temp" "$program" >"$work/out.txt" 2>&1 &
pid=$!

main_window() { wmctrl -l 2>/dev/null | awk '/\(Main\)/ {print $1; exit}' || true; }

id=""
for _ in $(seq 1 600); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" && code=0 || code=$?
    pid=""
    echo "smoke: the program ended (exit $code) before its main window was shown"
    cat "$work/out.txt"
    exit 1
  fi
  id="$(main_window)"
  [ -n "$id" ] && break
  sleep 0.1
done
if [ -z "$id" ]; then
  echo "smoke: no main window within 60 s"
  cat "$work/out.txt"
  exit 1
fi
echo "smoke: main window $id shown: $(wmctrl -l | grep -F "$id" | cut -d' ' -f5-)"

# Closed through the window manager, as the title bar's close button does.
wmctrl -i -c "$id"
for _ in $(seq 1 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "smoke: the program did not end within 60 s of closing its main window; windows left:"
  wmctrl -l || true
  cat "$work/out.txt"
  exit 1
fi
wait "$pid" && code=0 || code=$?
pid=""
if [ "$code" -ne 0 ]; then
  echo "smoke: the program ended with exit code $code"
  cat "$work/out.txt"
  exit 1
fi
for f in Trevum_templates.qel Trevum_init.qel; do
  if [ ! -s "$work/data/Trevum/$f" ]; then
    echo "smoke: the program did not write $f at exit"
    ls -lR "$work/data" || true
    exit 1
  fi
done
echo "smoke: started, shown, closed and its files written at exit"
