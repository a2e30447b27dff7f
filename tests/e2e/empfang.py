"""Reads the journal window's status line over AT-SPI while the receiver
runs, refuses and stops.

  python3 empfang.py PROGRAM_PID RECEIVER_PID PORT SHOTS_DIR
"""
import os
import signal
import socket
import subprocess
import sys

import pyatspi

# The same reading of the bus as the screen-reader test's.
from zugang import alle, kinder, programm, warten


def zeile(app):
    """The status line's text, as the screen reader hears it."""
    for f in kinder(app):
        if f.name.startswith("Gärprotokoll"):
            for k in alle(f):
                if k.getRole() == pyatspi.ROLE_LABEL and k.name.startswith("Empfang"):
                    return k.name
    return None


def falscher_token(port):
    """A reading with a wrong token over the TCP service; the answer is NAK."""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(b'{"name":"Keller","ID":7,"temperature":18,"gravity":1.05,"token":"alt"}')
        s.shutdown(socket.SHUT_WR)
        return s.recv(16)


def main():
    pid, empfaenger, port, bilder = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    app = warten("the program on the accessibility bus", lambda: programm(pid))
    subprocess.run(["xdotool", "key", "ctrl+g"], check=True)
    text = warten("the line of a running receiver",
                  lambda: (lambda t: t if t and t.startswith("Empfang läuft seit") else None)(zeile(app)))
    print("running:", text)
    if "noch keine Messung" not in text:
        raise SystemExit("a receiver without readings: " + text)

    antwort = falscher_token(port)
    if antwort != b"\x15":
        raise SystemExit(f"a wrong token was answered {antwort!r}, not NAK")
    text = warten("the line of a refusing receiver",
                  lambda: (lambda t: t if t and "abgewiesen (Token falsch)" in t else None)(zeile(app)))
    print("refusing:", text)
    if not text.startswith("Empfang: 1 Messwert abgewiesen (Token falsch), zuletzt von 127.0.0.1 um "):
        raise SystemExit("the refusal reads: " + text)
    subprocess.run(["import", "-window", "root", os.path.join(bilder, "e2e-empfang-abgewiesen.png")])

    os.kill(empfaenger, signal.SIGTERM)
    text = warten("the line of a stopped receiver",
                  lambda: (lambda t: t if t == "Empfang läuft nicht" else None)(zeile(app)))
    print("stopped:", text)


if __name__ == "__main__":
    main()
