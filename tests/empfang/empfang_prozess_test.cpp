// The installed receiver as a process: its settings file and command line,
// and no acknowledged reading lost when it is killed in the middle of a
// stream of them.
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sqlite3.h>

#include <set>

#include "journal/gaerprotokoll.h"

namespace {

constexpr int kWarteMs = 5000;

QByteArray Http(const QByteArray& json) {
    return "POST /api/v1/json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

// A reading of its own device each, so that the interval between a
// device's readings never holds one back.
QByteArray Reading(int geraet, const QByteArray& token = "geheim") {
    return Http(R"({"name":"Spindel )" + QByteArray::number(geraet) + R"(","ID":)" +
                QByteArray::number(geraet) + R"(,"token":")" + token +
                R"(","angle":50.5,"temperature":18.25,"battery":3.9,"gravity":1.04})");
}

// The HTTP status of the answer, or 0 when the connection ended without one.
int Senden(quint16 port, const QByteArray& anfrage) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(kWarteMs)) return 0;
    s.write(anfrage);
    QByteArray antwort;
    while (s.waitForReadyRead(kWarteMs)) antwort += s.readAll();
    // The loop above ends when the receiver closes the connection or after kWarteMs without data;
    // this fetches what is still buffered.
    antwort += s.readAll();
    // "HTTP/1.1 " is nine characters long, so the status is the three behind them: 401 in
    // "HTTP/1.1 401".
    return antwort.startsWith("HTTP/1.1 ") ? antwort.mid(9, 3).toInt() : 0;
}

