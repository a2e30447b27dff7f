#pragma once

#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <filesystem>
#include <string>

#include "empfang/einstellungsdatei.h"

class QSettings;

namespace zarnikel::empfang {

struct TEinstellungen {
    quint16 Port = kStandardPort;   // 0: a free one
    QList<QHostAddress> Adressen;   // none: all
    std::string Token;              // empty: none asked for
    std::filesystem::path Journal;  // empty: the program's own
    bool Hilfe = false;
};

// The settings file, then the command line over it: --port N, --listen
// ADDRESS (repeated, or separated by commas) and --journal PATH. Throws
// TEinstellungsFehler.
TEinstellungen EinstellungenLesen(QSettings& datei, const QStringList& argumente);

// What --hilfe prints.
std::string Hilfetext();

}  // namespace zarnikel::empfang
