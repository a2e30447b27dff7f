#!/usr/bin/env bash
# The journal window's status line on a real X server, read over the
# accessibility bus as a screen reader reads it, while a real receiver on
# 127.0.0.1 runs, refuses readings with a wrong token, and is stopped.
#   tests/e2e/empfang.sh BUILD_DIR
# Needs Xvfb, openbox, xdotool, dbus, at-spi2-core, python3-pyatspi and
# ImageMagick (bash tools/install-deps.sh --xvfb). E2E_SHOTS names a folder
# for the screenshot of the refusing state.
set -euo pipefail
if [[ -z "${EMPFANG_SITZUNG:-}" ]]; then
  exec dbus-run-session -- env EMPFANG_SITZUNG=1 bash "$0" "$@"
fi
build=$(realpath "${1:?usage: $0 BUILD_DIR}")
source_dir=$(realpath "$(dirname "$0")/../..")
fail() {
  echo "FAIL: $*" >&2
  cat "$work/program.log" "$work/empfang.log" >&2 2>/dev/null || true
  exit 1
}
source "$source_dir/tests/e2e/x_sitzung.sh"
mkdir -p "$work/home"
chmod 700 "$work/home"
export HOME=$work/home XDG_RUNTIME_DIR=$work/home LANG=C.UTF-8 LC_ALL=C.UTF-8
unset XDG_CONFIG_HOME XDG_DATA_HOME

"$build/bin/zarnikel-empfang" --listen 127.0.0.1 --port 0 2>"$work/empfang.log" &
receiver=$!
pids+=("$receiver")
wait_for "the receiver's port" grep -q "Port [0-9]" "$work/empfang.log"
port=$(sed -n 's/.*Port \([0-9]*\).*/\1/p' "$work/empfang.log" | head -1)

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$build/bin/zarnikel" >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
wait_for "the main window" xdotool search --onlyvisible --pid "$program" --name '^Zarnikel$'
/usr/bin/python3 "$source_dir/tests/e2e/empfang.py" "$program" "$receiver" "$port" \
  "${E2E_SHOTS:-/tmp}" || fail "see above"
kill "$program"
echo "receiver's status line: all passed"
