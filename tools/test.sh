#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Browser tests run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
cd build
exec xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j"$(nproc)" --timeout 600
