#!/usr/bin/env bash
# End to end on a real X server with a window manager: the date and time
# fields of "Neuer Ansatz", "Neuer Eintrag" and "Geräte" typed into as a
# person types (over a field reached with Tab, after Ctrl+A, after a click and
# Ctrl+A, after a double-click, digit by digit with and without the dots), in
# Berlin's zone, where the spring hour 2:00 to 3:00 does not exist. What the
# journal holds is read with sqlite3.
#   tests/e2e/datum.sh BUILD_DIR
# Needs Xvfb, openbox, xdotool, ImageMagick and sqlite3
# (bash tools/install-deps.sh --xvfb). E2E_SHOTS names a folder for the
# screenshot of a refused field.
set -euo pipefail
build=$(realpath "${1:?usage: $0 BUILD_DIR}")
source_dir=$(realpath "$(dirname "$0")/../..")
shots=${E2E_SHOTS:-/tmp}
fail() {
  echo "FAIL: $*" >&2
  cat "$work/program.log" "$work/openbox.log" >&2 2>/dev/null || true
  import -window root "$shots/e2e-datum-failure.png" 2>/dev/null &&
    echo "screen: $shots/e2e-datum-failure.png" >&2
  exit 1
}

source "$source_dir/tests/e2e/x_sitzung.sh"

window_named() { xdotool search --all --onlyvisible --pid "$program" --name "$1" 2>/dev/null | head -1; }
has_focus() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]]; }
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
sql() { sqlite3 "$journal_file" "$1"; }

mkdir -p "$work/home"
export HOME=$work/home XDG_RUNTIME_DIR=$work/home LANG=C.UTF-8 LC_ALL=C.UTF-8
export TZ=Europe/Berlin
chmod 700 "$work/home"
journal_file=$work/home/.local/share/zarnikel/gaerprotokoll.sqlite

# A device that has sent one reading, for the devices' dialog.
"$build/bin/zarnikel-empfang" --listen 127.0.0.1 --port 0 2>"$work/empfang.log" &
receiver=$!
pids+=("$receiver")
wait_for "the receiver's port" grep -q "Port [0-9]" "$work/empfang.log"
port=$(sed -n 's/.*Port \([0-9]*\).*/\1/p' "$work/empfang.log" | head -1)
# The token the receiver made at its first start, as a user copies it into the device.
token=$(sed -n 's/^Token="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$work/home/.config/zarnikel/zarnikel.conf")
[[ -n "$token" ]] || fail "the receiver made no token"
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf '{"name":"Spindel","ID":7,"temperature":18,"gravity":1.06,"token":"%s"}' "$token" >&3
timeout 5 cat <&3 >/dev/null || true
exec 3<&-
wait_for "the reading in the journal" grep -q "gespeichert" "$work/empfang.log"
kill -TERM "$receiver"
wait "$receiver" || true

"$build/bin/zarnikel" >>"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
wait_for "the main window" window_named '^Zarnikel$'
main=$(window_named '^Zarnikel$')
xdotool windowactivate "$main"
wait_for "the main window's focus" has_focus "$main"
xdotool key ctrl+g
wait_for "the journal window" window_named '^Gärprotokoll'
journal=$(window_named '^Gärprotokoll')
wait_for "the journal's focus" has_focus "$journal"

# Opens a dialog with `keys` from the journal window; sets `dialog`.
open_dialog() {
  local title=$1; shift
  wait_for "the journal's focus" has_focus "$journal"
  xdotool key --delay 80 "$@"
  wait_for "the dialog $title" window_named "^$title\$"
  dialog=$(window_named "^$title\$")
  wait_for "the focus of $title" has_focus "$dialog"
}
# Enter; for a date the dialog asks about (a batch after today, an entry more
# than a day ahead) the question is seen and Enter pressed once more. The
# dialog must then close.
save() {
  local title=$1 typed=$2 limit
  if [[ $title == "Neuer Ansatz" ]]; then limit=$(date +%F); else limit=$(date -d '+1 day' '+%F %H:%M'); fi
  xdotool key Return
  if [[ "$typed" > "$limit" ]]; then
    sleep 0.5
    [[ -n "$(window_named "^$title\$")" ]] || fail "$title did not ask about $typed"
    xdotool key Return
  fi
  wait_for "the dialog $title to close" gone "^$title\$"
}
# Enter on a refused field: the dialog stays open and writes nothing.
refused() {
  local title=$1
  xdotool key Return
  sleep 0.5
  [[ -n "$(window_named "^$title\$")" ]] || fail "$title closed on a time that does not exist"
}
# Click and double-click in a dialog's date field, at its place in the form.
click_field() { xdotool mousemove --window "$dialog" "$1" "$2" click 1; }
double_click_field() {
  xdotool mousemove --window "$dialog" "$1" "$2" click 1
  sleep 0.6  # not yet a double-click with the one before
  xdotool click --repeat 2 --delay 60 1
}

echo "-- Neuer Ansatz: reached with Tab, one-digit day and month"
open_dialog "Neuer Ansatz" ctrl+n
xdotool type --delay 40 Apfel
xdotool key Tab
xdotool type --delay 60 "1.12.2026"
save "Neuer Ansatz" 2026-12-01
[[ "$(sql "SELECT angesetzt_am FROM ansatz WHERE name = 'Apfel'")" == 2026-12-01 ]] ||
  fail "the batch's date: $(sql 'SELECT name, angesetzt_am FROM ansatz')"

echo "-- Neuer Ansatz: clicked into, Ctrl+A, digits only"
open_dialog "Neuer Ansatz" ctrl+n
xdotool type --delay 40 Birne
click_field 330 52
xdotool key ctrl+a
xdotool type --delay 60 "02122026"
save "Neuer Ansatz" 2026-12-02
[[ "$(sql "SELECT angesetzt_am FROM ansatz WHERE name = 'Birne'")" == 2026-12-02 ]] ||
  fail "the batch's date: $(sql 'SELECT name, angesetzt_am FROM ansatz')"

echo "-- Neuer Ansatz: double-clicked, retyped"
open_dialog "Neuer Ansatz" ctrl+n
xdotool type --delay 40 Quitte
double_click_field 380 52
xdotool type --delay 60 "3.12.2026"
save "Neuer Ansatz" 2026-12-03
[[ "$(sql "SELECT angesetzt_am FROM ansatz WHERE name = 'Quitte'")" == 2026-12-03 ]] ||
  fail "the batch's date: $(sql 'SELECT name, angesetzt_am FROM ansatz')"

# Each entry with its own must weight, to find its row. The journal shows
# the newest batch, Quitte, set up on 3 December 2026.
entry() {
  local oechsle=$1 how=$2 typed=$3
  open_dialog "Neuer Eintrag" ctrl+e
  xdotool type --delay 40 "$oechsle"
  case $how in
    ctrl+a) xdotool key shift+Tab ctrl+a ;;
    click) click_field 330 22; xdotool key ctrl+a ;;
    double-click) double_click_field 250 22 ;;
    shift+tab) xdotool key shift+Tab ;;
  esac
  xdotool type --delay 60 "$typed"
}
stored() { sql "SELECT zeitpunkt FROM eintrag WHERE mostgewicht_oe = $1"; }

