#!/usr/bin/env bash
# Starts or stops a small window manager (openbox) on the X display the screen
# tests run on, so windows get frames and title bars as a user's do. The PID
# is kept in the given file; stop ends exactly that process.
set -u
action="$1"
pidfile="$2"
case "$action" in
  start)
    # The screen tests check frames and title bars: without one they cannot.
    if ! command -v openbox >/dev/null; then
      echo "No window manager: openbox is not installed (tools/deps.sh installs it)."
      exit 1
    fi
    # Managing once it names itself on the root window. An openbox that ends
    # at once (seen when several test runs start theirs in the same moment)
    # is started again, twice at most; what it said is kept beside the PID.
    for try in 1 2 3; do
      openbox --sm-disable >"$pidfile.log" 2>&1 &
      echo $! >"$pidfile"
      for _ in $(seq 1 100); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
          echo "openbox $(cat "$pidfile") manages the display."
          exit 0
        fi
        kill -0 "$(cat "$pidfile")" 2>/dev/null || break
        sleep 0.1
      done
      echo "openbox did not start managing the display (try $try):"
      cat "$pidfile.log"
      kill "$(cat "$pidfile")" 2>/dev/null
      sleep 0.5
    done
    exit 1
    ;;
  stop)
    [ -f "$pidfile" ] || exit 0
    pid="$(cat "$pidfile")"
    rm -f "$pidfile"
    kill "$pid" 2>/dev/null
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || exit 0
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    exit 0
    ;;
esac
echo "usage: $0 start|stop PIDFILE"
exit 2
