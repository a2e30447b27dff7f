#!/usr/bin/env bash
# Start-up time of zarnikel against a bare Qt window with a tab widget, on a
# virtual X server: the two programs alternate, and the median of each and
# their ratio are printed. Usage: bench/startup/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-30}
timer="$build/bench/startup/startup_timer"
bare="$build/bench/startup/bench_bare_window"
program="$build/bin/zarnikel"

number=90
while [[ -e /tmp/.X$number-lock ]]; do number=$((number + 1)); done
# -noreset: without a window manager the server would reset whenever its last
# client leaves, which happens between two runs.
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# One unmeasured run each, so that both start from a warm file cache.
"$timer" Zarnikel "$bare" >/dev/null
"$timer" Zarnikel "$program" >/dev/null
: > /tmp/zarnikel-startup-bare
: > /tmp/zarnikel-startup-program
for _ in $(seq "$runs"); do
  "$timer" Zarnikel "$bare" >> /tmp/zarnikel-startup-bare
  "$timer" Zarnikel "$program" >> /tmp/zarnikel-startup-program
done
median() { sort -n "$1" | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
bare_ms=$(median /tmp/zarnikel-startup-bare)
program_ms=$(median /tmp/zarnikel-startup-program)
echo "bare Qt window: median ${bare_ms} ms over $runs runs"
echo "zarnikel:       median ${program_ms} ms over $runs runs"
awk -v p="$program_ms" -v b="$bare_ms" 'BEGIN {printf "ratio: %.3f\n", p / b}'
