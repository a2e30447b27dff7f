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
inline constexpr char kSchluesselPort[] = "Port";
inline constexpr char kSchluesselAdressen[] = "Adressen";
inline constexpr char kSchluesselToken[] = "Token";
inline constexpr quint16 kStandardPort = 9501;

// A setting or option that cannot be used; what() says which, in German.
class TEinstellungsFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// The port as the program's settings take it, 1 to 65535; throws
// TEinstellungsFehler with the reason.
quint16 PortPruefen(const QString& text);
// Addresses separated by commas, each IPv4 or IPv6; none for all. Throws
// TEinstellungsFehler naming the first that is none.
QList<QHostAddress> AdressenPruefen(const QString& text);

// Writes port, addresses (none: the key goes) and token (empty: the key
// goes) into the group of `datei`, an INI file readable by its owner alone,
// since it holds the token. Throws TEinstellungsFehler.
void EinstellungenSchreiben(const QString& datei, quint16 port, const QList<QHostAddress>& adressen,
                            const std::string& token);

// What --hilfe prints.
std::string Hilfetext();

}  // namespace zarnikel::empfang
