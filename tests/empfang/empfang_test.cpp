// The receiver over real sockets on 127.0.0.1: what devices send, what is
// refused, and what ends up in the journal file.
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

#include "empfang/empfaenger.h"
#include "journal/gaerprotokoll.h"
#include "journal/geraete.h"

using namespace zarnikel;
using namespace zarnikel::empfang;
using namespace std::chrono_literals;

namespace {

constexpr int kWarteMs = 5000;  // no answer within this is a failure

// 2024-05-03 18:30 UTC; the test runs with TZ=UTC.
const TGaerprotokoll::TZeit kStart =
    std::chrono::sys_days{std::chrono::year{2024} / 5 / 3} + 18h + 30min;

QByteArray Http(const QByteArray& json, const QByteArray& pfad = "/api/v1/json") {
    return "POST " + pfad +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

const QByteArray kISpindel =
    R"({"name":"iSpindel001","ID":1234567,"token":"","angle":43.21,"temperature":19.5,)"
    R"("temp_units":"C","battery":3.91,"gravity":1.0523,"interval":900,"RSSI":-63})";
const QByteArray kGravityMon =
    R"({"name":"gravmon","ID":"E6E0F4","token":"","interval":900,"temperature":68,"temp_units":"F",)"
    R"("gravity":12.5,"angle":45.34,"battery":3.67,"RSSI":-12,"corr-gravity":12.4,)"
    R"("gravity-unit":"P","run-time":6})";

// A connection as a device makes it; waits with the event loop running, so
// that the receiver in this thread gets its turn.
class TGeraetVerbindung {
public:
    explicit TGeraetVerbindung(quint16 port) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        Warten([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, kWarteMs);
    }
    bool Verbunden() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void Senden(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.flush();
    }
    void SendenEnde() { socket_.disconnectFromHost(); }
    // Everything until the receiver closes; false if it does not within `ms`.
    bool BisZu(int ms = kWarteMs) {
        Warten(
            [&] {
                antwort_ += socket_.readAll();
                return socket_.state() == QAbstractSocket::UnconnectedState;
            },
            ms);
        antwort_ += socket_.readAll();
        return socket_.state() == QAbstractSocket::UnconnectedState;
    }
    const QByteArray& Antwort() const { return antwort_; }
    int Status() const {
        if (!antwort_.startsWith("HTTP/1.1 ")) return 0;
        return antwort_.mid(9, 3).toInt();
    }
    static void Warten(const std::function<bool()>& bis, int ms) {
        QElapsedTimer uhr;
        uhr.start();
        while (!bis() && uhr.elapsed() < ms) QTest::qWait(5);
    }

private:
    QTcpSocket socket_;
    QByteArray antwort_;
};

}  // namespace

class EmpfangTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> ordner_;
    std::unique_ptr<TGaerprotokoll> journal_;
    std::unique_ptr<TEmpfaenger> empfaenger_;
    TGaerprotokoll::TZeit jetzt_;
    QStringList protokoll_;

    QString Datei() const { return ordner_->filePath("gaerprotokoll.sqlite"); }

    void Starten(const std::string& token = {}, TGrenzen grenzen = {}) {
        empfaenger_.reset();
        journal_ = std::make_unique<TGaerprotokoll>(Datei().toStdString(), "2024-05-03");
        QCOMPARE(journal_->Zugang(), TGaerprotokoll::TZugang::Schreiben);
        empfaenger_ = std::make_unique<TEmpfaenger>(
            *journal_, token, grenzen, [this] { return jetzt_; },
            [this](const std::string& zeile) { protokoll_ << QString::fromStdString(zeile); });
        empfaenger_->Lauschen({QHostAddress(QHostAddress::LocalHost)}, 0);
    }

