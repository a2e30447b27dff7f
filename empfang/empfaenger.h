#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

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

class TVerbindung;

// Takes the readings of wireless hydrometers on one TCP port, over HTTP or
// the devices' plain TCP service, and writes each into the journal before
// it is acknowledged: an HTTP 200, or the close of a TCP connection.
// Refusals are logged and answered with a fixed text; nothing a device sent
// is ever sent back.
class TEmpfaenger : public QObject {
    Q_OBJECT
public:
    TEmpfaenger(TGaerprotokoll& journal, std::string token, TGrenzen grenzen, TUhr uhr,
                TProtokoll protokoll, QObject* parent = nullptr);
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

private:
    void Annehmen(QTcpServer* server);
    void Lesen(TVerbindung* v);
    void Verarbeiten(TVerbindung* v);
    void Nachsehen(TGaerprotokoll::TZeit jetzt);
    void Abweisen(TVerbindung* v, int status, const std::string& grund);
    void Antworten(TVerbindung* v, int status);
    void Schliessen(TVerbindung* v);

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
};

// Log lines to standard error, where systemd's journal collects them.
void AufStandardfehler(const std::string& zeile);

}  // namespace zarnikel::empfang
