#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "empfang/grenzen.h"
#include "journal/gaerprotokoll.h"
#include "journal/geraete.h"

class QTcpServer;

namespace zarnikel::empfang {

// The receiver cannot listen where it is set to; what() says why in German.
class TEmpfangFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TUhr = std::function<TGaerprotokoll::TZeit()>;
// Takes one German log line, without its line end.
using TProtokoll = std::function<void(const std::string&)>;

// Why a request or a connection was refused.
enum class TGrund {
    TokenFalsch,          // 401
    Gesperrt,             // 429: the address sent too many wrong tokens
    ZuHaeufig,            // 429: the device's last reading came too short a time ago
    Ungueltig,            // 400, 405, 411, 501: no reading, or not one the journal takes
    ZuGross,              // 413, 431
    ZuVieleNeue,          // 429: too many devices never seen before
    NichtSchreibbar,      // 503
    ZuVieleVerbindungen,  // closed at once
    Abgebrochen,          // idle, too long, or ended before its request was complete
};
// As the program's status shows it, in German.
std::string_view GrundText(TGrund grund);

// How often one reason was met since the start, and the last time.
struct TAbweisung {
    int Anzahl = 0;
    std::string Von;  // the last sender's address
    TGaerprotokoll::TZeit Zuletzt{};
    bool operator==(const TAbweisung&) const = default;
};

// What the receiver has done since it started, by its clock.
struct TZustand {
    TGaerprotokoll::TZeit Start{};
    std::map<TGrund, TAbweisung> Abgewiesen;  // only the reasons met
    int Gespeichert = 0;
    std::optional<TGaerprotokoll::TZeit> LetzteMessung;
    std::string LetztesGeraet;  // the name the last stored reading's device gave
    bool Beendet = false;       // the last report: the receiver has stopped
};

class TVerbindung;

// Takes the readings of wireless hydrometers on one TCP port, over HTTP or
// the devices' plain TCP service, and writes each into the journal before
// it is acknowledged: an HTTP 200, or on TCP the byte ACK (0x06); any
// refusal is answered with another HTTP status, or NAK (0x15), with
// nothing written. Refusals are logged, at most one line per address within
// kProtokollTakt, and answered with a fixed text; nothing a device sent is
// ever sent back.
class TEmpfaenger : public QObject {
    Q_OBJECT
public:
    static constexpr char kAck = 0x06;
    static constexpr char kNak = 0x15;

    TEmpfaenger(TGaerprotokoll& journal, std::string token, TGrenzen grenzen, TUhr uhr,
                TProtokoll protokoll, QObject* parent = nullptr);
    // As Beenden.
    ~TEmpfaenger() override;

    // Listens at `port` (0: a free one) on each address, on all when none is
    // given. Throws TEmpfangFehler, listening nowhere.
    void Lauschen(const QList<QHostAddress>& adressen, quint16 port);
    quint16 Port() const;

    // While the journal cannot be written, a reading first has it opened
    // again through `oeffnen`, at most once per `abstand` by the receiver's
    // clock; a writable one takes its place from then on. So a journal put
    // right (a backup restored, its rights given back) takes readings
    // without a restart.
    using TOeffnen = std::function<std::unique_ptr<TGaerprotokoll>()>;
    void WiederOeffnen(TOeffnen oeffnen, std::chrono::milliseconds abstand = kWiederOeffnen);
    int Verbindungen() const { return int(verbindungen_.size()); }

    const TZustand& Zustand() const { return zustand_; }
    // The journal written now, which may have been opened again since the start.
    TGaerprotokoll& Journal() { return *journal_; }
    // `melder` is given the state soon after this call, then at most once per
    // TGrenzen::ZustandAbstand when it changed and at least once per
    // ZustandHerzschlag, and a last time with Beendet set.
    using TZustandMelder = std::function<void(const TZustand&)>;
    void ZustandMelden(TZustandMelder melder);

    // Stops listening, closes every connection (what they sent is not
    // stored, nor answered), logs what was refused and not logged yet, and
    // reports the state a last time. Once; the journal may be closed after.
    void Beenden();

private:
    // What the receiver remembers of one address.
    struct TNachbar {
        int Offen = 0;                             // connections
        std::deque<TGaerprotokoll::TZeit> Fehler;  // wrong tokens within the window
        std::optional<TGaerprotokoll::TZeit> GesperrtBis;
        std::chrono::milliseconds Sperre{0};            // the last lock's length
        std::optional<TGaerprotokoll::TZeit> Gemeldet;  // its last log line
        std::map<TGrund, int> Ungemeldet;               // refusals since then
        TGaerprotokoll::TZeit Zuletzt{};
    };

    void Annehmen(qintptr fd);
    void Lesen(TVerbindung* v);
    void Verarbeiten(TVerbindung* v);
    void Nachsehen(TGaerprotokoll::TZeit jetzt);
    bool NeuesGeraetErlaubt(TGaerprotokoll::TZeit jetzt);
    void FalscherToken(const std::string& von, TGaerprotokoll::TZeit jetzt);
    void Abweisen(TVerbindung* v, int status, TGrund grund, const std::string& warum);
    void Gezaehlt(const std::string& von, TGrund grund, const std::string& zeile);
    void Nachtragen(bool alle);
    void Antworten(TVerbindung* v, int status, std::optional<TGrund> grund);
    void Senden(TVerbindung* v);
    void Schliessen(TVerbindung* v);
    TNachbar& Nachbar(const std::string& von);
    void Geaendert();
    void ZustandPlanen();
    void ZustandSenden();

    TGaerprotokoll* journal_;
    std::unique_ptr<TGaerprotokoll> eigenes_;  // opened again, once writable
    TOeffnen oeffnen_;
    std::chrono::milliseconds wiederAbstand_{};
    std::optional<TGaerprotokoll::TZeit> geoeffnet_;  // the last try
    std::string token_;
    TGrenzen grenzen_;
    TUhr uhr_;
    TProtokoll protokoll_;
    QList<QTcpServer*> server_;
    std::set<TVerbindung*> verbindungen_;
    std::map<std::string, TNachbar> nachbarn_;
    std::deque<TGaerprotokoll::TZeit> neueGeraete_;  // first readings within the window
    QTimer nachtragen_;                              // logs what waited for its minute
    TZustand zustand_;
    TZustandMelder melder_;
    bool geaendert_ = false;
    QElapsedTimer gemeldet_;  // since the last report, by the real clock
    QTimer zustandTakt_;
    bool beendet_ = false;
};

// Log lines to standard error, where systemd's journal collects them.
void AufStandardfehler(const std::string& zeile);

}  // namespace zarnikel::empfang
