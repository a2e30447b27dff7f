#include "empfang/einstellungsdatei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <optional>

namespace zarnikel::empfang {
namespace {

// An interface name as Linux allows it, after the '%' of an IPv6 address.
bool IstSchnittstelle(const QByteArray& name) {
    if (name.isEmpty() || name.size() > 15) return false;
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

// The address in the form inet_ntop writes it, or nothing if it is none.
// inet_pton takes only the plain forms, never a short "127.1", so that what
// the dialog writes the receiver reads as the same address.
std::optional<QString> Kurzform(const QString& adresse) {
    const QByteArray text = adresse.toLatin1();  // anything else is no address
    unsigned char bytes[sizeof(in6_addr)];
    char form[INET6_ADDRSTRLEN];
    if (::inet_pton(AF_INET, text.constData(), bytes) == 1)
        return QString::fromLatin1(::inet_ntop(AF_INET, bytes, form, sizeof form));
    const qsizetype prozent = text.indexOf('%');
    const QByteArray ohneZone = prozent < 0 ? text : text.first(prozent);
    if (prozent >= 0 && !IstSchnittstelle(text.sliced(prozent + 1))) return std::nullopt;
    if (::inet_pton(AF_INET6, ohneZone.constData(), bytes) != 1) return std::nullopt;
    return QString::fromLatin1(::inet_ntop(AF_INET6, bytes, form, sizeof form)) +
           (prozent < 0 ? QString() : QString::fromLatin1(text.sliced(prozent)));
}

}  // namespace

quint16 PortPruefen(const QString& text) {
    bool zahl = false;
    const uint port = text.trimmed().toUInt(&zahl);
    if (text.trimmed().isEmpty())
        throw TEinstellungsFehler("Bitte einen Port von 1 bis 65535 eingeben.");
    if (!zahl || port < 1 || port > 65535)
        throw TEinstellungsFehler("„" + text.trimmed().toStdString() +
                                  "“ ist kein Port: erlaubt sind ganze Zahlen von 1 bis 65535.");
    return quint16(port);
}

QStringList AdressenPruefen(const QString& text) {
    QStringList adressen;
    for (const QString& teil : text.split(u',', Qt::SkipEmptyParts)) {
        if (teil.trimmed().isEmpty()) continue;
        const std::optional<QString> adresse = Kurzform(teil.trimmed());
        if (!adresse)
            throw TEinstellungsFehler(
                "„" + teil.trimmed().toStdString() +
                "“ ist keine IPv4- oder IPv6-Adresse, etwa 192.168.1.20 oder ::1.");
        adressen.append(*adresse);
    }
    return adressen;
}

void EinstellungenSchreiben(const QString& datei, quint16 port, const QStringList& adressen,
                            const std::string& token) {
    const auto fehler = [&](const QString& warum) {
        return TEinstellungsFehler("Die Einstellungen konnten nicht in „" + datei.toStdString() +
                                   "“ geschrieben werden: " + warum.toStdString() + ".");
    };
    if (!QDir().mkpath(QFileInfo(datei).absolutePath()))
        throw fehler("der Ordner lässt sich nicht anlegen");
    // Owner-only before the token is in it; the rewrite keeps the mode.
    const QByteArray pfad = QFile::encodeName(datei);
    const int fd = ::open(pfad.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (fd >= 0) ::close(fd);
        throw fehler("die Datei lässt sich nicht öffnen");
    }
    ::close(fd);
    QSettings einstellungen(datei, QSettings::IniFormat);
    einstellungen.beginGroup(kGruppe);
    einstellungen.setValue(kSchluesselPort, port);
    if (adressen.isEmpty())
        einstellungen.remove(kSchluesselAdressen);
    else
        einstellungen.setValue(kSchluesselAdressen, adressen.join(", "));
    if (token.empty())
        einstellungen.remove(kSchluesselToken);
    else
        einstellungen.setValue(kSchluesselToken, QString::fromStdString(token));
    einstellungen.endGroup();
    einstellungen.sync();
    if (einstellungen.status() != QSettings::NoError) throw fehler("Schreibfehler");
    // However the file was replaced, it stays the owner's alone.
    if (::chmod(pfad.constData(), 0600) != 0) throw fehler("die Rechte lassen sich nicht setzen");
}

}  // namespace zarnikel::empfang
