// The receiver of wireless hydrometers: settings, the journal, then the
// event loop until it is stopped.
#include <QCoreApplication>
#include <QSettings>

#include <cstdio>
#include <memory>

#include "empfang/einstellungen.h"
#include "empfang/empfaenger.h"
#include "journal/gaerprotokoll.h"

int main(int argc, char** argv) {
    using namespace zarnikel;
    using namespace zarnikel::empfang;
    QCoreApplication anwendung(argc, argv);
    QCoreApplication::setOrganizationName(kOrganisation);
    QCoreApplication::setApplicationName(kAnwendung);
    TEinstellungen einstellungen;
    // The file the program's settings dialog writes; QSettings only names it.
    const QString einstellungsdatei = QSettings().fileName();
    try {
        einstellungen = EinstellungenLesen(einstellungsdatei, anwendung.arguments().mid(1));
    } catch (const std::exception& e) {
        // Never on with settings it cannot read: a token read wrong, or not
        // at all, would let every device on the network write.
        AufStandardfehler(std::string(e.what()) + " Der Empfänger startet nicht.");
        return 2;
    }
    if (einstellungen.Hilfe) {
        std::fputs(Hilfetext().c_str(), stdout);
        return 0;
    }
    const auto pfad = einstellungen.Journal.empty() ? StandardPfad() : einstellungen.Journal;
    TGaerprotokoll journal(pfad);
    // A journal the program only shows is not written here either; the
    // receiver still listens, so that every device is told 503 and keeps
    // its reading rather than taking a refused connection for a network fault.
    const bool schreibbar = journal.Zugang() == TGaerprotokoll::TZugang::Schreiben;
    if (!schreibbar)
        AufStandardfehler((journal.Hinweis().empty() ? "Das Gärprotokoll " + pfad.string() +
                                                           " kann nicht geschrieben werden."
                                                     : journal.Hinweis()) +
                          " Jeder Messwert wird mit 503 abgewiesen, bis das Gärprotokoll wieder "
                          "geschrieben werden kann; danach nimmt der Empfänger sie wieder an.");
    TEmpfaenger empfaenger(
        journal, einstellungen.Token, TGrenzen{}, [] { return std::chrono::system_clock::now(); },
        AufStandardfehler);
    empfaenger.WiederOeffnen([pfad] { return std::make_unique<TGaerprotokoll>(pfad); });
    try {
        empfaenger.Lauschen(einstellungen.Adressen, einstellungen.Port);
    } catch (const std::exception& e) {
        AufStandardfehler(e.what());
        return 1;
    }
    if (einstellungen.TokenErzeugt)
        AufStandardfehler("Kein Token eingestellt: ein neuer ist erzeugt und steht jetzt in " +
                          einstellungsdatei.toStdString() +
                          ". Jedes Gerät muss ihn mitsenden; das Programm zeigt "
                          "ihn unter „Einstellungen → Empfang…“ im Fenster des Gärprotokolls.");
    std::string wo;
    for (const QHostAddress& a : einstellungen.Adressen)
        wo += (wo.empty() ? "" : ", ") + a.toString().toStdString();
    AufStandardfehler("Empfange auf " + (wo.empty() ? std::string("allen Adressen") : wo) +
                      ", Port " + std::to_string(empfaenger.Port()) +
                      (einstellungen.Token.empty()
                           ? ", OHNE TOKEN (so eingestellt): jedes Gerät, das diesen Rechner "
                             "erreicht, kann Messwerte schreiben"
                           : ", mit Token") +
                      "; Gärprotokoll " +
                      pfad.string() +
                      (schreibbar ? "." : " (nur lesbar: nichts wird gespeichert)."));
    return anwendung.exec();
}
