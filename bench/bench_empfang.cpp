// Load on the receiver over 127.0.0.1: 20 devices sending as fast as the
// interval between a device's readings allows, on a clock that runs 100
// times fast (10 s are 100 ms), for a bounded time; then 200 connections
// that send nothing. Every acknowledged reading must be in the journal, the
// connections beyond the limit must be closed at once, and the memory must
// stay flat. Prints its figures; exits with 1 when a check fails.
//
//     build/bench/bench_empfang [--sekunden N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "empfang/empfaenger.h"

namespace {

using namespace zarnikel;
using namespace zarnikel::empfang;
using namespace std::chrono_literals;

constexpr int kGeraete = 20;
constexpr int kRuhende = 200;
constexpr int kZeitraffer = 100;

long RssKiB() {
    std::ifstream statm("/proc/self/statm");
    long seiten = 0, resident = 0;
    statm >> seiten >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QByteArray Anfrage(int geraet, int nummer) {
    const QByteArray json = R"({"name":"Last )" + QByteArray::number(geraet) + R"(","ID":)" +
                            QByteArray::number(geraet) + R"(,"angle":)" +
                            QByteArray::number(40 + nummer % 30) +
                            R"(,"temperature":19.5,"battery":3.9,"gravity":1.04,"interval":)" +
                            QByteArray::number(nummer) + "}";
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
           QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

// One device: sends, waits for the answer, and sends the next at once, or
// after a moment when it was too early.
class TLastGeraet : public QObject {
public:
    TLastGeraet(int id, quint16 port, const bool& laufen) : id_(id), port_(port), laufen_(laufen) {}
    // Fehler: closed without an answer, when the device's next connection
    // came before the receiver had seen its last one close.
    int Bestaetigt = 0, ZuFrueh = 0, Fehler = 0;
    std::vector<double> DauerMs;
    bool Fertig = false;

    void Senden() {
        if (!laufen_) {
            Fertig = true;
            return;
        }
        auto* s = new QTcpSocket(this);
        auto antwort = std::make_shared<QByteArray>();
        auto uhr = std::make_shared<QElapsedTimer>();
        uhr->start();
        connect(s, &QTcpSocket::connected, s, [this, s] { s->write(Anfrage(id_, Bestaetigt)); });
        connect(s, &QTcpSocket::readyRead, s, [s, antwort] { *antwort += s->readAll(); });
        connect(s, &QTcpSocket::disconnected, this, [this, s, antwort, uhr] {
            *antwort += s->readAll();
            s->deleteLater();
            if (antwort->startsWith("HTTP/1.1 200")) {
                ++Bestaetigt;
                DauerMs.push_back(uhr->nsecsElapsed() / 1e6);
                Senden();
            } else if (antwort->startsWith("HTTP/1.1 429")) {
                ++ZuFrueh;
                QTimer::singleShot(2, this, [this] { Senden(); });
            } else {
                ++Fehler;
                Senden();
            }
        });
        s->connectToHost(QHostAddress::LocalHost, port_);
    }

private:
    int id_;
    quint16 port_;
    const bool& laufen_;
};

qint64 Zeilen(const QString& datei) {
    sqlite3* db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(datei.toUtf8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM messung", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

void Warten(const std::function<bool()>& bis, int ms) {
    QElapsedTimer uhr;
    uhr.start();
    while (!bis() && uhr.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication anwendung(argc, argv);
    int sekunden = 10;
    const QStringList argumente = anwendung.arguments();
    if (const auto i = argumente.indexOf("--sekunden"); i > 0 && i + 1 < argumente.size())
        sekunden = std::clamp(argumente[i + 1].toInt(), 1, 600);

    QTemporaryDir ordner;
    const QString datei = ordner.filePath("gaerprotokoll.sqlite");
    TGaerprotokoll journal(datei.toStdString());
    if (journal.Zugang() != TGaerprotokoll::TZugang::Schreiben) {
        std::fprintf(stderr, "%s\n", journal.Hinweis().c_str());
        return 1;
    }
    QElapsedTimer echt;
    echt.start();
    const auto start = std::chrono::system_clock::now();
    TGrenzen grenzen;
    // The idle connections are closed within the run.
    grenzen.Leerlauf = 2s;
    int zeilen = 0;
    TEmpfaenger empfaenger(
        journal, {}, grenzen,
        [&] { return start + std::chrono::nanoseconds(echt.nsecsElapsed()) * kZeitraffer; },
        [&](const std::string&) { ++zeilen; });
    empfaenger.Lauschen({QHostAddress(QHostAddress::LocalHost)}, 0);

    bool laufen = true;
    std::vector<std::unique_ptr<TLastGeraet>> geraete;
    for (int i = 0; i < kGeraete; ++i)
        geraete.push_back(std::make_unique<TLastGeraet>(i + 1, empfaenger.Port(), laufen));
    for (auto& g : geraete) g->Senden();
    std::vector<long> rss;
    for (int s = 0; s < sekunden; ++s) {
        Warten([] { return false; }, 1000);
        rss.push_back(RssKiB());
    }
    laufen = false;
    Warten(
        [&] {
            return std::all_of(geraete.begin(), geraete.end(),
                               [](const auto& g) { return g->Fertig; });
        },
        10000);

    int bestaetigt = 0, zuFrueh = 0, fehler = 0;
    std::vector<double> dauer;
    for (const auto& g : geraete) {
        bestaetigt += g->Bestaetigt;
        zuFrueh += g->ZuFrueh;
        fehler += g->Fehler;
        dauer.insert(dauer.end(), g->DauerMs.begin(), g->DauerMs.end());
    }
    std::sort(dauer.begin(), dauer.end());
    const qint64 gespeichert = Zeilen(datei);
    std::printf(
        "%d devices for %d s: %d readings acknowledged (%.0f/s), %d too early, %d closed "
        "unanswered\n",
        kGeraete, sekunden, bestaetigt, bestaetigt / double(sekunden), zuFrueh, fehler);
    if (!dauer.empty())
        std::printf("answer after %.2f ms (median), %.2f ms (99th percentile)\n",
                    dauer[dauer.size() / 2], dauer[dauer.size() * 99 / 100]);
    std::printf("readings in the journal: %lld\n", static_cast<long long>(gespeichert));
    std::printf("resident memory each second (KiB):");
    for (const long r : rss) std::printf(" %ld", r);
    std::printf("\n");

    // Connections that send nothing: the limit's worth held, the rest closed at once.
    const long vorRuhe = RssKiB();
    std::vector<std::unique_ptr<QTcpSocket>> ruhend;
    // In groups, so that the system's queue of new connections keeps up.
    for (int i = 0; i < kRuhende; ++i) {
        ruhend.push_back(std::make_unique<QTcpSocket>());
        ruhend.back()->connectToHost(QHostAddress::LocalHost, empfaenger.Port());
        if (i % 20 == 19) Warten([] { return false; }, 10);
    }
    const auto zaehle = [&](QAbstractSocket::SocketState zustand) {
        return int(std::count_if(ruhend.begin(), ruhend.end(),
                                 [&](const auto& s) { return s->state() == zustand; }));
    };
    const auto offen = [&] { return kRuhende - zaehle(QAbstractSocket::UnconnectedState); };
    Warten(
        [&] {
            return offen() == kMaxVerbindungen && empfaenger.Verbindungen() == kMaxVerbindungen;
        },
        10000);
    const int gehalten = zaehle(QAbstractSocket::ConnectedState);
    const long mitRuhe = RssKiB();
    Warten([&] { return offen() == 0; }, 5000);
    std::printf(
        "%d idle connections: %d held, the others closed at once; all closed after %lld ms of "
        "idling\n",
        kRuhende, gehalten, static_cast<long long>(grenzen.Leerlauf.count()));
    std::printf("resident memory before, with and after them (KiB): %ld %ld %ld\n", vorRuhe,
                mitRuhe, RssKiB());

    bool gut = true;
    const auto pruefe = [&](bool bedingung, const char* was) {
        if (!bedingung) std::printf("FAILED: %s\n", was);
        gut = gut && bedingung;
    };
    pruefe(gespeichert == bestaetigt, "every acknowledged reading stored, and only those");
    pruefe(gehalten == kMaxVerbindungen, "the limit's worth of idle connections held");
    pruefe(offen() == 0 && empfaenger.Verbindungen() == 0, "idle connections closed");
    // Flat: after the first second, the rest of the run adds no more than 4 MiB.
    pruefe(rss.size() < 2 || rss.back() - rss[0] < 4096, "memory flat under load");
    pruefe(RssKiB() - vorRuhe < 4096, "memory flat after the idle connections");
    return gut ? 0 : 1;
}
