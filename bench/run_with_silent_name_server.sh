#!/usr/bin/env bash
# Runs a program (a benchmark) where no name server answers: in mount, network
# and process namespaces of its own, with only the loopback interface, and with
# /etc/resolv.conf naming 127.0.0.1, where the program itself must listen and
# answer nothing. The lookups wait as long as a resolver configured with
# "timeout:30 attempts:5" waits. Needs root and a display, or runs under
# xvfb-run. Prints how long the program took to end after it printed its
# last line.
#   bench/run_with_silent_name_server.sh build/bench/bench_opens [arguments]
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  exec unshare --mount --net --pid --fork --mount-proc bash "$0" --inside "$@"
fi
shift
ip link set lo up
conf=$(mktemp)
trap 'rm -f "$conf"' EXIT
printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:5\n' > "$conf"
mount --bind "$conf" /etc/resolv.conf
# X servers of the host are not reachable from this network namespace.
mount -t tmpfs none /tmp/.X11-unix
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
start=$(date +%s.%N)
status=0
xvfb-run -a -s "-screen 0 1280x800x24" "$@" | while IFS= read -r line; do
  now=$(date +%s.%N)
  printf '%6.1f s  %s\n' "$(echo "$now - $start" | bc)" "$line"
  echo "$now" > "$conf.last"
done || status=$?
end=$(date +%s.%N)
printf 'the program ended %.1f s after its last line (status %d; %.0f s in all)\n' \
  "$(echo "$end - $(cat "$conf.last" 2>/dev/null || echo "$end")" | bc)" "$status" \
  "$(echo "$end - $start" | bc)"
rm -f "$conf.last"
