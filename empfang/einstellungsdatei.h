#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>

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

// What the program's settings dialog checks and writes. Qt Core alone: the
// program does not load Qt Network for it; the receiver reads the file
// with its own reader (empfang/einstellungen.h).

// The port as the program's settings take it, 1 to 65535; throws
// TEinstellungsFehler with the reason.
quint16 PortPruefen(const QString& text);
// Addresses separated by commas, each IPv4 or IPv6 (with an interface
// after '%'), in the usual short form; none for all. Throws
// TEinstellungsFehler naming the first that is none.
QStringList AdressenPruefen(const QString& text);

// Writes port, addresses (none: the key goes) and token (empty: the key
// goes) into the group of `datei`, an INI file readable by its owner alone,
// since it holds the token. Throws TEinstellungsFehler.
void EinstellungenSchreiben(const QString& datei, quint16 port, const QStringList& adressen,
                            const std::string& token);

}  // namespace zarnikel::empfang
