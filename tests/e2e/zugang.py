"""Reads the running program over AT-SPI as a screen reader does.

  python3 zugang.py PID

Keys go in through xdotool, as a user's would; everything checked is what
the accessibility bus says.
"""
import datetime
import subprocess
import sys
import time

import pyatspi

# What a user types into or reads from: line edits and text areas, date
# fields and choice boxes.
FELDROLLEN = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_SPIN_BUTTON,
              pyatspi.ROLE_COMBO_BOX}
fehler = []


def pruefen(bedingung, text):
    if not bedingung:
        fehler.append(text)
        print("FAIL:", text)


def warten(was, finden, sekunden=30):
    ende = time.time() + sekunden
    while time.time() < ende:
        try:
            gefunden = finden()
        except Exception:  # a window going away while it is read
            gefunden = None
        if gefunden:
            return gefunden
        time.sleep(0.2)
    raise SystemExit("waited in vain for " + was)


def tasten(*folge):
    subprocess.run(["xdotool", "key", "--delay", "40", *folge], check=True)


def tippen(text):
    subprocess.run(["xdotool", "type", "--delay", "40", "--", text], check=True)


def kinder(knoten):
    for i in range(knoten.childCount):
        kind = knoten.getChildAtIndex(i)
        if kind is not None:
            yield kind


def alle(knoten):
    for kind in kinder(knoten):
        yield kind
        yield from alle(kind)


def programm(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in kinder(desktop):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def fenster(app, name):
    for f in kinder(app):
        if f.name == name and f.getState().contains(pyatspi.STATE_SHOWING):
            return f
    return None


def beschriftet(feld):
    for relation in feld.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return True
    return False


def felder_pruefen(wurzel, wo, mindestens):
    felder = [k for k in alle(wurzel) if k.getRole() in FELDROLLEN]
    pruefen(len(felder) >= mindestens, f"{wo}: {len(felder)} fields, at least {mindestens} expected")
    print(f"{wo}: {len(felder)} fields")
    for feld in felder:
        pruefen(feld.name, f"{wo}: a field of role {feld.getRoleName()} has no name")
        pruefen(beschriftet(feld), f"{wo}: field '{feld.name}' has no labelled-by relation")
    return felder


def main():
    pid = int(sys.argv[1])
    app = warten("the program on the accessibility bus", lambda: programm(pid))
    haupt = warten("the main window", lambda: fenster(app, "Zarnikel"))

    # The four pages: 25 + 9 + 20 + 19 fields.
    felder = felder_pruefen(haupt, "main window", 73)
    nach_name = {}
    for feld in felder:
        nach_name.setdefault(feld.name, feld)
    ergebnis = nach_name["benötigter Zucker in gr Min"]
    zustand = ergebnis.getState()
    print("a result field's states:", [pyatspi.stateToString(z) for z in zustand.getStates()])
    pruefen(zustand.contains(pyatspi.STATE_READ_ONLY), "a result field does not report that it is read-only")
    pruefen(not zustand.contains(pyatspi.STATE_EDITABLE), "a result field reports that it can be typed into")
    eingabe = nach_name["Ansatzmenge l"].getState()
    pruefen(eingabe.contains(pyatspi.STATE_EDITABLE) and not eingabe.contains(pyatspi.STATE_READ_ONLY),
            "an input field does not report that it can be typed into")

    # Berechnen sums the sugar up in the status bar.
    nach_name["min. AlkToleranz Vol%"].queryEditableText().setTextContents("12")
    nach_name["max. AlkToleranz Vol%"].queryEditableText().setTextContents("15")
    knopf = next(k for k in alle(haupt) if k.getRole() == pyatspi.ROLE_PUSH_BUTTON and k.name == "Berechnen")
    knopf.queryAction().doAction(0)
    leiste = next(k for k in alle(haupt) if k.getRole() == pyatspi.ROLE_STATUS_BAR)
    meldung = warten("the summary in the status bar", lambda: leiste.name if leiste.name.startswith("Zucker für") else None)
    menge = ergebnis.queryText().getText(0, -1)
    pruefen(meldung.startswith(f"Zucker für 12 % vol: {menge} g"), f"status bar says '{meldung}'")
    print("status bar:", meldung)

    # The journal and its two dialogs, opened with the keyboard.
    subprocess.run(["xdotool", "windowactivate", "--sync",
                    subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Zarnikel$"],
                                   capture_output=True, text=True, check=True).stdout.split()[0]], check=True)
    tasten("ctrl+g")
    journal = warten("the journal window", lambda: next((f for f in kinder(app) if f.name.startswith("Gärprotokoll")
                                                          and f.getState().contains(pyatspi.STATE_SHOWING)), None))
    felder_pruefen(journal, "journal window", 1)
    tasten("ctrl+n")
    dialog = warten("the batch dialog", lambda: fenster(app, "Neuer Ansatz"))
    felder_pruefen(dialog, "batch dialog", 11)
    # Set up 30 days ago, read on its first day and 23 days later.
    angesetzt = datetime.date.today() - datetime.timedelta(days=30)
    datum = lambda tag: f"{tag.day}.{tag.month}.{tag.year}"
    tippen("Apfelwein")
    tasten("Tab")
    tippen(datum(angesetzt))
    tasten("Return")
    warten("the batch dialog to close", lambda: fenster(app, "Neuer Ansatz") is None)
    for oechsle, zeit in (("92", datum(angesetzt) + " 10:00"),
                          ("-2", datum(angesetzt + datetime.timedelta(days=23)) + " 08:00")):
        # From the filter field, which would take Strg+E as "end of line".
        tasten("alt+f")
        warten("the filter field's focus", lambda: next((k for k in alle(journal) if k.name == "Filter"
                                                         and k.getState().contains(pyatspi.STATE_FOCUSED)), None))
        tasten("ctrl+e")
        dialog = warten("the entry dialog", lambda: fenster(app, "Neuer Eintrag"))
        felder_pruefen(dialog, "entry dialog", 10)
        tippen(oechsle)
        tasten("shift+Tab")
        tippen(zeit)
        tasten("Return")
        warten("the entry dialog to close", lambda: fenster(app, "Neuer Eintrag") is None)

    kurve = next(k for k in alle(journal) if k.name == "Gärkurve")
    beschreibung = warten("the curve's description of both readings",
                          lambda: kurve.description if "−2 °Oe" in kurve.description else None)
    print("curve:", beschreibung)
    for teil in ("Apfelwein", "92 °Oe am Tag 0", "−2 °Oe am Tag 23"):
        pruefen(teil in beschreibung, f"the curve's description lacks '{teil}'")

    if fehler:
        raise SystemExit(f"{len(fehler)} failure(s)")
    print("fields named and labelled, curve described, summary in the status bar")


if __name__ == "__main__":
    main()
