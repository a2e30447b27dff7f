#include "empfang/einstellungen.h"

#include <QSettings>

namespace zarnikel::empfang {
namespace {

quint16 PortAus(const QString& text, const std::string& woher) {
    bool zahl = false;
    const uint port = text.trimmed().toUInt(&zahl);
    if (!zahl || port > 65535)
        throw TEinstellungsFehler(woher + ": „" + text.toStdString() +
                                  "“ ist keine Portnummer von 0 bis 65535.");
    return quint16(port);
}

QList<QHostAddress> AdressenAus(const QString& text, const std::string& woher) {
    QList<QHostAddress> adressen;
    for (const QString& teil : text.split(u',', Qt::SkipEmptyParts)) {
        const QHostAddress adresse(teil.trimmed());
        if (adresse.isNull())
            throw TEinstellungsFehler(woher + ": „" + teil.trimmed().toStdString() +
                                      "“ ist keine IP-Adresse.");
        adressen.append(adresse);
    }
    return adressen;
}

}  // namespace

TEinstellungen EinstellungenLesen(QSettings& datei, const QStringList& argumente) {
    TEinstellungen e;
    datei.beginGroup(kGruppe);
    const std::string dort = "Einstellung in " + datei.fileName().toStdString();
    if (datei.contains(kSchluesselPort))
        e.Port = PortAus(datei.value(kSchluesselPort).toString(), dort + " Port");
    if (datei.contains(kSchluesselAdressen))
        e.Adressen = AdressenAus(datei.value(kSchluesselAdressen).toStringList().join(u','),
                                 dort + " Adressen");
    e.Token = datei.value(kSchluesselToken).toString().trimmed().toStdString();
    datei.endGroup();

    bool adressenGegeben = false;
    for (qsizetype i = 0; i < argumente.size(); ++i) {
        const QString& option = argumente[i];
        if (option == "--hilfe" || option == "--help" || option == "-h") {
            e.Hilfe = true;
            continue;
        }
        if (option != "--port" && option != "--listen" && option != "--journal")
            throw TEinstellungsFehler("Unbekannte Option „" + option.toStdString() +
                                      "“; --hilfe zeigt die Optionen.");
        if (i + 1 >= argumente.size())
            throw TEinstellungsFehler("Nach " + option.toStdString() + " fehlt der Wert.");
        const QString wert = argumente[++i];
        if (option == "--port") {
            e.Port = PortAus(wert, "--port");
        } else if (option == "--listen") {
            // Given on the command line, the addresses replace those of the file.
            if (!adressenGegeben) e.Adressen.clear();
            adressenGegeben = true;
            e.Adressen += AdressenAus(wert, "--listen");
        } else {
            e.Journal = wert.toStdString();
        }
    }
    return e;
}

std::string Hilfetext() {
    return "Aufruf: zarnikel-empfang [--port N] [--listen ADRESSE[,ADRESSE…]] [--journal DATEI]\n"
           "\n"
           "Empfängt die Messwerte von Funk-Mostwaagen (iSpindel, GravityMon) über HTTP oder TCP\n"
           "und schreibt sie ins Gärprotokoll von Zarnikel.\n"
           "\n"
           "  --port N          Port, auf dem empfangen wird (Vorgabe 9501; 0: ein freier)\n"
           "  --listen ADRESSE  nur auf diesen Adressen empfangen (Vorgabe: auf allen)\n"
           "  --journal DATEI   dieses Gärprotokoll statt des eigenen\n"
           "\n"
           "Port, Adressen und ein Token, den jedes Gerät mitsenden muss, stehen in\n"
           "~/.config/zarnikel/zarnikel.conf, Gruppe [Empfang] (Port, Adressen, Token).\n";
}

}  // namespace zarnikel::empfang
