/*
 * Runs a table of typed address lists through the settings code, from typing to reading back.
 * AdressenPruefen checks the text of each row; where a part is to be refused, it must throw a
 * message quoting just that part, and nothing is written. A taken list is compared with its
 * normalised spelling, written to a temporary INI file by EinstellungenSchreiben, read by
 * EinstellungenLesen and compared with what QHostAddress makes of the typed text itself.
 */
#include <QHostAddress>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "empfang/einstellungen.h"

using namespace zarnikel::empfang;

// The program's settings dialog checks and writes the addresses without Qt
// Network; the receiver reads them with QHostAddress. Both must agree.
class EinstellungenTest : public QObject {
    Q_OBJECT

private slots:
    void addresses_written_by_the_program_are_what_the_receiver_reads_data() {
        QTest::addColumn<QString>("getippt");
        QTest::addColumn<QString>("geschrieben");
        QTest::addColumn<QString>("falsch");  // the part refused, if any
        struct Fall {
            const char* name;
            const char* getippt;
            const char* geschrieben;
            const char* falsch;
        };
        const Fall faelle[] = {
            {"IPv4 and IPv6, spaces and empty parts", " 127.0.0.1 ,, ::1 ,", "127.0.0.1, ::1", ""},
            {"IPv6 written out, with an interface", "FE80:0:0:0:0:0:0:0001%eth0", "fe80::1%eth0",
             ""},
            {"IPv4 inside IPv6", "::FFFF:192.168.1.20", "::ffff:192.168.1.20", ""},
            {"short IPv4", "127.1", "", "127.1"},
            {"IPv4 out of range", "192.168.1.300", "", "192.168.1.300"},
            {"host name after a good one", "10.0.0.1, keller.local", "", "keller.local"},
            {"interface on IPv4", "10.0.0.1%eth0", "", "10.0.0.1%eth0"},
            {"empty interface", "fe80::1%", "", "fe80::1%"},
            {"interface with a space", " fe80::1%eth 0", "", "fe80::1%eth 0"},
            {"full-width digits", "１２７.0.0.1", "", "１２７.0.0.1"},
        };
        // Qt Test calls this function first, then the test of the same name once for each row. The
        // values must follow the order of the addColumn calls.
        for (const Fall& f : faelle)
            QTest::newRow(f.name) << QString(f.getippt) << QString(f.geschrieben)
                                  << QString(f.falsch);
    }
    void addresses_written_by_the_program_are_what_the_receiver_reads() {
        QFETCH(QString, getippt);
        QFETCH(QString, geschrieben);
        QFETCH(QString, falsch);
        if (!falsch.isEmpty()) {
            try {
                AdressenPruefen(getippt);
                QFAIL("taken");
            } catch (const TEinstellungsFehler& fehler) {
                QCOMPARE(QString::fromUtf8(fehler.what()),
                         "„" + falsch +
                             "“ ist keine IPv4- oder IPv6-Adresse, etwa 192.168.1.20 oder ::1.");
            }
            return;
        }
        const QStringList adressen = AdressenPruefen(getippt);
        QCOMPARE(adressen.join(", "), geschrieben);

        QTemporaryDir ordner;
        const QString datei = ordner.filePath("zarnikel.conf");
        EinstellungenSchreiben(datei, 9600, adressen, "");
        QSettings gelesen(datei, QSettings::IniFormat);
        const TEinstellungen e = EinstellungenLesen(gelesen, {});
        QStringList erwartet, bekommen;
        // The expectation comes from the typed text, not from the normalised list, so a spelling
        // that changed the address would show. SkipEmptyParts drops only parts of no length; one
        // made of blanks needs the trimmed() check.
        for (const QString& teil : getippt.split(u',', Qt::SkipEmptyParts))
            if (!teil.trimmed().isEmpty()) erwartet << QHostAddress(teil.trimmed()).toString();
        for (const QHostAddress& a : e.Adressen) bekommen << a.toString();
        QCOMPARE(bekommen, erwartet);
    }
};

QTEST_GUILESS_MAIN(EinstellungenTest)
#include "einstellungen_test.moc"