echo "-- Neuer Eintrag: Ctrl+A, then a whole date and time"
entry 61 ctrl+a "20.12.2026 08:30"
save "Neuer Eintrag" "2026-12-20 08:30"
[[ "$(stored 61)" == "2026-12-20 08:30" ]] || fail "Ctrl+A and typed: '$(stored 61)'"

echo "-- Neuer Eintrag: clicked into, Ctrl+A, retyped"
entry 62 click "24.12.2026 18:00"
save "Neuer Eintrag" "2026-12-24 18:00"
[[ "$(stored 62)" == "2026-12-24 18:00" ]] || fail "clicked and retyped: '$(stored 62)'"

echo "-- Neuer Eintrag: double-clicked, one-digit day, month and hour"
entry 63 double-click "5.12.2026 7:45"
save "Neuer Eintrag" "2026-12-05 07:45"
[[ "$(stored 63)" == "2026-12-05 07:45" ]] || fail "double-clicked and retyped: '$(stored 63)'"

echo "-- Neuer Eintrag: digit by digit without dots and colon"
entry 64 shift+tab "06122026 0915"
save "Neuer Eintrag" "2026-12-06 09:15"
[[ "$(stored 64)" == "2026-12-06 09:15" ]] || fail "digits only: '$(stored 64)'"

echo "-- Neuer Eintrag: the doubled autumn hour is kept as typed"
entry 65 ctrl+a "31.10.2027 2:30"
save "Neuer Eintrag" "2027-10-31 02:30"
[[ "$(stored 65)" == "2027-10-31 02:30" ]] || fail "the autumn hour: '$(stored 65)'"

echo "-- Neuer Eintrag: the skipped spring hour is refused, then mended"
entry 66 ctrl+a "28.03.2027 2:30"
refused "Neuer Eintrag"
import -window root "$shots/e2e-datum-eintrag-abgelehnt.png"
[[ -z "$(stored 66)" ]] || fail "a time that does not exist was stored: '$(stored 66)'"
xdotool key ctrl+a
xdotool type --delay 60 "28.03.2027 3:30"
save "Neuer Eintrag" "2027-03-28 03:30"
[[ "$(stored 66)" == "2027-03-28 03:30" ]] || fail "the mended time: '$(stored 66)'"

echo "-- Geräte: the spring hour refused, then given from a double-clicked, retyped time"
open_dialog "Geräte" alt+a g
# From the table past the unit and the batch to the time, selected whole.
xdotool key Tab Tab Tab
xdotool type --delay 60 "28.03.2027 2:30"
xdotool key alt+z
sleep 0.5
import -window root "$shots/e2e-datum-geraete-abgelehnt.png"
[[ "$(sql "SELECT ifnull(ansatz_id, '-') FROM geraet")" == - ]] ||
  fail "the device was given from a time that does not exist"
double_click_field 400 259
xdotool type --delay 60 "28.3.2027 3:30"
xdotool key alt+z
device_given() { [[ "$(sql 'SELECT count(ansatz_id) FROM geraet')" == 1 ]]; }
wait_for "the device given to a batch" device_given
# 3:30 summer time is 1:30 UTC.
[[ "$(sql "SELECT ansatz_ab_ms FROM geraet")" == "$(date -u -d '2027-03-28 01:30' +%s)000" ]] ||
  fail "the device's start: $(sql 'SELECT ansatz_ab_ms FROM geraet')"
[[ "$(sql "SELECT a.name FROM geraet JOIN ansatz a ON a.id = ansatz_id")" == Quitte ]] ||
  fail "the device went to another batch than the one the journal shows"
xdotool key Escape
wait_for "the devices' dialog to close" gone '^Geräte$'
[[ "$(sql 'PRAGMA integrity_check')" == ok ]] || fail "the journal is damaged"
echo "PASS: every typed date stored as typed, the skipped hour refused"
