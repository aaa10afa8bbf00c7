#!/usr/bin/env bash
# Starts or stops the private dummy JACK server of the device tests:
#   jackfixture.sh start|stop NAME PIDFILE
# 48 kHz, 512 frames per period, 24 capture and 2 playback ports, no sound card.
set -u
cmd=$1 name=$2 pidfile=$3
export JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
# Waits for the server to be gone: a run started right after this one would
# otherwise find its name still active and fail to start its own.
stop() {
  if [ -f "$pidfile" ]; then
    local pid
    pid="$(cat "$pidfile")"
    rm -f "$pidfile"
    kill "$pid" 2>/dev/null
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || return 0
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  fi
}
case $cmd in
  start)
    stop
    setsid jackd --no-realtime -n "$name" -d dummy -r 48000 -p 512 -C 24 -P 2 >"$pidfile.log" 2>&1 </dev/null &
    echo $! >"$pidfile"
    for _ in $(seq 100); do
      JACK_DEFAULT_SERVER=$name jack_lsp >/dev/null 2>&1 && exit 0
      sleep 0.1
    done
    cat "$pidfile.log"
    exit 1
    ;;
  stop)
    stop
    ;;
esac
