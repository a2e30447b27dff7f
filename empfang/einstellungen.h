#pragma once

#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <filesystem>
#include <stdexcept>
#include <string>

class QSettings;

namespace zarnikel::empfang {

// Where the program keeps the receiver's settings: QSettings under these
// names, so $XDG_CONFIG_HOME/zarnikel/zarnikel.conf, group [Empfang] with
// the keys Port, Adressen (separated by commas) and Token.
inline constexpr char kOrganisation[] = "zarnikel";
inline constexpr char kAnwendung[] = "zarnikel";
inline constexpr char kGruppe[] = "Empfang";
inline constexpr quint16 kStandardPort = 9501;

// A setting or option that cannot be used; what() says which, in German.
class TEinstellungsFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TEinstellungen {
    quint16 Port = kStandardPort;  // 0: a free one
    QList<QHostAddress> Adressen;  // none: all
    std::string Token;             // empty: none asked for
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
