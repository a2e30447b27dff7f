// Load on the receiver over loopback: 20 devices, each from an address of
// its own from 127.0.0.101 on, sending as fast as the
// interval between a device's readings allows, on a clock that runs 100
// times fast (10 s are 100 ms), for a bounded time alone and as long again
// beside a host on 127.0.0.2 that holds and reopens 40 connections and
// sends wrong tokens; then 200 connections that send nothing. Every
// acknowledged reading must be in the journal, every device must keep
// getting its readings in beside the crowding host, the connections beyond
// the limit must be closed at once, and the memory must stay flat. The
// answer times are printed beside the floor: a reading stored straight
// through the journal, commit and all, in the same run. Exits with 1 when a
// check fails.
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
#include <numeric>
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
constexpr int kDraengende = 40;  // connections the crowding host keeps trying
constexpr int kBoden = 100;      // readings stored straight, for the floor
const QByteArray kToken = "geheim";

double Median(std::vector<double> werte) {
    if (werte.empty()) return 0;
    std::sort(werte.begin(), werte.end());
    return werte[werte.size() / 2];
}

double P99(std::vector<double> werte) {
    if (werte.empty()) return 0;
    std::sort(werte.begin(), werte.end());
    return werte[werte.size() * 99 / 100];
}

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
    // The floor: a reading stored through the journal alone, as the receiver
    // stores one. These also make the devices known, so that they are not
    // held back as new ones.
    std::vector<double> boden;
    {
        TGeraete geraete(journal);
        const auto damals = std::chrono::system_clock::now() - std::chrono::hours(24);
        for (int i = 0; i < kBoden; ++i) {
            TMessung m;
            m.GeraetId = std::to_string(i % kGeraete + 1);
            m.Name = "Last " + m.GeraetId;
            m.Zeit = damals + std::chrono::seconds(i);
            m.Mostgewicht = 40;
            m.Temperatur = 19.5;
            m.Roh = Anfrage(i % kGeraete + 1, 40, "1.04", 10, kToken).toStdString();
            QElapsedTimer t;
            t.start();
            geraete.Speichern(m, 0ms);
            boden.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    std::printf(
        "floor: a reading stored straight through the journal after %.2f ms (median), "
        "%.2f ms (99th percentile)\n",
        Median(boden), P99(boden));

    QElapsedTimer echt;
    echt.start();
    const auto start = std::chrono::system_clock::now();
    TGrenzen grenzen;
    // The idle connections are closed within the run.
    grenzen.Leerlauf = 2s;
    int zeilen = 0;
    TEmpfaenger empfaenger(
        journal, kToken.toStdString(), grenzen,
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
            [](int id, int nummer) {
                return Anfrage(id, 40 + nummer % 30, "1.04", nummer, kToken);
            },
            [](TAntwort antwort) { return antwort == TAntwort::ZuFrueh ? 2 : 0; },
            QHostAddress(quint32(0x7f000065 + i))));  // 127.0.0.101 on
    for (auto& g : geraete) g->Senden();
    std::vector<long> rss;
    std::vector<int> alleinBestaetigt;
    std::vector<double> alleinDauer, draengDauer;
    std::vector<int> draengBestaetigt;
    std::unique_ptr<TDraengler> draengler;
    bool draengen = true;
    const int zeilenVorher = zeilen;
    int zeilenAllein = 0;
    for (int phase = 0; phase < 2; ++phase) {
        if (phase == 1) {
            for (const auto& g : geraete) {
                alleinBestaetigt.push_back(g->Bestaetigt);
                alleinDauer.insert(alleinDauer.end(), g->DauerMs.begin(), g->DauerMs.end());
            }
            zeilenAllein = zeilen - zeilenVorher;
            draengler = std::make_unique<TDraengler>(
                QHostAddress("127.0.0.2"), empfaenger.Port(), kDraengende,
                Anfrage(999, 40, "1.04", 10, "geraten"), draengen);
        }
        for (int s = 0; s < sekunden; ++s) {
            Warten([] { return false; }, 1000);
            rss.push_back(RssKiB());
        }
    }
    draengen = false;
    laufen = false;
    Warten(
        [&] {
            return draengler->Offen() == 0 && std::all_of(geraete.begin(), geraete.end(),
                                                          [](const auto& g) { return g->Fertig; });
        },
        10000);

    int bestaetigt = 0, zuFrueh = 0, fehler = 0;
    for (std::size_t i = 0; i < geraete.size(); ++i) {
        const auto& g = geraete[i];
        bestaetigt += g->Bestaetigt;
        zuFrueh += g->ZuFrueh;
        fehler += g->Fehler;
        draengBestaetigt.push_back(g->Bestaetigt - alleinBestaetigt[i]);
        draengDauer.insert(draengDauer.end(), g->DauerMs.begin() + alleinBestaetigt[i],
                           g->DauerMs.end());
    }
    const qint64 gespeichert = Zahl(datei, "SELECT count(*) FROM messung") - kBoden;
    const int allein = std::accumulate(alleinBestaetigt.begin(), alleinBestaetigt.end(), 0);
    const int beiDraengler = bestaetigt - allein;
    std::printf(
        "%d devices for %d s alone, then %d s beside the crowding host: %d readings "
        "acknowledged, %d too early, %d closed unanswered\n",
        kGeraete, sekunden, sekunden, bestaetigt, zuFrueh, fehler);
    std::printf(
        "alone: %d acknowledged (%.0f/s), answered after %.2f ms (median, %.1f × the "
        "floor), %.2f ms (99th percentile)\n",
        allein, allein / double(sekunden), Median(alleinDauer),
        Median(alleinDauer) / std::max(Median(boden), 1e-9), P99(alleinDauer));
    std::printf(
        "beside the crowding host: %d acknowledged (%.0f/s), answered after %.2f ms "
        "(median, %.1f × the floor), %.2f ms (99th percentile); the fewest of one "
        "device %d\n",
        beiDraengler, beiDraengler / double(sekunden), Median(draengDauer),
        Median(draengDauer) / std::max(Median(boden), 1e-9), P99(draengDauer),
        *std::min_element(draengBestaetigt.begin(), draengBestaetigt.end()));
    std::printf(
        "crowding host on 127.0.0.2: %d connections made, %d closed without an answer, "
        "%d refused with 401 or 429, %d taken; log lines %d alone, %d beside it\n",
        draengler->Verbunden, draengler->OhneAntwort, draengler->Abgewiesen, draengler->Angenommen,
        zeilenAllein, zeilen - zeilenVorher - zeilenAllein);
    std::printf("readings in the journal: %lld\n", static_cast<long long>(gespeichert));
    std::printf("resident memory each second (KiB):");
    for (const long r : rss) std::printf(" %ld", r);
    std::printf("\n");

    // Connections that send nothing: the limit's worth held, the rest closed at once.
    const long vorRuhe = RssKiB();
    const TRuhende ruhend(kRuhende, empfaenger.Port(), kRuhende / kMaxVerbindungenJeAdresse);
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
    // At the sped-up clock a device may send every 60 ms; one a second each
    // is far below that, and far above nothing at all.
    pruefe(std::all_of(draengBestaetigt.begin(), draengBestaetigt.end(),
                       [&](int n) { return n >= sekunden; }),
           "every device's readings taken beside the crowding host");
    pruefe(draengler->Angenommen == 0 && draengler->Abgewiesen > 0,
           "the crowding host's wrong tokens refused");
    pruefe(gehalten == kMaxVerbindungen, "the limit's worth of idle connections held");
    pruefe(offen() == 0 && empfaenger.Verbindungen() == 0, "idle connections closed");
    // Flat: after the first second, the rest of the run adds no more than 4 MiB.
    pruefe(rss.size() < 2 || rss.back() - rss[0] < 4096, "memory flat under load");
    pruefe(RssKiB() - vorRuhe < 4096, "memory flat after the idle connections");
    return gut ? 0 : 1;
}