std::set<qint64> GespeicherteGeraete(const QString& datei) {
    std::set<qint64> ids;
    sqlite3* db = nullptr;
    // Opened read-only, so that looking can't create or change the file. A file that can't be
    // opened or queried yields an empty set, just like a journal without readings.
    // sqlite3_finalize accepts the null statement of a failed prepare, and the handle is closed
    // even after a failed open.
    if (sqlite3_open_v2(datei.toUtf8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT CAST(geraet_id AS INTEGER) FROM messung", -1, &s,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) ids.insert(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return ids;
}

}  // namespace

// The tests share one temporary directory, and Qt Test runs the slots in the order they are
// declared, initTestCase first. The first test expects device 1 alone in the journal, so it has to
// stay ahead of the one that adds devices from 1001 on.
class EmpfangProzessTest : public QObject {
    Q_OBJECT

    QTemporaryDir ordner_;
    // No test creates the directory daten; the receiver has to do so on its first start.
    QString Journal() const { return ordner_.filePath("daten/gaerprotokoll.sqlite"); }

    // Started with the settings file of a user, and the command line over it;
    // returns the port it announces.
    quint16 Starten(QProcess& p, const QStringList& argumente, QByteArray* log = nullptr) {
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        // Leads the receiver to the settings file written by initTestCase instead of the user's
        // own.
        umgebung.insert("XDG_CONFIG_HOME", ordner_.filePath("config"));
        p.setProcessEnvironment(umgebung);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(ZARNIKEL_EMPFANG, argumente);
        const QRegularExpression angekuendigt("Empfange auf .*, Port (\\d+)");
        QByteArray ausgabe;
        QElapsedTimer uhr;
        uhr.start();
        // Output is gathered over several reads, as the announcement may come in pieces, until it
        // matches, the process ends or the time is up. The exit is checked after the match, so the
        // last output still counts. A result of 0 means no port was announced; log is then left as
        // it was.
        while (uhr.elapsed() < kWarteMs) {
            p.waitForReadyRead(100);
            ausgabe += p.readAll();
            const auto treffer = angekuendigt.match(QString::fromUtf8(ausgabe));
            if (treffer.hasMatch()) {
                if (log) *log = ausgabe;
                return quint16(treffer.captured(1).toUInt());
            }
            if (p.state() == QProcess::NotRunning) break;
        }
        qWarning() << ausgabe;
        return 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(ordner_.isValid());
        QDir().mkpath(ordner_.filePath("config/zarnikel"));
        QFile datei(ordner_.filePath("config/zarnikel/zarnikel.conf"));
        QVERIFY(datei.open(QIODevice::WriteOnly));
        // An address of no interface here: only the command line's may count.
        datei.write("[Empfang]\nPort=1\nAdressen=192.0.2.1\nToken=geheim\n");
    }

    void settings_file_and_command_line_are_followed() {
        QProcess p;
        // Port 0 lets the system choose a free port, which the announcement tells; port 1 would
        // mean that the file had won. The token stands in the file alone, so the 401 and 200 below
        // show that the file is read as well.
        const quint16 port =
            Starten(p, {"--journal", Journal(), "--port", "0", "--listen", "127.0.0.1"});
        QVERIFY(port != 0 && port != 1);
        QCOMPARE(Senden(port, Reading(1, "falsch")), 401);
        QCOMPARE(Senden(port, Reading(1)), 200);
        p.kill();
        p.waitForFinished();
        QCOMPARE(GespeicherteGeraete(Journal()), std::set<qint64>{1});

        QProcess falsch;
        falsch.setProcessChannelMode(QProcess::MergedChannels);
        falsch.start(ZARNIKEL_EMPFANG, {"--port", "70000"});
        // 70000 is beyond 65535. The receiver must end by itself and not listen on the number cut
        // to 16 bits, which would be 4464.
        QVERIFY(falsch.waitForFinished(kWarteMs));
        QCOMPARE(falsch.exitCode(), 2);
        QVERIFY(QString::fromUtf8(falsch.readAll()).contains("„70000“ ist keine Portnummer"));
    }

    void every_acknowledged_reading_survives_a_kill() {
        int geraet = 1000;
        for (int runde = 0; runde < 3; ++runde) {
            QProcess p;
            const quint16 port =
                Starten(p, {"--journal", Journal(), "--port", "0", "--listen", "127.0.0.1"});
            QVERIFY(port != 0);
            std::set<qint64> bestaetigt;
            // This gives 5 to 64 readings, so the kill falls at varying points. Device numbers run
            // on across the rounds without repeating, and each later round opens the journal that
            // the kill before it left behind.
            const int bisZumKill = 5 + int(QRandomGenerator::global()->bounded(60));
            for (int i = 0; i < bisZumKill; ++i) {
                ++geraet;
                if (Senden(port, Reading(geraet)) == 200) bestaetigt.insert(geraet);
            }
            // The next one is on its way when the process dies.
            QTcpSocket unterwegs;
            unterwegs.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(unterwegs.waitForConnected(kWarteMs));
            unterwegs.write(Reading(++geraet));
            unterwegs.flush();
            ::kill(pid_t(p.processId()), SIGKILL);
            // SIGKILL leaves the process no chance to flush or tidy up. The reading under way may
            // or may not have been stored, so it isn't checked.
            QVERIFY(p.waitForFinished(kWarteMs));
            // Without this, a receiver that acknowledged nothing would pass, as the loop below
            // would have nothing to look for.
            QCOMPARE(int(bestaetigt.size()), bisZumKill);
            const auto gespeichert = GespeicherteGeraete(Journal());
            for (const qint64 id : bestaetigt)
                QVERIFY2(gespeichert.contains(id), qPrintable(QString::number(id)));
        }
    }

    // What the program only shows, the receiver never writes: it listens,
    // says why in its log, and answers every reading with 503.
    void a_journal_the_program_only_reads_is_answered_503_and_left_alone() {
        const QString neuer = ordner_.filePath("neuer/gaerprotokoll.sqlite");
        {
            zarnikel::TGaerprotokoll anlegen(QFile::encodeName(neuer).toStdString());
            QCOMPARE(anlegen.Zugang(), zarnikel::TGaerprotokoll::TZugang::Schreiben);
        }
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(neuer.toUtf8(), &db), SQLITE_OK);
        // One above the schema version known here, as a later program would leave it. The block
        // above has already closed the journal.
        const QByteArray spaeter = "PRAGMA user_version = " +
                                   QByteArray::number(zarnikel::TGaerprotokoll::kSchemaVersion + 1);
        QCOMPARE(sqlite3_exec(db, spaeter, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        const QString fremd = ordner_.filePath("fremd.sqlite");
        QFile datei(fremd);
        QVERIFY(datei.open(QIODevice::WriteOnly));
        datei.write("Einkaufsliste: Zucker, Hefe\n");
        datei.close();

        for (const QString& journal : {neuer, fremd}) {
            QFile vorher(journal);
            QVERIFY(vorher.open(QIODevice::ReadOnly));
            const QByteArray inhalt = vorher.readAll();
            vorher.close();
            QProcess p;
            QByteArray log;
            const quint16 port =
                Starten(p, {"--journal", journal, "--port", "0", "--listen", "127.0.0.1"}, &log);
            QVERIFY2(port != 0, qPrintable(journal));
            QVERIFY2(log.contains("mit 503 abgewiesen"), log.constData());
            QCOMPARE(Senden(port, Reading(7)), 503);
            // The log line may come after the answer, so output is gathered until it shows. Its
            // wording differs from the start-up message checked above, which therefore can't
            // satisfy this check.
            QTRY_VERIFY_WITH_TIMEOUT((log += p.readAll()).contains("abgewiesen (503)"), kWarteMs);
            p.kill();
            p.waitForFinished();
            // Also empty for a file that is no database, so for fremd it takes the byte comparison
            // below to show that the file was left alone.
            QVERIFY(GespeicherteGeraete(journal).empty());
            if (journal == fremd) {
                QVERIFY(vorher.open(QIODevice::ReadOnly));
                QCOMPARE(vorher.readAll(), inhalt);
            }
        }
    }
};

QTEST_GUILESS_MAIN(EmpfangProzessTest)
#include "empfang_prozess_test.moc"
