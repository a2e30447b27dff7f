#!/usr/bin/env bash
# End to end on a real X server with a window manager, as a user sees the
# program: the yeast dialog typed into, Enter on a focused button, the window
# tied to its menu entry, a dark desktop theme read off a screenshot, and the
# journal, whose confirmed entry must outlive a SIGKILL.
#   tests/e2e/desktop.sh BUILD_DIR
# Needs Xvfb, openbox, xdotool, xprop, ImageMagick, sqlite3 and the GTK platform theme
# (bash tools/install-deps.sh --xvfb).
set -euo pipefail
build=$(realpath "${1:?usage: $0 BUILD_DIR}")
source_dir=$(realpath "$(dirname "$0")/../..")
fail() {
  echo "FAIL: $*" >&2
  cat "$work/program.log" "$work/openbox.log" >&2 2>/dev/null || true
  import -window root "${E2E_SHOTS:-/tmp}/e2e-failure.png" 2>/dev/null &&
    echo "screen: ${E2E_SHOTS:-/tmp}/e2e-failure.png" >&2
  exit 1
}

source "$source_dir/tests/e2e/x_sitzung.sh"

# The program's windows that are mapped, dialogs and popups included.
visible_windows() { xdotool search --onlyvisible --pid "$program" 2>/dev/null | sort; }
window_named() { xdotool search --all --onlyvisible --pid "$program" --name "$1" 2>/dev/null | head -1; }
# Keys go to the active window: type only once the window manager gave it the focus.
has_focus() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]]; }

