# Sourced by the end-to-end scripts, after they define fail(): a work folder
# removed on exit, together with every process whose id is added to `pids`;
# wait_for; and a virtual X server with openbox running, its display exported.

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 30 s for a command to succeed: never a blind sleep.
wait_for() {
  local what=$1; shift
  for _ in $(seq 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "waited in vain for $what (display ${DISPLAY:-none}, program ${program:-none})"
}

Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for "the X server" test -s "$work/display"
export DISPLAY=:$(cat "$work/display")
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_ready() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK | sed -n 's/.*window id # //p')
  [[ -n "$check" ]] && xprop -id "$check" _NET_WM_NAME | grep -q Openbox
}
wait_for "the window manager" wm_ready
