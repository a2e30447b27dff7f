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
#include <QHostAddress>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "empfang/empfaenger.h"
#include "empfang_last.h"

namespace {

using namespace zarnikel;
using namespace zarnikel::empfang;
using namespace zarnikel::bench;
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
    // Each sends its next reading as soon as the last is answered, or a
    // moment later when it was too early.
    std::vector<std::unique_ptr<TLastGeraet>> geraete;
    for (int i = 0; i < kGeraete; ++i)
        geraete.push_back(std::make_unique<TLastGeraet>(
            i + 1, empfaenger.Port(), laufen,
            [](int id, int nummer) { return Anfrage(id, 40 + nummer % 30, "1.04", nummer); },
            [](TAntwort antwort) { return antwort == TAntwort::ZuFrueh ? 2 : 0; }));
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
    const qint64 gespeichert = Zahl(datei, "SELECT count(*) FROM messung");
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
    const TRuhende ruhend(kRuhende, empfaenger.Port());
    const auto offen = [&] { return ruhend.Offen(); };
    Warten(
        [&] {
            return offen() == kMaxVerbindungen && empfaenger.Verbindungen() == kMaxVerbindungen;
        },
        10000);
    const int gehalten = ruhend.Verbunden();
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
