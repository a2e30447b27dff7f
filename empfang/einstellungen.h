#pragma once

#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <filesystem>
#include <string>

#include "empfang/einstellungsdatei.h"

namespace zarnikel::empfang {

struct TEinstellungen {
    quint16 Port = kStandardPort;   // 0: a free one
    QList<QHostAddress> Adressen;   // none: all
    std::string Token;              // empty: only with OhneToken
    bool OhneToken = false;         // the user chose to take readings without one
    bool TokenErzeugt = false;      // made and stored on this start
    std::filesystem::path Journal;  // empty: the program's own
    bool Hilfe = false;
};

// The settings file `datei` (empfang/einstellungsdatei.h), then the command
// line over it: --port N, --listen ADDRESS (repeated, or separated by
// commas) and --journal PATH. A file without a token, and without
// OhneToken=true, gets a new one, stored in it before it is used; a token
// written so that the program's own QSettings would change it is written
// again in quotes. Throws TEinstellungsFehler, also when the file cannot be
// read as such or the new token cannot be stored.
TEinstellungen EinstellungenLesen(const QString& datei, const QStringList& argumente);

// What --hilfe prints.
std::string Hilfetext();

}  // namespace zarnikel::empfang