    // Read from the file through a connection of its own.
    qint64 Zahl(const QString& sql) const {
        sqlite3* db = nullptr;
        qint64 wert = -1;
        if (sqlite3_open_v2(Datei().toUtf8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.toUtf8(), -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                wert = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return wert;
    }
    QString Text(const QString& sql) const {
        sqlite3* db = nullptr;
        QString wert;
        if (sqlite3_open_v2(Datei().toUtf8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.toUtf8(), -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                wert = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return wert;
    }
    qint64 Messungen() const { return Zahl("SELECT count(*) FROM messung"); }

    // Sends `bytes` on a new connection, as HTTP or TCP, and waits for the close.
    std::unique_ptr<TGeraetVerbindung> Senden(const QByteArray& bytes, bool schliessen = false) {
        auto v = std::make_unique<TGeraetVerbindung>(empfaenger_->Port());
        v->Senden(bytes);
        if (schliessen) v->SendenEnde();
        v->BisZu();
        return v;
    }

private slots:
    void init() {
        ordner_ = std::make_unique<QTemporaryDir>();
        QVERIFY(ordner_->isValid());
        jetzt_ = kStart;
        protokoll_.clear();
        Starten();
    }
    void cleanup() {
        empfaenger_.reset();
        journal_.reset();
    }

    void payloads_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("schliessen");  // the device closes after writing
        QTest::addColumn<int>("status");       // 0: no HTTP answer, only the close
        QTest::addColumn<qint64>("gespeichert");
        QTest::addColumn<QString>("grund");  // in the log line

        QTest::newRow("iSpindel HTTP")
            << Http(kISpindel) << false << 200 << 1LL << "gespeichert: 52,30 °Oe, 19,50 °C";
        QTest::newRow("iSpindel TCP") << kISpindel << true << 0 << 1LL << "gespeichert: 52,30 °Oe";
        QTest::newRow("GravityMon HTTP, Plato and °F")
            << Http(kGravityMon, "/") << false << 200 << 1LL << "20,00 °C";
        QTest::newRow("GravityMon TCP, left open")
            << kGravityMon << false << 0 << 1LL << "gespeichert";
        QTest::newRow("truncated HTTP")
            << Http(kISpindel).chopped(5) << true << 0 << 0LL << "vorzeitig";
        QTest::newRow("truncated TCP") << kISpindel.chopped(1) << true << 0 << 0LL << "vorzeitig";
        QTest::newRow("wrong type") << Http(QByteArray(kISpindel).replace("19.5", "\"19.5\""))
                                    << false << 400 << 0LL << "„temperature“ ist keine Zahl";
        QTest::newRow("NaN") << Http(QByteArray(kISpindel).replace("19.5", "NaN")) << false << 400
                             << 0LL << "kein gültiges JSON";
        QTest::newRow("Infinity") << Http(QByteArray(kISpindel).replace("1.0523", "Infinity"))
                                  << false << 400 << 0LL << "kein gültiges JSON";
        QTest::newRow("missing name")
            << Http(QByteArray(kISpindel).replace("\"name\":\"iSpindel001\",", "")) << false << 400
            << 0LL << "„name“ fehlt";
        QTest::newRow("out of range TCP") << QByteArray(kISpindel).replace("19.5", "50.5") << true
                                          << 0 << 0LL << "Temperatur 50,5 °C liegt außerhalb";
        QByteArray lang = kISpindel;
        lang.insert(1, QByteArray(int(kMaxAnfrage) - int(Http(kISpindel).size()) + 1, ' '));
        QTest::newRow("request one byte too long")
            << Http(lang) << false << 413 << 0LL << "länger als 16 KiB";
        QTest::newRow("header too long")
            << Http(kISpindel).replace("Host:",
                                       "X: " + QByteArray(int(kMaxKopf), 'x') + "\r\nHost:")
            << false << 431 << 0LL << "Kopfzeilen";
        QTest::newRow("GET") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << false << 405
                             << 0LL << "POST";
    }

    void payloads() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, schliessen);
        QFETCH(int, status);
        QFETCH(qint64, gespeichert);
        QFETCH(QString, grund);
        const auto v = Senden(bytes, schliessen);
        QCOMPARE(v->Status(), status);
        if (status == 0) QCOMPARE(v->Antwort(), QByteArray());
        // Nothing sent comes back.
        for (const char* gesandt : {"iSpindel001", "gravmon", "{", "19.5"})
            QVERIFY2(!v->Antwort().contains(gesandt), v->Antwort());
        QTRY_COMPARE_WITH_TIMEOUT(Messungen(), gespeichert, kWarteMs);
        QTRY_VERIFY2_WITH_TIMEOUT(protokoll_.join('\n').contains(grund),
                                  qPrintable(protokoll_.join('\n')), kWarteMs);
        if (gespeichert) {
            // As the journal stores converted readings: to 0.01 °Oe and °C.
            const bool gm = bytes.contains("gravmon");
            QCOMPARE(Text("SELECT geraet_id || ' ' || name || ' ' || mostgewicht_oe || ' ' || "
                          "temperatur_c "
                          "|| ' ' || batterie_v FROM messung"),
                     gm ? QString("e6e0f4 gravmon 50.48 20.0 3.67")
                        : QString("1234567 iSpindel001 52.3 19.5 3.91"));
            // As sent, but for the token, which is never kept.
            const QByteArray roh = Text("SELECT roh FROM messung").toUtf8();
            QVERIFY2(!roh.contains("token"), roh.constData());
            QCOMPARE(roh, QByteArray::fromStdString(
                              OhneToken((gm ? kGravityMon : kISpindel).toStdString())));
        }
        QCOMPARE(empfaenger_->Verbindungen(), 0);
    }

    void reading_of_a_device_feeding_a_batch_becomes_an_entry_and_the_rate_is_kept() {
        QCOMPARE(Senden(Http(kISpindel))->Status(), 200);
        TAnsatz ansatz;
        ansatz.Name = "Apfel";
        ansatz.AngesetztAm = "2024-05-01";
        const std::int64_t id = journal_->AnsatzAnlegen(ansatz);
        TGeraete(*journal_).Zuordnen("1234567", id, kStart);
        QCOMPARE(Zahl("SELECT count(*) FROM eintrag"), 1LL);

        // One millisecond short of the interval: refused, nothing written.
        jetzt_ = kStart + kMinAbstand - 1ms;
        const auto zuFrueh = Senden(Http(QByteArray(kISpindel).replace("1.0523", "1.0400")));
        QCOMPARE(zuFrueh->Status(), 429);
        QCOMPARE(Messungen(), 1LL);
        QVERIFY(protokoll_.last().contains("weniger als 10 s"));
        // At the interval, in the same minute: a second entry of that minute.
        jetzt_ = kStart + kMinAbstand;
        QCOMPARE(Senden(QByteArray(kISpindel).replace("1.0523", "1.0400"), true)->Status(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Zahl("SELECT count(*) FROM eintrag"), 2LL, kWarteMs);
        QCOMPARE(
            Text(
                "SELECT group_concat(zeitpunkt || ' ' || mostgewicht_oe || ' ' || notiz, '|') FROM "
                "(SELECT * FROM eintrag ORDER BY id)"),
            QString("2024-05-03 18:30 52.3 Messgerät „iSpindel001“|2024-05-03 18:30 40.0 Messgerät "
                    "„iSpindel001“"));
    }

    // A device's readings, one a day, feeding a batch from the first: each
    // is read in the unit the device has shown, and what came before it
    // was decided is put right with the entries made from it.
    void each_device_is_read_in_its_own_unit_data() {
        QTest::addColumn<QByteArrayList>("schweren");  // "gravity" and the fields after it
        QTest::addColumn<QString>("oechsle");          // stored, oldest first
        QTest::addColumn<QString>("erkannt");
        QTest::addColumn<QString>("zuletzt");  // in the last log line

        QTest::newRow("°Plato without unit, across 1,2 and 0,98")
            << QByteArrayList{"8.0", "1.1", "0.3"} << "31.8 4.29 1.18"
            << "°Plato"
            << "gespeichert: 1,18 °Oe";
        QTest::newRow("°Plato naming its unit")
            << QByteArrayList{R"(1.1,"gravity-unit":"P")", R"(0.3,"gravity-unit":"P")"}
            << "4.29 1.18"
            << "°Plato"
            << "gespeichert: 1,18 °Oe";
        QTest::newRow("density naming its unit")
            << QByteArrayList{R"(1.05,"gravity-format":"G")", "1.08"} << "50.0 80.0"
            << "Dichte"
            << "gespeichert: 80,00 °Oe";
        QTest::newRow("ambiguous first, put right when °Plato shows")
            << QByteArrayList{"1.1", "1.05", "5.0", "1.1"} << "4.29 4.09 19.67 4.29"
            << "°Plato"
            << "gespeichert: 4,29 °Oe";
        QTest::newRow("density without unit stays undecided")
            << QByteArrayList{"1.05", "1.08"} << "50.0 80.0"
            << ""
            << "gespeichert: 80,00 °Oe";
    }

    void each_device_is_read_in_its_own_unit() {
        QFETCH(QByteArrayList, schweren);
        QFETCH(QString, oechsle);
        QFETCH(QString, erkannt);
        QFETCH(QString, zuletzt);
        TAnsatz ansatz;
        ansatz.Name = "Birne";
        ansatz.AngesetztAm = "2024-05-01";
        const std::int64_t id = journal_->AnsatzAnlegen(ansatz);
        for (qsizetype i = 0; i < schweren.size(); ++i) {
            jetzt_ = kStart + std::chrono::days(i);
            const QByteArray json =
                R"({"name":"Spindel","ID":"E6E0F4","temperature":18.5,"interval":900,"gravity":)" +
                schweren[i] + "}";
            QCOMPARE(Senden(Http(json))->Status(), 200);
            if (i == 0) QCOMPARE(TGeraete(*journal_).Zuordnen("e6e0f4", id, kStart), 1);
        }
        const auto liste = [this](const char* tabelle) {
            return Text(QString("SELECT group_concat(mostgewicht_oe, ' ') FROM (SELECT * FROM %1 "
                                "ORDER BY id)")
                            .arg(tabelle));
        };
        QCOMPARE(liste("messung"), oechsle);
        QCOMPARE(liste("eintrag"), oechsle);
        QCOMPARE(Text("SELECT coalesce(erkannt, '') FROM geraet"), erkannt);
        QVERIFY2(protokoll_.last().contains(zuletzt), qPrintable(protokoll_.last()));
        QCOMPARE(Zahl("SELECT count(*) FROM messung WHERE unplausibel <> 0"), 0LL);
    }

    // The unit set in the window is read from the journal for each reading.
    void a_reading_not_valid_in_the_set_unit_is_refused() {
        const auto reading = [](const QByteArray& schwere) {
            return Http(R"({"name":"Spindel","ID":7,"temperature":18.5,"gravity":)" + schwere +
                        "}");
        };
        QCOMPARE(Senden(reading("1.1"))->Status(), 200);
        TGeraete geraete(*journal_);
        QCOMPARE(geraete.EinheitSetzen("7", TGeraeteEinheit::Dichte), 0);
        jetzt_ += 1h;
        QCOMPARE(Senden(reading("5.0"))->Status(), 400);
        QVERIFY2(protokoll_.last().contains("Das Gerät misst in Dichte: Dichte 5 liegt außerhalb "
                                            "von 0,98 bis 1,2."),
                 qPrintable(protokoll_.last()));
        QCOMPARE(Messungen(), 1LL);
        // Set to °Plato, the first reading is put right and the next one read so.
        QCOMPARE(geraete.EinheitSetzen("7", TGeraeteEinheit::Plato), 1);
        QCOMPARE(Senden(reading("1.05"))->Status(), 200);
        QCOMPARE(Text("SELECT group_concat(mostgewicht_oe, ' ') FROM messung"),
                 QString("4.29 4.09"));
    }

    void token_is_required_when_set() {
        Starten("geheim");
        const QByteArray mit =
            QByteArray(kISpindel).replace("\"token\":\"\"", "\"token\":\"geheim\"");
        for (const QByteArray& json :
             {kISpindel, QByteArray(kISpindel).replace("\"token\":\"\"", "\"token\":\"k4putt\"")}) {
            const auto v = Senden(Http(json));
            QCOMPARE(v->Status(), 401);
            QVERIFY(!v->Antwort().contains("k4putt"));
        }
        QCOMPARE(Messungen(), 0LL);
        QVERIFY(protokoll_.last().contains("(401)"));
        QCOMPARE(Senden(Http(mit))->Status(), 200);
        QCOMPARE(Messungen(), 1LL);
    }

    void connections_beyond_the_limit_are_closed_at_once() {
        std::vector<std::unique_ptr<TGeraetVerbindung>> offen;
        for (int i = 0; i < kMaxVerbindungen; ++i)
            offen.push_back(std::make_unique<TGeraetVerbindung>(empfaenger_->Port()));
        QTRY_COMPARE_WITH_TIMEOUT(empfaenger_->Verbindungen(), kMaxVerbindungen, kWarteMs);
        for (const auto& v : offen) QVERIFY(v->Verbunden());

        TGeraetVerbindung zuViel(empfaenger_->Port());
        zuViel.Senden(Http(kISpindel));
        QVERIFY(zuViel.BisZu());
        QCOMPARE(zuViel.Status(), 0);
        QCOMPARE(Messungen(), 0LL);
        QVERIFY(protokoll_.join('\n').contains("schon 32 Verbindungen offen"));
        QCOMPARE(empfaenger_->Verbindungen(), kMaxVerbindungen);

        // One of them sends its reading and goes: room for the next.
        offen.front()->Senden(Http(kISpindel));
        QVERIFY(offen.front()->BisZu());
        QCOMPARE(offen.front()->Status(), 200);
        QTRY_COMPARE_WITH_TIMEOUT(empfaenger_->Verbindungen(), kMaxVerbindungen - 1, kWarteMs);
        jetzt_ += kMinAbstand;
        QCOMPARE(Senden(Http(kGravityMon))->Status(), 200);
        QCOMPARE(Messungen(), 2LL);
    }

    void idle_and_slow_connections_are_closed_without_writing() {
        TGrenzen grenzen;
        grenzen.Leerlauf = 200ms;
        grenzen.Dauer = 1000ms;
        Starten({}, grenzen);
        // Silent after half a request.
        TGeraetVerbindung still(empfaenger_->Port());
        still.Senden(Http(kISpindel).left(40));
        QVERIFY(still.BisZu());
        QVERIFY(protokoll_.join('\n').contains("200 ms lang nichts gesendet"));
        // A byte now and then keeps it from idling, not from its end.
        TGeraetVerbindung langsam(empfaenger_->Port());
        const QByteArray bytes = Http(kISpindel);
        QElapsedTimer uhr;
        uhr.start();
        for (int i = 0; i < bytes.size() && langsam.Verbunden(); ++i) {
            langsam.Senden(bytes.mid(i, 1));
            QTest::qWait(50);
        }
        QVERIFY(langsam.BisZu());
        QVERIFY(uhr.elapsed() < 3000);
        QVERIFY(protokoll_.join('\n').contains("länger als 1 s offen"));
        QCOMPARE(langsam.Status(), 0);
        QCOMPARE(Messungen(), 0LL);
        QCOMPARE(empfaenger_->Verbindungen(), 0);
    }

    // A journal of a newer version is refused; once put right, the
    // receiver opens it again, no more often than its limit, and stores.
    void a_journal_put_right_takes_readings_again_without_a_restart() {
        empfaenger_.reset();
        journal_.reset();
        const auto version = [this](int v) {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(Datei().toUtf8(), &db), SQLITE_OK);
            const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(v);
            QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        };
        version(TGaerprotokoll::kSchemaVersion + 1);
        const auto oeffnen = [this] {
            return std::make_unique<TGaerprotokoll>(Datei().toStdString(), "2024-05-03");
        };
        journal_ = oeffnen();
        QVERIFY(journal_->Zugang() != TGaerprotokoll::TZugang::Schreiben);
        empfaenger_ = std::make_unique<TEmpfaenger>(
            *journal_, std::string(), TGrenzen{}, [this] { return jetzt_; },
            [this](const std::string& zeile) { protokoll_ << QString::fromStdString(zeile); });
        empfaenger_->WiederOeffnen(oeffnen);
        empfaenger_->Lauschen({QHostAddress(QHostAddress::LocalHost)}, 0);
        const auto reading = [](int id) {
            return Http(R"({"name":"S","ID":)" + QByteArray::number(id) +
                        R"(,"temperature":20,"gravity":1.05})");
        };

        QCOMPARE(Senden(reading(1))->Status(), 503);
        version(TGaerprotokoll::kSchemaVersion);
        jetzt_ += kWiederOeffnen - 1ms;
        QCOMPARE(Senden(reading(2))->Status(), 503);
        QCOMPARE(Messungen(), 0LL);
        jetzt_ += 1ms;
        QCOMPARE(Senden(reading(3))->Status(), 200);
        QCOMPARE(Senden(reading(4))->Status(), 200);
        QCOMPARE(Text("SELECT group_concat(geraet_id) FROM messung"), QString("3,4"));
        QVERIFY(protokoll_.join('\n').contains("kann wieder geschrieben werden"));
    }

    void listens_only_where_it_is_set_and_says_when_it_cannot() {
        const quint16 port = empfaenger_->Port();
        QTcpSocket anderswo;
        anderswo.connectToHost(QHostAddress::LocalHostIPv6, port);
        TGeraetVerbindung::Warten(
            [&] { return anderswo.state() == QAbstractSocket::UnconnectedState; }, kWarteMs);
        QCOMPARE(anderswo.state(), QAbstractSocket::UnconnectedState);

        TEmpfaenger zweiter(
            *journal_, {}, {}, [this] { return jetzt_; }, [](const std::string&) {});
        try {
            zweiter.Lauschen({QHostAddress(QHostAddress::LocalHost)}, port);
            QFAIL("listened on a port in use");
        } catch (const TEmpfangFehler& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QString("Auf 127.0.0.1, Port %1 kann nicht empfangen werden: der Port ist "
                             "schon belegt.")
                         .arg(port));
        }
    }
};

QTEST_GUILESS_MAIN(EmpfangTest)
#include "empfang_test.moc"
