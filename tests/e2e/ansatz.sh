#!/usr/bin/env bash
# End to end on a real X server with a window manager, as a winemaker goes:
# the first page computes the sugar for 12 % vol of 20 l of apple must at
# 55 °Oe, a new batch takes the page's figures and that sugar as its first
# measure, a reading of -3 °Oe is typed, and the CSV export and the PDF
# sheet, read back, give the wine's alcohol with the sugar counted:
# (94,8 + 3) / 7,9 = 12,38 % vol, not the 7,34 of the must alone.
#   tests/e2e/ansatz.sh BUILD_DIR
# Needs Xvfb, openbox, xdotool, sqlite3 and pdftotext
# (bash tools/install-deps.sh --xvfb).
set -euo pipefail
build=$(realpath "${1:?usage: $0 BUILD_DIR}")
source_dir=$(realpath "$(dirname "$0")/../..")
fail() {
  echo "FAIL: $*" >&2
  cat "$work/program.log" "$work/openbox.log" >&2 2>/dev/null || true
  import -window root "${E2E_SHOTS:-/tmp}/e2e-ansatz-failure.png" 2>/dev/null &&
    echo "screen: ${E2E_SHOTS:-/tmp}/e2e-ansatz-failure.png" >&2
  exit 1
}

source "$source_dir/tests/e2e/x_sitzung.sh"

# By the title in UTF-8: without the German locale installed the program
# writes the old Latin-1 title property wrongly, which xdotool's --name reads.
window_named() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null); do
    [[ "$(xdotool getwindowname "$w" 2>/dev/null)" =~ $1 ]] && { echo "$w"; return 0; }
  done
  return 1
}
has_focus() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]]; }
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# Waits for the window whose title matches `$1` to have the focus; sets `fenster`.
focused() {
  wait_for "the window $1" window_named "$1"
  fenster=$(window_named "$1")
  wait_for "the focus of $1" has_focus "$fenster"
}
# Replaces what the focused field holds, as a person does.
retype() { xdotool key ctrl+a; xdotool type --delay 40 "$1"; }

mkdir -p "$work/home" "$work/Ablage"
# German figures, with the decimal comma; the rest as the machine has it, so
# that window titles keep their umlauts.
export HOME=$work/home XDG_RUNTIME_DIR=$work/home LANG=C.UTF-8 LC_NUMERIC=de_DE.UTF-8
unset LC_ALL
chmod 700 "$work/home"
journal_file=$work/home/.local/share/zarnikel/gaerprotokoll.sqlite

"$build/bin/zarnikel" >>"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
focused '^Zarnikel$'
main=$fenster

echo "-- the first page: 12 to 15 % vol, 55 °Oe, 20 l, Berechnen"
# From the tab strip: the two tolerances, the yeast's description, the must
# weight, the sweetness, the volume; then the 14 visible results and
# "Berechnen".
xdotool key Tab; retype 12
xdotool key Tab; retype 15
xdotool key Tab Tab; retype 55
xdotool key Tab Tab; retype 20
xdotool key --delay 30 $(printf 'Tab %.0s' $(seq 15)) Return
# Inputs the page reads give no box; what it computed is read off the batch.
sleep 0.5
[[ -z "$(window_named '^(Fehler|Restsüße)$')" ]] || fail "the first page showed a box"

echo "-- a new batch with the page's figures and its sugar as the first measure"
xdotool key ctrl+g
focused '^Gärprotokoll'
journal=$fenster
xdotool key ctrl+n
focused '^Neuer Ansatz$'
xdotool type --delay 40 'Apfel 2026'
xdotool key --delay 120 alt+w   # "Werte übernehmen": must weight and volume
xdotool key --delay 120 alt+e Down   # "Erste Maßnahme": the sugar for the minimum
xdotool key Return
wait_for "the batch dialog to close" gone '^Neuer Ansatz$'
sql() { sqlite3 "$journal_file" "$1"; }
[[ "$(sql "SELECT mostgewicht_oe || '/' || menge_l FROM ansatz WHERE name = 'Apfel 2026'")" == 55.0/20.0 ]] ||
  fail "the batch took: $(sql 'SELECT * FROM ansatz')"
[[ "$(sql "SELECT massnahme || ' ' || menge FROM eintrag")" == "Zucker 2009.78" ]] ||
  fail "the first measure is: $(sql 'SELECT * FROM eintrag')"

echo "-- the wine at -3 °Oe"
wait_for "the journal's focus" has_focus "$journal"
xdotool key ctrl+e
focused '^Neuer Eintrag$'
xdotool type --delay 40 -- -3
xdotool key Return
wait_for "the entry dialog to close" gone '^Neuer Eintrag$'
[[ "$(sql "SELECT count(*) FROM eintrag WHERE mostgewicht_oe = -3")" == 1 ]] ||
  fail "the reading was not stored: $(sql 'SELECT * FROM eintrag')"

echo "-- the CSV export, read back"
csv=$work/Ablage/apfel.csv
wait_for "the journal's focus" has_focus "$journal"
xdotool key alt+a x
focused '^CSV exportieren$'
retype "$csv"
xdotool key Return
wait_for "the CSV file" test -s "$csv"
row=$(grep ';-3;' "$csv" || true)
[[ "$row" == *';-3;12,38;103,16;'* ]] || fail "the CSV's row of -3 °Oe: ${row:-none}"

echo "-- the PDF sheet, read back"
pdf=$work/Ablage/apfel.pdf
wait_for "the journal's focus" has_focus "$journal"
xdotool key alt+a p
focused '^Als PDF speichern$'
retype "$pdf"
xdotool key Return
wait_for "the sheet" test -s "$pdf"
text=$(pdftotext "$pdf" - | tr -s ' \n' '  ')
grep -q '12,38' <<<"$text" || fail "the sheet lacks 12,38: $text"
! grep -q '7,34' <<<"$text" || fail "the sheet shows the alcohol of the must alone: $text"
grep -q 'Mostgewicht vor der Gärung 55 °Oe; mit 2.009,78 g Zucker am [0-9.]*: 94,8 °Oe' <<<"$text" ||
  fail "the sheet does not say what its figures rest on: $text"
kill "$program"
wait "$program" 2>/dev/null || true
echo "end to end, the batch's sugar: all passed"