# An installed layout of our own, with a subfolder beside the strains.
mkdir -p "$work/bin" "$work/share/zarnikel/yeasts/Unterordner" "$work/home"
cp "$build/bin/zarnikel" "$work/bin/"
cp "$source_dir"/yeasts/*.yea "$work/share/zarnikel/yeasts/"

# A user with no settings of their own, who reads English.
export HOME=$work/home XDG_RUNTIME_DIR=$work/home LANG=C.UTF-8 LC_ALL=C.UTF-8
chmod 700 "$work/home"

start_program() {
  env "$@" "$work/bin/zarnikel" >>"$work/program.log" 2>&1 &
  program=$!
  pids+=("$program")
  wait_for "the main window" window_named '^Zarnikel$'
  main=$(window_named '^Zarnikel$')
  # The first activation fills the status bar; give the window its focus.
  xdotool windowactivate "$main"
  wait_for "the main window's focus" has_focus "$main"
}
stop_program() { kill "$program" || fail "the program ended on its own"; wait "$program" || true; }

echo "-- window class and menu entry"
start_program
class=$(xprop -id "$main" WM_CLASS | sed -n 's/.*= "\([^"]*\)", "\([^"]*\)"/\2/p')
wmclass=$(sed -n 's/^StartupWMClass=//p' "$source_dir/pkg/de.zarnikel.Zarnikel.desktop")
[[ -n "$class" && "$class" == "$wmclass" ]] || fail "window class '$class', menu entry StartupWMClass '$wmclass'"

echo "-- Enter on the focused Berechnen"
# The design's tab order from the tab strip: six inputs and the memo, the 14
# visible result fields, then "Berechnen".
xdotool key --delay 30 $(printf 'Tab %.0s' $(seq 21)) Return
wait_for "the residual-sweetness box that Berechnen shows" window_named '^Restsüße$'
wait_for "the box's focus" has_focus "$(window_named '^Restsüße$')"
xdotool key Return   # the box has the focus
wait_for "the box to close" bash -c "! xdotool search --onlyvisible --name '^Restsüße$'"

echo "-- the yeast dialog: a typed subfolder opens, a typed name loads"
xdotool mousemove --window "$main" 60 75 click 1   # "Hefestamm laden"
wait_for "the file dialog" window_named '^Hefe wählen$'
dialog=$(window_named '^Hefe wählen$')
wait_for "the dialog's focus" has_focus "$dialog"
xdotool type --delay 40 Unterordner
xdotool key Return
# A folder opens inside the dialog: it must neither close nor report a failure.
for _ in $(seq 10); do
  sleep 0.1
  [[ -n "$(window_named '^Hefe wählen$')" ]] || fail "the dialog closed on a typed folder name"
  [[ -z "$(window_named '^Fehler$')" ]] || fail "a typed folder name was read as a strain file"
done
xdotool type --delay 40 ..
xdotool key Return
before=$(visible_windows | wc -l)
xdotool type --delay 40 tokajer
wait_for "the suggestion list" bash -c "(( \$(xdotool search --onlyvisible --pid $program | wc -l) > $before ))"
xdotool key Return
wait_for "the dialog to close" bash -c "! xdotool search --onlyvisible --name '^Hefe wählen$'"
# Nothing of the dialog may stay, also a moment later.
for _ in $(seq 10); do
  sleep 0.1
  left=$(visible_windows | grep -vx "$main" || true)
  [[ -z "$left" ]] || fail "left on screen: $(for w in $left; do xwininfo -id "$w" | sed -n 2p; done)"
done
[[ -z "$(window_named '^Fehler$')" ]] || fail "the chosen strain did not load"
stop_program

echo "-- dark desktop theme"
start_program QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
# Berechnen on the start-up values marks four fields red: they are measured
# against their own field's background like every other coloured text.
xdotool key --delay 30 $(printf 'Tab %.0s' $(seq 21)) Return
wait_for "the residual-sweetness box" window_named '^Restsüße$'
wait_for "the box's focus" has_focus "$(window_named '^Restsüße$')"
xdotool key Return
wait_for "the box to close" bash -c "! xdotool search --onlyvisible --name '^Restsüße$'"
eval "$(xwininfo -id "$main" | awk -F: '/Absolute upper-left X/ {gsub(/ /,"",$2); print "x=" $2}
                                     /Absolute upper-left Y/ {gsub(/ /,"",$2); print "y=" $2}
                                     /Height/ {gsub(/ /,"",$2); print "h=" $2}')"
menu=$((h - 585))   # the client area below the menu bar is 585 pixels high
# Regions of the first page (page origin 4, menu + 24): the insides of two
# result fields and an input field, and the two headings; every background
# must be dark, or the theme did not take. Read again until the window has
# painted, for at most 30 s.
dark_and_readable() {
  import -window root "$work/shot.png" &&
    python3 "$source_dir/tests/e2e/contrast.py" --dark "$work/shot.png" $((x + 4)) $((y + menu + 24)) \
      "EditMinOe 243 107 43 15 4.5" "EditZuckermaxgl 363 131 51 15 4.5" \
      "MengeEdit 83 259 59 15 4.5" "LabelMin 304 64 29 20 3" "LabelMax 376 64 33 20 3" \
      "Editzuckermindiff 299 235 51 15 4.5" "Editzuckermaxdiff 363 235 51 15 4.5" \
      "EditAufzuckerMin 299 259 51 15 4.5" "EditAufzuckerMax 363 259 51 15 4.5" >"$work/contrast.txt"
}
for _ in $(seq 30); do dark_and_readable && break; sleep 1; done
cat "$work/contrast.txt"
dark_and_readable || fail "the dark scheme did not take, or a text of it is too faint"
# The fourth page marks each bad field on its own: a must weight out of range
# in red, an emptied pH field by its red frame.
click_at() { xdotool mousemove --window "$main" "$1" "$2" click --repeat "${3:-1}" 1; }
click_at 355 $((menu + 10))                            # the tab "Messen & Mischen"
click_at $((4 + 170)) $((menu + 24 + 66)) 3            # EditSkalaBrix
xdotool type --delay 40 95
click_at $((4 + 170)) $((menu + 24 + 170)) 3           # EditPh
xdotool key BackSpace
click_at $((4 + 170)) $((menu + 24 + 294))             # EditMengeA: no text cursor in EditPh
xdotool mousemove --window "$main" 300 $((menu + 500))  # no hint over the fields
marks_readable() {
  import -window root "$work/shot.png" &&
    python3 "$source_dir/tests/e2e/contrast.py" --dark "$work/shot.png" $((x + 4)) $((y + menu + 24)) \
      "EditSkalaBrix 151 59 43 15 4.5" "EditPh 148 160 49 21 3" >"$work/contrast.txt"
}
for _ in $(seq 30); do marks_readable && break; sleep 1; done
cat "$work/contrast.txt"
marks_readable || fail "a mark of the fourth page is too faint in the dark scheme"
stop_program

echo "-- the journal: opened with the keyboard, an entry kept through SIGKILL"
journal_file=$work/home/.local/share/zarnikel/gaerprotokoll.sqlite
start_program
[[ ! -e "$journal_file" ]] || fail "the journal was touched at start-up"
xdotool key ctrl+g
wait_for "the journal window" window_named '^Gärprotokoll'
journal=$(window_named '^Gärprotokoll')
wait_for "the journal's focus" has_focus "$journal"
xdotool key ctrl+n
wait_for "the batch dialog" window_named '^Neuer Ansatz$'
wait_for "the batch dialog's focus" has_focus "$(window_named '^Neuer Ansatz$')"
xdotool type --delay 40 Kirschwein
xdotool key Return
wait_for "the batch dialog to close" bash -c "! xdotool search --onlyvisible --name '^Neuer Ansatz$'"
wait_for "the journal's focus" has_focus "$journal"
xdotool key ctrl+e
wait_for "the entry dialog" window_named '^Neuer Eintrag$'
wait_for "the entry dialog's focus" has_focus "$(window_named '^Neuer Eintrag$')"
# Must weight, Tab, temperature, Tab, note, Enter.
xdotool type --delay 40 72
xdotool key Tab
xdotool type --delay 40 19
xdotool key Tab
xdotool type --delay 40 'Hefe angestellt'
xdotool key Return
wait_for "the entry dialog to close" bash -c "! xdotool search --onlyvisible --name '^Neuer Eintrag$'"
kill -KILL "$program"
wait "$program" 2>/dev/null || true
start_program
xdotool key ctrl+g
wait_for "the journal window after the restart" window_named '^Gärprotokoll'
entry_kept() {
  [[ "$(sqlite3 "$journal_file" "SELECT count(*) FROM eintrag JOIN ansatz ON ansatz.id = ansatz_id
        WHERE name = 'Kirschwein' AND eintrag.mostgewicht_oe = 72 AND temperatur_c = 19
        AND eintrag.notiz = 'Hefe angestellt'")" == 1 ]]
}
entry_kept || fail "the confirmed entry did not survive SIGKILL"
[[ "$(sqlite3 "$journal_file" 'PRAGMA integrity_check')" == ok ]] || fail "the journal is damaged"

echo "-- F1 in the journal: the manual in a window of its own"
journal=$(window_named '^Gärprotokoll')
wait_for "the journal's focus" has_focus "$journal"
xdotool key F1
wait_for "the help window" window_named '^Hilfe'
help=$(window_named '^Hilfe')
[[ "$(xdotool getwindowname "$help")" == "Hilfe – Zarnikel" ]] ||
  fail "the help window is titled '$(xdotool getwindowname "$help")'"
wait_for "the help window's focus" has_focus "$help"
# Its chapter is checked offscreen (hilfe_test); here, what the user sees.
sleep 0.5
import -window "$help" "${E2E_SHOTS:-/tmp}/e2e-hilfe.png" && echo "help window: ${E2E_SHOTS:-/tmp}/e2e-hilfe.png"
xdotool key Escape
wait_for "the help window to close" bash -c "! xdotool search --onlyvisible --name '^Hilfe'"
xdotool windowactivate "$journal"

echo "-- the batch sheet: a full path typed into the file dialog, then Enter"
wait_for "the journal's focus" has_focus "$journal"
sheet=$work/Blatt/kirschwein.pdf
mkdir -p "$work/Blatt"
xdotool key alt+a
xdotool key p
wait_for "the file dialog" window_named '^Als PDF speichern$'
wait_for "the file dialog's focus" has_focus "$(window_named '^Als PDF speichern$')"
xdotool key ctrl+a
xdotool type --delay 20 "$sheet"
xdotool key Return
wait_for "the sheet" test -s "$sheet"
wait_for "the file dialog to close" bash -c "! xdotool search --onlyvisible --name '^Als PDF speichern$'"
text=$(pdftotext -layout "$sheet" -)
grep -q Kirschwein <<<"$text" && grep -q 'Hefe angestellt' <<<"$text" && grep -q 'Seite 1 von 1' <<<"$text" ||
  fail "the sheet lacks the batch, its entry or its page number"

echo "-- an entry with a typed date: back to the time with Shift+Tab, typed as written"
wait_for "the journal's focus" has_focus "$journal"
xdotool key ctrl+e
wait_for "the entry dialog" window_named '^Neuer Eintrag$'
wait_for "the entry dialog's focus" has_focus "$(window_named '^Neuer Eintrag$')"
xdotool type --delay 40 65
xdotool key shift+Tab
# Today without leading zeros, five past midnight: the batch was set up today.
xdotool type --delay 60 "$(date +%-d.%-m.%Y) 0:05"
xdotool key Return
wait_for "the entry dialog to close" bash -c "! xdotool search --onlyvisible --name '^Neuer Eintrag$'"
[[ "$(sqlite3 "$journal_file" "SELECT zeitpunkt FROM eintrag WHERE mostgewicht_oe = 65")" == "$(date +%F) 00:05" ]] ||
  fail "the typed date was not stored as typed: $(sqlite3 "$journal_file" 'SELECT zeitpunkt, mostgewicht_oe FROM eintrag')"

echo "-- a logger's file imported through the file dialog and the preview"
logger=$work/Blatt/hydrometer.csv
# Read ten and nine days ago, before the entries typed today.
printf 'createdOn,name,gravity,temperature,temp_units\r\n%sT08:00:00Z,Spindel,1.050,64.4,F\r\n%sT08:00:00Z,Spindel,1.0425,65.3,F\r\n' \
  "$(date -u -d '10 days ago' +%F)" "$(date -u -d '9 days ago' +%F)" >"$logger"
xdotool key alt+a
xdotool key i
wait_for "the import's file dialog" window_named '^CSV importieren$'
file_dialog=$(window_named '^CSV importieren$')
wait_for "the file dialog's focus" has_focus "$file_dialog"
xdotool key ctrl+a
xdotool type --delay 20 "$logger"
xdotool key Return
preview_open() {
  local w
  w=$(window_named '^CSV importieren$')
  [[ -n "$w" && "$w" != "$file_dialog" ]] && has_focus "$w"
}
wait_for "the import preview with the focus" preview_open
xdotool key Return
wait_for "the preview to close" bash -c "! xdotool search --onlyvisible --name '^CSV importieren$'"
imported=$(sqlite3 "$journal_file" "SELECT mostgewicht_oe || '/' || temperatur_c FROM eintrag
                                    WHERE zeitpunkt < '$(date +%F)' ORDER BY zeitpunkt")
# 1.050 is 50 °Oe, 64.4 °F 18 °C; 1.0425 is 42.5 °Oe, 65.3 °F 18.5 °C.
[[ "$imported" == $'50.0/18.0\n42.5/18.5' ]] || fail "the logger's readings came in as: $imported"
stop_program
echo "end to end: all passed"
