#!/usr/bin/env bash
# Sets up, builds and starts the program. Without a display it says so and
# starts the program under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
# Chromium's sandbox cannot run as root, and a machine without a GPU needs
# software rendering.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Norvask under xvfb-run (a virtual screen nobody sees)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/norvask
fi
exec build/norvask
