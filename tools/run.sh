#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts Trevum.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash tools/deps.sh
bash tools/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under xvfb-run."
  exec xvfb-run -a build/app/trevum "$@"
fi
exec build/app/trevum "$@"
