#!/usr/bin/env bash
# Start-up time and peak memory of zarnikel against two bare Qt programs on a
# virtual X server without a window manager: an empty main window with a
# two-page tab widget, and one of the same kind as zarnikel's (menu, status
# bar, 60 line edits on two pages). The three alternate, each measured from
# exec to the MapNotify of its main window, with its peak resident memory and
# its threads' time on a CPU up to that moment; the medians and zarnikel's
# ratios to each are printed.
# Usage: bench/startup/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-30}
timer="$build/bench/startup/startup_timer"
bare="$build/bench/startup/bench_bare_window"
form="$build/bench/startup/bench_bare_form"
program="$build/bin/zarnikel"

number=90
while [[ -e /tmp/.X$number-lock ]]; do number=$((number + 1)); done
# -noreset: without a window manager the server would reset whenever its last
# client leaves, which happens between two runs.
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
results=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$results"' EXIT
# A runtime folder of their own, as a desktop session gives every program.
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$results
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

names=(bare form program)
declare -A path=([bare]=$bare [form]=$form [program]=$program)
# One unmeasured run each, so that all start from a warm file cache.
for name in "${names[@]}"; do "$timer" Zarnikel "${path[$name]}" >/dev/null; done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for _ in $(seq "$runs"); do
  for name in "${names[@]}"; do "$timer" Zarnikel "${path[$name]}" >> "$results/$name"; done
done
# Median of column $2 of file $1.
median() {
  cut -d' ' -f"$2" "$1" | sort -n |
    awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'
}
declare -A ms kib cpu
for name in "${names[@]}"; do
  ms[$name]=$(median "$results/$name" 1)
  kib[$name]=$(median "$results/$name" 2)
  cpu[$name]=$(median "$results/$name" 3)
done
mib() { awk -v k="$1" 'BEGIN {printf "%.1f MiB", k / 1024}'; }
echo "$runs runs each; load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "bare Qt window:           median ${ms[bare]} ms, peak RSS $(mib "${kib[bare]}"), CPU ${cpu[bare]} ms"
echo "bare Qt form (same kind): median ${ms[form]} ms, peak RSS $(mib "${kib[form]}"), CPU ${cpu[form]} ms"
echo "zarnikel:                 median ${ms[program]} ms, peak RSS $(mib "${kib[program]}"), CPU ${cpu[program]} ms"
awk -v p="${ms[program]}" -v b="${ms[bare]}" -v f="${ms[form]}" \
    -v pk="${kib[program]}" -v bk="${kib[bare]}" -v fk="${kib[form]}" \
    -v pc="${cpu[program]}" -v bc="${cpu[bare]}" -v fc="${cpu[form]}" 'BEGIN {
  printf "start-up ratio to the bare window: %.3f, to the bare form: %.3f\n", p / b, p / f
  printf "peak RSS ratio to the bare window: %.3f, to the bare form: %.3f\n", pk / bk, pk / fk
  printf "CPU time ratio to the bare window: %.3f, to the bare form: %.3f\n", pc / bc, pc / fc
}'
