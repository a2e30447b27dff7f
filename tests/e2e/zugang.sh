#!/usr/bin/env bash
# The program as a screen reader meets it, over the accessibility bus on a
# virtual X server with a window manager: every field of the four pages and
# of the journal's dialogs named and labelled, the curve described in words,
# and the summary that "Berechnen" puts in the status bar.
#   tests/e2e/zugang.sh BUILD_DIR
# Needs Xvfb, openbox, xdotool, dbus, at-spi2-core and python3-pyatspi
# (bash tools/install-deps.sh --xvfb).
set -euo pipefail
# A session bus of our own, which starts the accessibility bus when Qt asks for it.
if [[ -z "${ZUGANG_SITZUNG:-}" ]]; then
  exec dbus-run-session -- env ZUGANG_SITZUNG=1 bash "$0" "$@"
fi
build=$(realpath "${1:?usage: $0 BUILD_DIR}")
source_dir=$(realpath "$(dirname "$0")/../..")
fail() {
  echo "FAIL: $*" >&2
  cat "$work/program.log" >&2 2>/dev/null || true
  exit 1
}
source "$source_dir/tests/e2e/x_sitzung.sh"
# A user with no settings and no journal of their own.
mkdir -p "$work/home"
chmod 700 "$work/home"
export HOME=$work/home XDG_RUNTIME_DIR=$work/home LANG=C.UTF-8 LC_ALL=C.UTF-8
unset XDG_CONFIG_HOME XDG_DATA_HOME

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$build/bin/zarnikel" >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
wait_for "the main window" xdotool search --onlyvisible --pid "$program" --name '^Zarnikel$'
# The system's Python, which the Debian package of the AT-SPI client is for.
/usr/bin/python3 "$source_dir/tests/e2e/zugang.py" "$program" || fail "see above"
kill "$program"
echo "screen reader: all passed"
